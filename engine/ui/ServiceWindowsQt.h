// The editor's side of the document's service windows: the save-file dialog and the
// clipboard's text. The panels and the value dialogs arrive with their own windows.
#pragma once

#include "engine/document/ServiceWindows.h"

#include <QStringList>

#include <functional>

namespace engine {

class CImageObjectView;

// Qt name filters ("Wave (*.wav) (*.wav)") from the string table's "name|patterns|" pairs.
QStringList NameFiltersFromTable(const std::string& filter);

// The save request in the editor's file dialog, started on the filter entry (counted from 1)
// when one is given, which on OK then holds the entry chosen. The chosen path, or nothing.
std::optional<std::string> RunSaveFileDialog(const SaveFileRequest& request, int* filterEntry);

class QtServiceWindows : public ServiceWindows {
public:
    std::optional<std::string> ChooseSaveFile(const SaveFileRequest& request) override;
    bool IsPanelVisible(PanelKind kind) override;
    void ShowPanel(PanelKind kind, bool show) override;
    void SetClipboardText(const std::string& text) override;
    int SendMailWithFiles(const std::vector<std::string>& files) override;

    // ---- adjustment dialogs and the dark room bar ----
    bool RunBacklighting(BacklightingAdjustment& adjustment) override;
    void ResetDarkRoomBar() override;
    // The dialog's and the bar's windows install these; without them the command is cancelled
    // and there is nothing to commit.
    static std::function<bool(BacklightingAdjustment&)>& BacklightingDialog();
    static std::function<void()>& DarkRoomBarReset();
    // ---- HTML code dialogs ----
    std::optional<std::string> RunAddImageCode(CImageDoc& document, const std::string& path) override;
    std::optional<std::string> RunAddColorCode(CImageDoc& document, platform::COLORREF colour) override;
    // ---- effect dialogs ----
    // The filter and effect dialogs live in the dialogs' layer above this one, which installs
    // its windows here when it loads; each question goes to them, and without them it is
    // cancelled.
    static QtServiceWindows* SetEffectDialogs(QtServiceWindows* dialogs);
    bool RunOneValueDialog(CImageDoc& document, COneValueFloatDlg& dialog) override;
    bool RunTwoValueDialog(CImageDoc& document, CTwoValueDlg& dialog) override;
    bool RunAddNoiseDialog(CImageDoc& document, CAddNoiseDlg& dialog) override;
    bool RunMotionBlurDialog(CImageDoc& document, CMotionBlurDlg& dialog) override;
    bool RunEmbossDialog(CImageDoc& document, CEmbossDlg& dialog) override;
    void ShowFrameDialog(CImageDoc& document) override;
    bool IsFrameDialogOpen(const CImageDoc& document) override;
    bool RunLightingDialog(CImageDoc& document, CDibImage& image) override;
    bool RunFuzzyBorderDialog(CFuzzyBorderDlg& dialog) override;
    bool RunDecorativeBorderDialog(CDecorativeBorderDlg& dialog) override;
    bool RunDropShadowDialog(CDropShadowDlg& dialog) override;
    bool RunGlowDialog(CGlowDlg& dialog) override;
    bool RunRoundCornersDialog(CRoundCornersDlg& dialog) override;
    void DocumentContentsDeleted(CImageDoc& document) override;

    // ---- printing ----
    bool RunPrintSheet(CImageDoc& document) override;
    void PrintImageWithOptions(const CDibImage& image, const std::string& path) override;

    // ---- layer rename ----
    std::optional<std::string> AskLayerName(const std::string& current) override;

    // ---- fill, trim, canvas size and resize dialogs ----
    // Asked of the dialogs' layer like the effect dialogs; cancelled without it.
    bool RunFillDialog(CImageDoc& document, FillDialogValues& values) override;
    bool RunTrimDialog(TrimDialogValues& values) override;
    bool RunCanvasSizeDialog(CanvasSizeValues& values) override;
    bool RunResizeDialog(ResizeDialogValues& values) override;
    // ---- layer location, new layer and image information dialogs ----
    // Answered by the dialogs' layer, as the effect dialogs are.
    bool RunNewLayerDialog(CImageDoc& document, NewImageChoice& choice) override;
    void RunLayerLocationDialog(CImageDoc& document, CSprite* layer) override;
    bool IsLayerLocationOpen() override;
    void ShowImageInformation(CImageDoc& document) override;

    // ---- selection dialogs ----
    // The editing view's Feather (43049), Shrink (43050), Grow (43051) and Border (8654) dialogs
    // over a pixel count and Shrink's edge switch: true with the choice left in them, false when
    // cancelled or without the dialogs.
    virtual bool RunSelectionDialog(unsigned command, int& pixels, bool& edge);
    // The view's modeless Select By Color dialog, made on its first use and kept by the view; an
    // open one only comes forward.
    virtual void ShowSelectByColorDialog(CImageObjectView& view);

    // ---- colour table ----
    // Answered by the dialogs' layer, which holds the information bar.
    void ShowColorInfo(platform::COLORREF colour, int index) override;
    void ShowRectInfo(const platform::RECT* rect) override;
    // ---- save image, save options and Save As dialogs ----
    // Answered by the dialogs' layer; without it the save goes on with the picture as prepared,
    // no options are asked and Save As uses the plain save-file dialog.
    SaveImageAnswer RunSaveImage(
        CImageDoc& document, const CDibImage& image, bool indexed, const std::string& prompt) override;
    bool RunSaveOptionsDialog(SaveOptionValues& values) override;
    std::optional<std::string> ChooseSaveImageAs(const SaveFileRequest& request, int& filterEntry) override;

    // ---- optimized export ----
    // The Color Table window lives in the dialogs' layer, which answers; nothing without it.
    void ShowColorTableWindow(CImageDoc& document) override;
    void HideColorTableWindow(CImageDoc& document) override;
    // The document's optimize view takes the picture (freed when the document has none).
    void ShowOptimizedPicture(CImageDoc& document, platform::HGLOBAL dib, bool transparent) override;
    bool GetOptimizedPalette(CImageDoc& document, platform::LOGPALETTE& palette) override;

    // ---- convert and optimize dialog ----
    // The window lives in the dialogs' layer, which answers; nothing without it.
    void ShowConvertOptimize(CImageDoc& document) override;
    // ---- optimize preview view ----
    // The Color Table window lives in the dialogs' layer, which answers; nothing without it.
    void MarkColorTableColor(CImageDoc& document, platform::COLORREF colour, bool nearest) override;
};

} // namespace engine
