// The editor's quick-paint colour panel: the foreground and background swatches (one of them is
// the colour being edited), swap, white and black, 24 quick colours the user can overwrite, a
// colour field with a value slider, and red, green, blue and brightness as labels, arrows and
// dragable percentage bars.
#pragma once

#include "engine/ui/DialogBars.h"
#include "platform/gdi.h"

#include <QString>

#include <array>

class QAbstractButton;
class QLabel;

namespace platform {
class CPercentageCtrl;
}

namespace engine {

class CPainterPaletteWnd;

constexpr unsigned IDD_COLOR_BAR = 405;
constexpr unsigned IDC_COLOR_BAR_FOREGROUND = 1000;
constexpr unsigned IDC_COLOR_BAR_BACKGROUND = 1001;
constexpr unsigned IDC_COLOR_BAR_FIELD = 1002;
constexpr unsigned IDC_COLOR_BAR_SWAP = 1003;
constexpr unsigned IDC_COLOR_BAR_BLACK = 5123;
constexpr unsigned IDC_COLOR_BAR_WHITE = 5124;
constexpr unsigned IDC_COLOR_BAR_QUICK_FIRST = 5190;
constexpr unsigned IDC_COLOR_BAR_QUICK_LAST = 5213;
constexpr unsigned IDC_COLOR_BAR_RED_BAR = 1377;
constexpr unsigned IDC_COLOR_BAR_GREEN_BAR = 1378;
constexpr unsigned IDC_COLOR_BAR_BLUE_BAR = 1379;
constexpr unsigned IDC_COLOR_BAR_BRIGHTNESS_BAR = 5113;
constexpr unsigned IDC_COLOR_BAR_RED_SPIN = 1672;
constexpr unsigned IDC_COLOR_BAR_GREEN_SPIN = 1673;
constexpr unsigned IDC_COLOR_BAR_BLUE_SPIN = 1674;
constexpr unsigned IDC_COLOR_BAR_RED_LABEL = 1682;
constexpr unsigned IDC_COLOR_BAR_GREEN_LABEL = 1683;
constexpr unsigned IDC_COLOR_BAR_BLUE_LABEL = 1684;

constexpr int kQuickColorCount = 24;

class CColorBar : public CInitDialogBar {
    Q_OBJECT
public:
    explicit CColorBar(QWidget* parent = nullptr);
    ~CColorBar() override;

    bool OnInitDialogBar() override;

    // Shows a colour and stores it: with explicitTarget as the foreground (foreground set) or the
    // background colour, otherwise as the colour being edited. The colour field takes it when
    // updateField is set and it is the edited colour.
    void SetColor(platform::COLORREF colour, bool updateField, bool foreground, bool explicitTarget);
    // The edited colour at the brightness shown, hue and saturation kept.
    void ApplyBrightness();

    // The buttons; Shift on a quick colour stores the edited colour in it.
    void OnCommand(unsigned id, Qt::KeyboardModifiers modifiers = {});
    // The user stepped a channel's arrows (0 red, 1 green, 2 blue) to the value, or typed a
    // brightness.
    void OnChannelEdited(int channel, int value);
    void OnBrightnessEdited(int value);
    // A drag on one of the four percentage bars moved its first stop.
    void OnPercentageChanged(platform::CPercentageCtrl* bar, int stop);
    // The colour field picked a colour.
    void OnColorPicked(platform::COLORREF colour);

    bool EditsBackground() const { return editsBackground_; }
    platform::COLORREF QuickColor(int i) const { return quick_[std::size_t(i)]; }
    int Red() const { return red_; }
    int Green() const { return green_; }
    int Blue() const { return blue_; }
    int Brightness() const { return brightness_; }
    const QString& Label(int channel) const { return labels_[std::size_t(channel)]; }
    platform::CPercentageCtrl* Bar(unsigned id) const;
    CPainterPaletteWnd* Field() const { return field_; }

signals:
    // The user closed the panel (it is hidden, and quick paint is off).
    void barClosed();
    // The panel was hidden by the program or the user.
    void barHidden();

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    platform::COLORREF edited() const;
    void storeEdited(platform::COLORREF colour);
    void showChannels(platform::COLORREF colour);
    void setChannelBars();
    void setBrightnessBar(bool afterChannelDrag);
    void refreshSwatches();

    bool editsBackground_ = false;
    int red_ = 0, green_ = 0, blue_ = 0;
    int brightness_ = 0;
    std::array<QString, 3> labels_;
    std::array<platform::COLORREF, kQuickColorCount> quick_ {};
    int x_ = 0, y_ = 0;

    CPainterPaletteWnd* field_ = nullptr;
    platform::CPercentageCtrl* bars_[4] = {};
    QLabel* labelWindows_[3] = {};
    QWidget* content_ = nullptr;
};

// The default quick colours, in their order.
extern const std::array<platform::COLORREF, kQuickColorCount> kDefaultQuickColors;

} // namespace engine
