// The adjustment tools' dialogs: made on the first start of their tool, shown at every start,
// hidden when the tool ends, and gone with the application.
#include "engine/dialogs/ui/AdjustmentDialogs.h"

#include "engine/dialogs/ui/GraphAdjustDialogs.h"
#include "engine/dialogs/ui/ValueAdjustDialogs.h"
#include "engine/document/AdjustmentTools.h"
#include "engine/document/ColorAdjustments.h"
#include "engine/document/CurvesTool.h"
#include "engine/pixel/tools.h"
#include "engine/res/resource.h"
#include "engine/ui/AdjustmentInputGuard.h"
#include "engine/ui/CImageObjectView.h"

#include <QApplication>

#include <array>

namespace engine {

namespace {

constexpr int kFirstType = kToolColorBalance;
constexpr int kLastType = kToolHistogram;

std::array<CAdjustmentDlg*, kLastType - kFirstType + 1> g_dialogs {};

bool knownType(int type)
{
    return type >= kFirstType && type <= kLastType;
}

// The dialogs are top-level windows of the application: they go before it does.
void destroyDialogs()
{
    for (CAdjustmentDlg*& dialog : g_dialogs) {
        delete dialog;
        dialog = nullptr;
    }
    ColorBalanceDialogRecord()->dialog = nullptr;
    BrightnessContrastDialogRecord()->dialog = nullptr;
    HueSaturationDialogRecord()->dialog = nullptr;
    PosterizeDialogRecord()->dialog = nullptr;
    CurvesRecord* curves = CurvesDialogRecord();
    curves->dialog = nullptr;
    curves->update = nullptr;
    HistogramRecordNew()->dialog = nullptr;
}

// The record of a dialog-driven adjustment knows its window.
template <typename Dialog, typename Record> Dialog* tiedTo(Record* record)
{
    auto* dialog = new Dialog;
    record->dialog = dialog;
    return dialog;
}

CAdjustmentDlg* makeDialog(int type)
{
    switch (type) {
    case kToolColorBalance: return tiedTo<CColorBalanceDlg>(ColorBalanceDialogRecord());
    case kToolBrightnessContrast: return tiedTo<CBrightnessContrastDlg>(BrightnessContrastDialogRecord());
    case kToolHueSaturation: return tiedTo<CHueSaturationDlg>(HueSaturationDialogRecord());
    case kToolPosterize: return tiedTo<CPosterizeDlg>(PosterizeDialogRecord());
    case kToolThreshold: return new CThresholdDlg;
    case kToolCurves: {
        CurvesRecord* record = CurvesDialogRecord();
        record->update = [](CurvesRecord* r, int flags) {
            if (auto* shown = static_cast<CCurvesDlg*>(r->dialog))
                shown->Redraw(flags);
        };
        return tiedTo<CCurvesDlg>(record);
    }
    case kToolLevels: return new CLevelsDlg;
    case kToolHistogram: return new CHistogramDlg;
    default: return nullptr;
    }
}

class QtAdjustmentDialogs final : public AdjustmentDialogHost {
public:
    void Prepare(int type) override
    {
        if (!knownType(type) || g_dialogs[type - kFirstType])
            return;
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        if (std::all_of(g_dialogs.begin(), g_dialogs.end(), [](CAdjustmentDlg* d) { return d == nullptr; }))
            qAddPostRoutine(destroyDialogs);
        g_dialogs[type - kFirstType] = makeDialog(type);
        // The dialog is the adjustment's own: what is done in it belongs to the adjustment.
        if (CAdjustmentDlg* dialog = g_dialogs[type - kFirstType])
            MarkInputEffect(dialog, InputEffect::SettlesItself);
    }
    void Show(int type) override
    {
        if (CAdjustmentDlg* dialog = AdjustmentDialogOf(type)) {
            dialog->OnToolStarted();
            dialog->show();
            dialog->raise();
        }
    }
    void Hide(int type) override
    {
        if (CAdjustmentDlg* dialog = AdjustmentDialogOf(type))
            dialog->hide();
    }
};

QtAdjustmentDialogs g_host;

// The Tolerance command's dialog; the view's other option dialogs go to whoever answered before.
void installToleranceDialog()
{
    auto& runner = CImageObjectView::OptionDialogRunner();
    runner = [previous = runner](unsigned id, CImageObjectView& view) {
        if (id != res::ID_TOLERANCE)
            return previous ? previous(id, view) : false;
        CToleranceDlg dialog(&view);
        return dialog.DoModal() == 1;
    };
}

[[maybe_unused]] const bool kInstalled = (SetAdjustmentDialogHost(&g_host), installToleranceDialog(), true);

} // namespace

CAdjustmentDlg* AdjustmentDialogOf(int toolType)
{
    return knownType(toolType) ? g_dialogs[toolType - kFirstType] : nullptr;
}

} // namespace engine
