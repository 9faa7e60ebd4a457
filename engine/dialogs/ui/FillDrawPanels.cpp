// The option panels of the fill, gradient, shape-drawing, colour-pick and red-eye tools.
#include "engine/dialogs/ui/FillDrawPanels.h"

#include "engine/core/ProfileValues.h"
#include "engine/core/Utilities.h"
#include "engine/dialogs/ui/CToolOptionsWnd.h"
#include "engine/dialogs/ui/SelectionToolPanels.h"
#include "engine/document/BucketTool.h"
#include "engine/document/ChannelCommands.h"
#include "engine/document/PaintTools.h"
#include "engine/pixel/patterns.h"
#include "engine/pixel/tools.h"
#include "engine/res/resource.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/PickerStrips.h"
#include "platform/profile.h"
#include "platform/ui/numedit.h"
#include "platform/ui/slideredit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <iomanip>
#include <locale>
#include <sstream>

namespace engine {


namespace {

constexpr unsigned kPatternPicker = 10897;

} // namespace

// --- fill

CFillOptions::CFillOptions(QWidget* parent)
    : CBoundToolPanel(30268, "fill", 0, ResetItems::Both, parent)
{
}

void CFillOptions::BuildControls()
{
    BindModeAndOpacity(true);
    AddLabel(-1, "Tolerance:");
    Bind(AddSliderEdit(1595), "fuzz", 15, 0, 100);
    Bind(AddCheck(1417, "Antialiasing"), "antialias", 1);
    Bind(AddCheck(1585, "Contiguous"), "contiguous", 0);
    AddLabel(-1, "Type:");
    QComboBox* content = AddCombo(1597, 96);
    // The bucket tool's fill settings, in its order.
    content->addItems({ "Foreground", "Background", "Pattern", "Black", "White", "Clear" });
    Bind(content, "fill", 0, 0, content->count() - 1);
    AddLabel(1717, "Pattern:");
    AddGap(-2);
    pickerBox_ = ReserveBox(40, 32);
}

void CFillOptions::InitControls()
{
    if (const PickerServices& pickers = GetPickerServices(); pickers.make)
        picker_ = pickers.make(PickerKind::Pattern, this, pickerBox_, kPatternPicker);
    CBoundToolPanel::InitControls();
    // The fill tool reads the shared values, so they follow what the panel shows.
    ShareValues();
}

void CFillOptions::ShareValues()
{
    BucketThreshold = Value("fuzz");
    BucketAntialias = Value("antialias");
    BucketContiguous = Value("contiguous");
}

void CFillOptions::OnValueChanged(const std::string& key)
{
    if (key == "opacity")
        ShowValues();
    else if (key == "fuzz")
        BucketThreshold = Value("fuzz");
    else if (key == "antialias")
        BucketAntialias = Value("antialias");
    else if (key == "contiguous")
        BucketContiguous = Value("contiguous");
}

void CFillOptions::OnRefreshList()
{
    if (picker_ && GetPickerServices().reloadList)
        GetPickerServices().reloadList(picker_);
}

bool CFillOptions::OnResetToolOptions()
{
    for (auto [key, value] : { std::pair { "opacity", 100 }, { "paint mode", 0 }, { "antialias", 1 }, { "fuzz", 15 },
             { "fill", 0 }, { "contiguous", 0 } })
        SetValue(key, value);
    ShowValues();
    ShareValues();
    // The picker keeps the pattern in use under one key, which the next picker made and the next
    // start read back; with quick paint on, the pattern in use belongs to the colour bar and
    // neither changes.
    if (!QuickPaintOn)
        UsePattern(kDefaultPatternIndex);
    if (picker_ && GetPickerServices().refreshCurrent)
        GetPickerServices().refreshCurrent(picker_);
    WriteKeys({ "opacity", "paint mode", "antialias", "fuzz", "contiguous", "fill" });
    return true;
}

// --- gradient

CGradientOptions::CGradientOptions(QWidget* parent)
    : CBoundToolPanel(30276, "blend", 37325, ResetItems::Both, parent)
{
}

void CGradientOptions::BuildControls()
{
    BindModeAndOpacity(true);
    AddLabel(-1, "Type:");
    QComboBox* type = AddCombo(1520, 120);
    // The gradient tool's types, in its order.
    type->addItems({ "Linear", "Bi-Linear", "Radial", "Square", "Conical", "Shapeburst (angular)",
        "Shapeburst (spherical)" });
    Bind(type, "gradient type", 0, 0, type->count() - 1);
    Bind(AddCheck(1553, "Reverse"), "reverse", 0);
    AddLabel(-1, "Gradient offset:");
    Bind(AddSliderEdit(1427), "offset", 0, 0, 100);
    Bind(AddCheck(1589, "Supersampling"), "supersampling", 0);
}

bool CGradientOptions::OnResetToolOptions()
{
    for (auto [key, value] : { std::pair { "opacity", 100 }, { "paint mode", 0 }, { "gradient type", 0 },
             { "reverse", 0 }, { "offset", 0 }, { "supersampling", 0 } })
        SetValue(key, value);
    ShowValues();
    WriteKeys({ "opacity", "paint mode", "gradient type", "reverse", "offset", "supersampling" });
    return true;
}

// --- draw

CDrawOptions::CDrawOptions(QWidget* parent)
    : CPaintToolPanel(30275, "draw", 37320, 10878, parent)
{
}

void CDrawOptions::BuildControls()
{
    BuildBrushControls(true);
    Bind(AddCheck(5214, "Soft"), "antialias", 1);
    // Unticked while nothing is stored: the shape tools then draw outlines.
    Bind(AddCheck(1552, "Fill"), "fill", 0);
    Bind(AddCheck(1668, "Constraint Aspect Ratio"), "equal", 0);
    AddRoundRatio();
}

void CDrawOptions::InitControls()
{
    CPaintToolPanel::InitControls();
    LoadRoundRatio();
    DrawAntialias = Value("antialias");
}

void CDrawOptions::OnRoundRatioChanged(double ratio)
{
    CImageObjectView::DrawCornerRatio = ratio;
}

void CDrawOptions::OnValueChanged(const std::string& key)
{
    if (key == "antialias")
        DrawAntialias = Value("antialias");
}

void CDrawOptions::UpdateShapeControls()
{
    UpdateIcon();
    const int shape = platform::GetProfileInt(LoadResCString(res::IDS_DEFAULT_SECTION), "draw tool", 0);
    if (shape < 0 || shape > 4)
        return;
    const bool closed = shape >= 1 && shape <= 3;
    const bool rounded = shape == 2;
    for (unsigned id : { 1552u, 1668u })
        if (QWidget* control = Control<QWidget>(id))
            control->setEnabled(closed);
    RoundRatioEdit()->setEnabled(rounded);
    RoundRatioSpin()->setEnabled(rounded);
}

bool CDrawOptions::OnResetToolOptions()
{
    for (auto [key, value] :
        { std::pair { "paint mode", 0 }, { "opacity", 100 }, { "antialias", 1 }, { "fill", 1 }, { "equal", 0 } })
        SetValue(key, value);
    DrawAntialias = 1;
    ShowValues();
    WriteKeys({ "opacity", "paint mode", "antialias", "fill", "equal" });
    ResetRoundRatio();
    ResetPicker();
    return true;
}

// --- colour pick

CColorPickOptions::CColorPickOptions(QWidget* parent)
    : CBoundToolPanel(30287, "pick", 47928, ResetItems::Both, parent)
{
}

void CColorPickOptions::BuildControls()
{
    AddLabel(-1, "&Sample radius:");
    Bind(AddSliderEdit(1596), "sample", 1, 0, 100);
}

bool CColorPickOptions::OnResetToolOptions()
{
    // 0, although the view takes a missing key as 1: the reset has always stored 0.
    SetValue("sample", 0);
    ShowValues();
    WriteKeys({ "sample" });
    return true;
}

// --- red eye

CRedEyeOptions::CRedEyeOptions(QWidget* parent)
    : CBoundToolPanel(30293, "red eye", 47916, ResetItems::Both, parent)
{
}

void CRedEyeOptions::BuildControls()
{
    AddLabel(-1, "Tolerance:");
    Bind(AddSliderEdit(1595), "tolerance", 30, 0, 100);
    AddLabel(-1, "Radius:");
    Bind(AddSliderEdit(1697), "size", 25, 0, 100);
    AddLabel(-1, "Color:");
    QComboBox* colour = AddCombo(1597, 90);
    colour->addItems({ "Natural", "Black", "Gray" });
    connect(colour, &QComboBox::currentIndexChanged, this, [this] {
        if (Acting())
            TakeValues();
    });
    for (auto [id, mode] : { std::pair { 1314u, 0 }, { 8751u, 2 } }) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::number(id));
        button->setIcon(SelectionModeIcon(mode));
        button->setGeometry(ReserveBox(24, 24));
        connect(button, &QToolButton::clicked, this, [this, id = id] { OnCommand(id); });
    }
    auto* remove = new QPushButton("Remove", this);
    remove->setObjectName("1317");
    remove->setGeometry(ReserveBox(remove->sizeHint().width(), 24));
    // Each click of the tool removes the red it finds at once: the button has nothing of its own
    // to do, and shows so rather than taking presses that do nothing.
    remove->setEnabled(false);
}

void CRedEyeOptions::InitControls()
{
    CBoundToolPanel::InitControls();
    CImageObjectView::RedEyeTolerance = Value("tolerance");
    CImageObjectView::RedEyeRadius = Value("size");
    ShowExtra();
}

void CRedEyeOptions::ShowExtra()
{
    if (auto* colour = Control<QComboBox>(1597))
        colour->setCurrentIndex(GetRedEyeOption());
}

void CRedEyeOptions::TakeExtra()
{
    auto* colour = Control<QComboBox>(1597);
    const int index = colour ? colour->currentIndex() : 0;
    // The document's red-eye fix reads the choice: correct, foreground or background colour.
    SetRedEyeOption(index >= 0 && index <= 2 ? index : kRedEyeCorrect);
}

void CRedEyeOptions::OnValueChanged(const std::string& key)
{
    if (key == "tolerance")
        CImageObjectView::RedEyeTolerance = Value("tolerance");
    else if (key == "size")
        CImageObjectView::RedEyeRadius = Value("size");
}

void CRedEyeOptions::OnPanelCommand(unsigned id)
{
    // The two selection buttons choose add or replace; the panel shows no mode of its own.
    if (id == 1314)
        SelectionCombineMode = 0;
    else if (id == 8751)
        SelectionCombineMode = 2;
    else
        return;
    SendMessage(WM_REFRESHTOOLOPTIONS);
}

bool CRedEyeOptions::OnResetToolOptions()
{
    SetValue("tolerance", 30);
    SetValue("size", 25);
    SetRedEyeOption(kRedEyeCorrect);
    ShowValues();
    CImageObjectView::RedEyeTolerance = 30;
    WriteKeys({ "tolerance" });
    CImageObjectView::RedEyeRadius = 25;
    WriteKeys({ "size" });
    return true;
}

namespace {

template <class Panel>
void registerPanel(unsigned id)
{
    RegisterToolPanel(id, [] { return std::make_unique<Panel>(); });
}

void updateShape(CToolPanel& panel, CImageObjectView&)
{
    if (auto* draw = qobject_cast<CDrawOptions*>(&panel))
        draw->UpdateShapeControls();
}

[[maybe_unused]] const bool kRegistered = [] {
    registerPanel<CFillOptions>(30268);
    registerPanel<CGradientOptions>(30276);
    registerPanel<CDrawOptions>(30275);
    registerPanel<CColorPickOptions>(30287);
    registerPanel<CRedEyeOptions>(30293);
    for (unsigned command : { 43645u, 10863u, 10864u, 10865u, 8787u })
        RegisterToolCommandAction(command, updateShape);
    return true;
}();

} // namespace

} // namespace engine
