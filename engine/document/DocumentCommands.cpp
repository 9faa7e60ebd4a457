// The document's command map and the chain that carries a command to its handler.
#include "engine/document/DocumentCommands.h"

#include "engine/core/DibImage.h"
#include "engine/document/AdjustmentTools.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/ChannelCommands.h"
#include "engine/document/EffectCommands.h"
#include "engine/document/LayerDialogCommands.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/document/PictureHold.h"
#include "engine/document/SaveFormats.h"
#include "engine/document/ServiceWindows.h"
#include "engine/document/SizeDialogCommands.h"
#include "engine/document/StyleCommands.h"
#include "engine/document/TextLayers.h"
#include "engine/res/resource.h"
#include "platform/msgbox.h"
#include "platform/waitcursor.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

namespace engine {

bool RouteUpdate(std::span<CCmdTarget* const> chain, unsigned id, CCmdUI& ui)
{
    for (CCmdTarget* target : chain) {
        if (!target)
            continue;
        CCmdUI answer;
        answer.id = id;
        if (target->OnUpdateCommand(id, answer)) {
            ui = answer;
            return true;
        }
    }
    ui = CCmdUI {};
    ui.id = id;
    return false;
}

namespace {

// What a command reaches of the picture it is routed to, one judgement for the adjustment in
// progress and for the dialogs the command opens.
enum class CommandReach {
    // It changes no picture (how the picture is looked at, windows and panels, settings, files
    // outside the pictures, help): the adjustment in progress stays, and its dialogs hold no
    // picture, so no picture's road cancels them.
    None,
    // It works on the picture without changing it before its dialog is answered: the adjustment
    // in progress stays (Photo Print shows the picture as previewed; the others end it themselves
    // once answered, so that Cancel leaves it), and the dialog holds the picture.
    Leaves,
    // It changes the picture: the adjustment in progress ends before it runs, and its dialogs
    // hold the picture. Every command not named below, one added later included.
    Picture,
};

CommandReach ReachOf(unsigned id)
{
    using namespace res;
    if ((id >= ID_VIEW_MAGNIFY_FIRST && id <= ID_VIEW_MAGNIFY_LAST)
        || (id >= ID_VIEW_REDUCE_FIRST && id <= ID_VIEW_REDUCE_LAST)
        || (id >= ID_SCROLL_HOME && id <= ID_SCROLL_END)
        || (id >= ID_SCROLL_PAGE_DOWN && id <= ID_SCROLL_PAGE_RIGHT))
        return CommandReach::None;
    static constexpr unsigned kNone[] = {
        // how the picture is looked at
        ID_VIEW_ZOOM_IN, ID_VIEW_ZOOM_OUT, ID_VIEW_ACTUAL_PIXEL, ID_VIEW_FIT_TO_WINDOW, ID_VIEW_LARGE_SIZE,
        43526, 43527, 43529, // the keypad's zoom keys
        ID_SCROLL_PAGE_UP, ID_VIEW_GRID, ID_VIEW_GUIDES, ID_VIEW_SNAP_TO_GUIDES, ID_VIEW_RULERS,
        // windows, bars and panels
        ID_VIEW_IMAGE_TOOLBAR, 43738, 43751, 43862, 43547, 43624, 43385, 43393, ID_VIEW_LIST_VIEWS, 42963,
        8800, 8687, 8869, 8666, // the Toolbox menu's windows
        8786, 8870, 8835, 32942, 43022, 8807, 8827, // the Window menu's panels
        41063, 41062, // the previous and next picture's window
        41026, 41046, 10782, // Restore, Maximize, Toggle Tray Icon
        // tools that only look, chosen with the engine's tool kept: the colour picker, zoom, hand
        43642, 43643, 8734,
        // picks, colours and settings of the tools that change no picture themselves
        8830, 8857, // Color Cast and Lens Flare: their pick is the picture's press
        ID_PICK_COLOR_ONCE, ID_FOREGROUND_COLOR, ID_BACKGROUND_COLOR, ID_BLUR_SHARPEN_SMUDGE_OPTIONS,
        ID_DODGE_BURN_OPTIONS, ID_TOLERANCE, ID_SET_TOLERANCE_ZERO,
        // settings, printing and files outside the pictures
        41049, ID_FIX_ASSOCIATIONS, 41092, ID_FILE_PRINT, 40998, 41073,
        // the browser's lists: their views, styles, order, thumbnail sizes and selection
        ID_VIEW_LARGE_ICONS, ID_VIEW_SMALL_ICONS, ID_VIEW_LIST, ID_VIEW_DETAILS, 43844, 32778, 43845,
        ID_SORT_BY_NAME, ID_SORT_BY_DATE, ID_SORT_BY_TYPE, ID_SORT_BY_SIZE, ID_SORT_REVERSE, 43840, 43841, 43842,
        43843, ID_EDIT_INVERT_SELECTION, 57642, ID_PRINT_FILE_LIST, ID_PRINT_FILE_LIST_PREVIEW,
        // help
        57670, 57666, 57667, 57669, 57671, 8736, 8788, 8793, 41012, ID_APP_ABOUT,
    };
    static constexpr unsigned kLeaves[] = {
        8836, // Photo Print
        1709, // the image tray's Print: Photo Print for the pictures chosen there
        43049, 43050, 43051, 8654, // Feather, Shrink, Grow, Border
        8732, 8733, // Save Path, Load Path
    };
    if (std::find(std::begin(kNone), std::end(kNone), id) != std::end(kNone))
        return CommandReach::None;
    if (std::find(std::begin(kLeaves), std::end(kLeaves), id) != std::end(kLeaves))
        return CommandReach::Leaves;
    return CommandReach::Picture;
}

// The picture the chain's commands are routed to; null when none is open.
CImageDoc* pictureOf(std::span<CCmdTarget* const> chain)
{
    for (CCmdTarget* link : chain)
        if (CImageDoc* picture = link ? link->Picture() : nullptr)
            return picture;
    return nullptr;
}

// A command that reaches a picture runs holding it with every dialog it opens: while one is open
// (holding pointers to the layers, previewing), a road that frees or replaces that picture's
// contents answers those dialogs as their Cancel. The command's code after its dialog runs only
// once the road is done, so a dialog that previews on the layers takes the preview back in its
// own Cancel (Backlighting's). A command that reaches no picture holds none: its dialogs stay
// open whatever another picture's timer or file does.
void runHoldingItsDialogs(std::span<CCmdTarget* const> chain, CCmdTarget& target, unsigned id)
{
    CImageDoc* picture = ReachOf(id) == CommandReach::None ? nullptr : pictureOf(chain);
    RunHoldingModalWindows(picture, [&target, id] {
        target.OnCommand(id);
        return 0;
    });
}

} // namespace

bool RouteCommand(std::span<CCmdTarget* const> chain, unsigned id)
{
    for (CCmdTarget* target : chain) {
        if (!target)
            continue;
        CCmdUI ui;
        ui.id = id;
        if (!target->OnUpdateCommand(id, ui))
            continue;
        // The target that has the handler decides; a greyed command does nothing at all, so the
        // adjustment in progress stays too.
        if (!ui.enabled)
            return false;
        // The command may change a document: the adjustment in progress ends first, and the
        // command is asked again about the document that leaves.
        if (ReachOf(id) == CommandReach::Picture && EndAdjustmentInProgress()) {
            ui = CCmdUI {};
            ui.id = id;
            target->OnUpdateCommand(id, ui);
            if (!ui.enabled)
                return false;
        }
        runHoldingItsDialogs(chain, *target, id);
        return true;
    }
    return false;
}

void HasActiveLayerUpdate(const CImageDoc& document, CCmdUI& ui)
{
    ui.Enable(document.UpdateEditCommand());
}

void CanEditLayerImage(const CImageDoc& document, CCmdUI& ui)
{
    ui.Enable(document.OnUpdatePixelCommand());
}

bool OnFileSave(CImageDoc& document)
{
    const std::string path = document.GetPathName();
    if (path.empty())
        return OnFileSaveAs(document);
    // The optimize view's path is its export's: Save writes the export there again.
    if (document.viewMode == kViewOptimize)
        return document.OnSaveOptimized();
    if (document.viewMode != kViewEdit)
        return false;
    if (document.fileType == kFileTypeOwn)
        return document.OnSaveDocument(path);
    const int format = SaveFormatFromFileType(document.fileType, path);
    if (format == kSaveFormatNone)
        return OnFileSaveAs(document);
    GetEngineSettings().saveFormat = format;
    if (!document.SaveWithPreparation(SaveCapabilities(format, document.bitsPerPixel), path, false))
        return false;
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    document.fileSize = error ? 0 : static_cast<std::int32_t>(std::min<std::uintmax_t>(size, INT32_MAX));
    document.SetModifiedFlag(false);
    return true;
}

bool HasUnsavedWork(const CImageDoc& document)
{
    // The optimize and image-map modes keep their own file's flag; changes to the layers made
    // before such a mode was entered would otherwise count as saved.
    return document.IsModified() || document.ImageUnsavedOutsideEditMode();
}

bool SaveUnsavedWork(CImageDoc& document)
{
    // The layered image comes first: back in the edit mode, Save writes the image's own file.
    if (document.ImageUnsavedOutsideEditMode()) {
        document.SetViewMode(kViewEdit);
        if (document.viewMode != kViewEdit)
            return false;
    }
    return OnFileSave(document);
}

bool SaveModified(CImageDoc& document)
{
    if (!HasUnsavedWork(document))
        return true;
    const int answer = platform::MessageBox("The file is modified.  Do you want to save it first?", {},
        platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION);
    if (answer == platform::IDCANCEL)
        return false;
    if (answer != platform::IDYES)
        return true;
    return SaveUnsavedWork(document);
}

namespace {

void ruleA(CImageDoc& d, CCmdUI& ui) { HasActiveLayerUpdate(d, ui); }
void ruleB(CImageDoc& d, CCmdUI& ui) { CanEditLayerImage(d, ui); }
void always(CImageDoc&, CCmdUI& ui) { ui.Enable(); }
void editModeOnly(CImageDoc& d, CCmdUI& ui) { ui.Enable(d.OnUpdateEditModeOnly()); }
void layerRule(CImageDoc& d, CCmdUI& ui) { ui.Enable(d.IsLayerCommandEnabled(ui.id)); }
void withLayersOutsideMapMode(CImageDoc& d, CCmdUI& ui)
{
    ui.Enable(d.viewMode != kViewImageMap && !d.layers.layers.empty());
}
void fromState(CCmdUI& ui, const CommandState& state)
{
    ui.Enable(state.enabled);
    if (!state.text.empty())
        ui.SetText(state.text);
}
void fromModeState(CCmdUI& ui, CImageDoc::ModeCommandState state)
{
    ui.Enable(state.enabled);
    ui.SetCheck(state.checked);
}

// The commands whose undo steps and views need the document as it is now.
void flipImage(CImageDoc& d) { d.OnFlipImage(); }
void mirrorImage(CImageDoc& d) { d.OnMirrorImage(); }
void rotateImage(CImageDoc& d) { d.OnRotateImage90(); }
void mergeDown(CImageDoc& d)
{
    if (d.activeLayer)
        d.MergeDown(d.activeLayer, 0);
}
void arrange(CImageDoc& d, unsigned id) { d.OnArrangeLayer(id); }
void renameLayer(CImageDoc& d)
{
    ServiceWindows* windows = GetServiceWindows();
    if (!d.activeLayer || !windows)
        return;
    if (const std::optional<std::string> name = windows->AskLayerName(d.activeLayer->name))
        d.OnRenameLayer(*name);
}

// Rows in the order of the editor's menus; a null handler is a command whose handler is not built
// yet.
constexpr DocumentCommand kMap[] = {
    // File
    { 36999, [](CImageDoc& d) { d.OnReload(); }, [](CImageDoc& d, CCmdUI& ui) { ui.Enable(d.OnUpdateReload()); } },
    { 57603, [](CImageDoc& d) { OnFileSave(d); }, [](CImageDoc& d, CCmdUI& ui) { fromState(ui, d.OnUpdateFileSave()); } },
    { 57604, [](CImageDoc& d) { OnFileSaveAs(d); }, [](CImageDoc& d, CCmdUI& ui) { fromState(ui, d.OnUpdateFileSaveAs()); } },
    { 43800, [](CImageDoc& d) { d.OnConvertOptimize(); }, withLayersOutsideMapMode },
    { 41092, [](CImageDoc& d) { d.OnPrint(); }, [](CImageDoc& d, CCmdUI& ui) { ui.Enable(d.OnUpdatePrint()); } },
    { 43821, [](CImageDoc& d) { d.OnSendMail(); }, always },
    // Edit
    { 57643,
        [](CImageDoc& d) {
            const platform::WaitCursor wait;
            d.UndoSteps(true, true, nullptr);
        },
        [](CImageDoc& d, CCmdUI& ui) { fromState(ui, d.OnUpdateEditUndo()); } },
    { 57644,
        [](CImageDoc& d) {
            const platform::WaitCursor wait;
            d.Redo();
        },
        [](CImageDoc& d, CCmdUI& ui) { fromState(ui, d.OnUpdateEditRedo()); } },
    { 8727, [](CImageDoc& d) { d.ClearHistory(); }, [](CImageDoc& d, CCmdUI& ui) { ui.Enable(d.OnUpdatePurgeUndo()); } },
    { 43053, OnFillCommand, ruleA },
    { 33002, flipImage, ruleB },
    { 33001, mirrorImage, ruleB },
    { 43677, rotateImage, ruleB },
    // Image
    { 43019, OnImageResizeCommand, ruleB },
    { 43018, OnCanvasSizeCommand, ruleB },
    { 43020, [](CImageDoc& d) { d.OnCropCanvas(); }, [](CImageDoc& d, CCmdUI& ui) { ui.Enable(d.OnUpdateCropCanvas()); } },
    { 8719, [](CImageDoc& d) { d.OnFlipCanvas(); }, ruleA },
    { 8720, [](CImageDoc& d) { d.OnMirrorCanvas(); }, ruleA },
    { 8721, [](CImageDoc& d) { d.OnRotateCanvas90(); }, ruleA },
    { 43731, [](CImageDoc& d) { d.OnDuplicateCanvas(); }, editModeOnly },
    { 8762, [](CImageDoc& d) { d.OnCanvasInformation(); }, editModeOnly },
    // Layers
    { 43734, OnNewLayerCommand, layerRule },
    { 43816, [](CImageDoc& d) { d.OnDuplicateLayer(); }, layerRule },
    { 43753, [](CImageDoc& d) { d.OnDeleteLayer(); }, layerRule },
    { 8809, renameLayer, layerRule },
    { 43750, OnLayerLocationCommand, [](CImageDoc& d, CCmdUI& ui) { ui.Enable(OnUpdateLayerLocation(d)); } },
    { 8861, OnFuzzyFrameCommand, ruleB },
    { 8866, OnDecorativeBorderCommand, ruleB },
    { 43498, OnDropShadowCommand, ruleB },
    { 8863, OnNeonCommand, ruleB },
    { 8864, OnGlowCommand, ruleB },
    { 10867, [](CImageDoc& d) { d.OnAnchor(); }, layerRule },
    { 8872, [](CImageDoc& d) { d.OnImageLayer(); }, [](CImageDoc& d, CCmdUI& ui) { ui.Enable(d.OnUpdateImageLayer()); } },
    { 8740, OnMakeForegroundTransparent, [](CImageDoc& d, CCmdUI& ui) { ui.Enable(OnUpdateCreateTransparency(d)); } },
    { 8741, OnMakeBackgroundTransparent, [](CImageDoc& d, CCmdUI& ui) { ui.Enable(OnUpdateCreateTransparency(d)); } },
    { 8742, OnMakeCornerTransparent, [](CImageDoc& d, CCmdUI& ui) { ui.Enable(OnUpdateCreateTransparency(d)); } },
    { 8662, [](CImageDoc& d) { d.OnSelectTransparency(); }, layerRule },
    { 8766, [](CImageDoc& d) { d.OnDeleteTransparency(); }, layerRule },
    { 8811, [](CImageDoc& d) { d.OnAddLayerMask(0); }, layerRule },
    { 8808, [](CImageDoc& d) { d.OnAddLayerMask(1); }, layerRule },
    { 8810, [](CImageDoc& d) { d.OnAddLayerMask(2); }, layerRule },
    { 8812, [](CImageDoc& d) { d.OnDeleteMask(); }, layerRule },
    { 8813, [](CImageDoc& d) { d.OnApplyMask(); }, layerRule },
    { 8814, [](CImageDoc& d) { d.OnMaskToSelection(); }, layerRule },
    { 43746, [](CImageDoc& d) { arrange(d, 43746); }, layerRule },
    { 43748, [](CImageDoc& d) { arrange(d, 43748); }, layerRule },
    { 43747, [](CImageDoc& d) { arrange(d, 43747); }, layerRule },
    { 43749, [](CImageDoc& d) { arrange(d, 43749); }, layerRule },
    { 8798, mergeDown, layerRule },
    { 8799, [](CImageDoc& d) { d.MergeVisible(1); }, layerRule },
    { 8873, [](CImageDoc& d) { d.MergeLinked(1); }, layerRule },
    { 43744, [](CImageDoc& d) { d.MergeAll(); }, layerRule },
    // Select
    { 8731, OnSelectionToPath, [](CImageDoc& d, CCmdUI& ui) { ui.Enable(OnUpdateSelectionToPath(d)); } },
    { 8656, [](CImageDoc& d) { d.OnSaveToChannel(); }, editModeOnly },
    // Adjust/Enhance
    { 8794, [](CImageDoc& d) { d.OnAutoLevels(); }, ruleB },
    { 43784, [](CImageDoc& d) { d.OnAutoContrast(); }, ruleA },
    { 43717, [](CImageDoc& d) { d.OnReduceNoise(); }, ruleB },
    { 8828, [](CImageDoc& d) { d.OnSmartSharpen(); }, ruleA },
    { 8831, [](CImageDoc& d) { d.OnBacklighting(); }, ruleB },
    { 8832, [](CImageDoc& d) { d.OnFillFlash(); }, ruleB },
    { 8829, [](CImageDoc& d) { d.OnOldPhoto(); }, ruleB },
    { 32814, [](CImageDoc& d) { d.OnBlackAndWhite(); }, ruleB },
    { 8728, [](CImageDoc& d) { d.OnDesaturate(); }, ruleA },
    { 43696, [](CImageDoc& d) { d.OnEqualize(); }, ruleA },
    { 32807, [](CImageDoc& d) { d.OnInvert(); }, ruleA },
    // Filters
    { 33017, [](CImageDoc& d) { d.OnBlur(); }, ruleA },
    { 43783, [](CImageDoc& d) { d.OnGaussianBlur(); }, ruleA },
    { 43817, [](CImageDoc& d) { d.OnMotionBlur(); }, ruleB },
    { 43713, [](CImageDoc& d) { d.OnSmooth(); }, ruleB },
    { 43715, [](CImageDoc& d) { d.OnMedian(); }, ruleB },
    { 43782, [](CImageDoc& d) { d.OnDespeckle(); }, ruleA },
    { 43698, [](CImageDoc& d) { d.OnAddNoise(); }, ruleA },
    { 43723, [](CImageDoc& d) { d.OnWatercolor(); }, ruleA },
    { 8756, [](CImageDoc& d) { d.OnSharpen(); }, ruleA },
    { 43709, [](CImageDoc& d) { d.OnUnsharpMask(); }, ruleA },
    { 33013, [](CImageDoc& d) { d.OnFindEdges(); }, ruleA },
    { 43718, [](CImageDoc& d) { d.OnEmboss(); }, ruleB },
    { 8712, [](CImageDoc& d) { d.OnBumpMap(); }, ruleB },
    { 8860, OnRoundCornersCommand, ruleA },
    { 43725, [](CImageDoc& d) { d.OnFrame(); }, [](CImageDoc& d, CCmdUI& ui) { ui.Enable(d.OnUpdateFrame()); } },
    { 43727, OnTrimCommand, ruleB },
    { 8717, OnWebTile, [](CImageDoc& d, CCmdUI& ui) { ui.Enable(OnUpdateWebTile(d)); } },
    { 8833, OnLighting, ruleB },
    { 43721, [](CImageDoc& d) { d.OnSolarize(); }, ruleA },
    { 43716, [](CImageDoc& d) { d.OnOilPaint(); }, ruleA },
    { 43720, [](CImageDoc& d) { d.OnCharcoal(); }, ruleB },
    { 43711, [](CImageDoc& d) { d.OnTwirl(); }, ruleA },
    { 43710, [](CImageDoc& d) { d.OnWave(); }, ruleA },
    { 43722, [](CImageDoc& d) { d.OnPinch(); }, ruleA },
    // Toolbox
    { 8800, [](CImageDoc& d) { d.OnToggleLayerWindow(); },
        [](CImageDoc& d, CCmdUI& ui) { fromModeState(ui, d.OnUpdateToggleLayerWindow()); } },
    { 8687, [](CImageDoc& d) { d.OnToggleChannelWindow(); },
        [](CImageDoc& d, CCmdUI& ui) { fromModeState(ui, d.OnUpdateToggleChannelWindow()); } },
    { 8869, [](CImageDoc& d) { d.OnToggleHistoryWindow(); },
        [](CImageDoc& d, CCmdUI& ui) { fromModeState(ui, d.OnUpdateToggleHistoryWindow()); } },
    // Buttons, keys and other windows
    { 10846, [](CImageDoc& d) { d.OnOptimizeMode(); },
        [](CImageDoc& d, CCmdUI& ui) { fromModeState(ui, d.OnUpdateOptimizeMode()); } },
    { 10847, [](CImageDoc& d) { d.OnEditMode(); }, [](CImageDoc& d, CCmdUI& ui) { fromModeState(ui, d.OnUpdateEditMode()); } },
    { 10848, [](CImageDoc& d) { d.OnImageMapMode(); }, always },
    { 8725, [](CImageDoc& d) { d.OnImageMapView(); }, [](CImageDoc& d, CCmdUI& ui) { ui.Enable(d.OnUpdateImageMapView()); } },
    { 43799, [](CImageDoc& d) { d.OnEdit(); }, [](CImageDoc& d, CCmdUI& ui) { ui.Enable(d.OnUpdateEdit()); } },
    { 43810, [](CImageDoc& d) { d.OnPreviewInBrowser(); }, withLayersOutsideMapMode },
    { 43802, [](CImageDoc& d) { d.OnSaveOptimized(); },
        [](CImageDoc& d, CCmdUI& ui) { ui.Enable(d.viewMode == kViewOptimize && !d.optimizedPath.empty()); } },
    { 43801, [](CImageDoc& d) { d.OnSaveOptimizedAs(); }, [](CImageDoc& d, CCmdUI& ui) { ui.Enable(d.viewMode == kViewOptimize); } },
    { 43805, [](CImageDoc& d) { d.OnAddToMasterPalette(); }, [](CImageDoc& d, CCmdUI& ui) { ui.Enable(!d.layers.layers.empty()); } },
    { 43687, [](CImageDoc& d) { d.OnColorTable(); },
        [](CImageDoc& d, CCmdUI& ui) {
            ui.Enable(d.viewMode != kViewImageMap && d.activeLayer && d.optimize && d.optimize->bitDepth <= 8);
        } },
    { 43794, [](CImageDoc& d) { d.OnEditText(); },
        [](CImageDoc& d, CCmdUI& ui) {
            // Without a text editor no Text dialog can be open.
            const TextLayerEditor* editor = GetTextLayerEditor();
            ui.Enable(d.viewMode == kViewEdit && d.activeLayer && d.activeLayer->kind == kLayerText
                && !(editor && editor->IsTextDialogOpen(d)));
        } },
    { 43685, OnImageResizeCommand, ruleB },
    { 32853, [](CImageDoc& d) { d.OnMeanFilter(); }, ruleA },
    { 33014, [](CImageDoc& d) { d.OnHorizontalEdges(); }, ruleA },
    { 33015, [](CImageDoc& d) { d.OnVerticalEdges(); }, ruleA },
    { 43707, [](CImageDoc& d) { d.OnEmbossEdges(); }, ruleA },
    { 43719, [](CImageDoc& d) { d.OnDetectEdges(); }, ruleA },
    { 42915, [](CImageDoc& d) { d.OnCopyHtmlImageCode(); }, always },
    { 42916, [](CImageDoc& d) { d.OnCopyColorCode(); }, always },
    { 8792, [](CImageDoc& d) { d.OnExtractSound(); }, [](CImageDoc& d, CCmdUI& ui) { ui.Enable(d.OnUpdateExtractSound()); } },
};

} // namespace

std::span<const DocumentCommand> DocumentCommandMap()
{
    return kMap;
}

const DocumentCommand* FindDocumentCommand(unsigned id)
{
    for (const DocumentCommand& each : kMap)
        if (each.id == id)
            return &each;
    return nullptr;
}

bool DocumentCommandTarget::OnUpdateCommand(unsigned id, CCmdUI& ui)
{
    const DocumentCommand* command = FindDocumentCommand(id);
    if (!command || !command->handler)
        return false;
    command->update(document_, ui);
    return true;
}

void DocumentCommandTarget::OnCommand(unsigned id)
{
    const DocumentCommand* command = FindDocumentCommand(id);
    if (!command || !command->handler)
        return;
    command->handler(document_);
}

} // namespace engine
