// The effect dialogs as the editor's service windows ask for them.
#pragma once

#include "engine/dialogs/ui/CColorTableDlg.h"
#include "engine/dialogs/ui/CFrameDlg.h"
#include "engine/ui/ServiceWindowsQt.h"

#include <QPointer>

#include <map>
#include <memory>

namespace engine::effects {

class EffectDialogWindows : public QtServiceWindows {
public:
    static EffectDialogWindows& Instance();
    bool RunOneValueDialog(CImageDoc& document, engine::COneValueFloatDlg& dialog) override;
    bool RunTwoValueDialog(CImageDoc& document, engine::CTwoValueDlg& dialog) override;
    bool RunAddNoiseDialog(CImageDoc& document, engine::CAddNoiseDlg& dialog) override;
    bool RunMotionBlurDialog(CImageDoc& document, engine::CMotionBlurDlg& dialog) override;
    // Bump Map with the clipboard chosen leaves the clipboard's picture as the map, kept here
    // until the next Emboss or Bump Map dialog.
    bool RunEmbossDialog(CImageDoc& document, engine::CEmbossDlg& dialog) override;
    bool RunFuzzyBorderDialog(engine::CFuzzyBorderDlg& dialog) override;
    bool RunDecorativeBorderDialog(engine::CDecorativeBorderDlg& dialog) override;
    bool RunDropShadowDialog(engine::CDropShadowDlg& dialog) override;
    bool RunGlowDialog(engine::CGlowDlg& dialog) override;
    bool RunRoundCornersDialog(engine::CRoundCornersDlg& dialog) override;
    void ShowFrameDialog(CImageDoc& document) override;
    bool IsFrameDialogOpen(const CImageDoc& document) override;
    void DocumentContentsDeleted(CImageDoc& document) override;
    // The document's Frame dialog window while it is open, else null.
    CFrameDlg* FrameWindow(const CImageDoc& document) const;
    // ---- lighting dialog ----
    bool RunLightingDialog(CImageDoc& document, CDibImage& image) override;

    // ---- fill, trim, canvas size and resize dialogs ----
    bool RunFillDialog(CImageDoc& document, FillDialogValues& values) override;
    bool RunTrimDialog(TrimDialogValues& values) override;
    bool RunCanvasSizeDialog(CanvasSizeValues& values) override;
    bool RunResizeDialog(ResizeDialogValues& values) override;

    // ---- layer location, new layer and image information dialogs ----
    bool RunNewLayerDialog(CImageDoc& document, NewImageChoice& choice) override;
    void RunLayerLocationDialog(CImageDoc& document, CSprite* layer) override;
    bool IsLayerLocationOpen() override;
    void ShowImageInformation(CImageDoc& document) override;

    // ---- selection dialogs ----
    bool RunSelectionDialog(unsigned command, int& pixels, bool& edge) override;
    void ShowSelectByColorDialog(CImageObjectView& view) override;

    // ---- colour table ----
    void ShowColorInfo(platform::COLORREF colour, int index) override;
    void ShowRectInfo(const platform::RECT* rect) override;
    // ---- save image, save options and Save As dialogs ----
    SaveImageAnswer RunSaveImage(
        CImageDoc& document, const CDibImage& image, bool indexed, const std::string& prompt) override;
    bool RunSaveOptionsDialog(SaveOptionValues& values) override;
    std::optional<std::string> ChooseSaveImageAs(const SaveFileRequest& request, int& filterEntry) override;

    // ---- optimized export ----
    // The document's Color Table window, made on first need and closed with the document's
    // contents.
    void ShowColorTableWindow(CImageDoc& document) override;
    void HideColorTableWindow(CImageDoc& document) override;
    CColorTableDlg* ColorTableWindow(const CImageDoc& document) const;

    // ---- convert and optimize dialog ----
    void ShowConvertOptimize(CImageDoc& document) override;
    // ---- optimize preview view ----
    void MarkColorTableColor(CImageDoc& document, platform::COLORREF colour, bool nearest) override;

private:
    // Each document's Frame values, kept from one opening to the next, and its open window.
    struct FrameDialog {
        FrameSettings settings;
        QPointer<CFrameDlg> window;
    };
    std::map<const CImageDoc*, FrameDialog> frames_;
    std::unique_ptr<CDibImage> bumpMap_;
    std::map<const CImageDoc*, QPointer<CColorTableDlg>> colorTables_;
    void closeColorTable(const CImageDoc& document);
};

} // namespace engine::effects
