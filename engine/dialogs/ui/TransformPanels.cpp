// The crop, rotate, scale, skew and measure panels and the Object Location and Size dialog.
#include "engine/dialogs/ui/TransformPanels.h"

#include "engine/core/ProfileValues.h"
#include "engine/core/Utilities.h"
#include "engine/dialogs/ui/CToolOptionsWnd.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/TransformTools.h"
#include "engine/pixel/transform.h"
#include "engine/pixel/transform_tool.h"
#include "engine/res/resource.h"
#include "engine/ui/AdjustmentInputGuard.h"
#include "engine/ui/CImageObjectView.h"
#include "platform/ui/beep.h"
#include "platform/ui/numedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <cmath>

namespace engine {

namespace {

// Crop changes made through g_calls.cropOrigin land here while the built-in table is in force; the
// size wrapper below works the same way.
void cropOrigin(int x, int y) { CropToolSetOrigin(x, y); }
void cropSize(int width, int height) { CropToolSetSize(width, height); }

// The entries are matched by position, so their order has to follow that of TransformToolCalls.
constexpr TransformToolCalls kToolCalls { cropOrigin, cropSize, RotateToolSetAngle, RotateToolSetCenter,
    ScaleToolSetSize, MeasureUnitChanged, TransformToolCommit };
// The panels call the tools through this copy, which SetTransformToolCalls swaps as a whole. Two
// calls bypass it: the Crop button goes straight to CropToolApply, and the measure panel with no
// tool calls MeasureUnitChanged itself.
TransformToolCalls g_calls = kToolCalls;

QString text(const std::string& value) { return QString::fromStdString(value); }

// The order of the ids matters: a name's place in the list becomes the combo index, and the panels
// store that index as the unit number.
QStringList unitNames(std::initializer_list<unsigned> ids)
{
    QStringList names;
    for (unsigned id : ids)
        names << text(LoadResCString(id));
    return names;
}

// The tool's angle in whole degrees, truncated; an angle that is whole but for the round trip
// through radians (30 comes back as 29.999999999999996) keeps its number.
int wholeDegrees(double angle)
{
    // Only a value within 1e-9 of a whole number is rounded. 30.6 is 0.4 away from 31, so it is
    // passed on as it is and cut to 30.
    const double nearest = std::round(angle);
    return TruncatePixels(std::fabs(angle - nearest) < 1e-9 ? nearest : angle);
}

// Signals are not blocked here: setText still emits textChanged, so callers hold an Updating guard
// to keep their edit handlers from acting.
void setTextQuietly(QLineEdit* edit, const QString& value)
{
    // An edit with the focus is skipped so that a half-typed number is not replaced under the
    // cursor. Its editingFinished handler brings it up to date later.
    if (edit && edit->text() != value && !edit->hasFocus())
        edit->setText(value);
}

// The running transform tool reads its switches again.
void reloadTransformOptions()
{
    if (TransformOptions* options = GetTransformOptions())
        TransformOptionsLoad(options);
}

// Null when there is no options window, no such panel in it, or a panel of another type, so
// callers test one pointer for the three cases.
template <class T> T* inWindow(unsigned id)
{
    CToolOptionsWnd* window = ToolOptionsWindow();
    return window ? dynamic_cast<T*>(window->Panel(id)) : nullptr;
}

// Looked up afresh at each call, so no pointer to a panel outlives the panel or its window.
CropPanel* cropPanel() { return inWindow<CCropOptions>(IDD_CROP_OPTIONS); }

// The Close buttons drop the running tool's rectangle or frame unapplied, as halting the tool
// does; the picture was not touched while it was shown. The frame may have been drawn on the
// view's record beside an adjustment's: whichever record the view works with is halted.
void haltRunningTool(ToolRecord* tool)
{
    // The record is read here, so a panel must have dropped its pointer before the record goes;
    // ForgetTransformPanel sees to that for the transform panels.
    CImageObjectView* view = tool ? tool->view : nullptr;
    if (view && tool == view->ViewsEngineTool() && tool->state != kToolInactive)
        ToolControl(tool, kToolHalt, view);
}

// 0 stands for a kind without a transform panel; ShowTransformPanel then leaves no panel current.
unsigned panelOfKind(int toolType)
{
    switch (toolType) {
    case kToolRotate: return IDD_ROTATE_OPTIONS;
    case kToolScale: return IDD_SCALE_OPTIONS;
    case kToolSkew: return IDD_SKEW_OPTIONS;
    default: return 0;
    }
}

// The panel a transform kind showed stays current until its tool goes; it is reset once while
// current.
class TransformReports final : public TransformPanelHost {
public:
    // The tool's type picks a panel only while none is current. Later calls just hand the current
    // panel the tool and view, until ForgetTransformPanel clears it or the panel is destroyed.
    void ShowTransformPanel(ToolRecord* tool, CImageObjectView* view) override
    {
        CToolOptionsWnd* window = ToolOptionsWindow();
        if (!window || !tool)
            return;
        if (!current_) {
            const unsigned id = panelOfKind(tool->type);
            current_ = id ? dynamic_cast<CTransformPanel*>(window->Panel(id)) : nullptr;
            if (!current_)
                return;
            window->ShowPanel(static_cast<int>(id));
            // A newly chosen panel may be reset once again.
            resetSent_ = false;
        }
        current_->SetTool(tool, view);
    }
    void ResetTransformPanel() override
    {
        // A second reset in the same run would put back to 0 the centre and angle that the rotate
        // panel has taken since the first.
        if (!current_ || resetSent_)
            return;
        current_->SendMessage(WM_RESETTOOLOPTIONS);
        resetSent_ = true;
    }
    void SetRotateParams(int x, int y, double degrees, int xMaximum, int yMaximum) override
    {
        // The cast gives null both when no panel is current and when another kind is, so a report
        // meant for the rotate panel is dropped in either case.
        if (auto* rotate = qobject_cast<CRotateOptions*>(current_.data()))
            rotate->SetParams(x, y, degrees, xMaximum, yMaximum);
    }
    void SetScaleParams(const double* frame, const double* newFrame, CImageDoc* document) override
    {
        // Both arrays hold left, top, right, bottom in that order and need at least four entries.
        if (auto* scale = qobject_cast<CScaleOptions*>(current_.data()))
            scale->SetParams(frame[0], frame[1], frame[2], frame[3], newFrame[0], newFrame[1], newFrame[2],
                newFrame[3], document);
    }
    void LockTransformApply(int flag) override
    {
        if (current_)
            current_->LockApply(flag);
    }
    void ForgetTransformPanel(ToolRecord* tool) override
    {
        // The current panel is dropped whichever tool is named, so the next ShowTransformPanel
        // chooses again by type. The loop below goes through the three panels because one that is
        // no longer current may still hold the tool.
        current_ = nullptr;
        resetSent_ = false;
        // No panel may act on a tool that is gone.
        for (unsigned id : { IDD_ROTATE_OPTIONS, IDD_SCALE_OPTIONS, IDD_SKEW_OPTIONS })
            if (auto* panel = inWindow<CTransformPanel>(id); panel && panel->RunningTool() == tool)
                panel->SetTool(nullptr);
    }

private:
    // Turns null by itself when the panel is destroyed, which the methods here treat as having no
    // current panel.
    QPointer<CTransformPanel> current_;
    bool resetSent_ = false;
};
MeasurePanel* measurePanel() { return inWindow<CMeasureOptions>(IDD_MEASURE_OPTIONS); }

// The constant exists so that its initialiser runs at static initialisation. That step registers
// factories and callbacks; the panels themselves are made when a factory is called.
[[maybe_unused]] const bool kRegistered = [] {
    RegisterToolPanel(IDD_CROP_OPTIONS, [] { return std::make_unique<CCropOptions>(); });
    RegisterToolPanel(IDD_ROTATE_OPTIONS, [] { return std::make_unique<CRotateOptions>(); });
    RegisterToolPanel(IDD_SCALE_OPTIONS, [] { return std::make_unique<CScaleOptions>(); });
    RegisterToolPanel(IDD_SKEW_OPTIONS, [] { return std::make_unique<CSkewOptions>(); });
    RegisterToolPanel(IDD_MEASURE_OPTIONS, [] { return std::make_unique<CMeasureOptions>(); });
    // The view's Crop command shows the whole image in the panel, with no tool running yet.
    RegisterToolCommandAction(10879, [](CToolPanel& panel, CImageObjectView& view) {
        auto* crop = dynamic_cast<CCropOptions*>(&panel);
        if (!crop)
            return;
        CImageDoc& document = view.GetDocument();
        crop->SetTool(nullptr);
        // This has to come before SetCropRect: it sets the resolution that SetCropRect converts
        // with. It may also take the active layer's size, which the canvas size then replaces.
        crop->SetFromImage(&document);
        crop->SetCropRect(0, 0, document.canvasWidth, document.canvasHeight);
    });
    // The functions are handed over, not their results, since no panel exists yet at this point.
    SetCropPanelSource(cropPanel);
    SetMeasurePanelSource(measurePanel);
    return true;
}();

} // namespace

// One shared instance, made at the first call, so that the current panel and the reset flag carry
// over from one report to the next.
TransformPanelHost& TransformPanelReports()
{
    static TransformReports reports;
    return reports;
}

// Null brings back the built-in table. The given table is copied, so it need not outlive the call,
// and the returned one lets the caller restore what was in force.
TransformToolCalls SetTransformToolCalls(const TransformToolCalls* calls)
{
    const TransformToolCalls previous = g_calls;
    g_calls = calls ? *calls : kToolCalls;
    return previous;
}

// --- crop

CCropOptions::CCropOptions(QWidget* parent)
    : CToolPanel(IDD_CROP_OPTIONS, "crop", 47921, ResetItems::Both, parent)
{
}

void CCropOptions::BuildControls()
{
    // The position in this array is also the index into rect_ and edits_: 0 and 1 are the origin,
    // 2 and 3 the size. OnEdited relies on that split.
    const unsigned ids[4] = { IDC_CROP_X, IDC_CROP_Y, IDC_CROP_WIDTH, IDC_CROP_HEIGHT };
    const char* const labels[4] = { "X:", "Y:", "Width:", "Height:" };
    for (int i = 0; i < 4; ++i) {
        AddLabel(-1, labels[i]);
        auto* edit = new QLineEdit(this);
        // The id in decimal is the object name, which is how Control finds a widget by its id.
        edit->setObjectName(QString::number(ids[i]));
        edit->setGeometry(ReserveBox(52, 22));
        // textChanged fires for setText as well as for typing, so code that fills the edits must
        // hold an Updating guard.
        connect(edit, &QLineEdit::textChanged, this, [this, i] { OnEdited(i); });
        // The edit being typed in is left alone while it has the focus; once left it shows the
        // number the tool took from it ("12a" was 12).
        connect(edit, &QLineEdit::editingFinished, this, [this, i] {
            // Without the guard the rewritten text would run through OnEdited and be parsed back
            // into rect_ and the tool.
            Updating quiet(*this);
            edits_[std::size_t(i)]->setText(text(FormatDimension(rect_[std::size_t(i)], SizeUnit(unit_))));
        });
        edits_[std::size_t(i)] = edit;
    }
    AddLabel(-1, "Unit:");
    units_ = AddCombo(IDC_UNIT_COMBO, 70);
    units_->addItems(unitNames({ res::IDS_UNIT_PIXELS, res::IDS_UNIT_INCHES, res::IDS_UNIT_CM }));
    // activated comes from the user's choice and not from setCurrentIndex, so InitControls can set
    // the index without writing the profile.
    connect(units_, &QComboBox::activated, this, [this] { OnUnitChanged(); });
    layerOnlyBox_ = AddCheck(IDC_CROP_LAYER_ONLY, "Layer only");
    // clicked is not emitted by setChecked, so loading or resetting the box does not pass through
    // here.
    connect(layerOnlyBox_, &QCheckBox::clicked, this, [this](bool on) {
        layerOnly_ = on ? 1 : 0;
        WriteInt("layer only", layerOnly_);
    });
    apply_ = new QPushButton("Crop", this);
    apply_->setObjectName(QString::number(IDC_APPLY_BUTTON));
    apply_->setGeometry(ReserveBox(56, 24));
    // Enter ends a typed number; it must not crop as well. Neither button is a default one.
    apply_->setAutoDefault(false);
    // The lambda holds the panel, not the tool, so the click uses whichever tool is set at that
    // moment.
    connect(apply_, &QPushButton::clicked, this, [this] { CropToolApply(tool_); });
    auto* close = new QPushButton("Close", this);
    close->setObjectName(QString::number(IDC_CLOSE_BUTTON));
    close->setGeometry(ReserveBox(56, 24));
    close->setAutoDefault(false);
    // Close drops the tool's rectangle or frame: the picture stays as it was.
    MarkInputEffect(close, InputEffect::ChangesNothing);
    connect(close, &QPushButton::clicked, this, [this] { haltRunningTool(tool_); });
}

void CCropOptions::InitControls()
{
    layerOnlyBox_->setToolTip(QString::fromStdString(LoadResCString(48136)));
    position_.Load();
    // The stored number serves both as the SizeUnit and as the combo index, so the two must keep
    // the same order.
    unit_ = ReadProfileChoice("crop", "wunit", kSizePixels, kSizeCm);
    layerOnly_ = ReadProfileSwitch("crop", "layer only", 0);
    units_->setCurrentIndex(unit_);
    layerOnlyBox_->setChecked(layerOnly_ != 0);
    ShowValues();
}

// Fills the rectangle with the whole picture, origin at 0, 0. For an 800 by 600 canvas whose
// active image is 200 by 100, the size becomes 200 by 100 with "Layer only" on and 800 by 600 with
// it off. A null document just shows the present values again.
void CCropOptions::SetFromImage(CImageDoc* document)
{
    if (document) {
        // A document without a resolution counts as 1, so the unit conversions are not given 0.
        res_ = document->resolutionX == 0 ? 1 : document->resolutionX;
        int width = document->canvasWidth, height = document->canvasHeight;
        if (layerOnly_) {
            // Without an active image the canvas size stands, even with "Layer only" on.
            if (const CDibImage* image = document->GetActiveImage()) {
                width = image->width;
                height = image->height;
            }
        }
        // Clearing first puts x and y at 0 pixels; the loop then derives the other units of the
        // four measures from their pixels.
        rect_ = {};
        rect_[2].pixels = width;
        rect_[3].pixels = height;
        for (DimensionMeasure& value : rect_)
            MeasureFromPixels(value, res_);
    }
    ShowValues();
}

// Converts with the resolution kept from the last SetFromImage, so a change of document needs that
// call first.
void CCropOptions::SetCropRect(int x, int y, int width, int height)
{
    const int pixels[4] = { x, y, width, height };
    for (int i = 0; i < 4; ++i) {
        rect_[std::size_t(i)].pixels = pixels[i];
        MeasureFromPixels(rect_[std::size_t(i)], res_);
    }
    ShowValues();
}

void CCropOptions::ShowValues()
{
    // Stops the setText calls below from coming back through OnEdited as if typed.
    Updating quiet(*this);
    for (int i = 0; i < 4; ++i)
        if (edits_[std::size_t(i)])
            setTextQuietly(edits_[std::size_t(i)], text(FormatDimension(rect_[std::size_t(i)], SizeUnit(unit_))));
    // Cropping needs a tool; with none the rectangle is shown for information and the button stays
    // disabled. The null tests here let the method run before the controls are built.
    if (apply_)
        apply_->setEnabled(tool_ != nullptr);
}

void CCropOptions::OnEdited(int index)
{
    // With no tool the typed text is not taken: rect_ keeps its number, and leaving the edit puts
    // that number back.
    if (!Acting() || !tool_)
        return;
    TypeDimension(rect_[std::size_t(index)], SizeUnit(unit_), edits_[std::size_t(index)]->text().toStdString(), res_);
    ShowValues();
    // The tool takes its values in pairs. A new width (index 2) is sent together with the
    // unchanged height, a new x (index 0) with the unchanged y.
    if (index < 2)
        g_calls.cropOrigin(rect_[0].pixels, rect_[1].pixels);
    else
        g_calls.cropSize(rect_[2].pixels, rect_[3].pixels);
}

void CCropOptions::OnUnitChanged()
{
    // The clamp turns an index of -1, a combo with nothing selected, into 0 (pixels).
    unit_ = std::clamp(units_->currentIndex(), 0, 2);
    WriteInt("wunit", unit_);
    Updating quiet(*this);
    // The edits are set directly and not through setTextQuietly, because an edit with the focus
    // must change its unit too. The pixels stay the same, so the tool is not told.
    for (int i = 0; i < 4; ++i)
        edits_[std::size_t(i)]->setText(text(FormatDimension(rect_[std::size_t(i)], SizeUnit(unit_))));
}

// Resets "Layer only" and leaves the rectangle and the unit alone. The profile is written here
// because setChecked does not emit clicked.
bool CCropOptions::OnResetToolOptions()
{
    layerOnly_ = 0;
    WriteInt("layer only", 0);
    if (layerOnlyBox_)
        layerOnlyBox_->setChecked(false);
    return true;
}

// --- rotate, scale, skew

CTransformPanel::CTransformPanel(
    unsigned dialogId, std::string section, unsigned tipId, const QString& applyText, QWidget* parent)
    : CToolPanel(dialogId, std::move(section), tipId, ResetItems::AllOnly, parent)
    , applyText_(applyText)
{
}

// Derived panels call this at the end of BuildControls, so the switches and buttons follow their
// own controls on the strip. InitSwitches uses both boxes without a null test and must come later.
void CTransformPanel::AddSwitchesAndButtons()
{
    antialias_ = AddCheck(IDC_TRANSFORM_ANTIALIAS, "Antialiasing");
    sameSize_ = AddCheck(IDC_TRANSFORM_SAME_SIZE, "Same size");
    connect(antialias_, &QCheckBox::clicked, this, [this] { OnSwitch(IDC_TRANSFORM_ANTIALIAS); });
    connect(sameSize_, &QCheckBox::clicked, this, [this] { OnSwitch(IDC_TRANSFORM_SAME_SIZE); });
    apply_ = new QPushButton(applyText_, this);
    apply_->setObjectName(QString::number(IDC_APPLY_BUTTON));
    apply_->setGeometry(ReserveBox(56, 24));
    // Enter ends a typed number; it must not transform as well. Neither button is a default one.
    apply_->setAutoDefault(false);
    connect(apply_, &QPushButton::clicked, this, &CTransformPanel::OnApply);
    auto* close = new QPushButton("Close", this);
    close->setObjectName(QString::number(IDC_CLOSE_BUTTON));
    close->setGeometry(ReserveBox(56, 24));
    close->setAutoDefault(false);
    // Close drops the tool's rectangle or frame: the picture stays as it was.
    MarkInputEffect(close, InputEffect::ChangesNothing);
    connect(close, &QPushButton::clicked, this, &CTransformPanel::OnClose);
}

// Either may be null, and OnApply then does nothing. Once a tool record is gone, null must be set
// here, since Apply and Close read through the pointer.
void CTransformPanel::SetTool(ToolRecord* tool, CImageObjectView* view)
{
    tool_ = tool;
    view_ = view;
}

CImageObjectView* CTransformPanel::RunningView() const { return view_.data(); }

void CTransformPanel::OnApply()
{
    // A frame that was dropped (the tool halted) has nothing left to apply.
    if (!tool_ || !view_ || tool_->state == kToolInactive)
        return;
    g_calls.transformCommit(tool_, view_.data());
}

void CTransformPanel::OnClose()
{
    haltRunningTool(tool_);
    // The dropped frame leaves nothing to apply until the tool shows a new one.
    LockApply(1);
}

// The keys are read from the derived panel's own section, so rotate and scale remember their
// switches separately. "Same size" is stored under "clip"; with nothing stored, antialiasing is on
// and "clip" off.
void CTransformPanel::InitSwitches()
{
    position_.Load();
    antialias_->setChecked(ReadProfileSwitch(Section(), "antialias", 1) != 0);
    sameSize_->setChecked(ReadProfileSwitch(Section(), "clip", 0) != 0);
}

// Any id other than the antialias one is taken as "Same size". The profile is written before the
// reload so that the running tool picks up the new switch.
void CTransformPanel::OnSwitch(unsigned id)
{
    if (id == IDC_TRANSFORM_ANTIALIAS)
        WriteInt("antialias", antialias_->isChecked() ? 1 : 0);
    else
        WriteInt("clip", sameSize_->isChecked() ? 1 : 0);
    reloadTransformOptions();
}

// Non-zero disables the apply button, 0 enables it. lock_ is set before OnLockChanged because the
// scale panel's version reads it.
void CTransformPanel::LockApply(int flag)
{
    lock_ = flag;
    OnLockChanged();
    if (apply_)
        apply_->setEnabled(flag == 0);
}

CRotateOptions::CRotateOptions(QWidget* parent)
    : CTransformPanel(IDD_ROTATE_OPTIONS, "rotate", 47917, "Rotate", parent)
{
}

void CRotateOptions::BuildControls()
{
    AddLabel(-1, "Angle:");
    angleEdit_ = new QLineEdit(this);
    angleEdit_->setObjectName(QString::number(IDC_ANGLE_EDIT));
    angleEdit_->setGeometry(ReserveBox(44, 22));
    trackbar_ = new QSlider(Qt::Horizontal, this);
    trackbar_->setObjectName(QString::number(IDC_ROTATE_TRACKBAR));
    trackbar_->setRange(-180, 180);
    trackbar_->setGeometry(ReserveBox(100, 22));
    AddLabel(-1, "Center X:");
    xEdit_ = new QLineEdit(this);
    xEdit_->setObjectName(QString::number(IDC_CENTER_X));
    xEdit_->setGeometry(ReserveBox(44, 22));
    xSpin_ = new platform::CIntSpinButton(xEdit_, this);
    xSpin_->setObjectName(QString::number(IDC_CENTER_X_SPIN));
    // Only the corner of the reserved box is used: the spin button keeps its own size, and the box
    // just holds its room on the strip.
    xSpin_->move(ReserveBox(16, 22).topLeft());
    AddLabel(-1, "Y:");
    yEdit_ = new QLineEdit(this);
    yEdit_->setObjectName(QString::number(IDC_CENTER_Y));
    yEdit_->setGeometry(ReserveBox(44, 22));
    ySpin_ = new platform::CIntSpinButton(yEdit_, this);
    ySpin_->setObjectName(QString::number(IDC_CENTER_Y_SPIN));
    ySpin_->move(ReserveBox(16, 22).topLeft());
    AddSwitchesAndButtons();
    // These act at each change of the text, so the tool follows while a number is still being
    // typed.
    connect(angleEdit_, &QLineEdit::textChanged, this, [this] { OnAngleEdited(); });
    connect(xEdit_, &QLineEdit::textChanged, this, [this] { OnCenterEdited(); });
    connect(yEdit_, &QLineEdit::textChanged, this, [this] { OnCenterEdited(); });
    // A centre edit once left shows the number the tool took from it.
    for (QLineEdit* edit : { xEdit_, yEdit_ })
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
            // The guard keeps this rewrite from reaching OnCenterEdited and the tool a second
            // time.
            Updating quiet(*this);
            edit->setText(QString::number(edit == xEdit_ ? x_ : y_));
        });
    connect(trackbar_, &QSlider::sliderMoved, this, [this](int position) { OnTrackbar(position); });
    // Keyboard and page steps arrive here. Qt emits actionTriggered after the slider position has
    // moved but before value() follows, hence sliderPosition().
    connect(trackbar_, &QSlider::actionTriggered, this, [this] { OnTrackbar(trackbar_->sliderPosition()); });
}

void CRotateOptions::InitControls()
{
    InitSwitches();
    ToControls();
}

void CRotateOptions::ToControls()
{
    Updating quiet(*this);
    setTextQuietly(angleEdit_, QString::number(angle_));
    setTextQuietly(xEdit_, QString::number(x_));
    setTextQuietly(yEdit_, QString::number(y_));
    // The slider holds its value within -180 to 180: an angle_ of 270 puts the handle at 180,
    // while angle_ itself stays 270.
    trackbar_->setValue(angle_);
}

// Takes both coordinates whichever edit changed. The text is left as typed; editingFinished later
// replaces it with the number taken.
void CRotateOptions::OnCenterEdited()
{
    if (!Acting())
        return;
    x_ = ParseLeadingInt(xEdit_->text().toStdString());
    y_ = ParseLeadingInt(yEdit_->text().toStdString());
    // A new centre gives the tool something to apply, so the button is freed. Doing this before
    // the call means that a lock set during the call would stand.
    LockApply(0);
    g_calls.rotateCenter(x_, y_, tool_);
}

void CRotateOptions::OnAngleEdited()
{
    if (!Acting())
        return;
    x_ = ParseLeadingInt(xEdit_->text().toStdString());
    y_ = ParseLeadingInt(yEdit_->text().toStdString());
    const double degrees = ParseLeadingReal(angleEdit_->text().toStdString());
    // The panel keeps whole degrees while the tool gets the fraction: typing 12.5 stores 12 and
    // sends 12.5.
    angle_ = TruncatePixels(degrees);
    LockApply(0);
    g_calls.rotateAngle(degrees, tool_);
}

// Unlike a typed angle, a slider move has to be copied into the angle edit, which ToControls does
// after the tool has its value.
void CRotateOptions::OnTrackbar(int position)
{
    if (!Acting())
        return;
    angle_ = position;
    LockApply(0);
    g_calls.rotateAngle(angle_, tool_);
    ToControls();
}

// Takes over the tool's own state and shows it without calling the tool back. The maxima limit the
// spin buttons; a typed centre is passed on unclipped by OnCenterEdited.
void CRotateOptions::SetParams(int x, int y, double angle, int xMaximum, int yMaximum)
{
    x_ = x;
    y_ = y;
    angle_ = wholeDegrees(angle);
    xSpin_->SetRange(0, xMaximum);
    ySpin_->SetRange(0, yMaximum);
    ToControls();
}

// Clears the panel's numbers alone: nothing is written to the profile and the tool is not called.
bool CRotateOptions::OnResetToolOptions()
{
    x_ = y_ = angle_ = 0;
    ToControls();
    return true;
}

CScaleOptions::CScaleOptions(QWidget* parent)
    : CTransformPanel(IDD_SCALE_OPTIONS, "scale", 47918, "Scale", parent)
{
}

void CScaleOptions::BuildControls()
{
    // Percent comes second here, so unit 1 means percent in this panel but inches in the crop
    // panel. Both use the key "wunit", kept apart by their sections.
    const QStringList units
        = unitNames({ res::IDS_UNIT_PIXELS, res::IDS_UNIT_PERCENT, res::IDS_UNIT_INCHES, res::IDS_UNIT_CM });
    AddLabel(-1, "New width:");
    widthEdit_ = new QLineEdit(this);
    widthEdit_->setObjectName(QString::number(IDC_SCALE_NEW_WIDTH));
    widthEdit_->setGeometry(ReserveBox(52, 22));
    widthUnits_ = AddCombo(IDC_UNIT_COMBO, 70);
    widthUnits_->addItems(units);
    frameWidth_ = new QLabel("0", this);
    frameWidth_->setObjectName(QString::number(IDC_SCALE_FRAME_WIDTH));
    frameWidth_->setGeometry(ReserveBox(44, 22));
    AddLabel(-1, "New height:");
    heightEdit_ = new QLineEdit(this);
    heightEdit_->setObjectName(QString::number(IDC_SCALE_NEW_HEIGHT));
    heightEdit_->setGeometry(ReserveBox(52, 22));
    heightUnits_ = AddCombo(IDC_SECOND_UNIT_COMBO, 70);
    heightUnits_->addItems(units);
    frameHeight_ = new QLabel("0", this);
    frameHeight_->setObjectName(QString::number(IDC_SCALE_FRAME_HEIGHT));
    frameHeight_->setGeometry(ReserveBox(44, 22));
    AddSwitchesAndButtons();
    // A side is taken when its edit is left or Enter is pressed, not at each key. ToControls can
    // therefore rewrite both edits without disturbing a number being typed.
    connect(widthEdit_, &QLineEdit::editingFinished, this, [this] { OnSideEdited(true); });
    connect(heightEdit_, &QLineEdit::editingFinished, this, [this] { OnSideEdited(false); });
    connect(widthUnits_, &QComboBox::activated, this, [this] { OnUnitChanged(true); });
    connect(heightUnits_, &QComboBox::activated, this, [this] { OnUnitChanged(false); });
}

void CScaleOptions::InitControls()
{
    InitSwitches();
    widthUnit_ = ReadProfileChoice("scale", "wunit", kScaleUnitPixels, kScaleUnitCm);
    heightUnit_ = ReadProfileChoice("scale", "hunit", kScaleUnitPixels, kScaleUnitCm);
    widthUnits_->setCurrentIndex(widthUnit_);
    heightUnits_->setCurrentIndex(heightUnit_);
    ToControls();
}

void CScaleOptions::ToControls()
{
    Updating quiet(*this);
    widthEdit_->setText(text(FormatScaleSide(width_, widthUnit_)));
    heightEdit_->setText(text(FormatScaleSide(height_, heightUnit_)));
    // The labels read entry 0 of the frame whatever unit the combos show, cut to a whole number.
    frameWidth_->setText(QString::number(TruncatePixels(width_.frame[0])));
    frameHeight_->setText(QString::number(TruncatePixels(height_.frame[0])));
}

// Parses the side that was edited but sends both to the tool, converted to pixels, so the unit
// chosen for one side does not affect the other.
void CScaleOptions::OnSideEdited(bool width)
{
    if (!Acting())
        return;
    if (width)
        TypeScaleSide(width_, widthUnit_, widthEdit_->text().toStdString(), res_);
    else
        TypeScaleSide(height_, heightUnit_, heightEdit_->text().toStdString(), res_);
    ToControls();
    LockApply(0);
    g_calls.scaleSize(ScaleSidePixels(width_), ScaleSidePixels(height_), tool_);
}

// Changes how a side is shown and remembered, not its size, so the tool is not called and the lock
// stays as it is.
void CScaleOptions::OnUnitChanged(bool width)
{
    if (width) {
        widthUnit_ = std::clamp(widthUnits_->currentIndex(), 0, 3);
        WriteInt("wunit", widthUnit_);
    } else {
        heightUnit_ = std::clamp(heightUnits_->currentIndex(), 0, 3);
        WriteInt("hunit", heightUnit_);
    }
    ToControls();
}

void CScaleOptions::SetParams(double frameLeft, double frameTop, double frameRight, double frameBottom,
    double newLeft, double newTop, double newRight, double newBottom, const CImageDoc* document)
{
    // Without a document the resolution of the last report stays in use.
    if (document)
        res_ = document->resolutionX;
    // Only lengths are kept, not positions: a frame from 10 to 110 with a new frame from 10 to 210
    // gives a side of 100 and a new side of 200.
    SetScaleSide(width_, frameRight - frameLeft, newRight - newLeft, res_);
    SetScaleSide(height_, frameBottom - frameTop, newBottom - newTop, res_);
    ToControls();
}

// Locking puts both sides back to 100 percent, as there is no pending change of size. Unlocking
// just shows the present values again.
void CScaleOptions::OnLockChanged()
{
    if (lock_) {
        width_.percent = 100.0;
        height_.percent = 100.0;
    }
    // A lock can arrive before BuildControls has run. The one edit stands for the whole set, since
    // they are made together.
    if (widthEdit_)
        ToControls();
}

CSkewOptions::CSkewOptions(QWidget* parent)
    : CTransformPanel(IDD_SKEW_OPTIONS, "skew", 47919, "Skew", parent)
{
}

// --- measure

CMeasureOptions::CMeasureOptions(QWidget* parent)
    : CToolPanel(IDD_MEASURE_OPTIONS, "measure", 48130, ResetItems::AllOnly, parent)
{
}

void CMeasureOptions::BuildControls()
{
    AddLabel(-1, "Distance:");
    distanceText_ = new QLabel(this);
    distanceText_->setObjectName(QString::number(IDC_MEASURE_DISTANCE));
    distanceText_->setGeometry(ReserveBox(90, 22));
    AddLabel(-1, "Angle:");
    angleText_ = new QLabel(this);
    angleText_->setObjectName(QString::number(IDC_MEASURE_ANGLE));
    angleText_->setGeometry(ReserveBox(90, 22));
    units_ = AddCombo(IDC_UNIT_COMBO, 70);
    units_->addItems(unitNames({ res::IDS_UNIT_PIXELS, res::IDS_UNIT_INCHES, res::IDS_UNIT_CM }));
    connect(units_, &QComboBox::activated, this, [this] { OnUnitChanged(); });
}

void CMeasureOptions::InitControls()
{
    position_.Load();
    // The default is 0, pixels; the range 0 to 2 matches the three names in the combo.
    units_->setCurrentIndex(ReadProfileChoice("measure", "unit", 0, 2));
}

void CMeasureOptions::ShowMeasure(ToolRecord* tool, const std::string& distance, const std::string& angle)
{
    // The tool is kept so that a later change of unit can have its line measured again.
    tool_ = tool;
    SetTexts(distance, angle);
}

void CMeasureOptions::ForgetMeasure(ToolRecord* tool)
{
    // A tool other than the one shown cannot clear the newer one. The texts stay on the panel.
    if (tool_ == tool)
        tool_ = nullptr;
}

void CMeasureOptions::SetTexts(const std::string& distance, const std::string& angle)
{
    distance_ = distance;
    angle_ = angle;
    // Both labels are made in BuildControls, so testing one is enough.
    if (distanceText_) {
        distanceText_->setText(text(distance_));
        angleText_->setText(text(angle_));
    }
}

void CMeasureOptions::OnUnitChanged()
{
    // The unit is stored before either call below, so the measuring code finds the new one if it
    // reads the profile.
    WriteInt("unit", std::clamp(units_->currentIndex(), 0, 2));
    if (!tool_) {
        // No line measured yet: the next one is measured in the new unit.
        MeasureUnitChanged(nullptr);
        return;
    }
    g_calls.measureUnit(tool_);
    // Has to follow the measureUnit call, so that the distance is read in its new unit. The angle
    // does not depend on the unit and is shown unchanged.
    SetTexts(MeasureDistanceText(), angle_);
}

bool CMeasureOptions::OnResetToolOptions()
{
    SetTexts({}, {});
    WriteInt("unit", 0);
    // setCurrentIndex emits no activated signal, so OnUnitChanged does not run and the unit had to
    // be written above.
    if (units_)
        units_->setCurrentIndex(0);
    return true;
}

// --- object location and size

CObjectSizeDlg::CObjectSizeDlg(QWidget* parent, int initialWidth, int initialHeight)
    : QDialog(parent)
{
    setObjectName(QString::number(IDD_OBJECT_SIZE));
    setWindowTitle("Object Location and Size");
    // The initial size is kept apart from the texts because OnUnitChanged converts against it. The
    // texts have to be set before the closing ToControls shows them.
    size_.initialWidth = initialWidth;
    size_.initialHeight = initialHeight;
    size_.widthText = std::to_string(initialWidth);
    size_.heightText = std::to_string(initialHeight);
    position_.Load();

    auto* grid = new QGridLayout(this);
    const QStringList units = unitNames({ res::IDS_UNIT_PIXELS, res::IDS_UNIT_PERCENT });
    // The outer lambda captures by reference because it is used only inside this constructor. The
    // signal handlers outlive it and so copy the width flag.
    auto addSide = [&](int row, const char* label, unsigned editId, unsigned comboId, bool width) {
        grid->addWidget(new QLabel(label, this), row, 0);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::number(editId));
        grid->addWidget(edit, row, 1);
        auto* combo = new QComboBox(this);
        combo->setObjectName(QString::number(comboId));
        combo->addItems(units);
        grid->addWidget(combo, row, 2);
        connect(edit, &QLineEdit::textChanged, this, [this, width] { OnSideEdited(width); });
        connect(combo, &QComboBox::activated, this, [this, width](int unit) { OnUnitChanged(width, unit); });
        return edit;
    };
    // The combo ids are the other way round from the scale panel: here the width has the second
    // unit combo and the height the first.
    widthEdit_ = addSide(0, "Width:", IDC_OBJECT_WIDTH, IDC_SECOND_UNIT_COMBO, true);
    heightEdit_ = addSide(1, "Height:", IDC_OBJECT_HEIGHT, IDC_UNIT_COMBO, false);
    grid->addWidget(new QLabel("Constraint proportions:", this), 2, 0);
    constraintBox_ = new QComboBox(this);
    constraintBox_->setObjectName(QString::number(IDC_OBJECT_CONSTRAINT));
    // The index is the constraint number used by OnSideEdited and RecomputeObjectSize: 0 none, 1
    // width follows height, 2 height follows width.
    constraintBox_->addItems({ "None", "Width follows height", "Height follows width" });
    grid->addWidget(constraintBox_, 2, 1, 1, 2);
    connect(constraintBox_, &QComboBox::activated, this, &CObjectSizeDlg::OnConstraintChanged);
    grid->addWidget(new QLabel("Quality:", this), 3, 0);
    auto* quality = new QComboBox(this);
    quality->setObjectName(QString::number(IDC_OBJECT_QUALITY));
    quality->addItems({ "Bicubic", "Bilinear", "Nearest Neighbor" });
    grid->addWidget(quality, 3, 1, 1, 2);
    auto* sizeButton = new QPushButton("Size", this);
    sizeButton->setObjectName("1435");
    grid->addWidget(sizeButton, 4, 2);
    const unsigned placeIds[2] = { IDC_CROP_X, IDC_CROP_Y };
    const char* const placeLabels[2] = { "X:", "Y:" };
    for (int i = 0; i < 2; ++i) {
        grid->addWidget(new QLabel(placeLabels[i], this), 5 + i, 0);
        auto* edit = new QLineEdit("0", this);
        edit->setObjectName(QString::number(placeIds[i]));
        grid->addWidget(edit, 5 + i, 1);
        grid->addWidget(new platform::CIntSpinButton(edit, this), 5 + i, 2, Qt::AlignLeft);
    }
    auto* estimate = new QLabel("Estimated size:", this);
    estimate->setObjectName("1385");
    grid->addWidget(estimate, 7, 0, 1, 3);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 8, 0, 1, 3);
    ToControls();
}

void CObjectSizeDlg::ToControls()
{
    updating_ = true;
    // Equal text is not set again, because setText would move the cursor to the end while the user
    // is typing.
    if (widthEdit_->text().toStdString() != size_.widthText)
        widthEdit_->setText(text(size_.widthText));
    if (heightEdit_->text().toStdString() != size_.heightText)
        heightEdit_->setText(text(size_.heightText));
    constraintBox_->setCurrentIndex(constraint_);
    updating_ = false;
}

// Runs at each change of the text. A refused entry beeps and the side's previous text comes back,
// so the edit never keeps a value that was turned down.
void CObjectSizeDlg::OnSideEdited(bool width)
{
    if (updating_)
        return;
    QLineEdit* edit = width ? widthEdit_ : heightEdit_;
    std::string& sideText = width ? size_.widthText : size_.heightText;
    const std::string previous = sideText;
    // Stored before the checks because RecomputeObjectSize works on size_; the copy in previous is
    // what a refusal restores.
    sideText = edit->text().toStdString();
    const int unit = width ? size_.widthUnit : size_.heightUnit;
    // The constraint under which the other side depends on this one: a typed width drives the
    // height under 2, a typed height drives the width under 1. Otherwise the other side is left
    // alone.
    const int follows = width ? 2 : 1;
    bool accepted = true;
    if (ObjectSideIsZero(sideText, unit)) {
        platform::MessageBeep();
        accepted = false;
    } else if (constraint_ == follows && !RecomputeObjectSize(size_, constraint_)) {
        platform::MessageBeep();
        accepted = false;
    }
    if (!accepted)
        sideText = previous;
    else
        (width ? widthEdited_ : heightEdited_) = true;
    ToControls();
}

void CObjectSizeDlg::OnConstraintChanged(int constraint)
{
    const int before = constraint_;
    constraint_ = constraint;
    // The new constraint is applied to the present sizes at once. If that fails the old one
    // returns, and ToControls sets the combo back to it.
    if (!RecomputeObjectSize(size_, constraint_)) {
        platform::MessageBeep();
        constraint_ = before;
    }
    ToControls();
}

void CObjectSizeDlg::OnUnitChanged(bool width, int unit)
{
    int& current = width ? size_.widthUnit : size_.heightUnit;
    const bool edited = width ? widthEdited_ : heightEdited_;
    // An untouched side is converted so that it still means the same size. A typed number is kept
    // and just takes the new unit: 50 typed as pixels becomes 50 percent.
    if (!edited && unit != current) {
        std::string& sideText = width ? size_.widthText : size_.heightText;
        sideText = ConvertObjectSide(sideText, current, unit, width ? size_.initialWidth : size_.initialHeight);
    }
    // Must follow the conversion, which needs the old unit. ToControls then sets the text under
    // updating_, so a converted side does not count as edited.
    current = unit;
    ToControls();
}

} // namespace engine
