// The brush and mask bar: its controls, the custom brush's preview and drag, and its menu.
#include "engine/dialogs/ui/CBrushMaskBar.h"

#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/Utilities.h"
#include "engine/core/ui/DibImageUi.h"
#include "engine/core/ui/DibPaint.h"
#include "engine/dialogs/ui/CBrushesDlg.h"
#include "engine/dialogs/ui/EffectDialogKit.h"
#include "engine/dialogs/ui/ToolPanel.h"
#include "engine/document/BuiltInBrushes.h"
#include "engine/pixel/brush.h"
#include "engine/ui/AdjustmentInputGuard.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/FrameFileRoads.h"
#include "engine/ui/FrameMembers.h"
#include "engine/ui/PickerStrips.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/ui/numedit.h"
#include "platform/ui/percentagectrl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace engine {

using effects::WithControlId;

namespace {

// Keeps the bar's controls, values_, the shared mask state, the custom brush and the profile in
// step. Input comes from the edits, the sliding bars, the buttons or a drag on the preview; the
// handlers limit it, store it, pass it to the mask state or the custom brush where it belongs and
// write the profile. Opacity and tolerance then go through toControls, so that edit, bar and label
// agree. OnInitDialogBar builds the controls after construction, so several methods test for
// missing ones, and ready_ and exchanging_ keep the bar's own writes from being taken for user
// input.
constexpr platform::COLORREF kValueColour = 0xEFCEC6;
constexpr platform::COLORREF kRestColour = 0xC0C0C0;
constexpr int kPaintModeCount = 16;

// Waits until the menu closes. A dismissed menu gives 0, which OnBrushMenu treats as no command.
unsigned chooseFromMenu(QMenu& menu, QPoint screen)
{
    QAction* chosen = menu.exec(screen);
    return chosen ? chosen->data().toUInt() : 0;
}

// OnBrushMenu gets its choice through this pointer. It is not null at any time, because
// SetMenuChooser replaces null with the default.
CBrushMaskBar::MenuChooser g_menuChooser = chooseFromMenu;

// The resource string is itself the printf format, so it must take exactly one unsigned number. A
// result longer than 63 bytes is cut.
QString formatUnsigned(unsigned id, unsigned value)
{
    char text[64];
    std::snprintf(text, sizeof text, LoadResCString(id).c_str(), value);
    return QString::fromUtf8(text);
}

// The custom brush's picture, with the cross through its centre and the radius.
class BrushPreview : public QWidget {
public:
    explicit BrushPreview(CBrushMaskBar* bar, QWidget* parent)
        : QWidget(parent)
        , bar_(bar)
    {
        setObjectName(QString::number(IDC_BMB_PREVIEW));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Without a custom brush the preview stays empty, cross and radius included.
        if (!CustomBrush)
            return;
        QPainter painter(this);
        const QRect r = rect();
        // The unique_ptr takes over the image and frees it after drawing. When there is no image,
        // the cross and the radius are still drawn.
        if (std::unique_ptr<CDibImage> image { MakeBrushPreview(&CustomBrush->brush, 0, 0, r.width(), r.height()) }) {
            const RECT box { 0, 0, r.width(), r.height() };
            Draw(*image, painter, &box);
        }
        painter.setPen(Qt::black);
        // Drawn after the picture so that the cross lies on top of it. In the 64 by 64 preview it
        // runs through (32, 32).
        const QPoint centre(r.width() / 2, r.height() / 2);
        painter.drawLine(centre.x(), r.top(), centre.x(), r.bottom());
        painter.drawLine(r.left(), centre.y(), r.right(), centre.y());
        const float radius = bar_->values().radius;
        if (radius != 0.0f) {
            char text[64];
            // This format also comes from the resources and must take one double.
            std::snprintf(text, sizeof text, LoadResCString(IDS_RADIUS_FORMAT).c_str(), static_cast<double>(radius));
            painter.drawText(QPoint(1, painter.fontMetrics().ascent()), QString::fromUtf8(text));
        }
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            bar_->PreviewPress(event->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // Sent on for every move; PreviewMove ignores it unless a press has started a drag. Shift
        // is read anew each time, so it can be pressed or let go in the middle of a drag.
        bar_->PreviewMove(event->position().toPoint(), event->modifiers() & Qt::ShiftModifier);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            bar_->PreviewRelease(event->position().toPoint(), event->modifiers() & Qt::ShiftModifier);
    }

private:
    CBrushMaskBar* bar_;
};

// The owner-drawn mask colour button: the mask colour with a black outline.
class MaskColourButton : public QAbstractButton {
public:
    explicit MaskColourButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setObjectName(QString::number(IDC_BMB_MASK_COLOR));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(Qt::black);
        // The colour is read at each paint, so after a change of the mask colour an update() of
        // the button is enough.
        painter.setBrush(ToQColor(TheBrushMaskState().maskColor));
        // The outline reaches one pixel beyond the rectangle's width and height, so both are
        // reduced by 1. A button 22 pixels wide gets its outline at x 0 and x 21, inside the
        // widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// Built with the frame, so that its values are read as the engine loads; its controls and its
// dock come when "Brush & Mask" or its side tab first shows it.
[[maybe_unused]] const bool kMadeWithTheFrame = [] {
    // Static initialisation only hands over the functions; the bar is made when the first of them
    // is called, and its controls when the second is.
    RegisterFramePanel(kPanelBrushMask,
        { [](CMainFrame&) -> QWidget* { return new CBrushMaskBar; }, true,
            [](QWidget* panel) { qobject_cast<CBrushMaskBar*>(panel)->OnInitDialogBar(); }, nullptr, nullptr });
    return true;
}();

} // namespace

// The earlier chooser is returned so that the caller can put it back later; null selects the real
// menu again.
CBrushMaskBar::MenuChooser CBrushMaskBar::SetMenuChooser(MenuChooser chooser)
{
    MenuChooser previous = g_menuChooser;
    g_menuChooser = chooser ? chooser : chooseFromMenu;
    return previous;
}

// Makes no controls: values_ is loaded here so that it can be used before the bar is first shown.
CBrushMaskBar::CBrushMaskBar(QWidget* parent)
    : CInitDialogBar(IDD_BRUSH_MASK_BAR, parent)
    , values_(LoadBrushMask())
{
    // It only stores the brush's options.
    MarkInputEffect(this, InputEffect::StoresOptions);
}

CBrushMaskBar::~CBrushMaskBar() = default;

// Finds a control by its id, written in decimal as its object name. Gives null before the controls
// are built and for an id that no child carries.
QWidget* CBrushMaskBar::control(unsigned id) const
{
    return content_ ? content_->findChild<QWidget*>(QString::number(id)) : nullptr;
}

// The cases repeat the order of barIds in OnInitDialogBar, so the two must change together.
platform::CPercentageCtrl* CBrushMaskBar::Bar(unsigned id) const
{
    switch (id) {
    case IDC_BMB_OPACITY_BAR: return bars_[0];
    case IDC_BMB_TOLERANCE_BAR: return bars_[1];
    case IDC_BMB_HARDNESS_BAR: return bars_[2];
    case IDC_BMB_ANGLE_BAR: return bars_[3];
    default: return nullptr;
    }
}

bool CBrushMaskBar::OnInitDialogBar()
{
    // A repeated call returns here; going on would build a second set of controls and connections.
    if (content_)
        return true;
    setWindowIcon(QApplication::windowIcon());
    content_ = new QWidget;
    content_->setFixedSize(520, 104);

    auto* presetLabel = WithControlId(new QLabel("Preset brush:", content_), IDC_BMB_PRESET_LABEL);
    presetLabel->setGeometry(4, 10, 80, 16);
    const QRect label = presetLabel->geometry();
    // Without a strip of the preset brushes there is no picker; the rest of the bar works.
    if (const PickerServices& pickers = GetPickerServices(); pickers.make)
        picker_ = pickers.make(PickerKind::Brush, content_,
            QRect(label.right() + 1 + 2, label.top() - 2, 40, 32), IDD_BRUSH_MASK_BAR);

    opacityText_ = WithControlId(new QLabel(content_), IDC_BMB_OPACITY_LABEL);
    opacityText_->setGeometry(4, 42, 90, 16);
    // The edit stays hidden and only holds the number for the spin. A change of its text is what
    // brings a spin step to OnOpacityEdited; the tolerance edit below works the same way.
    opacityEdit_ = WithControlId(new QLineEdit(content_), IDC_BMB_OPACITY_EDIT);
    opacityEdit_->hide();
    opacitySpin_ = WithControlId(new platform::CIntSpinButton(opacityEdit_, content_), IDC_BMB_OPACITY_SPIN);
    opacitySpin_->move(110, 38);
    paintMode_ = WithControlId(new QComboBox(content_), IDC_BMB_PAINT_MODE);
    paintMode_->setGeometry(4, 78, 122, 22);

    preview_ = new BrushPreview(this, content_);
    preview_->setGeometry(132, 4, 64, 64);
    auto* menuButton = WithControlId(new QToolButton(content_), IDC_BMB_MENU_BUTTON);
    menuButton->setText(">");
    menuButton->setGeometry(132, 72, 18, 18);

    // This order fixes the indexes used by the rest of the class: 0 opacity, 1 tolerance, 2
    // hardness, 3 angle.
    const unsigned barIds[4] = { IDC_BMB_OPACITY_BAR, IDC_BMB_TOLERANCE_BAR, IDC_BMB_HARDNESS_BAR, IDC_BMB_ANGLE_BAR };
    for (int i = 0; i < 4; ++i) {
        auto* bar = WithControlId(new platform::CPercentageCtrl(content_), barIds[i]);
        // Hardness and angle print their number on the bar itself; opacity and tolerance have text
        // labels beside theirs.
        const bool labelled = i >= 2;
        bar->AddItem(0, labelled ? "%0.0f" : "", kValueColour);
        // Each bar has two items, the value and the rest of its scale. Both start at 0 and get
        // their sizes from setBar when toControls runs below.
        bar->AddItem(0, "", kRestColour);
        connect(bar, &platform::CPercentageCtrl::percentageChanged, this,
            [this, bar](int stop) { OnPercentageChanged(bar, stop); });
        bars_[i] = bar;
    }
    bars_[0]->SetStyle(0);
    bars_[0]->setGeometry(4, 60, 122, 12);
    bars_[1]->SetStyle(0);
    bars_[2]->SetStyle(platform::kPercentVertical | platform::kPercentVerticalText | platform::kPercentClipLabels);
    bars_[2]->setGeometry(200, 4, 14, 64);
    bars_[3]->setGeometry(154, 76, 60, 14);

    auto* pressure = new QGroupBox("Pressure Sensitive", content_);
    pressure->setGeometry(220, 0, 116, 100);
    // Index 0 is placed in the Mask group further down, while 1 to 3 stand under Pressure
    // Sensitive. toControls and OnCheck rely on this order.
    const unsigned checkIds[4]
        = { IDC_BMB_MASK_ANTIALIAS, IDC_BMB_SIZE, IDC_BMB_PRESSURE_OPACITY, IDC_BMB_PRESSURE };
    const char* const checkTexts[4] = { "&Antialias", "&Size", "&Opacity", "&Pressure" };
    for (int i = 0; i < 4; ++i) {
        checks_[i] = WithControlId(new QCheckBox(checkTexts[i], content_), checkIds[i]);
        const unsigned id = checkIds[i];
        connect(checks_[i], &QCheckBox::clicked, this, [this, id] { OnCheck(id); });
    }
    checks_[1]->setGeometry(228, 20, 100, 20);
    checks_[2]->setGeometry(228, 44, 100, 20);
    checks_[3]->setGeometry(228, 68, 100, 20);

    auto* mask = new QGroupBox("Mask", content_);
    mask->setGeometry(342, 0, 174, 100);
    // The index is the mask type itself: 0 for no mask, 1 to protect the mask colour, 2 to paint
    // on that colour only. Reordering the ids would change what the stored type means.
    const unsigned maskIds[3] = { IDC_BMB_NO_MASK, IDC_BMB_PROTECT_MASK, IDC_BMB_PAINT_ON_MASK };
    const char* const maskTexts[3] = { "S", "W", "C" };
    const int maskX[3] = { 350, 374, 398 };
    for (int type = 0; type < 3; ++type) {
        auto* button = WithControlId(new QToolButton(content_), maskIds[type]);
        button->setText(maskTexts[type]);
        button->setCheckable(true);
        button->setGeometry(maskX[type], 18, 22, 22);
        connect(button, &QToolButton::clicked, this, [this, type] { OnMaskType(type); });
        maskButtons_[type] = button;
    }
    auto* colourLabel = new QLabel("Color:", content_);
    colourLabel->setGeometry(428, 22, 36, 16);
    auto* colour = new MaskColourButton(content_);
    colour->setGeometry(466, 18, 22, 22);
    connect(colour, &QAbstractButton::clicked, this, &CBrushMaskBar::OnMaskColor);
    checks_[0]->setGeometry(350, 44, 100, 18);
    toleranceText_ = WithControlId(new QLabel(content_), IDC_BMB_TOLERANCE_LABEL);
    toleranceText_->setGeometry(350, 64, 100, 16);
    toleranceEdit_ = WithControlId(new QLineEdit(content_), IDC_BMB_TOLERANCE_EDIT);
    toleranceEdit_->hide();
    toleranceSpin_ = WithControlId(new platform::CIntSpinButton(toleranceEdit_, content_), IDC_BMB_TOLERANCE_SPIN);
    toleranceSpin_->move(492, 58);
    bars_[1]->setGeometry(350, 82, 138, 12);

    setMaskButtons();
    paintMode_->addItems(PaintModeNames());
    showOpacity();
    showTolerance();
    // The spins have the same limits as the clamps in the edit handlers and the scales given to
    // setBar.
    opacitySpin_->SetRange(0, 100);
    toleranceSpin_->SetRange(0, 255);
    if (picker_) {
        // Adjusted before the picker is refreshed, so that the refresh already finds the corrected
        // index.
        CurrentBrushIndex = ClampPresetBrush(CurrentBrushIndex);
        if (GetPickerServices().refreshCurrent)
            GetPickerServices().refreshCurrent(picker_);
    }
    // Replaces the paint mode that came with the loaded values. The combo box has its names by
    // now, so toControls can select the entry.
    values_.paintMode = LoadQuickPaintMode();
    toControls();

    paintMode_->setToolTip("Select to change paint mode");
    maskButtons_[0]->setToolTip("No mask");
    maskButtons_[2]->setToolTip("Remask to paint on mask color only");
    maskButtons_[1]->setToolTip("Mask to protect mask color");
    bars_[1]->setToolTip("Slides to set the tolerance for selecting mask");
    bars_[0]->setToolTip("Slide to change opacity");
    bars_[2]->setToolTip("Slides to change hardness of the brush");
    bars_[3]->setToolTip("Slides to change angle of the brush");
    preview_->setToolTip(
        "In customized mode, drag to change size and shape of the brush (Shift key to keep aspect ratio)");
    colour->setToolTip("Click to set mask color");
    checks_[0]->setToolTip("Clicks to set the antialias for selecting mask");
    checks_[1]->setToolTip("Increases pressure make brush broader");
    checks_[2]->setToolTip("Increases pressure make the paint more opaque");
    checks_[3]->setToolTip("Increases pressure make the paint more intense");

    connect(paintMode_, &QComboBox::activated, this, &CBrushMaskBar::OnPaintMode);
    // The edits are connected after toControls has filled them, so that the first values are not
    // written straight back to the profile.
    connect(opacityEdit_, &QLineEdit::textChanged, this, &CBrushMaskBar::OnOpacityEdited);
    connect(toleranceEdit_, &QLineEdit::textChanged, this, &CBrushMaskBar::OnToleranceEdited);
    connect(menuButton, &QToolButton::clicked, this, &CBrushMaskBar::OnBrushMenu);

    SetContent(content_);
    ready_ = true;
    return CInitDialogBar::OnInitDialogBar();
}

// Copies values_ into the controls, never the other way. exchanging_ is raised meanwhile because
// setText fires textChanged at once and would run the edit handlers in the middle of the copy. The
// check boxes need no such guard: they are connected to clicked, which setChecked does not emit.
void CBrushMaskBar::toControls()
{
    if (!content_)
        return;
    exchanging_ = true;
    opacityEdit_->setText(QString::number(values_.opacity));
    toleranceEdit_->setText(QString::number(values_.tolerance));
    const int switches[4] = { values_.antialias, values_.size, values_.pressureOpacity, values_.pressure };
    for (int i = 0; i < 4; ++i)
        checks_[i]->setChecked(switches[i] != 0);
    // A stored mode outside the list leaves the selection as it is.
    if (values_.paintMode >= 0 && values_.paintMode < paintMode_->count())
        paintMode_->setCurrentIndex(values_.paintMode);
    setBar(bars_[0], values_.opacity, 100);
    setBar(bars_[1], values_.tolerance, 255);
    setBar(bars_[2], unsigned(values_.hardness), 100);
    // The angle bar spans 180, so an angle of 45 fills a quarter of it.
    setBar(bars_[3], unsigned(values_.angle), 180);
    showOpacity();
    showTolerance();
    exchanging_ = false;
}

void CBrushMaskBar::setBar(platform::CPercentageCtrl* bar, unsigned value, unsigned scale)
{
    if (!bar)
        return;
    // Limited first, because scale - value is unsigned and would wrap for a larger value. On the
    // scale of 255 a tolerance of 64 gives items of 64 and 191.
    value = std::min(value, scale);
    // SetItem takes a label too, so the item's own is passed back in; an empty one would remove
    // the number from the hardness and angle bars.
    bar->SetItem(value, bar->item(0).label, 0, kValueColour);
    bar->SetItem(scale - value, QString(), 1, kRestColour);
    bar->update();
}

void CBrushMaskBar::showOpacity()
{
    // The text is kept in the member as well, so it is current even while the label control does
    // not exist.
    opacityLabel_ = formatUnsigned(IDS_OPACITY_LABEL, values_.opacity);
    if (opacityText_)
        opacityText_->setText(opacityLabel_);
}

void CBrushMaskBar::showTolerance()
{
    toleranceLabel_ = formatUnsigned(IDS_TOLERANCE_LABEL, values_.tolerance);
    if (toleranceText_)
        toleranceText_->setText(toleranceLabel_);
}

void CBrushMaskBar::setMaskButtons()
{
    // The shared state decides which button is down, not the click. A checkable button switches
    // itself when clicked, so a click on the active one releases it and the loop below presses it
    // again. That keeps exactly one down.
    const int type = TheBrushMaskState().maskType;
    platform::WriteProfileInt(kBrushMaskSection, "mask type", type);
    for (int i = 0; i < 3; ++i)
        if (maskButtons_[i])
            maskButtons_[i]->setChecked(i == type);
}

void CBrushMaskBar::OnMaskType(int type)
{
    // The type is limited to the three buttons, so one of them always matches in setMaskButtons.
    TheBrushMaskState().maskType = std::clamp(type, 0, 2);
    setMaskButtons();
}

void CBrushMaskBar::OnMaskColor()
{
    // The button opens no colour chooser: it takes over the foreground colour of this moment, and
    // later changes of the foreground do not alter the mask colour.
    TheBrushMaskState().maskColor = GetEngineSettings().foregroundColor;
    platform::WriteProfileInt(kBrushMaskSection, "mask color", static_cast<int>(TheBrushMaskState().maskColor));
    if (QWidget* button = control(IDC_BMB_MASK_COLOR))
        button->update();
}

// Reads all four boxes into values_ but writes only the clicked one to the profile. The antialias
// switch is the only one that also goes to the shared mask state.
void CBrushMaskBar::OnCheck(unsigned id)
{
    if (!content_)
        return;
    values_.antialias = checks_[0]->isChecked() ? 1 : 0;
    values_.size = checks_[1]->isChecked() ? 1 : 0;
    values_.pressureOpacity = checks_[2]->isChecked() ? 1 : 0;
    values_.pressure = checks_[3]->isChecked() ? 1 : 0;
    switch (id) {
    case IDC_BMB_MASK_ANTIALIAS:
        TheBrushMaskState().maskAntialias = values_.antialias;
        platform::WriteProfileInt(kBrushMaskSection, "mask antialias", values_.antialias);
        break;
    case IDC_BMB_SIZE: platform::WriteProfileInt(kBrushMaskSection, "size", values_.size); break;
    case IDC_BMB_PRESSURE_OPACITY:
        platform::WriteProfileInt(kBrushMaskSection, "pressure opacity", values_.pressureOpacity);
        break;
    case IDC_BMB_PRESSURE: platform::WriteProfileInt(kBrushMaskSection, "pressure", values_.pressure); break;
    default: break;
    }
}

void CBrushMaskBar::OnPaintMode(int index)
{
    // Accepts 0 to 15; an index outside leaves both the stored mode and the profile alone.
    if (index < 0 || index >= kPaintModeCount)
        return;
    values_.paintMode = index;
    platform::WriteProfileInt("qpaint", "paint mode", index);
}

void CBrushMaskBar::OnOpacityEdited()
{
    // Drops text changes that come from toControls or from the time before the bar is complete.
    if (!ready_ || exchanging_)
        return;
    // toInt gives 0 for an empty or non-numeric text, and the clamp turns 150 into 100.
    values_.opacity = static_cast<unsigned>(std::clamp(opacityEdit_->text().toInt(), 0, 100));
    setBar(bars_[0], values_.opacity, 100);
    showOpacity();
    platform::WriteProfileInt("qpaint", "opacity", static_cast<int>(values_.opacity));
    // Writes the limited number back into the edit, so that after 150 it holds 100. exchanging_
    // stops this from starting the handler again.
    toControls();
}

void CBrushMaskBar::OnToleranceEdited()
{
    if (!ready_ || exchanging_)
        return;
    values_.tolerance = static_cast<unsigned>(std::clamp(toleranceEdit_->text().toInt(), 0, 255));
    setBar(bars_[1], values_.tolerance, 255);
    showTolerance();
    // Unlike the opacity, the tolerance also goes to the shared mask state, which has to be kept
    // equal to values_. The bar's branch in OnPercentageChanged does the same.
    TheBrushMaskState().maskTolerance = static_cast<int>(values_.tolerance);
    platform::WriteProfileInt(kBrushMaskSection, "mask tolerance", static_cast<int>(values_.tolerance));
    toControls();
}

void CBrushMaskBar::OnPercentageChanged(platform::CPercentageCtrl* bar, int stop)
{
    // Stop 0 is the end of the value item, the only one that carries a setting.
    if (stop != 0 || !bar)
        return;
    const unsigned value = bar->GetItemValue(0);
    if (bar == bars_[0]) {
        values_.opacity = std::min(value, 100u);
        if (value > 100)
            setBar(bar, 100, 100);
        showOpacity();
        platform::WriteProfileInt("qpaint", "opacity", static_cast<int>(values_.opacity));
        // Brings the dragged number into the hidden edit, so that the next spin step starts from
        // it and not from the older value.
        toControls();
    } else if (bar == bars_[1]) {
        values_.tolerance = std::min(value, 255u);
        if (value > 255)
            setBar(bar, 255, 255);
        showTolerance();
        TheBrushMaskState().maskTolerance = static_cast<int>(values_.tolerance);
        platform::WriteProfileInt(kBrushMaskSection, "mask tolerance", static_cast<int>(values_.tolerance));
        toControls();
    } else if (bar == bars_[2]) {
        values_.hardness = static_cast<int>(std::min(value, 100u));
        // The brush takes the hardness as a fraction: 75 on the bar is passed as 0.75. The profile
        // keeps the whole number.
        if (CustomBrush)
            CustomBrush->SetHardness(static_cast<float>(values_.hardness) * 0.01f);
        refreshPreview();
        platform::WriteProfileInt(kBrushMaskSection, "hard", values_.hardness);
        MakeCustomBrushCurrent();
    } else if (bar == bars_[3]) {
        values_.angle = static_cast<int>(std::min(value, 180u));
        // The angle is passed in the bar's own unit, 0 to 180, without the scaling that the
        // hardness gets.
        if (CustomBrush)
            CustomBrush->SetAngle(static_cast<float>(values_.angle));
        refreshPreview();
        // Stored like the hardness, so the next start builds the brush at the angle shown.
        platform::WriteProfileInt(kBrushMaskSection, "angle", values_.angle);
        MakeCustomBrushCurrent();
    }
}

void CBrushMaskBar::refreshPreview()
{
    if (preview_)
        preview_->update();
}

void CBrushMaskBar::PreviewPress(QPoint point)
{
    if (!preview_ || !preview_->rect().contains(point))
        return;
    // With the grab the preview keeps getting the mouse when the pointer leaves it, so the release
    // is not missed. The grab and dragging_ start together here and end together in
    // PreviewRelease.
    preview_->grabMouse();
    pressPoint_ = point;
    dragging_ = true;
}

// Makes a shape from the point's offset to the preview's centre: in the 64 by 64 preview the point
// (48, 40) gives offsets of 16 and 8. False, with nothing changed, for a point outside the
// preview, without a custom brush, or at the point of the press, so that a plain click does not
// reshape the brush.
bool CBrushMaskBar::shapeFromPoint(QPoint point, bool shift)
{
    if (!preview_ || !preview_->rect().contains(point) || !CustomBrush || point == pressPoint_)
        return false;
    const int w = preview_->width();
    const int h = preview_->height();
    const BrushShape shape = BrushShapeFromDrag(point.x() - w / 2, point.y() - h / 2, w, h, shift);
    values_.radius = shape.radius;
    values_.aspectRatio = shape.aspectRatio;
    // Radius and aspect ratio belong to one change and are set between Freeze and Thaw. Leave no
    // way out between the two calls, or the brush stays frozen.
    CustomBrush->Freeze();
    CustomBrush->SetAspectRatio(shape.aspectRatio);
    CustomBrush->SetRadius(shape.radius);
    CustomBrush->Thaw();
    refreshPreview();
    return true;
}

void CBrushMaskBar::PreviewMove(QPoint point, bool shift)
{
    // Moves change the brush and the preview only; the profile is left to the release.
    if (dragging_)
        shapeFromPoint(point, shift);
}

void CBrushMaskBar::PreviewRelease(QPoint point, bool shift)
{
    if (!dragging_)
        return;
    if (preview_)
        preview_->releaseMouse();
    // Stored once at the end of the drag, not at every mouse move.
    if (shapeFromPoint(point, shift))
        StoreBrushShape(values_.radius, values_.aspectRatio);
    MakeCustomBrushCurrent();
    refreshPreview();
    dragging_ = false;
}

// Save asks for a brush with its saved flag set, Save As for any custom brush. Other ids, Select
// among them, are enabled.
bool CBrushMaskBar::CommandEnabled(unsigned id) const
{
    switch (id) {
    case ID_BRUSH_SAVE: return CustomBrush && CustomBrush->saved;
    case ID_BRUSH_SAVE_AS: return CustomBrush != nullptr;
    default: return true;
    }
}

void CBrushMaskBar::OnBrushMenu()
{
    if (!CustomBrush)
        return;
    QMenu menu(this);
    const std::pair<unsigned, const char*> items[3]
        = { { ID_BRUSH_SELECT, "S&elect..." }, { ID_BRUSH_SAVE, "&Save" }, { ID_BRUSH_SAVE_AS, "Save &As..." } };
    for (const auto& [id, text] : items) {
        QAction* action = menu.addAction(text);
        // The id travels with the action, and the chooser returns it to the switch below.
        action->setData(id);
        action->setEnabled(CommandEnabled(id));
    }
    QPoint place;
    if (QWidget* button = control(IDC_BMB_MENU_BUTTON)) {
        // Lines up the menu's right edge with the button's: with the button's right edge at 500
        // and a menu 120 wide, the menu starts at x 380, level with the button's top.
        const QPoint topRight = button->mapToGlobal(QPoint(button->width(), 0));
        place = QPoint(topRight.x() - menu.sizeHint().width(), topRight.y());
    }
    switch (g_menuChooser(menu, place)) {
    case ID_BRUSH_SELECT: OnSelect(); break;
    case ID_BRUSH_SAVE: OnSave(); break;
    case ID_BRUSH_SAVE_AS: OnSaveAs(); break;
    default: break;
    }
}

void CBrushMaskBar::OnSelect()
{
    // The brushes dialog gets the preview's size; 64 by 64 stands in while there is no preview.
    const QSize size = preview_ ? preview_->size() : QSize(64, 64);
    CBrushesDlg dialog(this, size.width(), size.height());
    if (dialog.DoModal() != 1)
        return;
    const std::string path = JoinPath(GetBrushesFolder(), dialog.chosenName());
    // When the file cannot be used, the message is shown and the controls are not refreshed.
    if (!SelectCustomBrush(path, values_)) {
        platform::MessageBox("Unable to open file " + path);
        return;
    }
    toControls();
    refreshPreview();
}

void CBrushMaskBar::OnSave()
{
    // Save writes over the file the brush already has. Without a saved brush and a file name it
    // does nothing and does not turn into Save As.
    if (CustomBrush && CustomBrush->saved && !CustomBrush->brush.fileName.empty())
        saveBrushTo(CustomBrush->brush.fileName);
}

// CustomBrush must not be null here; both callers test it first. The result tells OnSaveAs whether
// to remember the folder.
bool CBrushMaskBar::saveBrushTo(const std::string& path)
{
    // A brush that could not be written is said so: the person would otherwise count on a file
    // that is not there, or not changed.
    if (CustomBrush->Save(path))
        return true;
    platform::MessageBox("Unable to open file for writing " + path);
    return false;
}

void CBrushMaskBar::OnSaveAs()
{
    if (!CustomBrush)
        return;
    FileDialogRequest request;
    request.title = LoadResCString(IDS_BRUSH_SAVE_TITLE);
    // Starts in the folder of the last successful Save As, or in the brushes folder when none is
    // stored.
    request.folder = platform::GetProfileString("brush", "dir");
    if (request.folder.empty())
        request.folder = GetBrushesFolder();
    request.filter = LoadResCString(IDS_BRUSH_FILTER);
    std::optional<FileDialogAnswer> answer = GetFileDialogProvider().RunSave(this, request);
    // A cancelled dialog or an empty path ends here, with neither a file nor the profile written.
    if (!answer || answer->paths.empty() || answer->paths.front().empty())
        return;
    std::string path = answer->paths.front();
    const std::size_t slash = path.rfind('/');
    // The dot is searched for only from the last slash on, so a dot in a folder name does not
    // count: "my.set/round" becomes "my.set/round.br", while "my.set/round.br" stays as it is.
    if (path.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos)
        path += ".br";
    // A failed write returns before the folder is stored, so the next dialog still opens in the
    // earlier one.
    if (!saveBrushTo(path))
        return;
    // slash was found before the extension was added, but still fits, as the addition is at the
    // end. A path without a slash stores an empty folder, and the next Save As then falls back to
    // the brushes folder.
    platform::WriteProfileString("brush", "dir", slash == std::string::npos ? std::string() : path.substr(0, slash));
}

} // namespace engine
