// The option panels of the selection tools.
#include "engine/dialogs/ui/SelectionToolPanels.h"

#include "engine/core/ProfileValues.h"
#include "engine/core/Utilities.h"
#include "engine/dialogs/ui/CToolOptionsWnd.h"
#include "engine/dialogs/ui/FillDrawPanels.h"
#include "engine/res/resource.h"
#include "engine/ui/CImageObjectView.h"
#include "platform/profile.h"
#include "platform/ui/numedit.h"
#include "platform/ui/slideredit.h"

#include <QCheckBox>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace engine {

namespace {

// Builds the option strips of the selection tools and keeps their values in step with the tools.
// Each panel's BuildControls makes the mode buttons and the feather edit first, then binds its own
// extras to profile keys; InitControls afterwards reads the profile, shows the values and presses
// the current mode's button. The combine mode is one shared variable, SelectionCombineMode, so
// clicks and resets set it and then send WM_REFRESHTOOLOPTIONS to show it. Feather and antialias
// are also copied into the view's options when the panel was given some. The panels are registered
// by id during static initialisation.
constexpr int kReplace = 2;

} // namespace

QIcon SelectionModeIcon(int mode)
{
    // Two overlapping squares; the part the mode keeps is filled.
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    // The squares cover pixels 1 to 9 and 6 to 14, so they share the four by four block from 6 to
    // 9 that intersect fills.
    const QRect first(1, 1, 9, 9), second(6, 6, 9, 9);
    const QColor ink(32, 32, 32), fill(70, 110, 200);
    QPainterPath a, b;
    a.addRect(first);
    b.addRect(second);
    switch (mode) {
    case 0: p.fillPath(a.united(b), fill); break;
    case 1: p.fillPath(a.subtracted(b), fill); break;
    case 2: p.fillPath(b, fill); break;
    case 3: p.fillPath(a.intersected(b), fill); break;
    default: break;
    }
    p.setPen(ink);
    // Replace drops the old selection, so the first square gets no outline.
    if (mode != 2)
        p.drawRect(first);
    p.drawRect(second);
    // The painter must let go of the pixmap before the icon takes it.
    p.end();
    return QIcon(picture);
}

// --- what the six share

CSelectionToolPanel::CSelectionToolPanel(unsigned dialogId, const char* section, unsigned tipId, ResetItems reset,
    CImageObjectView::SelectionToolOptions* shared, QWidget* parent)
    : CBoundToolPanel(dialogId, section, tipId, reset, parent)
    , shared_(shared)
{
}

void CSelectionToolPanel::ShareValues()
{
    // Path and fuzzy select pass null; their values live in the bindings and the profile.
    if (!shared_)
        return;
    shared_->feather = Value("feather");
    // The rectangle panel binds no antialias, so the view's antialias for it stays as it was.
    if (HasKey("antialias"))
        shared_->antialias = Value("antialias");
}

void CSelectionToolPanel::ResetFeatherAndAntialias()
{
    SetValue("feather", 0);
    if (HasKey("antialias"))
        SetValue("antialias", 1);
    // Setting the check box from code emits no click, so OnValueChanged does not run for it and
    // the sharing is done by hand.
    ShowValues();
    ShareValues();
    WriteKeys({ "feather" });
    // Value answers 0 for a key that is not bound; without this test the rectangle panel would
    // store antialias 0.
    if (HasKey("antialias"))
        WriteKeys({ "antialias" });
}

void CSelectionToolPanel::ResetMarquee()
{
    ResetFeatherAndAntialias();
    SelectionCombineMode = kReplace;
    SetValue("equal", 0);
    WriteKeys({ "equal" });
    // The earlier ShowValues ran before "equal" was set, so its check box needs this second one.
    ShowValues();
    SendMessage(WM_REFRESHTOOLOPTIONS);
}

void CSelectionToolPanel::InitControls()
{
    CBoundToolPanel::InitControls();
    ShareValues();
    OnRefreshToolOptions();
}

// The binding already holds the new value when this is called, so ShareValues can read it back by
// key.
void CSelectionToolPanel::OnValueChanged(const std::string& key)
{
    if (key == "feather" || key == "antialias")
        ShareValues();
}

void CSelectionToolPanel::BuildModeAndFeather()
{
    for (int mode = 0; mode < 4; ++mode) {
        auto* button = new QToolButton(this);
        // The ids do not run in mode order, so OnPanelCommand finds the mode of a click by
        // searching the table.
        const unsigned id = kSelectionModeButtons[static_cast<std::size_t>(mode)];
        button->setObjectName(QString::number(id));
        button->setIcon(SelectionModeIcon(mode));
        // The reset button leaves nextX_ at 30, so the buttons start at 30, 58, 86 and 114.
        button->setGeometry(ReserveBox(24, 24));
        connect(button, &QToolButton::clicked, this, [this, id] { OnCommand(id); });
        modeButtons_[static_cast<std::size_t>(mode)] = button;
    }
    AddGap(4);
    AddLabel(-1, "&Feather:");
    Bind(AddSliderEdit(1587), "feather", 0, 0, 100);
}

// Not to be asked before BuildModeAndFeather has run, as the button pointers are null until then.
bool CSelectionToolPanel::ModeButtonPushed(int mode) const
{
    return mode >= 0 && mode < 4 && modeButtons_[static_cast<std::size_t>(mode)]->isDown();
}

void CSelectionToolPanel::OnPanelCommand(unsigned id)
{
    for (int mode = 0; mode < 4; ++mode) {
        if (kSelectionModeButtons[static_cast<std::size_t>(mode)] == id) {
            SelectionCombineMode = mode;
            // Sent even when the mode did not change: Qt releases a clicked button, so it has to
            // be set down again.
            SendMessage(WM_REFRESHTOOLOPTIONS);
            return;
        }
    }
}

bool CSelectionToolPanel::OnRefreshToolOptions()
{
    const int mode = SelectionCombineMode;
    // A mode out of range leaves the buttons as they are, and the message still counts as handled.
    if (mode < 0 || mode > 3)
        return true;
    for (int each = 0; each < 4; ++each)
        modeButtons_[static_cast<std::size_t>(each)]->setDown(each == mode);
    return true;
}

void CSelectionToolPanel::EndReset()
{
    SelectionCombineMode = kReplace;
    SendMessage(WM_REFRESHTOOLOPTIONS);
}

// --- rectangle

CRectSelectOptions::CRectSelectOptions(QWidget* parent)
    : CSelectionToolPanel(30269, "rect", 37321, ResetItems::None, &CImageObjectView::RectSelectOptions, parent)
{
}

void CRectSelectOptions::BuildControls()
{
    BuildModeAndFeather();
    Bind(AddCheck(1668, "Constraint Aspect Ratio"), "equal", 0);
}

bool CRectSelectOptions::OnResetToolOptions()
{
    ResetMarquee();
    return true;
}

// --- ellipse

CEllipseSelectOptions::CEllipseSelectOptions(QWidget* parent)
    : CSelectionToolPanel(30270, "elliptic", 37323, ResetItems::Both, &CImageObjectView::EllipseSelectOptions, parent)
{
}

void CEllipseSelectOptions::BuildControls()
{
    BuildModeAndFeather();
    Bind(AddCheck(1417, "Antialiasing"), "antialias", 1);
    Bind(AddCheck(1668, "Constraint Aspect Ratio"), "equal", 0);
}

bool CEllipseSelectOptions::OnResetToolOptions()
{
    ResetMarquee();
    return true;
}

// --- rounded rectangle

CRoundRectSelectOptions::CRoundRectSelectOptions(QWidget* parent)
    : CSelectionToolPanel(30286, "RRect", 37322, ResetItems::None, &CImageObjectView::RoundRectSelectOptions, parent)
{
}

void CRoundRectSelectOptions::BuildControls()
{
    BuildModeAndFeather();
    Bind(AddCheck(1417, "Antialiasing"), "antialias", 1);
    Bind(AddCheck(1668, "Constraint Aspect Ratio"), "equal", 0);
    AddRoundRatio();
}

void CRoundRectSelectOptions::InitControls()
{
    CSelectionToolPanel::InitControls();
    LoadRoundRatio();
}

void CRoundRectSelectOptions::OnRoundRatioChanged(double ratio)
{
    CImageObjectView::RoundRectCornerRatio = ratio;
}

bool CRoundRectSelectOptions::OnResetToolOptions()
{
    SetValue("feather", 0);
    SetValue("antialias", 1);
    ShowValues();
    ShareValues();
    SetValue("equal", 0);
    WriteKeys({ "equal" });
    ShowValues();
    WriteKeys({ "feather", "antialias" });
    // The ratio is no integer binding; this writes its own key and passes the value to the view.
    ResetRoundRatio();
    EndReset();
    return true;
}

// --- lasso, polygon and intelligent scissor

CPolySelectOptions::CPolySelectOptions(QWidget* parent)
    : CSelectionToolPanel(30271, "poly", 37328, ResetItems::None, &CImageObjectView::LassoSelectOptions, parent)
{
}

void CPolySelectOptions::BuildControls()
{
    BuildModeAndFeather();
    Bind(AddCheck(1417, "Antialiasing"), "antialias", 1);
}

bool CPolySelectOptions::OnResetToolOptions()
{
    ResetFeatherAndAntialias();
    EndReset();
    return true;
}

// --- path

CPathOptions::CPathOptions(QWidget* parent)
    : CSelectionToolPanel(30274, "bezier", 37324, ResetItems::Both, nullptr, parent)
{
}

void CPathOptions::BuildControls()
{
    BuildModeAndFeather();
    Bind(AddCheck(1417, "Antialiasing"), "antialias", 1);
}

bool CPathOptions::OnResetToolOptions()
{
    ResetFeatherAndAntialias();
    EndReset();
    return true;
}

// --- fuzzy select

CFuzzySelectOptions::CFuzzySelectOptions(QWidget* parent)
    : CSelectionToolPanel(30272, "fuzz", 37326, ResetItems::Both, nullptr, parent)
{
}

void CFuzzySelectOptions::BuildControls()
{
    BuildModeAndFeather();
    AddLabel(-1, "Tolerance:");
    Bind(AddSliderEdit(1595), "tolerance", 15, 0, 100);
    Bind(AddCheck(1417, "Antialiasing"), "antialias", 1);
    Bind(AddCheck(1585, "Contiguous"), "contiguous", 1);
}

bool CFuzzySelectOptions::OnResetToolOptions()
{
    // A key set here but missing from the WriteKeys list would look reset, yet its old value would
    // return when the profile is next read.
    for (auto [key, value] : { std::pair { "feather", 0 }, { "tolerance", 15 }, { "antialias", 1 }, { "contiguous", 1 } })
        SetValue(key, value);
    ShowValues();
    WriteKeys({ "feather", "tolerance", "antialias", "contiguous" });
    EndReset();
    return true;
}

namespace {

template <class Panel>
void registerPanel(unsigned id)
{
    RegisterToolPanel(id, [] { return std::make_unique<Panel>(); });
}

// The lasso command's kind chooses the panel's help and picture.
void lassoChosen(CToolPanel& panel, CImageObjectView&)
{
    constexpr unsigned kTips[] = { 37328, 37329, 37327 };
    const int kind = platform::GetProfileInt(LoadResCString(res::IDS_DEFAULT_SECTION), "freehand", 0);
    if (auto* poly = qobject_cast<CPolySelectOptions*>(&panel)) {
        // A kind outside 0 to 2 keeps the tip already set; kind 1 picks 37329.
        if (kind >= 0 && kind <= 2)
            poly->SetTipString(kTips[kind]);
        poly->UpdateIcon();
    }
}

// Nothing reads the constant; its initialiser is run for the registrations. Each panel id is the
// one the panel's constructor passes as its dialog id.
[[maybe_unused]] const bool kRegistered = [] {
    registerPanel<CRectSelectOptions>(30269);
    registerPanel<CEllipseSelectOptions>(30270);
    registerPanel<CRoundRectSelectOptions>(30286);
    registerPanel<CPolySelectOptions>(30271);
    registerPanel<CPathOptions>(30274);
    registerPanel<CFuzzySelectOptions>(30272);
    RegisterToolCommandAction(43647, lassoChosen);
    return true;
}();

} // namespace

} // namespace engine
