// The value adjustment dialogs: each value goes straight to its tool's record, which previews it
// on the layer from the untouched pixels; OK and Cancel end the adjustment through the record.
#include "engine/dialogs/ui/ValueAdjustDialogs.h"

#include "engine/core/Utilities.h"
#include "engine/dialogs/document/AdjustmentDialogRules.h"
#include "engine/document/AdjustmentTools.h"
#include "engine/document/ChannelCommands.h"
#include "engine/document/ColorAdjustments.h"
#include "engine/pixel/tools.h"
#include "engine/res/resource.h"
#include "platform/msgbox.h"
#include "platform/ui/numedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Builds five dialogs from rows of an edit, a spin and a slider, and carries their numbers between
// the controls and the tools. A constructor adds its rows, then the buttons, then connects changes
// to the tool's setters; the tolerance dialog connects none and stores its number only on OK. The
// rows lie in values in the order they were added, and the code that fills them from a record goes
// by that order. OK goes no further when CheckValues refuses an entry, while Cancel skips that
// check.
QComboBox* rangeListOf(QWidget* parent, std::initializer_list<unsigned> names)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::number(IDC_RANGE_LIST));
    for (unsigned id : names)
        list->addItem(QString::fromStdString(LoadResCString(id)));
    return list;
}

} // namespace

// ---- the family ----

ValueTrio* CValueAdjustDlg::AddValue(const char* label, int index, int minimum, int maximum, int initial,
    const char* low, const char* high)
{
    // Color Balance and Hue/Saturation make the grid themselves, because their range list stands
    // above the first value; for the others the first value makes it here.
    if (!grid_)
        grid_ = new QGridLayout(this);
    // index picks the control ids: index 2 gives edit 103, spin 1262 and slider 1462.
    auto* trio = new ValueTrio(this, IDC_VALUE_EDIT_1 + index, IDC_VALUE_SPIN_1 + index, IDC_VALUE_SLIDER_1 + index,
        minimum, maximum, initial);
    grid_->addWidget(Label(label, trio->edit), nextRow_, 0);
    grid_->addWidget(trio->edit, nextRow_, 1);
    grid_->addWidget(trio->spin, nextRow_, 2);
    ++nextRow_;
    if (low)
        grid_->addWidget(new QLabel(QString::fromUtf8(low), this), nextRow_, 0);
    // An end label on the right takes column 3, so the slider then spans columns 1 and 2; without
    // one it spans 1 to 3.
    grid_->addWidget(trio->slider, nextRow_, 1, 1, high ? 2 : 3);
    if (high)
        grid_->addWidget(new QLabel(QString::fromUtf8(high), this), nextRow_, 3);
    ++nextRow_;
    values.push_back(trio);
    return trio;
}

// The grid must exist by now, so this comes after an AddValue call or after the dialog has made
// its own grid.
void CValueAdjustDlg::AddButtons()
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { OnCancel(); });
    grid_->addWidget(buttons, nextRow_++, 0, 1, 4);
}

// The rows go back to 0 only once the record has been applied or cancelled and the tool has ended.
// end is a plain function pointer, so the lambdas passed in can capture nothing and fetch the
// record themselves.
void CValueAdjustDlg::EndAdjustment(int toolType, void (*end)())
{
    end();
    EndAdjustmentTool(toolType);
    ResetValues();
}

// Fits only rows whose range includes 0. Posterize, which runs from 2 to 256, overrides
// OnToolStarted and does not end through EndAdjustment, so neither way leads it here.
void CValueAdjustDlg::ResetValues()
{
    for (ValueTrio* trio : values)
        trio->Show(0);
}

// ---- Color Balance ----

CColorBalanceDlg::CColorBalanceDlg(QWidget* parent)
    : CValueAdjustDlg(IDD_COLOR_BALANCE, "Color Balance", "color balance", parent)
{
    grid_ = new QGridLayout(this);
    // The position in the list is handed to the tool as its range number, so the order matters: 0
    // is shadows, 1 midtones, 2 highlights.
    rangeList = rangeListOf(this, { res::IDS_RANGE_SHADOWS, res::IDS_RANGE_MIDTONES, res::IDS_RANGE_HIGHLIGHTS });
    grid_->addWidget(Label("&Type:", rangeList), nextRow_, 0);
    grid_->addWidget(rangeList, nextRow_++, 1, 1, 3);
    grid_->addWidget(new QLabel("Levels:", this), nextRow_++, 0);
    ValueTrio* cyanRed = AddValue("", 0, -100, 100, 0, "Cyan", "Red");
    ValueTrio* magentaGreen = AddValue("", 1, -100, 100, 0, "Magenta", "Green");
    ValueTrio* yellowBlue = AddValue("", 2, -100, 100, 0, "Yellow", "Blue");
    preserve = Named(new QCheckBox("Preserve Luminosity", this), IDC_PRESERVE_LUMINOSITY);
    preserve->setChecked(true);
    grid_->addWidget(preserve, nextRow_++, 0, 1, 4);
    AddButtons();
    // The help button of the template is hidden and does nothing.
    auto* help = Named(new QPushButton("&Help", this), 57670);
    help->hide();

    connect(cyanRed, &ValueTrio::changed, this, [](int v) { ColorBalanceSetCyanRed(v, ColorBalanceDialogRecord()); });
    connect(magentaGreen, &ValueTrio::changed, this,
        [](int v) { ColorBalanceSetMagentaGreen(v, ColorBalanceDialogRecord()); });
    connect(yellowBlue, &ValueTrio::changed, this,
        [](int v) { ColorBalanceSetYellowBlue(v, ColorBalanceDialogRecord()); });
    // setChecked does not emit clicked, so setting the box in code does not reach the record.
    connect(preserve, &QCheckBox::clicked, this,
        [](bool on) { ColorBalanceSetPreserveLuminosity(on, ColorBalanceDialogRecord()); });
    // Another range shows what is set for it; what was set for the one before stays.
    connect(rangeList, &QComboBox::currentIndexChanged, this, [this](int range) {
        // The range must be set first, since ShowRangeValues reads it back from the record. The
        // connection is made after the list is filled, because the first item added to an empty
        // QComboBox already changes its index.
        ColorBalanceSetRange(range, ColorBalanceDialogRecord());
        ShowRangeValues();
    });
    PlaceFromProfile();
}

// Takes one number per row from that row's array, indexed by the range: with range 2 the rows show
// cyanRed[2], magentaGreen[2] and yellowBlue[2]. The record keeps doubles, so lround makes the
// whole number, 12.5 becoming 13 and -12.5 becoming -13; the clamp keeps an outlying range inside
// the arrays.
void CColorBalanceDlg::ShowRangeValues()
{
    const ColorBalanceRecord& r = *ColorBalanceDialogRecord();
    const double* pairs[3] = { r.cyanRed, r.magentaGreen, r.yellowBlue };
    for (std::size_t i = 0; i < 3 && i < values.size(); ++i)
        values[i]->Show(static_cast<int>(std::lround(pairs[i][std::clamp(r.range, 0, 2)])));
}

void CColorBalanceDlg::OnOK()
{
    if (!CheckValues(values))
        return;
    EndAdjustment(kToolColorBalance, [] { ColorBalanceApply(ColorBalanceDialogRecord()); });
}

// Does not check the entries, so a half-typed number cannot hold up a Cancel.
void CColorBalanceDlg::OnCancel()
{
    EndAdjustment(kToolColorBalance, [] { ColorBalanceCancel(ColorBalanceDialogRecord()); });
}

// ---- Brightness/Contrast ----

CBrightnessContrastDlg::CBrightnessContrastDlg(QWidget* parent)
    : CValueAdjustDlg(IDD_BRIGHTNESS_CONTRAST, "Brightness/Contrast", "bright", parent)
{
    ValueTrio* brightness = AddValue("Brightness:", 0, -127, 127, 0);
    ValueTrio* contrast = AddValue("Contrast:", 1, -127, 127, 0);
    AddButtons();
    connect(brightness, &ValueTrio::changed, this,
        [](int v) { BrightnessContrastSetBrightness(v, BrightnessContrastDialogRecord()); });
    connect(contrast, &ValueTrio::changed, this,
        [](int v) { BrightnessContrastSetContrast(v, BrightnessContrastDialogRecord()); });
    PlaceFromProfile();
}

void CBrightnessContrastDlg::OnOK()
{
    if (!CheckValues(values))
        return;
    EndAdjustment(kToolBrightnessContrast, [] { BrightnessContrastApply(BrightnessContrastDialogRecord()); });
}

void CBrightnessContrastDlg::OnCancel()
{
    EndAdjustment(kToolBrightnessContrast, [] { BrightnessContrastCancel(BrightnessContrastDialogRecord()); });
}

// ---- Hue/Saturation ----

CHueSaturationDlg::CHueSaturationDlg(QWidget* parent)
    : CValueAdjustDlg(IDD_HUE_SATURATION, "Hue/Saturation", "hue", parent)
{
    grid_ = new QGridLayout(this);
    rangeList = rangeListOf(this,
        { res::IDS_HUE_RANGE_MASTER, res::IDS_HUE_RANGE_REDS, res::IDS_HUE_RANGE_YELLOWS, res::IDS_HUE_RANGE_GREENS,
            res::IDS_HUE_RANGE_CYAN, res::IDS_HUE_RANGE_BLUES, res::IDS_HUE_RANGE_MAGENTAS });
    grid_->addWidget(Label("&Type:", rangeList), nextRow_, 0);
    grid_->addWidget(rangeList, nextRow_++, 1, 1, 3);
    ValueTrio* hue = AddValue("Hue:", 0, -180, 180, 0);
    ValueTrio* saturation = AddValue("Saturation:", 1, -180, 180, 0);
    ValueTrio* lightness = AddValue("Lightness:", 2, -180, 180, 0);
    AddButtons();
    connect(hue, &ValueTrio::changed, this, [](int v) { HueSaturationSetHue(v, HueSaturationDialogRecord()); });
    connect(saturation, &ValueTrio::changed, this,
        [](int v) { HueSaturationSetSaturation(v, HueSaturationDialogRecord()); });
    connect(lightness, &ValueTrio::changed, this,
        [](int v) { HueSaturationSetLightness(v, HueSaturationDialogRecord()); });
    connect(rangeList, &QComboBox::currentIndexChanged, this, [this](int range) {
        HueSaturationSetRange(range, HueSaturationDialogRecord());
        ShowRangeValues();
    });
    PlaceFromProfile();
}

void CHueSaturationDlg::ShowRangeValues()
{
    const HueSaturationRecord& r = *HueSaturationDialogRecord();
    // The arrays stand in the order in which the constructor added the rows; changing one order
    // alone would show numbers in the wrong row.
    const double* kept[3] = { r.hue, r.saturation, r.lightness };
    for (std::size_t i = 0; i < 3 && i < values.size(); ++i)
        values[i]->Show(static_cast<int>(std::lround(kept[i][std::clamp(r.range, 0, kHueSaturationRanges - 1)])));
}

void CHueSaturationDlg::OnOK()
{
    if (!CheckValues(values))
        return;
    EndAdjustment(kToolHueSaturation, [] { HueSaturationApply(HueSaturationDialogRecord()); });
}

void CHueSaturationDlg::OnCancel()
{
    EndAdjustment(kToolHueSaturation, [] { HueSaturationCancel(HueSaturationDialogRecord()); });
}

// ---- Posterize ----

CPosterizeDlg::CPosterizeDlg(QWidget* parent)
    : CValueAdjustDlg(IDD_POSTERIZE, "Posterize", "posterize", parent)
{
    ValueTrio* levels = AddValue("Levels:", 0, 2, 256, 3);
    AddButtons();
    connect(levels, &ValueTrio::changed, this, [](int v) { PosterizeSetLevels(v); });
    PlaceFromProfile();
}

// Replaces the inherited reset to 0, which would lie below the minimum of 2; the row shows the
// record's level count instead.
void CPosterizeDlg::OnToolStarted()
{
    if (!values.empty())
        values[0]->Show(PosterizeDialogRecord()->levels);
}

void CPosterizeDlg::OnOK()
{
    if (!CheckValues(values))
        return;
    PosterizeApply();
    EndAdjustmentTool(kToolPosterize);
}

void CPosterizeDlg::OnCancel()
{
    PosterizeCancel();
    EndAdjustmentTool(kToolPosterize);
}

// ---- Tolerance ----

CToleranceDlg::CToleranceDlg(QWidget* parent)
    : CValueAdjustDlg(IDD_TOLERANCE, "Tolerance", "tolerance", parent)
{
    // The tolerance is read once, when the dialog is built; nothing here listens to the row, so an
    // edit does not reach the setting before OK.
    AddValue("Levels:", 0, 0, 256, GetTransparencyTolerance());
    AddButtons();
    PlaceFromProfile();
}

int CToleranceDlg::DoModal()
{
    // Turns Qt's result into 1 for OK and 2 for every other way of closing, the same numbers the
    // two buttons carry as names.
    return exec() == QDialog::Accepted ? 1 : 2;
}

void CToleranceDlg::OnOK()
{
    if (!CheckValues(values))
        return;
    // Read's result is dereferenced without a test of its own, so the CheckValues call has to stay
    // in front.
    SetTransparencyTolerance(*values.front()->Read());
    QDialog::accept();
}

void CToleranceDlg::OnCancel()
{
    QDialog::reject();
}

} // namespace engine
