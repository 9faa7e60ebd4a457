// The colour panel: storing and showing the foreground and background colours.
#include "engine/dialogs/ui/CColorBar.h"

#include "engine/core/EngineSettings.h"
#include "engine/dialogs/ui/CPainterPaletteWnd.h"
#include "engine/dialogs/ui/CTextOptions.h"
#include "engine/dialogs/ui/CToolOptionsWnd.h"
#include "engine/document/ColorTable.h"
#include "engine/pixel/colorspace.h"
#include "engine/pixel/tools.h"
#include "engine/ui/AdjustmentInputGuard.h"
#include "engine/ui/ChooseColorSheet.h"
#include "platform/profile.h"
#include "platform/ui/percentagectrl.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QFrame>
#include <QHideEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <functional>

#include <algorithm>
#include <string>

namespace engine {

// Keeps the painting foreground and background colours in the engine settings and lets the user
// change either one through swatches, preset buttons, a colour field, channel bars with arrows,
// and a brightness bar. One of the two colours is the edited one at a time, chosen by
// editsBackground_, and edited() and storeEdited() read and write it. Clicks arrive in OnCommand,
// bar drags in OnPercentageChanged and field picks in OnColorPicked; most of these end in
// SetColor, which stores the colour and then redraws the other controls. Drags store the colour
// themselves, so the bar being dragged is not rewritten. The controls exist only after
// OnInitDialogBar, so the display helpers check for null. The table here supplies a preset when
// the profile holds none.
const std::array<platform::COLORREF, kQuickColorCount> kDefaultQuickColors = {
    platform::RGB(0, 0, 0), platform::RGB(255, 255, 255), platform::RGB(66, 66, 66), platform::RGB(132, 0, 0),
    platform::RGB(115, 41, 0), platform::RGB(165, 41, 41), platform::RGB(255, 0, 0), platform::RGB(213, 0, 123),
    platform::RGB(247, 165, 189), platform::RGB(255, 222, 206), platform::RGB(247, 156, 115),
    platform::RGB(255, 206, 140), platform::RGB(255, 255, 0), platform::RGB(173, 165, 0),
    platform::RGB(255, 165, 0), platform::RGB(0, 132, 0), platform::RGB(0, 156, 99), platform::RGB(0, 255, 0),
    platform::RGB(0, 0, 255), platform::RGB(0, 181, 239), platform::RGB(0, 255, 255), platform::RGB(132, 0, 132),
    platform::RGB(107, 74, 156), platform::RGB(132, 0, 255),
};

namespace {

// The text being written takes the new foreground colour, when its panel is on screen.
void tellTextPanel()
{
    // The colour sent is read back from the settings, so callers must store the new foreground
    // before they call this.
    CTextOptions* panel = TextPanel();
    if (panel && panel->isVisible())
        panel->SendMessage(WM_SHOWCOLORINFO, GetEngineSettings().foregroundColor, 0);
}

// Set while the panel hands a colour to its colour field, so the field's answer is not taken
// for a pick.
bool g_settingColor = false;

// The two parts of a bar: value colours item 0, the filled share, and rest colours item 1, the
// remainder.
struct BarColours {
    platform::COLORREF value, rest;
};
// Indexed like bars_: 0 to 2 are red, green and blue, 3 is brightness.
constexpr BarColours kBarColours[4] = {
    { platform::RGB(255, 148, 148), platform::RGB(192, 192, 192) },
    { platform::RGB(132, 247, 57), platform::RGB(192, 192, 192) },
    { platform::RGB(132, 132, 255), platform::RGB(192, 192, 192) },
    { platform::RGB(198, 206, 239), platform::RGB(192, 192, 192) },
};
// The brightness bar wears these after a channel bar is dragged, until setBrightnessBar(false)
// next puts back the pair at index 3.
constexpr BarColours kBrightnessAfterDrag { platform::RGB(128, 128, 128), platform::RGB(222, 222, 255) };

QColor qcolor(platform::COLORREF c) { return QColor(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c)); }

// Gives the HSV value of a colour as a whole percent from 0 to 100. The cast drops the fraction:
// grey 128 gives 128 / 255 = 0.50196, hence 50, and only a full 255 in some channel reaches 100.
int brightnessOf(platform::COLORREF c)
{
    double h = 0, s = 0, v = 0;
    RgbToHsv(platform::GetRValue(c) / 255.0, platform::GetGValue(c) / 255.0, platform::GetBValue(c) / 255.0, &h, &s, &v);
    return std::min(static_cast<int>(v * 100), 100);
}

// Replaces one channel and keeps the other two: channel 1 with value 10 turns RGB(1, 2, 3) into
// RGB(1, 10, 3). Nothing is checked here, so callers must pass a channel from 0 to 2 and a value
// from 0 to 255.
platform::COLORREF withChannel(platform::COLORREF c, int channel, int value)
{
    int rgb[3] = { platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c) };
    rgb[channel] = value;
    return platform::RGB(rgb[0], rgb[1], rgb[2]);
}

// One of the panel's owner-drawn buttons: it hands its clicks, with the keys held, to the panel.
class ColourButton : public QAbstractButton {
public:
    ColourButton(unsigned id, CColorBar* bar, QWidget* parent, std::function<void(QPainter&, QRect)> draw)
        : QAbstractButton(parent)
        , draw_(std::move(draw))
    {
        // The object name is the command id in decimal; refreshSwatches and the preset code in
        // OnCommand find the button by it.
        setObjectName(QString::number(id));
        connect(this, &QAbstractButton::clicked, bar, [this, bar, id] { bar->OnCommand(id, modifiers_); });
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The keys must be saved before the base class runs, because its release handling emits
        // clicked, and the slot connected above passes modifiers_ on to OnCommand.
        modifiers_ = event->modifiers();
        QAbstractButton::mouseReleaseEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        draw_(painter, rect());
    }

private:
    std::function<void(QPainter&, QRect)> draw_;
    Qt::KeyboardModifiers modifiers_;
};

// A colour rectangle with a black outline.
void drawColour(QPainter& painter, QRect r, platform::COLORREF colour)
{
    painter.setPen(Qt::black);
    painter.setBrush(qcolor(colour));
    // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's width and
    // height, so the rectangle is shrunk by one to keep the right and bottom edges inside the
    // button.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
}

// The swap symbol: two arrows between the corners.
void drawSwap(QPainter& painter, QRect r, const QColor& face)
{
    painter.fillRect(r, face);
    painter.setPen(Qt::black);
    // For the 14 by 14 button this leaves corners at (2, 2) and (10, 10). The arrow heads reach
    // two pixels further out, to y = 0 and x = 12, and still fit.
    const QRect s = r.adjusted(2, 2, -3, -3);
    painter.drawLine(s.topLeft(), QPoint(s.right(), s.top()));
    painter.drawLine(QPoint(s.right(), s.top()), s.bottomRight());
    painter.drawLine(QPoint(s.right() - 2, s.bottom() - 2), s.bottomRight());
    painter.drawLine(QPoint(s.right() + 2, s.bottom() - 2), s.bottomRight());
    painter.drawLine(QPoint(s.left() + 2, s.top() - 2), s.topLeft());
    painter.drawLine(QPoint(s.left() + 2, s.top() + 2), s.topLeft());
}

} // namespace

// Loads the saved position and presets only; no control is built until OnInitDialogBar. Each
// preset is stored under its index as text, "0", "1" and so on, the same key OnCommand writes, and
// falls back to the default table.
CColorBar::CColorBar(QWidget* parent)
    : CInitDialogBar(IDD_COLOR_BAR, parent)
{
    // A colour chosen is the text's colour too while its strip shows.
    MarkInputEffect(this, InputEffect::ChangesTextLayer);
    setObjectName(QString::number(IDD_COLOR_BAR));
    x_ = platform::GetProfileInt("qpaint", "x", 0);
    y_ = platform::GetProfileInt("qpaint", "y", 0);
    for (int i = 0; i < kQuickColorCount; ++i)
        quick_[std::size_t(i)] = static_cast<platform::COLORREF>(
            platform::GetProfileInt("qpaint", std::to_string(i), static_cast<int>(kDefaultQuickColors[std::size_t(i)])));
}

CColorBar::~CColorBar() = default;

// Maps a control id to its bar, and gives null for an id that is not one of the four.
platform::CPercentageCtrl* CColorBar::Bar(unsigned id) const
{
    switch (id) {
    case IDC_COLOR_BAR_RED_BAR: return bars_[0];
    case IDC_COLOR_BAR_GREEN_BAR: return bars_[1];
    case IDC_COLOR_BAR_BLUE_BAR: return bars_[2];
    case IDC_COLOR_BAR_BRIGHTNESS_BAR: return bars_[3];
    default: return nullptr;
    }
}

// Builds the controls at fixed positions inside a 152 by 300 widget, then fills them from the
// foreground colour. The fill comes last because it needs the labels and bars to exist.
bool CColorBar::OnInitDialogBar()
{
    EngineSettings& settings = GetEngineSettings();
    const QColor face = palette().color(QPalette::Button);
    content_ = new QWidget;
    content_->setFixedSize(152, 300);

    auto* foreground = new ColourButton(IDC_COLOR_BAR_FOREGROUND, this, content_, [this](QPainter& p, QRect r) {
        // The edited swatch gets a white frame: a white box with a black outline is drawn first,
        // then the colour inset by two pixels, which leaves a one-pixel white ring. The background
        // swatch does the same with the opposite test.
        if (!editsBackground_) {
            drawColour(p, r, platform::RGB(255, 255, 255));
            r = r.adjusted(2, 2, -2, -2);
        }
        // The colour is read from the settings at each paint, so a change shows as soon as the
        // button is updated.
        drawColour(p, r, GetEngineSettings().foregroundColor);
    });
    foreground->setGeometry(4, 4, 30, 30);
    foreground->setToolTip("Click to select foreground color and click again to choose color");
    auto* background = new ColourButton(IDC_COLOR_BAR_BACKGROUND, this, content_, [this](QPainter& p, QRect r) {
        if (editsBackground_) {
            drawColour(p, r, platform::RGB(255, 255, 255));
            r = r.adjusted(2, 2, -2, -2);
        }
        drawColour(p, r, GetEngineSettings().backgroundColor);
    });
    background->setGeometry(50, 4, 30, 30);
    background->setToolTip("Click to select background color and click again to choose color");
    auto* swap = new ColourButton(
        IDC_COLOR_BAR_SWAP, this, content_, [face](QPainter& p, QRect r) { drawSwap(p, r, face); });
    swap->setGeometry(35, 12, 14, 14);
    swap->setToolTip("Click to swap background and foreground colors");
    auto* white = new ColourButton(IDC_COLOR_BAR_WHITE, this, content_,
        [](QPainter& p, QRect r) { drawColour(p, r, platform::RGB(255, 255, 255)); });
    white->setGeometry(110, 4, 16, 16);
    white->setToolTip("Select white color");
    auto* black = new ColourButton(
        IDC_COLOR_BAR_BLACK, this, content_, [](QPainter& p, QRect r) { drawColour(p, r, 0); });
    black->setGeometry(130, 4, 16, 16);
    black->setToolTip("Select black color");
    auto* hint = new QLabel("Click + Shift to set", content_);
    hint->setGeometry(4, 38, 144, 14);
    auto* line = new QFrame(content_);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(4, 53, 144, 2);
    for (int i = 0; i < kQuickColorCount; ++i) {
        auto* quick = new ColourButton(IDC_COLOR_BAR_QUICK_FIRST + unsigned(i), this, content_,
            [this, i](QPainter& p, QRect r) { drawColour(p, r, quick_[std::size_t(i)]); });
        // Eight presets to a row, 18 pixels apart: preset 10 is in column 2 of row 1, at x = 4 +
        // 36 = 40 and y = 58 + 18 = 76.
        quick->setGeometry(4 + (i % 8) * 18, 58 + (i / 8) * 18, 15, 15);
        quick->setToolTip("Click+ Shift to set color");
    }

    brightness_ = brightnessOf(settings.foregroundColor);
    field_ = new CPainterPaletteWnd;
    // A visible child with the class bit 0x200, as the panel's template makes it.
    constexpr platform::DWORD kFieldStyle = 0x50000000 | 0x200;
    field_->Create(kFieldStyle, platform::RECT { 4, 116, 126, 210 }, content_, IDC_COLOR_BAR_FIELD);
    field_->SetAxis(133);
    // The starting colour is set before the signal is connected, so this call cannot come back as
    // a pick and needs no g_settingColor guard.
    field_->SetColor(settings.foregroundColor);
    connect(field_, &CPainterPaletteWnd::PainterPaletteChanged, this,
        [this](QObject* receiver, platform::UINT, const PAINTERPALETTENOTIFY& notify) {
            // Takes only notifications addressed to content_, the parent the field was created
            // with.
            if (receiver == content_)
                OnColorPicked(notify.colour);
        });

    const unsigned barIds[4] = { IDC_COLOR_BAR_RED_BAR, IDC_COLOR_BAR_GREEN_BAR, IDC_COLOR_BAR_BLUE_BAR,
        IDC_COLOR_BAR_BRIGHTNESS_BAR };
    const char* const tips[4] = { "Slide to change red value of the selected color",
        "Slide to change green value of the selected color", "Slide to change blue value of the selected color",
        "Slide to change value or brightness of the selected color" };
    for (int i = 0; i < 4; ++i) {
        auto* bar = new platform::CPercentageCtrl(content_);
        bar->setObjectName(QString::number(barIds[i]));
        bar->setToolTip(tips[i]);
        bar->SetStyle(i == 3 ? 1 : 0);
        // Item 0 is the value and item 1 the remainder; the later SetItem and GetItemValue calls
        // rely on this order. Both start at 0 and get their real sizes from setChannelBars and
        // setBrightnessBar below.
        bar->AddItem(0, QString(), kBarColours[i].value);
        bar->AddItem(0, QString(), kBarColours[i].rest);
        // The brightness bar stands upright beside the field and shares its top and its height of
        // 94; the channel bars lie below, 24 pixels apart.
        if (i == 3)
            bar->setGeometry(130, 116, 16, 94);
        else
            bar->setGeometry(4, 230 + i * 24, 118, 12);
        connect(bar, &platform::CPercentageCtrl::percentageChanged, this,
            [this, bar](int stop) { OnPercentageChanged(bar, stop); });
        bars_[i] = bar;
    }
    const unsigned labelIds[3] = { IDC_COLOR_BAR_RED_LABEL, IDC_COLOR_BAR_GREEN_LABEL, IDC_COLOR_BAR_BLUE_LABEL };
    const unsigned spinIds[3] = { IDC_COLOR_BAR_RED_SPIN, IDC_COLOR_BAR_GREEN_SPIN, IDC_COLOR_BAR_BLUE_SPIN };
    for (int c = 0; c < 3; ++c) {
        labelWindows_[c] = new QLabel(content_);
        labelWindows_[c]->setObjectName(QString::number(labelIds[c]));
        labelWindows_[c]->setGeometry(4, 216 + c * 24, 80, 14);
        // The arrows step the channel as the user asks; nothing the panel shows moves them.
        for (int step : { -1, 1 }) {
            auto* arrow = new QToolButton(content_);
            arrow->setObjectName(QString::number(spinIds[c]) + (step < 0 ? "-" : "+"));
            arrow->setArrowType(step < 0 ? Qt::LeftArrow : Qt::RightArrow);
            // While an arrow is held down, auto-repeat keeps emitting clicked, so the channel goes
            // on stepping.
            arrow->setAutoRepeat(true);
            arrow->setGeometry(step < 0 ? 124 : 136, 228 + c * 24, 12, 14);
            connect(arrow, &QToolButton::clicked, this, [this, c, step] {
                // The values are read at each click, not when the arrow is made, so a step starts
                // from the channels now shown. The clamp stops it at the ends: 255 plus 1 stays
                // 255.
                const int values[3] = { red_, green_, blue_ };
                OnChannelEdited(c, std::clamp(values[c] + step, 0, 255));
            });
        }
    }
    SetContent(content_);
    // The order matters: showChannels sets red_, green_ and blue_, which setChannelBars reads.
    // setBrightnessBar uses the brightness_ worked out earlier in this method.
    showChannels(settings.foregroundColor);
    setChannelBars();
    setBrightnessBar(false);
    return CInitDialogBar::OnInitDialogBar();
}

// The settings hold the colour itself; the panel keeps only the choice of which one is edited.
platform::COLORREF CColorBar::edited() const
{
    const EngineSettings& settings = GetEngineSettings();
    return editsBackground_ ? settings.backgroundColor : settings.foregroundColor;
}

void CColorBar::storeEdited(platform::COLORREF colour)
{
    EngineSettings& settings = GetEngineSettings();
    (editsBackground_ ? settings.backgroundColor : settings.foregroundColor) = colour;
    // The text follows the foreground alone, so a change of the background is not reported.
    if (!editsBackground_)
        tellTextPanel();
}

// Splits the colour into red_, green_ and blue_, which the arrows and setChannelBars use, and
// writes the labels. It leaves the settings and the bars alone. The null check lets it run before
// the labels are built.
void CColorBar::showChannels(platform::COLORREF colour)
{
    red_ = platform::GetRValue(colour);
    green_ = platform::GetGValue(colour);
    blue_ = platform::GetBValue(colour);
    labels_ = { QString("R: %1").arg(red_), QString("G: %1").arg(green_), QString("B: %1").arg(blue_) };
    for (int c = 0; c < 3; ++c)
        if (labelWindows_[c])
            labelWindows_[c]->setText(labels_[std::size_t(c)]);
}

// Sizes both items of each channel bar so that they add up to 255: a red of 200 gives 200 and 55.
// It reads the members showChannels fills, so that must run first.
void CColorBar::setChannelBars()
{
    const int values[3] = { red_, green_, blue_ };
    for (int c = 0; c < 3; ++c)
        if (bars_[c]) {
            bars_[c]->SetItem(unsigned(values[c]), QString(), 0, kBarColours[c].value);
            bars_[c]->SetItem(unsigned(255 - values[c]), QString(), 1, kBarColours[c].rest);
            bars_[c]->update();
        }
}

// Sizes the bar from brightness_ as two parts of 100, so 30 gives 30 and 70; brightness_ must stay
// within 0 to 100 or the unsigned remainder would wrap. The flag selects only the colours.
void CColorBar::setBrightnessBar(bool afterChannelDrag)
{
    if (!bars_[3])
        return;
    const BarColours& colours = afterChannelDrag ? kBrightnessAfterDrag : kBarColours[3];
    bars_[3]->SetItem(unsigned(brightness_), QString(), 0, colours.value);
    bars_[3]->SetItem(unsigned(100 - brightness_), QString(), 1, colours.rest);
    bars_[3]->update();
}

void CColorBar::refreshSwatches()
{
    if (!content_)
        return;
    for (unsigned id : { IDC_COLOR_BAR_FOREGROUND, IDC_COLOR_BAR_BACKGROUND })
        if (auto* button = content_->findChild<QWidget*>(QString::number(id)))
            button->update();
}

// Stores a colour and brings the panel into line with it. With explicitTarget, foreground alone
// says which colour is written. Without it, the background is written only when foreground is
// false and the background is being edited, so passing false, false means the edited colour. While
// g_settingColor is set the call does nothing, which stops the field's answer from storing the
// colour again.
void CColorBar::SetColor(platform::COLORREF colour, bool updateField, bool foreground, bool explicitTarget)
{
    if (g_settingColor)
        return;
    EngineSettings& settings = GetEngineSettings();
    // For an explicit target, foreground and editsBackground_ being equal means the colour written
    // is not the edited one: writing the foreground while the background is edited, or the
    // reverse. The field then keeps its colour.
    if (explicitTarget) {
        (foreground ? settings.foregroundColor : settings.backgroundColor) = colour;
        if (foreground)
            tellTextPanel();
        // The field follows the edited colour only.
        if (foreground == editsBackground_)
            updateField = false;
    } else if (!foreground && editsBackground_) {
        settings.backgroundColor = colour;
    } else {
        settings.foregroundColor = colour;
        tellTextPanel();
    }
    showChannels(colour);
    if (updateField && field_) {
        // The flag is up only around the field's own call, so a pick reported during it ends at
        // the top of this method.
        g_settingColor = true;
        field_->SetColor(colour);
        g_settingColor = false;
    }
    // Brightness is worked out afresh from the new colour, before setBrightnessBar draws it.
    brightness_ = brightnessOf(colour);
    setChannelBars();
    setBrightnessBar(false);
    refreshSwatches();
}

// Gives the edited colour the value in brightness_ while keeping its hue and saturation, then
// stores and shows it. brightness_ is not recomputed from the result, since rounding to 8-bit
// channels could shift the percent the user chose. The brightness bar is left to the caller.
void CColorBar::ApplyBrightness()
{
    const platform::COLORREF k = edited();
    double h = 0, s = 0, v = 0;
    RgbToHsv(platform::GetRValue(k) / 255.0, platform::GetGValue(k) / 255.0, platform::GetBValue(k) / 255.0, &h, &s, &v);
    const platform::COLORREF changed = HsvToColorRef(h, s, brightness_ * 0.01);
    storeEdited(changed);
    showChannels(changed);
    if (field_) {
        g_settingColor = true;
        field_->SetColor(changed);
        g_settingColor = false;
    }
    setChannelBars();
    refreshSwatches();
}

// Changes one channel of the edited colour and sends the result through SetColor, so the field,
// bars and labels follow. A channel outside 0 to 2 is ignored and the value is held within 0 to
// 255.
void CColorBar::OnChannelEdited(int channel, int value)
{
    if (channel < 0 || channel > 2)
        return;
    SetColor(withChannel(edited(), channel, std::clamp(value, 0, 255)), true, false, false);
}

void CColorBar::OnBrightnessEdited(int value)
{
    brightness_ = std::clamp(value, 0, 100);
    ApplyBrightness();
    // ApplyBrightness does not move the brightness bar, so a value that did not come from dragging
    // it has to be drawn here.
    setBrightnessBar(false);
}

// Handles a drag of one of the four bars. Stop 0 is the boundary between value and remainder, so
// item 0 holds the new value; other stops and unknown bars are ignored.
void CColorBar::OnPercentageChanged(platform::CPercentageCtrl* bar, int stop)
{
    if (!bar || stop != 0)
        return;
    if (bar == bars_[3]) {
        // The dragged bar already shows its new position, so brightness_ is taken from it and the
        // bar is not set again.
        brightness_ = std::min<int>(int(bar->GetItemValue(0)), 100);
        ApplyBrightness();
        return;
    }
    const int channel = bar == bars_[0] ? 0 : bar == bars_[1] ? 1 : bar == bars_[2] ? 2 : -1;
    if (channel < 0)
        return;
    const int value = std::clamp<int>(int(bar->GetItemValue(0)), 0, 255);
    // Stores and shows the colour step by step instead of calling SetColor, which would rewrite
    // the channel bars, including the one under the mouse. The other two channels have not
    // changed, so their bars need nothing.
    const platform::COLORREF k = withChannel(edited(), channel, value);
    storeEdited(k);
    showChannels(k);
    if (field_) {
        g_settingColor = true;
        field_->SetColor(k);
        g_settingColor = false;
    }
    brightness_ = brightnessOf(k);
    // A channel drag can change the brightness too: raising red from 100 to 200 in RGB(100, 50, 0)
    // takes it from 39 to 78.
    setBrightnessBar(true);
    refreshSwatches();
}

// The field already shows the colour picked in it, so it is not set again; the colour goes to
// whichever of the two is edited.
void CColorBar::OnColorPicked(platform::COLORREF colour) { SetColor(colour, false, false, false); }

// Runs a button's command. A first click on the swatch that is not edited makes it the edited one;
// a click on the edited swatch opens the colour chooser. The keys held matter only for the
// presets.
void CColorBar::OnCommand(unsigned id, Qt::KeyboardModifiers modifiers)
{
    EngineSettings& settings = GetEngineSettings();
    switch (id) {
    case IDC_COLOR_BAR_FOREGROUND:
        if (editsBackground_) {
            // The switch must come before SetColor and the repaint, because the white frame and
            // the other edits depend on it.
            editsBackground_ = false;
            SetColor(settings.foregroundColor, true, true, false);
        } else {
            // The chooser starts from the present colour and works on a copy, so the settings
            // change only when it returns true.
            platform::COLORREF chosen = settings.foregroundColor;
            if (ChooseColorSheet(&chosen)) {
                settings.foregroundColor = chosen;
                tellTextPanel();
                SetColor(chosen, true, true, false);
            }
        }
        refreshSwatches();
        return;
    case IDC_COLOR_BAR_BACKGROUND:
        if (editsBackground_) {
            platform::COLORREF chosen = settings.backgroundColor;
            if (ChooseColorSheet(&chosen)) {
                settings.backgroundColor = chosen;
                SetColor(chosen, true, false, false);
            }
        } else {
            // SetColor is passed false, false here, which reaches the background only once this
            // flag is set; before that it would overwrite the foreground.
            editsBackground_ = true;
            SetColor(settings.backgroundColor, true, false, false);
        }
        refreshSwatches();
        return;
    case IDC_COLOR_BAR_SWAP:
        std::swap(settings.foregroundColor, settings.backgroundColor);
        // Told here because SetColor reports only a foreground it stores itself, and after a swap
        // it is given the background when that is the edited colour.
        tellTextPanel();
        // The swap is already stored, so this writes the edited colour back unchanged, just to
        // refresh the field, bars, labels and swatches.
        SetColor(edited(), true, false, false);
        return;
    case IDC_COLOR_BAR_WHITE: SetColor(platform::RGB(255, 255, 255), true, false, false); return;
    case IDC_COLOR_BAR_BLACK: SetColor(platform::RGB(0, 0, 0), true, false, false); return;
    default: break;
    }
    // The range check must come before the subtraction, which would otherwise yield an index
    // outside quick_.
    if (id < IDC_COLOR_BAR_QUICK_FIRST || id > IDC_COLOR_BAR_QUICK_LAST)
        return;
    const std::size_t i = id - IDC_COLOR_BAR_QUICK_FIRST;
    // With Shift held the preset takes the edited colour and is saved at once under its index, so
    // the constructor finds it next time. Only that button is repainted, as the edited colour has
    // not changed.
    if (modifiers & Qt::ShiftModifier) {
        quick_[i] = edited();
        platform::WriteProfileInt("qpaint", std::to_string(i), static_cast<int>(quick_[i]));
        if (content_)
            if (auto* button = content_->findChild<QWidget*>(QString::number(id)))
                button->update();
        return;
    }
    SetColor(quick_[i], true, false, false);
}

void CColorBar::closeEvent(QCloseEvent* event)
{
    // Hiding a visible panel runs hideEvent at once, so barHidden goes out before barClosed.
    hide();
    // Must be cleared before FollowQuickPaint is called, so that the brush panel acts on the new
    // state.
    QuickPaintOn = 0;
    // The brush panel on show gives back its own brush, mode and opacity at once, which the
    // strokes now take; the hidden panels follow when their tool is chosen.
    if (CToolOptionsWnd* window = ToolOptionsWindow())
        if (CToolPanel* panel = window->CurrentPanel())
            panel->FollowQuickPaint();
    event->accept();
    emit barClosed();
}

void CColorBar::hideEvent(QHideEvent* event)
{
    CInitDialogBar::hideEvent(event);
    // A spontaneous hide comes from the window system, as when the window is minimised, and is not
    // reported; hides made by the program are.
    if (!event->spontaneous())
        emit barHidden();
}

} // namespace engine
