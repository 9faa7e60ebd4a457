// What every tool-option panel shares: the reset button with its menu and help tip, the reset,
// refresh and slider messages, a strip of controls named by their ids, the profile section the
// panel writes at once, the modal run of the two brush panels, the position memory of floating
// panels, and the forwarding of commands to the active image view.
#pragma once

#include "engine/ui/DialogBars.h"
#include "engine/ui/ToolPictures.h"
#include "platform/gdi.h"
#include "platform/messages.h"

#include <QIcon>
#include <QPointer>

#include <functional>
#include <memory>
#include <initializer_list>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QRadioButton;
class QToolButton;

namespace platform {
class CNumEdit;
class CNumSpinCtrl;
class wcSliderButton;
} // namespace platform

namespace engine {

class CImageObjectView;
class CPopupTipWnd;
struct TOOLTIPTEXTA;

// The panels' own message (the list, reset and refresh ones are every bar's).
constexpr platform::UINT WM_SLIDERCHANGED = 2225;

// The reset button, its menu and the menu's two commands.
constexpr unsigned IDC_RESET_BUTTON = 8754;
constexpr unsigned IDR_RESET_MENU = 10193;
constexpr unsigned ID_RESET_TOOL = 48147;
constexpr unsigned ID_RESET_ALL_TOOLS = 48148;

// The list of the paint-mode combo: the 16 names in list order.
QStringList PaintModeNames();

// A floating window's remembered place: ints "x" and "y" (or other keys) of a section.
class PanelPositionMemory {
public:
    PanelPositionMemory(std::string section, std::string xKey = "x", std::string yKey = "y",
        std::string ySection = {});
    // Read when the window is made.
    void Load();
    // A move about to happen: width and height both -1 go to the stored place instead; any
    // other place with x and y both non-zero is stored. True when the place was replaced.
    bool OnWindowPosChanging(int& x, int& y, int cx, int cy);

private:
    std::string section_, xKey_, yKey_, ySection_;
    int x_ = 0, y_ = 0;
};

class CToolPanel : public CToolOptionsPanel {
    Q_OBJECT
public:
    // Which items of the reset menu the panel handles.
    enum class ResetItems { Both, AllOnly, None };

    // tipId 0: the panel answers no tip request.
    CToolPanel(unsigned dialogId, std::string section, unsigned tipId, ResetItems reset, QWidget* parent = nullptr);
    ~CToolPanel() override;

    const std::string& Section() const { return section_; }
    ResetItems Resets() const { return resets_; }
    unsigned TipId() const { return tipId_; }
    void SetTipId(unsigned id) { tipId_ = id; }

    // The panel's controls: made by the derived panel's BuildControls, then set up by
    // InitControls (its OnInitDialog); the reset button, its icon and tip come first.
    bool OnInitDialog() override;
    // Whether the controls exist; change notices before that are ignored.
    bool ControlsExist() const { return initialised_; }

    // A message to the panel, as its window procedure would take it: WM_RESETTOOLOPTIONS,
    // WM_REFRESHTOOLOPTIONS, WM_SLIDERCHANGED, WM_REFRESHLIST and WM_SHOWCOLORINFO. 0 for others.
    platform::LRESULT SendMessage(platform::UINT message, platform::WPARAM wParam = 0, platform::LPARAM lParam = 0);
    // A command: the reset button (opens the menu), "&Reset", "Reset &All" and the panel's own.
    void OnCommand(unsigned id);

    // Runs the panel as a modal dialog: Enter gives OK (1), Escape and the close box Cancel (0).
    int DoModal();
    void accept() override;
    void reject() override;

    // The reset button's picture, loaded afresh (its tool's kind may have changed).
    void UpdateIcon();
    // The panel's tool was chosen again: a panel whose controls depend on quick paint follows
    // the switch as it is now.
    virtual void FollowQuickPaint() { }
    // At the frame's idle step, while the panel is shown: buttons that give the active editing view
    // a command show whether it is enabled (view null: none is active).
    virtual void FollowActiveView(CImageObjectView* view) { (void)view; }
    QToolButton* ResetButton() const { return resetButton_; }
    CPopupTipWnd* PopupTip() const { return tip_.get(); }
    // The reset menu with its two items (item data = command id); the caller owns it.
    QMenu* MakeResetMenu();
    // How the reset menu is tracked; tests answer for the person. Returns the chosen command or 0.
    using MenuTracker = std::function<unsigned(QMenu& menu, QPoint screen)>;
    static MenuTracker SetMenuTracker(MenuTracker tracker);

    // The control with an id, or null.
    template <class T>
    T* Control(unsigned id) const
    {
        return findChild<T*>(QString::number(id));
    }

    // The profile section's values.
    int ReadInt(const std::string& key, int fallback) const;
    void WriteInt(const std::string& key, int value) const;
    void WriteString(const std::string& key, const std::string& value) const;

    // A panel coming back into its window shows what changed elsewhere while it was hidden
    // (another panel's combine mode, the tool's kind chosen from a menu), as its refresh would.
    void OnPanelShown() override
    {
        if (!ControlsExist())
            return;
        UpdateIcon();
        SendMessage(WM_REFRESHTOOLOPTIONS);
    }

    // Sends the command to the editing view of the main window's active document frame and
    // gives it the focus; false (nothing done) without such a view.
    static bool ForwardToActiveView(unsigned command);

signals:
    // "Reset &All" was chosen: the window holding the panel resets its panels.
    void resetAllRequested();

protected:
    // Makes the panel's controls (the strip after the reset button).
    virtual void BuildControls() { }
    // Reads the profile and puts the values into the controls.
    virtual void InitControls() { }
    // WM_RESETTOOLOPTIONS: defaults into the members, controls and profile.
    virtual bool OnResetToolOptions() { return true; }
    // WM_REFRESHTOOLOPTIONS: nothing unless the panel shows something that changes elsewhere.
    virtual bool OnRefreshToolOptions() { return true; }
    // WM_SLIDERCHANGED from a slider edit.
    virtual void OnSliderChanged(int /*value*/, unsigned /*controlId*/) { }
    // WM_SHOWCOLORINFO: the colour bar's new foreground colour; false where it means nothing.
    virtual bool OnShowColorInfo(platform::COLORREF /*colour*/) { return false; }
    // WM_REFRESHLIST.
    virtual void OnRefreshList() { }
    // The panel's own commands (buttons without a signal of their own).
    virtual void OnPanelCommand(unsigned /*id*/) { }
    // OK in a modal run, before the dialog closes.
    virtual void OnOK() { }
    void OnPanelDestroying() override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // The strip: controls are placed left to right, vertically centred, each after the last.
    static constexpr int kStripHeight = 36;
    QLabel* AddLabel(int id, const QString& text);
    QCheckBox* AddCheck(unsigned id, const QString& text);
    QRadioButton* AddRadio(unsigned id, const QString& text);
    QComboBox* AddCombo(unsigned id, int width);
    QComboBox* AddPaintModeCombo(unsigned id = 11018);
    platform::wcSliderButton* AddSliderEdit(unsigned id, int minimum = 0, int maximum = 100, int width = 48);
    platform::CNumEdit* AddNumEdit(unsigned id, int width = 52);
    platform::CNumSpinCtrl* AddNumSpin(unsigned id, platform::CNumEdit* buddy);
    // An area of the strip for a control made later (a picker), reserved now.
    QRect ReserveBox(int width, int height);
    void AddGap(int width) { nextX_ += width; }

    // While the panel puts values into its controls, their change notices write nothing.
    class Updating {
    public:
        explicit Updating(CToolPanel& panel)
            : panel_(panel)
            , was_(panel.updating_)
        {
            panel.updating_ = true;
        }
        ~Updating() { panel_.updating_ = was_; }
        Updating(const Updating&) = delete;
        Updating& operator=(const Updating&) = delete;

    private:
        CToolPanel& panel_;
        bool was_;
    };
    // A change notice of a control that should act: the controls exist and the panel is not
    // putting values into them itself.
    bool Acting() const { return initialised_ && !updating_; }

private:
    void Place(QWidget* widget, int width);
    void AnswerTip(platform::UINT toolId, TOOLTIPTEXTA* record) const;

    std::string section_;
    unsigned tipId_;
    ResetItems resets_;
    QToolButton* resetButton_ = nullptr;
    std::unique_ptr<CPopupTipWnd> tip_;
    QLabel* pendingBuddy_ = nullptr;
    int nextX_ = 0;
    bool initialised_ = false;
    bool updating_ = false;
    bool modal_ = false;
};

// A round ratio as the profile keeps it: two decimals, left-justified in six characters
// ("1.00" and two blanks), whatever the user's locale.
std::string FormatRoundRatio(double ratio);

// A panel whose settings are ints bound to its controls and to keys of its section: check
// boxes (0 or 1), slider edits (a range) and combo boxes (the list index). A change of a control
// takes the controls' values and writes the control's key.
class CBoundToolPanel : public CToolPanel {
    Q_OBJECT
public:
    using CToolPanel::CToolPanel;

    // The member of a key (what the panel last read, was given or wrote).
    int Value(const std::string& key) const;
    bool HasKey(const std::string& key) const { return find(key) != nullptr; }

protected:
    // A control bound to a key, with the default read and the range a stored value must lie in.
    void Bind(QWidget* control, const std::string& key, int fallback, int minimum = 0, int maximum = 1);
    // The "Mode:" combo (when asked for) and the "&Opacity:" slider edit that most panels open with.
    void BindModeAndOpacity(bool withMode);
    // The "Round ratio:" numeric edit 1577 with its spin 1265, kept as text under "round ratio".
    void AddRoundRatio();
    QWidget* RoundRatioEdit() const;
    QWidget* RoundRatioSpin() const;
    // Reads the stored ratio (1.0 for a missing or unreadable one) and shows it.
    void LoadRoundRatio();
    // 1.0 shown and written.
    void ResetRoundRatio();
    // The ratio was read, typed or reset.
    virtual void OnRoundRatioChanged(double /*ratio*/) { }
    // A key the panel reads but shows nowhere.
    void BindValue(const std::string& key, int fallback, int minimum, int maximum);
    // Reads the keys in this order (every bound key, in binding order, when the list is empty);
    // a stored value outside its range is brought into it.
    void ReadValues(std::initializer_list<const char*> order = {});
    // Members into the controls, and controls into the members; the panel's extra controls
    // follow in ShowExtra and TakeExtra.
    void ShowValues();
    void TakeValues();
    virtual void ShowExtra() { }
    virtual void TakeExtra() { }
    void SetValue(const std::string& key, int value);
    // Writes members to the section in the order given.
    void WriteKeys(std::initializer_list<const char*> keys);
    // After a bound control's key was written.
    virtual void OnValueChanged(const std::string& /*key*/) { }

    void InitControls() override;
    void OnSliderChanged(int value, unsigned controlId) override;

private:
    struct Binding {
        std::string key;
        QPointer<QWidget> control;
        int value = 0;
        int fallback = 0;
        int minimum = 0;
        int maximum = 1;
    };
    Binding* find(const std::string& key);
    const Binding* find(const std::string& key) const;
    void controlChanged(const std::string& key);
    void roundRatioEdited();
    std::vector<Binding> bindings_;
    platform::CNumEdit* ratioEdit_ = nullptr;
    platform::CNumSpinCtrl* ratioSpin_ = nullptr;
    double ratio_ = 1.0;
};

} // namespace engine
