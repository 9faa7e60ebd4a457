// The option panels of the seven brush tools.
#include "engine/dialogs/ui/PaintToolPanels.h"

#include "engine/dialogs/ui/CToolOptionsWnd.h"
#include "engine/document/BuiltInBrushes.h"
#include "engine/pixel/tools.h"
#include "engine/ui/PickerStrips.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/ui/numedit.h"
#include "platform/ui/slideredit.h"
#include "platform/ui/sliderpairing.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>

#include <algorithm>
#include <string>

namespace engine {

namespace {

// Builds the option panels of the brush tools on a shared base that supplies the brush picker, the
// opacity and, where asked, the paint mode. Each panel binds its controls to named profile keys in
// BuildControls, which has to run before InitControls lays out the row. Changes go into the
// panel's values first and from there to the profile; a reset sets the defaults, shows them,
// writes them and then resets the picker. LayOut switches between the full row and the shorter
// quick paint row, remembering in homes_ where moved controls belong. A static initialiser at the
// end registers the panels under their dialog ids.
constexpr int kFirstBrush = 5;
constexpr unsigned kBrushLabel = 1578;
constexpr unsigned kModeLabel = 1683;
constexpr unsigned kOpacityLabel = 1439;
constexpr unsigned kOpacity = 1426;
constexpr unsigned kPaintMode = 11018;

} // namespace

// --- the family

CPaintToolPanel::CPaintToolPanel(unsigned dialogId, const char* section, unsigned tipId, unsigned pickerId, QWidget* parent)
    : CBoundToolPanel(dialogId, section, tipId, ResetItems::Both, parent)
    , pickerId_(pickerId)
{
}

CPaintToolPanel::~CPaintToolPanel() = default;

void CPaintToolPanel::BuildBrushControls(bool withMode)
{
    AddLabel(kBrushLabel, "Brush:");
    // The picker stands 2 pixels right of the label, 40 wide and 32 high.
    AddGap(-2);
    // Only the place is reserved here. LayOut makes the picker in it the first time the full row
    // is needed, so a panel that starts in quick paint has none yet.
    pickerBox_ = ReserveBox(40, 32);
    BindModeAndOpacity(withMode);
}

void CPaintToolPanel::InitControls()
{
    // Called without comparing quickLayout_, unlike in FollowQuickPaint, so the first layout and
    // the picker's creation always take place.
    LayOut(QuickPaintOn && HidesInQuickPaint());
    CBoundToolPanel::InitControls();
}

void CPaintToolPanel::FollowQuickPaint()
{
    const bool quick = QuickPaintOn && HidesInQuickPaint();
    // The comparison matters: a second quick layout in a row would add the already shifted
    // positions to homes_, and restoring them last would leave the controls in the wrong place.
    if (ControlsExist() && quick != quickLayout_)
        LayOut(quick);
}

void CPaintToolPanel::LayOut(bool quick)
{
    quickLayout_ = quick;
    // Panels need not have all of these controls; the lookups below skip those that are missing.
    const unsigned hidden[] = { kBrushLabel, kModeLabel, kOpacityLabel, kOpacity, kPaintMode };
    if (!quick) {
        for (unsigned id : hidden)
            if (QWidget* control = Control<QWidget>(id))
                control->show();
        // Puts back the controls that the quick layout moved, then empties the list so that the
        // next switch records fresh positions.
        for (auto& [control, home] : homes_)
            control->move(home);
        homes_.clear();
        if (picker_) {
            picker_->show();
        } else if (const PickerServices& pickers = GetPickerServices(); pickers.make) {
            // The factory may return null, and the panel then works without a picker. A child
            // widget created after its parent is on screen stays hidden until shown, hence the
            // call to show.
            picker_ = pickers.make(PickerKind::Brush, this, pickerBox_, pickerId_);
            if (picker_ && ControlsExist())
                picker_->show();
        }
        return;
    }
    // Quick paint takes opacity, mode and brush from the colour bar's section.
    QWidget* label = Control<QWidget>(kBrushLabel);
    // The left edge of the brush label is where the remaining controls will start.
    const int labelX = label ? label->x() : 0;
    int hiddenEnd = 0;
    for (unsigned id : hidden) {
        if (QWidget* control = Control<QWidget>(id)) {
            // Ends up as the rightmost pixel of the hidden block, against which the fallback below
            // tests the other controls.
            hiddenEnd = std::max(hiddenEnd, control->geometry().right());
            control->hide();
        }
    }
    if (picker_)
        picker_->hide();
    std::vector<QWidget*> moved = QuickPaintMoved();
    // A panel may name the controls to move; an empty list means working them out. isVisibleTo is
    // used because it also answers properly while the panel itself is not yet shown, and it leaves
    // out the controls just hidden.
    if (moved.empty()) {
        // Everything after the hidden block moves left together.
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisibleTo(this) && child != picker_ && child->x() > hiddenEnd)
                moved.push_back(child);
        // The shift is measured from the first entry, so the leftmost control has to come first.
        std::sort(moved.begin(), moved.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    }
    if (moved.empty())
        return;
    // One distance serves for all, which keeps the spacing. With the label at 10 and the first
    // control at 210, the distance is 200, and a control at 300 lands at 100.
    const int distance = moved.front()->x() - labelX;
    for (QWidget* control : moved) {
        // The position must be saved before the move, or the full row could not be restored.
        homes_.emplace_back(control, control->pos());
        control->move(control->x() - distance, control->y());
    }
}

void CPaintToolPanel::ResetPicker()
{
    // The picker's id, written as text, is the key in the "brush" section, so each panel stores
    // its own brush.
    platform::WriteProfileInt("brush", std::to_string(pickerId_), kFirstBrush);
    // The brush in use goes back with the stored one, so that the picker shows the brush the
    // tool paints with; with quick paint on, the brush in use belongs to the colour bar.
    if (!QuickPaintOn)
        CurrentBrushIndex = kFirstBrush;
    // Refreshed last, after both the stored brush and the one in use have been set. There may be
    // no picker if the panel has only been in quick paint.
    if (picker_ && GetPickerServices().refreshCurrent)
        GetPickerServices().refreshCurrent(picker_);
}

void CPaintToolPanel::OnPanelDestroying()
{
    // The pointer is cleared at once because LayOut and ResetPicker test it before using the
    // picker.
    delete picker_;
    picker_ = nullptr;
    CBoundToolPanel::OnPanelDestroying();
}

// --- air brush

CAirBrushOptions::CAirBrushOptions(QWidget* parent)
    : CPaintToolPanel(30259, "air brush", 48126, 10873, parent)
{
}

void CAirBrushOptions::BuildControls()
{
    BuildBrushControls(true);
    AddLabel(1684, "Pressure:");
    Bind(AddSliderEdit(1586), "pressure value", 10, 0, 100);
    Bind(AddCheck(1688, "Build up"), "build up", 1);
    Bind(AddCheck(1542, "Pressure"), "pressure", 0);
    Bind(AddCheck(1543, "Rate"), "rate", 0);
    AddLabel(-1, "Rate:");
    // The rate edit is not passed to Bind; ShowExtra and TakeExtra carry its value under the key
    // "rate value", which is declared below.
    platform::CNumEdit* rate = AddNumEdit(1428, 36);
    auto* spin = new platform::CIntSpinButton(rate, this);
    spin->setObjectName("1266");
    spin->SetRange(0, 100);
    // QRect::right() is the last pixel inside, so +1 makes the two touch: an edit at 100 and 36
    // wide ends at 135, and the spin button covers 136 to 149. The gap of 16 then allows for its
    // 14 pixels and 2 more.
    spin->setGeometry(rate->geometry().right() + 1, rate->y(), 14, rate->height());
    AddGap(16);
    rateBar_ = new QSlider(Qt::Horizontal, this);
    rateBar_->setObjectName("1462");
    rateBar_->setRange(0, 100);
    const QRect barBox = ReserveBox(90, 24);
    rateBar_->setGeometry(barBox);
    BindValue("rate value", 80, 0, 100);
    BindValue("size", 0, 0, 100000);
    connect(rate, &QLineEdit::textChanged, this, [this] { OnRateEdited(); });
    // The rate edit takes where the bar settles and keeps it as it keeps what is typed.
    platform::SliderPairing::Pair(rateBar_, rate);
}

std::vector<QWidget*> CAirBrushOptions::QuickPaintMoved() const
{
    // The pressure label stands first because LayOut measures the shift from the first entry and
    // does not sort a list it is given.
    return { Control<QWidget>(1684), Control<QWidget>(1586), Control<QWidget>(1688) };
}

void CAirBrushOptions::InitControls()
{
    CPaintToolPanel::InitControls();
    // The values have to be read before ShowValues, which would otherwise put the earlier ones
    // into the controls.
    ReadValues({ "build up", "opacity", "paint mode", "pressure", "rate", "pressure value", "rate value", "size" });
    ShowValues();
}

void CAirBrushOptions::ShowExtra()
{
    if (auto* rate = Control<QLineEdit>(1428))
        rate->setText(QString::number(Value("rate value")));
    rateBar_->setValue(Value("rate value"));
}

void CAirBrushOptions::TakeExtra()
{
    auto* rate = Control<platform::CNumEdit>(1428);
    if (!rate)
        return;
    const QString text = rate->text().trimmed();
    bool number = false;
    const int value = text.toInt(&number);
    // Only a whole number from 0 to 100 replaces the rate; in the other cases the last good one
    // stays.
    if (number && value >= 0 && value <= 100) {
        SetValue("rate value", value);
        return;
    }
    // A sign alone or an emptied box is on its way to a number; anything else the tool cannot
    // take would stay shown while the last good rate is the one in use, so the box shows that one.
    if (text.isEmpty() || text == "-" || text == "+")
        return;
    platform::MessageBox("Please enter an integer between 0 and 100.");
    // The guard lives to the end of the method and so covers the textChanged that setText emits.
    Updating quiet(*this);
    rate->setText(QString::number(Value("rate value")));
}

void CAirBrushOptions::OnRateEdited()
{
    if (!Acting())
        return;
    TakeValues();
    // Writes the panel's value and not the edit's text, so an emptied box or a refused entry does
    // not reach the profile.
    WriteInt("rate value", Value("rate value"));
    Updating quiet(*this);
    rateBar_->setValue(Value("rate value"));
}

bool CAirBrushOptions::OnResetToolOptions()
{
    // Naming std::pair in the first entry fixes the element type for the bare braces after it.
    // "size" is not among the keys, so a reset leaves it as it is.
    for (auto [key, value] : { std::pair { "opacity", 100 }, { "paint mode", 0 }, { "pressure", 0 }, { "rate", 0 },
             { "pressure value", 10 }, { "rate value", 80 }, { "build up", 1 } })
        SetValue(key, value);
    ShowValues();
    WriteKeys({ "build up", "paint mode", "pressure", "opacity", "rate", "rate value", "pressure value" });
    ResetPicker();
    return true;
}

// --- paint brush

CBrushOptions::CBrushOptions(QWidget* parent)
    : CPaintToolPanel(30260, "brush", 48125, 10853, parent)
{
}

void CBrushOptions::BuildControls()
{
    BuildBrushControls(true);
    // The keys "rate" and "rate value" hold the fade-out switch and its length in pixels here,
    // whereas the air brush uses them for its rate.
    Bind(AddCheck(1543, "Fade out"), "rate", 0);
    Bind(AddSliderEdit(1588), "rate value", 100, 0, 100);
    // Kept in a member because the label has no id of its own by which QuickPaintMoved could look
    // it up.
    pixelsLabel_ = AddLabel(-1, "pixel(s)");
    Bind(AddCheck(1688, "Build up"), "build up", 1);
    Bind(AddCheck(1438, "Size"), "size", 0);
    // These two have no control in this panel; they are only read from the profile, within 0 to 1.
    BindValue("pressure", 0, 0, 1);
    BindValue("pressure opacity", 0, 0, 1);
}

std::vector<QWidget*> CBrushOptions::QuickPaintMoved() const
{
    return { Control<QWidget>(1543), Control<QWidget>(1588), pixelsLabel_, Control<QWidget>(1688) };
}

void CBrushOptions::InitControls()
{
    CPaintToolPanel::InitControls();
    ReadValues({ "opacity", "paint mode", "pressure", "rate", "rate value", "size", "build up", "pressure opacity" });
    ShowValues();
}

bool CBrushOptions::OnResetToolOptions()
{
    // "size" and the two pressure keys are left out, so they survive a reset.
    for (auto [key, value] :
        { std::pair { "build up", 1 }, { "rate", 0 }, { "rate value", 100 }, { "opacity", 100 }, { "paint mode", 0 } })
        SetValue(key, value);
    ShowValues();
    WriteKeys({ "build up", "rate", "rate value", "opacity", "paint mode" });
    ResetPicker();
    return true;
}

// --- eraser

CEraserOptions::CEraserOptions(QWidget* parent)
    : CPaintToolPanel(30261, "eraser", 48128, 10877, parent)
{
}

void CEraserOptions::BuildControls()
{
    // Built without the paint mode, which is why the reset below has no "paint mode" key.
    BuildBrushControls(false);
    Bind(AddCheck(1547, "Hard edges"), "hard edge", 0);
    Bind(AddCheck(1688, "Build up"), "build up", 1);
    Bind(AddCheck(1592, "Reverse transparency"), "antierase", 0);
}

bool CEraserOptions::OnResetToolOptions()
{
    for (auto [key, value] : { std::pair { "build up", 1 }, { "hard edge", 0 }, { "opacity", 100 }, { "antierase", 0 } })
        SetValue(key, value);
    ShowValues();
    WriteKeys({ "build up", "hard edge", "opacity", "antierase" });
    ResetPicker();
    return true;
}

// --- blur, sharpen and smudge

CBlurSharpenOptions::CBlurSharpenOptions(QWidget* parent)
    : CPaintToolPanel(30262, "bss", 48129, 10874, parent)
{
}

void CBlurSharpenOptions::BuildControls()
{
    BuildBrushControls(false);
    AddLabel(-1, "Pressure:");
    // Labelled as pressure but stored under "rate value".
    Bind(AddSliderEdit(1586), "rate value", 50, 0, 100);
    // The switch is there, but the tools read no rate of their own: it shows that it does
    // nothing rather than taking clicks.
    AddCheck(1543, "Rate")->setEnabled(false);
    BindValue("type", 0, 0, 2);
}

void CBlurSharpenOptions::OnPanelCommand(unsigned id)
{
    if (id < 980 || id > 982)
        return;
    TakeValues();
    // The ids 980, 981 and 982 become types 0, 1 and 2. The type is set after TakeValues so that
    // the command has the last word.
    SetValue("type", static_cast<int>(id - 980));
    WriteInt("type", Value("type"));
}

bool CBlurSharpenOptions::OnResetToolOptions()
{
    for (auto [key, value] : { std::pair { "type", 0 }, { "rate value", 50 }, { "opacity", 100 } })
        SetValue(key, value);
    ShowValues();
    WriteKeys({ "type", "rate value", "opacity" });
    ResetPicker();
    // The picture follows the tool's kind, which is back to the first.
    UpdateIcon();
    return true;
}

// --- dodge and burn

CDodgeBurnOptions::CDodgeBurnOptions(QWidget* parent)
    : CPaintToolPanel(30264, "db", 48129, 10876, parent)
{
}

void CDodgeBurnOptions::BuildControls()
{
    BuildBrushControls(false);
    AddLabel(-1, "&Exposure:");
    Bind(AddSliderEdit(1590), "exposure", 50, 0, 100);
    for (auto [id, text] : { std::pair { 1593u, "Highlights" }, { 1594u, "Midtones" }, { 1698u, "Shadows" } }) {
        QRadioButton* radio = AddRadio(id, text);
        // A structured binding cannot be captured by name in C++17, so the id is copied into a
        // capture of its own.
        connect(radio, &QRadioButton::clicked, this, [this, id = id] { OnModeClicked(id); });
    }
    BindValue("mode", 0, 0, 2);
    BindValue("type", 0, 0, 1);
}

void CDodgeBurnOptions::ShowExtra()
{
    // The place in this array is the mode's value: 0 highlights, 1 midtones, 2 shadows. TakeExtra
    // and OnModeClicked must keep to the same order.
    const unsigned ids[] = { 1593, 1594, 1698 };
    const int mode = Value("mode");
    for (int n = 0; n < 3; ++n)
        if (auto* radio = Control<QRadioButton>(ids[n]))
            radio->setChecked(n == mode);
}

void CDodgeBurnOptions::TakeExtra()
{
    const unsigned ids[] = { 1593, 1594, 1698 };
    for (int n = 0; n < 3; ++n)
        if (auto* radio = Control<QRadioButton>(ids[n]); radio && radio->isChecked())
            SetValue("mode", n);
}

void CDodgeBurnOptions::OnModeClicked(unsigned id)
{
    if (!Acting())
        return;
    TakeValues();
    // Highlights has no branch: its button is checked by the time clicked arrives, and TakeExtra
    // reads mode 0 from it.
    if (id == 1594)
        SetValue("mode", 1);
    else if (id == 1698)
        SetValue("mode", 2);
    WriteInt("mode", Value("mode"));
}

void CDodgeBurnOptions::OnPanelCommand(unsigned id)
{
    // There are two types here, so 981 is ignored and 982 means 1, whereas the blur panel stores 2
    // for it.
    if (id != 980 && id != 982)
        return;
    TakeValues();
    SetValue("type", id == 980 ? 0 : 1);
    WriteInt("type", Value("type"));
}

bool CDodgeBurnOptions::OnResetToolOptions()
{
    for (auto [key, value] : { std::pair { "mode", 0 }, { "type", 0 }, { "exposure", 50 }, { "opacity", 100 } })
        SetValue(key, value);
    ShowValues();
    WriteKeys({ "mode", "type", "exposure", "opacity" });
    ResetPicker();
    // The picture follows the tool's kind, which is back to the first.
    UpdateIcon();
    return true;
}

// --- clone

CCloneOptions::CCloneOptions(QWidget* parent)
    : CPaintToolPanel(30265, "clone", 43650, 10875, parent)
{
}

void CCloneOptions::BuildControls()
{
    BuildBrushControls(true);
    // Align is the only setting this panel adds to the shared brush, mode and opacity.
    Bind(AddCheck(8755, "Align"), "align", 0);
}

bool CCloneOptions::OnResetToolOptions()
{
    for (auto [key, value] : { std::pair { "opacity", 100 }, { "paint mode", 0 }, { "align", 0 } })
        SetValue(key, value);
    ShowValues();
    WriteKeys({ "opacity", "paint mode", "align" });
    ResetPicker();
    return true;
}

// --- pixel pencil

CPencilOptions::CPencilOptions(QWidget* parent)
    : CPaintToolPanel(30266, "pencil", 48127, 10884, parent)
{
}

void CPencilOptions::BuildControls()
{
    BuildBrushControls(true);
    Bind(AddCheck(1688, "Build up"), "build up", 1);
    // Shown for the look of the family; the pencil has no size switch to store, so it is greyed.
    AddCheck(1438, "Size")->setEnabled(false);
}

bool CPencilOptions::OnResetToolOptions()
{
    for (auto [key, value] : { std::pair { "opacity", 100 }, { "paint mode", 0 }, { "build up", 1 } })
        SetValue(key, value);
    ShowValues();
    // The greyed size box has no key, so there is nothing to write for it.
    WriteKeys({ "opacity", "paint mode", "build up" });
    ResetPicker();
    return true;
}

namespace {

template <class Panel>
void registerPanel(unsigned id)
{
    // The lambda captures nothing and makes a new panel at each call; registering creates none.
    RegisterToolPanel(id, [] { return std::make_unique<Panel>(); });
}

// Initialising this constant runs the registrations as the program loads. Each id must equal the
// dialog id that the panel's constructor passes to its base.
[[maybe_unused]] const bool kRegistered = [] {
    registerPanel<CAirBrushOptions>(30259);
    registerPanel<CBrushOptions>(30260);
    registerPanel<CEraserOptions>(30261);
    registerPanel<CBlurSharpenOptions>(30262);
    registerPanel<CDodgeBurnOptions>(30264);
    registerPanel<CCloneOptions>(30265);
    registerPanel<CPencilOptions>(30266);
    // The blur and dodge panels' pictures follow the kind the command just chose.
    RegisterToolCommandAction(11002, [](CToolPanel& panel, CImageObjectView&) { panel.UpdateIcon(); });
    RegisterToolCommandAction(11003, [](CToolPanel& panel, CImageObjectView&) { panel.UpdateIcon(); });
    return true;
}();

} // namespace

} // namespace engine
