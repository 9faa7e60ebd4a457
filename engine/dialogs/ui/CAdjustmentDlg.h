// What the adjustment dialogs share: the template's id as the window's name, the caption, the
// position kept in the dialog's profile section, and OK, Cancel, Escape and the close box handed
// to the dialog's own handlers instead of ending it.
#pragma once

#include <QDialog>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QSlider;

namespace platform {
class CIntSpinButton;
}

namespace engine {

class CAdjustmentDlg : public QDialog {
    Q_OBJECT
public:
    CAdjustmentDlg(unsigned templateId, const std::string& caption, std::string section, QWidget* parent = nullptr);

    unsigned templateId() const { return templateId_; }
    const std::string& section() const { return section_; }
    // The position read at initialisation; later moves write the profile, not this.
    int rememberedX = 0;
    int rememberedY = 0;

    // Each start of the tool shows the dialog again with the values the tool starts from.
    virtual void OnToolStarted() { }
    // OK and Cancel of the dialog; Escape and the close box are Cancel.
    virtual void OnOK() = 0;
    virtual void OnCancel() = 0;
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

protected:
    // Reads the remembered position and moves there when it lies on the screen; from then on
    // every move is remembered.
    void PlaceFromProfile();
    void moveEvent(QMoveEvent* event) override;

    // A label whose '&' letter moves the focus to the control.
    QLabel* Label(const char* text, QWidget* buddy = nullptr);
    // A child control named by its id.
    template <typename W> W* Named(W* widget, int id)
    {
        widget->setObjectName(QString::number(id));
        return widget;
    }

private:
    unsigned templateId_;
    std::string section_;
    bool placed_ = false;
};

// One value of a dialog: an edit with its spin and a slider over one range. Typing previews at
// every keystroke; the slider acts once settled (let go, or moved by a key, a click or the wheel). A text that is not a whole number in the range
// reaches nobody: the adjustment keeps the last valid value.
class ValueTrio : public QObject {
    Q_OBJECT
public:
    ValueTrio(QWidget* parent, int editId, int spinId, int sliderId, int minimum, int maximum, int value);

    QLineEdit* edit = nullptr;
    platform::CIntSpinButton* spin = nullptr;
    QSlider* slider = nullptr; // none for a value without one
    int minimum;
    int maximum;
    int value; // the last valid value

    // The edit's value when valid.
    std::optional<int> Read() const;
    // Shows the value in the edit and the slider without telling anyone.
    void Show(int shown);

signals:
    // A new valid value from the edit, the spin or the slider.
    void changed(int value);

private:
    void OnEdited();
    bool quiet_ = false;
};

// True when every value's edit holds a whole number in its range. Otherwise the range message
// for the first that does not, the focus and selection on it, and false: the adjustment still
// holds an older value than the edit shows, so OK must not apply it.
bool CheckValues(std::initializer_list<ValueTrio*> values);
bool CheckValues(const std::vector<ValueTrio*>& values);

} // namespace engine
