// The windows and desktop services that the document's service commands ask through: the
// save-file dialog, the side panels, the clipboard's text and the value dialogs. The editor
// installs its implementation; without one every question is cancelled, no panel is shown and
// nothing reaches the clipboard, so the commands run without a window system.
#pragma once

#include "platform/gdi.h"
#include "platform/memory.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class BacklightingAdjustment;
class CDibImage;
class CImageDoc;
class CSprite;
struct NewImageChoice;
struct COneValueFloatDlg;
struct CTwoValueDlg;
struct CAddNoiseDlg;
struct CMotionBlurDlg;
struct CEmbossDlg;
struct CFuzzyBorderDlg;
struct CDecorativeBorderDlg;
struct CDropShadowDlg;
struct CGlowDlg;
struct CRoundCornersDlg;
struct FillDialogValues;
struct TrimDialogValues;
struct CanvasSizeValues;
struct ResizeDialogValues;

// Side panels, by the kinds of the main frame's side tabs.
enum PanelKind : int {
    kPanelHistory = 6,
    kPanelLayers = 7,
    kPanelChannels = 8,
};

struct SaveFileRequest {
    std::string title;
    // Pairs of "name|patterns|", as the string table keeps them.
    std::string filter;
    std::string startName;
    std::string folder; // empty: the dialog's own choice
    std::string defaultExtension;
    // The editor's own dialog with its places bar and picture preview, whose name follows the
    // chosen file type.
    bool preview = false;
};

// What the Save Image dialog gives back to the save that ran it.
struct SaveImageAnswer {
    bool ok = false;
    // The picture to write as the dialog built it; null: the one it was shown.
    std::unique_ptr<CDibImage> image;
    std::int32_t matteColor = 0; // -1: none
    std::int32_t transparency = 0;
};

// The values a save format's option dialog shows and gives back.
struct SaveOptionValues {
    int format = 0; // the save format: 3 GIF, 4 JPEG, 7 TIFF, 10 PNG have a dialog
    bool interlace = false; // GIF, PNG
    bool progressive = false; // JPEG
    int quality = 0; // JPEG, 0 to 100
    bool hasSound = false; // JPEG: the document carries a sound to keep
    bool saveSound = true;
    std::string comment; // GIF, JPEG, TIFF
    int compressionIndex = 0; // TIFF: none, LZW, PackBits, Deflate, JPEG
};

class ServiceWindows {
public:
    virtual ~ServiceWindows() = default;
    // The save-file dialog (it asks before overwriting); the chosen path, nothing when cancelled.
    virtual std::optional<std::string> ChooseSaveFile(const SaveFileRequest& request) = 0;
    virtual bool IsPanelVisible(PanelKind kind) = 0;
    // Shows the panel with its side tab (a list panel refreshes its list first), or hides it
    // and removes the tab.
    virtual void ShowPanel(PanelKind kind, bool show) = 0;
    // Replaces the clipboard's contents by the text.
    virtual void SetClipboardText(const std::string& text) = 0;
    // Hands the files to the user's mail program as the attachments of a new message; 0 when
    // there is no mail program.
    virtual int SendMailWithFiles(const std::vector<std::string>& files)
    {
        (void)files;
        return 0;
    }

    // The value dialogs of the service commands. The code dialogs give the text to copy, or
    // nothing when closed without Copy.
    virtual std::optional<std::string> RunAddImageCode(CImageDoc& document, const std::string& path)
    {
        (void)document, (void)path;
        return std::nullopt;
    }
    virtual std::optional<std::string> RunAddColorCode(CImageDoc& document, platform::COLORREF colour)
    {
        (void)document, (void)colour;
        return std::nullopt;
    }
    // The Image Information dialog, which shows the document's facts and keeps its comment.
    virtual void ShowImageInformation(CImageDoc& document) { (void)document; }
    // The document's modeless Frame dialog, made once per document; it does its own work.
    virtual void ShowFrameDialog(CImageDoc& document) { (void)document; }
    virtual bool IsFrameDialogOpen(const CImageDoc& document)
    {
        (void)document;
        return false;
    }
    // The print sheet with the two print option pages; false when cancelled. Then the picture
    // printed with the options it chose, titled by the path.
    virtual bool RunPrintSheet(CImageDoc& document)
    {
        (void)document;
        return false;
    }
    virtual void PrintImageWithOptions(const CDibImage& image, const std::string& path) { (void)image, (void)path; }
    // The filter commands' modal dialogs: each shows the values it is given and leaves the
    // user's choice in them; false when not ended with OK.
    virtual bool RunOneValueDialog(CImageDoc& document, COneValueFloatDlg& dialog)
    {
        (void)document, (void)dialog;
        return false;
    }
    virtual bool RunTwoValueDialog(CImageDoc& document, CTwoValueDlg& dialog)
    {
        (void)document, (void)dialog;
        return false;
    }
    virtual bool RunAddNoiseDialog(CImageDoc& document, CAddNoiseDlg& dialog)
    {
        (void)document, (void)dialog;
        return false;
    }
    virtual bool RunMotionBlurDialog(CImageDoc& document, CMotionBlurDlg& dialog)
    {
        (void)document, (void)dialog;
        return false;
    }
    virtual bool RunEmbossDialog(CImageDoc& document, CEmbossDlg& dialog)
    {
        (void)document, (void)dialog;
        return false;
    }

    // The dark room bar commits the adjustment it has pending, before a command takes over the
    // adjustment states it shares.
    virtual void ResetDarkRoomBar() {}
    // The modal Backlighting dialog: it sets the amounts the user picks on the adjustment; true
    // for OK, false for Cancel (the command then applies or restores).
    virtual bool RunBacklighting(BacklightingAdjustment& adjustment)
    {
        (void)adjustment;
        return false;
    }
    // The modal Lighting dialog on the image: it leaves the user's values in the lighting
    // settings, which hold the dialog's defaults when it opens; true for OK.
    virtual bool RunLightingDialog(CImageDoc& document, CDibImage& image)
    {
        (void)document, (void)image;
        return false;
    }

    // ---- style layer dialogs ----
    // The style layer and round-corner commands' modal dialogs: each reads its profile
    // section into the values, and on OK leaves the choice there and writes the section back;
    // false when cancelled.
    virtual bool RunFuzzyBorderDialog(CFuzzyBorderDlg& dialog)
    {
        (void)dialog;
        return false;
    }
    virtual bool RunDecorativeBorderDialog(CDecorativeBorderDlg& dialog)
    {
        (void)dialog;
        return false;
    }
    virtual bool RunDropShadowDialog(CDropShadowDlg& dialog)
    {
        (void)dialog;
        return false;
    }
    virtual bool RunGlowDialog(CGlowDlg& dialog)
    {
        (void)dialog;
        return false;
    }
    virtual bool RunRoundCornersDialog(CRoundCornersDlg& dialog)
    {
        (void)dialog;
        return false;
    }
    // The document's contents are going (it closes or starts afresh): its Frame dialog closes
    // and forgets its values.
    virtual void DocumentContentsDeleted(CImageDoc& document) { (void)document; }

    // ---- layer rename ----
    // "Get Layer Name" showing the layer's name; the name typed, or nothing when cancelled.
    virtual std::optional<std::string> AskLayerName(const std::string& current)
    {
        (void)current;
        return std::nullopt;
    }

    // ---- fill, trim, canvas size and resize dialogs ----
    // Each modal dialog starts from the values it is given and its profile section, and on OK
    // leaves the user's choice in the values; false when cancelled.
    virtual bool RunFillDialog(CImageDoc& document, FillDialogValues& values)
    {
        (void)document, (void)values;
        return false;
    }
    virtual bool RunTrimDialog(TrimDialogValues& values)
    {
        (void)values;
        return false;
    }
    virtual bool RunCanvasSizeDialog(CanvasSizeValues& values)
    {
        (void)values;
        return false;
    }
    virtual bool RunResizeDialog(ResizeDialogValues& values)
    {
        (void)values;
        return false;
    }
    // ---- layer location, new layer and image information dialogs ----
    // The New Image dialog in layer mode, opened on the size in choice; false when cancelled,
    // else choice holds the size, contents and name picked.
    virtual bool RunNewLayerDialog(CImageDoc& document, NewImageChoice& choice)
    {
        (void)document, (void)choice;
        return false;
    }
    // The modal Layer Location dialog for the layer; it moves the layers itself.
    virtual void RunLayerLocationDialog(CImageDoc& document, CSprite* layer) { (void)document, (void)layer; }
    virtual bool IsLayerLocationOpen() { return false; }
    // ---- colour table ----
    // The information bar shows a colour picked in a colour table and its entry index; nothing
    // while the bar has no window.
    virtual void ShowColorInfo(platform::COLORREF colour, int index) { (void)colour, (void)index; }
    // The information bar shows the rectangle (canvas pixels) a tool is dragging out; null
    // empties it. Nothing while the bar has no window.
    virtual void ShowRectInfo(const platform::RECT* rect) { (void)rect; }

    // ---- save image, save options and Save As dialogs ----
    // The Save Image dialog over the picture a save prepared (indexed: the format needs a
    // palette), with the prompt; without it the save goes on with the picture as prepared and
    // the document's own matte and transparency.
    virtual SaveImageAnswer RunSaveImage(
        CImageDoc& document, const CDibImage& image, bool indexed, const std::string& prompt);
    // The option dialog of the save format in values.format; false when cancelled. Without it
    // the values stand as given.
    virtual bool RunSaveOptionsDialog(SaveOptionValues& values)
    {
        (void)values;
        return true;
    }
    // The Save As file dialog starting on the filter entry (counted from 1), which on OK holds
    // the entry chosen; nothing when cancelled.
    virtual std::optional<std::string> ChooseSaveImageAs(const SaveFileRequest& request, int& filterEntry)
    {
        (void)filterEntry;
        return ChooseSaveFile(request);
    }

    // ---- optimized export ----
    // The document's Color Table window, made on first need, reloads the master palette and
    // shows.
    virtual void ShowColorTableWindow(CImageDoc& document) { (void)document; }
    // The document's Color Table window, when it exists, is hidden (the document went back to the
    // Edit Mode).
    virtual void HideColorTableWindow(CImageDoc& document) { (void)document; }
    // The document's optimize view takes over the converted picture (freed here without one);
    // transparent: the view lays its checkerboard under the transparent parts.
    virtual void ShowOptimizedPicture(CImageDoc& document, platform::HGLOBAL dib, bool transparent)
    {
        (void)document, (void)transparent;
        platform::GlobalFree(dib);
    }
    // The palette of the picture the document's optimize view shows (up to 256 entries); false
    // when there is no such view or its picture has no palette.
    virtual bool GetOptimizedPalette(CImageDoc& document, platform::LOGPALETTE& palette)
    {
        (void)document, (void)palette;
        return false;
    }

    // ---- convert and optimize dialog ----
    // Shows the document's Convert and Optimize window: made on first need, afterwards
    // refreshed from the settings before it is shown again. Closing it only hides it.
    virtual void ShowConvertOptimize(CImageDoc& document) { (void)document; }
    // ---- colour pickers ----
    // The document's Color Table window, while it shows, selects the first entry of exactly the
    // colour the optimize view's picker took, or adds the entry nearest to the colour the editing
    // view's picker took to its selection.
    virtual void MarkColorTableColor(CImageDoc& document, platform::COLORREF colour, bool nearest)
    {
        (void)document, (void)colour, (void)nearest;
    }
};

// Installs the implementation (null: none); returns the one installed before.
ServiceWindows* SetServiceWindows(ServiceWindows* windows);
ServiceWindows* GetServiceWindows();

// The dark room bar's pending adjustment made permanent (its ResetDarkRoomBar), before anything
// else changes the picture it previews on: left pending, its next move or its Undo would copy
// back the pixels from before it over what was done meanwhile.
void CommitPendingAdjustment();

} // namespace engine
