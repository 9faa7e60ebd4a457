// The engine's layered image document: its undo history, canvas, layers, selection and
// saved channels, and its creation from a new-document request or a file.
#pragma once

#include "engine/core/EngineSettings.h"
#include "engine/document/FilterCommands.h"
#include "engine/document/FilterDialogs.h"
#include "engine/document/ServiceWindows.h"
#include "engine/document/Sprite.h"
#include "engine/document/Undo.h"
#include "engine/pixel/path.h"
#include "platform/archive.h"
#include "platform/messages.h"
#include "platform/namedblock.h"

#include <array>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct PixelRegion;
struct TextLayerParams;

class OptimizeSettings;
class CColorTable;
class CDrawObj;
class DrawObjView;

// Message that tells the history window to reload (wParam the document, lParam a 4-byte block
// the window frees).
constexpr platform::UINT kMessageHistoryReload = 1144;
// View hints.
constexpr int kHintRefreshImage = 1;
constexpr int kHintInvalidateArea = 3;
constexpr int kHintRedrawImageView = 5;
constexpr int kHintRefreshActiveImage = 9;

// The document's view modes.
enum ViewMode : int {
    kViewCanvas = 1,
    kViewOptimize = 2,
    kViewEdit = 3,
    kViewImageMap = 4,
};

// Where the old canvas sits in a resized one: 3 x column + row, columns left, centre, right
// and rows top, centre, bottom. Values outside 0..8 count as the upper left corner.
enum CanvasAnchor : int {
    kAnchorUpperLeft = 0,
    kAnchorMiddleLeft = 1,
    kAnchorBottomLeft = 2,
    kAnchorMiddleTop = 3,
    kAnchorCenter = 4,
    kAnchorMiddleBottom = 5,
    kAnchorUpperRight = 6,
    kAnchorMiddleRight = 7,
    kAnchorBottomRight = 8,
};
// Where the old canvas's top left corner lands in the new one (negative where it shrinks);
// a centred side splits the difference truncated toward zero.
POINT CanvasAnchorOffset(int anchor, int newWidth, int newHeight, int oldWidth, int oldHeight);

class CImageDoc {
public:
    CImageDoc();
    virtual ~CImageDoc();
    CImageDoc(const CImageDoc&) = delete;
    CImageDoc& operator=(const CImageDoc&) = delete;

    // Builds the new document from the request in the settings block; false leaves the
    // document to be discarded by the template.
    virtual bool OnNewDocument();
    // Reads the document from a file; false leaves the document to be discarded.
    virtual bool OnOpenDocument(const std::string& path);
    // Writes the document in the engine's own format to the path; on success the path name,
    // file size and modified flag follow the file. A failure is reported.
    virtual bool OnSaveDocument(const std::string& path);
    // Runs just before the template discards the document and its frame.
    virtual void OnCloseDocument();
    // The engine's own layered file: stores or loads by the archive's direction. Loading
    // throws platform::ArchiveException on a record that does not fit (DocumentFileError for
    // the faults the user is told about as a bad file).
    void Serialize(platform::CArchive& ar);
    // The document's bytes in its own format, leaving the document as it is.
    std::string DocumentFileBytes();
    // Writes the document to the auto-save file, leaving its path, title and modified flag;
    // false when it could not be written.
    bool AutoSave();
    // The auto-save file of this document: "QuillAuto<number>.vka" in the auto-save folder.
    std::string AutoSavePath() const;
    // Removes the auto-save file once the document is saved or closed.
    void RemoveAutoSaveFile();
    // The web name and the image-map file name made from the path.
    void DeriveWebNames();

    // ---- document services ----
    // What the Fill dialog returned: the fill choice (0 white, 1 black, 2 the custom colour,
    // 3 the foreground colour, 5 the current pattern, 6 clear, others the background colour),
    // the index in its paint-mode list, the opacity in percent and whether the fill keeps the
    // layer's transparency.
    struct FillChoice {
        int fill = 0;
        COLORREF customColour = 0;
        int modeIndex = 0;
        double opacity = 100;
        bool preserveTransparency = false;
    };
    // Fills the selection (all of the edit target with nothing selected).
    void OnFill(const FillChoice& choice);

    // The sound a picture carried ("Wave" block); null when there is none, also for the
    // record older files kept in its place.
    const std::vector<std::uint8_t>* WaveSound() const;
    bool OnUpdateExtractSound() const { return WaveSound() != nullptr; }
    // Saves the sound as a wave file the user names; the folder is remembered for next time.
    void OnExtractSound();
    // Copy HTML Image Code and Copy Color Code: the code the dialog made goes to the clipboard.
    void OnCopyHtmlImageCode();
    void OnCopyColorCode();
    void OnCanvasInformation();
    // Flattens first (after asking) and shows the Frame dialog.
    void OnFrame();
    bool OnUpdateFrame() const;
    // Prints the picture of the mode shown (optimize or edit) with the print sheet's options.
    void OnPrint();
    bool OnUpdatePrint() const { return viewMode == kViewOptimize || viewMode == kViewEdit; }
    // Reads the document's file again, dropping what was not saved.
    void OnReload();
    // Reads the file into a document of its own and, only when it read whole, takes its
    // contents over in place of this document's (the undo steps go). A file that does not
    // read leaves everything as it was and is named in a message; false then.
    bool ReloadDocument(const std::string& path);
    // Takes over what a file read put into the other document (layers, selection, channels,
    // data blocks, path, canvas and source facts); this document holds nothing of its own then.
    void TakeOverFileContents(CImageDoc& loaded);
    // Sends the document's file as the attachment of a new mail, after saving it when the user
    // wants the changes in it or when it has no file yet; nothing is sent when the user
    // cancels or a needed save fails.
    void OnSendMail();
    bool OnUpdateReload() const { return !GetPathName().empty(); }
    // The document's file as this document last read or wrote it (write time and size), and
    // the frame watching it from then on.
    void RememberFileStamp();
    // The document's file changed on disk. Its own writes change nothing; otherwise, with
    // automatic reload, an unmodified document reads the file again, and a modified one (or,
    // with change notes on, any) has the editor's frame flash until it is focused.
    void OnFileChanged();
    // ---- named data blocks ----
    void AddDataBlock(std::unique_ptr<platform::NamedDataBlock> block);
    // The first block of the name (case ignored): its bytes and, with size, their count; null
    // when there is none.
    const std::uint8_t* FindDataBlock(const std::string& name, int* size = nullptr) const;
    // Every block of the name gets a copy of the bytes; nothing happens without such a block.
    void SetDataBlockData(const std::string& name, const void* data, std::size_t count);
    // Appends a copy of every block to the list.
    void CopyDataBlocksTo(platform::NamedBlockList& list) const;
    // Frees everything the document holds and returns it to its new-document values.
    virtual void DeleteContents();

    const std::string& GetPathName() const { return path_; }
    // Stores the full path; the title becomes the path shortened to fit; with addToRecent the
    // path goes first in the editor's recent-file list.
    void SetPathName(const std::string& path, bool addToRecent = true);
    const std::string& GetTitle() const { return title_; }
    void SetTitle(const std::string& title);
    // Changed exactly when the picture's steps no longer stand where they stood at the last save
    // or open, Undo and Redo across that point included, or when a change with no step of its
    // own came since.
    bool IsModified() const { return savePointLost_ || newestChange() != savePoint_; }
    // false: the picture as it stands is what its file holds; true: it differs, whatever Undo does.
    void SetModifiedFlag(bool modified = true);
    // Out of the edit mode the modified flag is the other mode's file's: whether the layered
    // image still holds changes it had when the edit mode was left.
    bool ImageUnsavedOutsideEditMode() const { return viewMode != kViewEdit && imageModified_; }

    // ---- layers, selection and channels ----
    // Adds the layer before the layer at the position from the top (-1: the active layer's
    // position, the bottom without one); it becomes active. False when it is already listed.
    bool AddLayer(CSprite* layer, int position);
    // Takes the layer off the list and keeps it for undo; the layer activated before it
    // becomes active.
    void DeleteLayer(CSprite* layer);
    void RemoveAllLayers();
    // Makes the layer active (null: none) and puts it at the head of the activation list.
    CSprite* SetActiveLayer(CSprite* layer);
    // Moves the layer to the position (clamped; never below a bottom layer without alpha);
    // null when nothing moved.
    CSprite* MoveLayerTo(CSprite* layer, int position, bool withUndo);
    CSprite* MoveLayerUp(CSprite* layer);
    CSprite* MoveLayerDown(CSprite* layer);
    CSprite* BringLayerToTop(CSprite* layer);
    CSprite* SendLayerToBottom(CSprite* layer);
    // The arrange commands on the active layer, with their messages when nothing can move.
    CSprite* OnArrangeLayer(unsigned command);
    CSprite* LayerAtPoint(int x, int y) const;
    CSprite* TextLayerAtPoint(int x, int y) const;
    void RebuildActivationList();

    // ---- text layers: rendering, adding and updating ----
    // A new text layer from the Text dialog's settings, at the active position, in one undo
    // step; false (and no layer) when the text measures or renders to nothing.
    bool AddTextLayer(const TextLayerParams& params);
    // The layer re-rendered with new settings, with an undo step of its old state.
    void UpdateTextLayer(CSprite* layer, const TextLayerParams& params);
    // Renders the layer's picture into the box (canvas coordinates), widened by the soft
    // shadow's radius when it has one. Returns the soft-shadow picture, which the caller owns,
    // or null; with `softShadowOnly` only that picture is made. A text that cannot be rendered
    // keeps the layer's present picture.
    CDibImage* RenderTextLayer(CSprite* layer, RECT box, bool softShadowOnly);
    // The layer's text as coverage values into an 8-bit mask region of the box's size.
    bool RenderTextMask(CSprite* layer, PixelRegion* mask, int left, int top, int right, int bottom);
    // Edit Text: the editor's Text dialog on the active text layer.
    void OnEditText();
    bool OnUpdateEditText() const;

    // ---- text layers in front of pixel commands ----
    // The active layer is a text layer that a pixel command would reach: no saved channel and
    // no layer mask is the edit target.
    bool ActiveTextLayerInTheWay() const;
    // Turns a text active layer into an image layer, asking first when `ask`; false only when
    // the user answered No.
    bool EnsureRasterLayer(bool ask);
    // As EnsureRasterLayer, but false whenever the active layer was a text layer, so that the
    // caller stops this time (the press that found the text layer does nothing more).
    bool RasterizeTextLayerFirst(bool ask);
    // With `add`, a transparent canvas-sized layer goes above a text active layer and becomes
    // active, so that drawing lands there and the text stays editable.
    bool NewLayerOverTextLayer(bool add);
    // Every text layer becomes an image layer, after one question when `ask`; false only when
    // the user answered No.
    bool RasterizeTextLayers(bool ask);
    // The layer (null: the active one) becomes a canvas-sized image layer of its rendered text,
    // one undo step; other layers are left alone.
    void ConvertTextLayer(CSprite* layer);
    void OnImageLayer();
    bool OnUpdateImageLayer() const;

    // ---- filter commands ----
    // One run of a filter through the frame: the undo texts of a whole-image run and of the
    // result put back through the selection, and the message a failure shows (0: none).
    struct FilterRun {
        FilterCall call;
        unsigned wholeText = 0;
        unsigned blendText = 0;
        unsigned failureMessage = 0;
    };
    // Runs the filter on the edit target: in place with one undo step, or with a selection on
    // a copy of the selected box put back through the selection mask. A failed run leaves the
    // pixels and the history as they were. False when nothing was filtered.
    bool RunFilterFrame(const FilterRun& run);
    // Puts the processed image back into the active image at (x, y) through the selection mask
    // (the layer's offset taken into account), with an undo step of the rectangle unless text
    // is 0. Only colour images combine; other formats are left alone.
    void BlendBackThroughSelection(CDibImage* processed, int x, int y, int width, int height, unsigned text);
    // The commands without a dialog, by their command id; false for an id that is none of them.
    bool RunFixedFilterCommand(unsigned commandId);
    void OnBlackAndWhite();
    void OnInvert();
    void OnFindEdges();
    void OnBlur();
    void OnHorizontalEdges();
    void OnVerticalEdges();
    void OnMeanFilter();
    void OnAutoContrast();
    void OnEqualize();
    void OnReduceNoise();
    void OnDespeckle();
    void OnDesaturate();
    void OnAddNoise();
    void OnMotionBlur();
    // Automatic levels on the edit target, outside the frame: the stretch keeps to the
    // selection and records its own step.
    void OnAutoLevels();
    // The value dispatchers: the filter is recognised by the dialog's title; an unknown title
    // does nothing.
    void RunOneValueFilter(const COneValueFloatDlg& dialog);
    void RunTwoValueFilter(const CTwoValueDlg& dialog);
    void OnGaussianBlur();
    void OnSharpen();
    void OnUnsharpMask();
    void OnSolarize();
    void OnPinch();
    void OnDetectEdges();
    void OnCharcoal();
    void OnSmartSharpen();
    void OnEmbossEdges();
    void OnTwirl();
    void OnSmooth();
    void OnOilPaint();
    void OnMedian();
    void OnWave();
    void OnWatercolor();
    void OnEmboss();
    void OnBumpMap();

    // Merging: each returns the new merged layer (now active) or null.
    CSprite* MergeLayers(const std::list<CSprite*>* list, int mergeMode);
    CSprite* MergeAll();
    // For the commands that work on a single flat image: switches to the edit mode and, after
    // asking, flattens a document of several layers; a text active layer is first turned into
    // pixels after asking. False when the user declined or no layer is active.
    bool PrepareFlatEdit();
    CSprite* MergeVisible(int mergeMode);
    CSprite* MergeLinked(int mergeMode);
    CSprite* MergeDown(CSprite* layer, int mergeMode);
    CSprite* MergeVisibleKeepOne();

    // Layer commands that need no dialog; rename takes the text the name dialog returned.
    void OnDeleteLayer();
    CSprite* OnDuplicateLayer();
    void OnRenameLayer(const std::string& newName);
    void OnAnchor();
    void OnSelectTransparency();
    void OnDeleteTransparency();
    // Mask kinds 0 white (Reveal All), 1 black (Hide All), 2 from the alpha (Use Transparency).
    void OnAddLayerMask(int maskKind);
    void OnDeleteMask();
    void OnApplyMask();
    void OnMaskToSelection();
    // Whether a layer command (by its id) is enabled now.
    bool IsLayerCommandEnabled(unsigned command) const;

    // ---- layer-style effects and what they share ----
    // Fills the selected part of the image (all of it with nothing selected) with the fill kind
    // (FillKind), only inside `within` (canvas coordinates) when given; false for no image or a
    // kind without a colour.
    bool FillSelection(CDibImage* image, int fillKind, const RECT* within = nullptr);
    // Makes the selected part of the image transparent, only inside `within` (canvas
    // coordinates) when given; false for no image.
    bool EraseSelectedArea(CDibImage* image, const RECT* within = nullptr);
    // The same recorded under another undo label.
    bool EraseSelectedArea(CDibImage* image, const RECT* within, unsigned labelId);
    // A band of the width along the canvas edges in the current background colour.
    void FillEdgeBand(CSprite* layer, int width);
    // The border effects; each adds its layers above the active layer. The fuzzy border opens
    // no undo group of its own and fails for a scale that is not positive; the others fail
    // without an active image or for a width that no canvas could hold, and the 3D border
    // also when the pattern list has no entry at the index (its larger canvas and frame layer
    // stay then).
    bool FuzzyBorder(int width, float scale, COLORREF colour);
    bool Border3D(int width, int patternIndex);
    bool NeonLayer(int width, COLORREF colour);
    bool GlowLayer(int width, COLORREF colour);
    // The layer-style commands, given what their dialogs returned. The glow and decorative
    // border need the active image's alpha or a selection: StyleLayerPossible says so to the
    // user when neither is there. The decorative border takes the current pattern.
    void OnFuzzyBorder(int size, float fuzziness, COLORREF colour);
    bool StyleLayerPossible();
    void OnGlow(int width, COLORREF colour);
    void OnNeon(int width, COLORREF colour);
    void DecorativeBorder(int width);
    // Enlarges the canvas by the margin on every side around the active image, the content
    // moved by the margin; opaque layers get a black margin, others a transparent one.
    bool GrowCanvasBy(int margin);
    // Removes a saved channel with its undo step; the one after it (none for the last) becomes
    // the edit target when it was. Returns the one after it.
    CChannel* DeleteChannel(CChannel* channel);
    // Keeps a hidden copy of the selection at the tail of the saved channels.
    void OnSaveToChannel();
    // One place toward the head or the tail with its undo step; returns the neighbour it passed,
    // or null (after telling the user) at the end of the list.
    CChannel* MoveChannelUp(CChannel* channel);
    CChannel* MoveChannelDown(CChannel* channel);
    // Makes the channel (null: the first saved one) the edit target; nothing while a layer
    // floats (null). Returns the active channel.
    CChannel* ActivateChannel(CChannel* channel);
    void ClearActiveChannel() { activeChannel = nullptr; }
    // Adds a new channel at the head of the saved channels with its "Add Channel" step and makes
    // it the edit target; a channel already listed keeps its place (the step is recorded there).
    // Returns the channel.
    CChannel* SetActiveChannel(CChannel* channel);
    // Draws the shown saved channels, the tail first, over the composite in the rectangle
    // (canvas coordinates): the first laid on an area nothing was drawn on yet shows its mask as
    // grey, the others tint what lies below in their colour.
    void CompositeShownChannels(int x, int y, int width, int height);
    // The selection's box in the image's own coordinates (the whole canvas, moved, with nothing
    // selected).
    RECT GetSelectionRectIn(const CDibImage* image);
    // In the edit mode with a floating layer, its rectangle; otherwise the selection's box.
    RECT GetSelectionBounds();
    // In the edit mode: the layer is one of the document's layers.
    bool IsDocumentLayer(const CSprite* layer) const;
    // The red-eye tool's fix through the channel (in the active image's coordinates), by the
    // red-eye option, as one "Red Eye" step of the channel's box.
    void RemoveRedEye(CChannel* channel);
    // The colour-channel flags of the channels window: index 0 is red, 1 green, and 2 to 4
    // share blue; any other index reads 0 and writes nothing.
    void SetChannelVisible(int index, int value);
    int IsChannelVisible(int index) const;
    void SetChannelEditable(int index, int value);
    int IsChannelEditable(int index) const;

    // ---- the selection between its channel and the layers ----
    // True with the whole-image flag on, or an empty selection channel.
    bool NothingSelected();
    // The selection's box in canvas coordinates; false (and the whole canvas) with nothing
    // selected.
    bool GetSelectionBox(int* x1, int* y1, int* x2, int* y2);
    // The selection's outline clipped to the edit target (while a layer floats, the floating
    // layer's outline inside); false with nothing to clip to.
    bool GetSelectionBoundary(const std::vector<BoundarySegment>** inside,
        const std::vector<BoundarySegment>** outside);
    // The active layer's frame outline (CSprite::GetFrameOutline); false, and no segments,
    // without an active layer.
    bool GetActiveLayerBoundary(std::vector<BoundarySegment>* segments);
    void ResetSelectionOutline();
    // The selected part of the image (all of it with nothing selected) as a new image at its
    // place; with cut the part is cleared or the source itself removed. Null for no image or
    // an empty selection box.
    CDibImage* ExtractSelection(CDibImage* image, bool cut, bool keepAlpha);
    // Cuts the selection out of the image into a floating layer moved by (dx, dy); null with
    // nothing selected.
    CSprite* FloatSelection(CDibImage* image, int dx, int dy);
    // Whether Copy, Copy Merged, Cut and Clear are enabled: never in the image-map mode; in the
    // edit mode with something selected, or with nothing selected while a layer floats.
    bool UpdateClipboardCommand();
    // Whether the tools and selection commands that need a layer are enabled: not in the
    // image-map mode, and only with an active layer.
    bool UpdateEditCommand() const;
    // Whether commands that change pixels are enabled: never in the image-map mode; in the edit
    // mode only with an active layer whose layer mask is not the edit target.
    bool UpdateRasterCommand() const;
    CDibImage* CopyToClipboardImage(CDibImage* image, bool store);
    CDibImage* CutToClipboardImage(CDibImage* image, bool store);
    // Colours as pixel bytes of the image: source kind 0 three bytes blue, green, red; 2 one
    // grey byte. Grey images (8 bits or fewer) get one byte, colour images three.
    static void ColorToPixel(const CDibImage* image, const std::uint8_t* colour, std::uint8_t* out, int sourceKind);
    static void ForegroundColorToPixel(const CDibImage* image, std::uint8_t* out);
    static void BackgroundColorToPixel(const CDibImage* image, std::uint8_t* out);
    // The three colour bytes converted in place, as ColorToPixel does a colour.
    static void ColorBytesToPixel(const CDibImage* image, std::uint8_t* inOut);
    // 0 colour, 1 colour with alpha, 2 grey, 3 grey with alpha; 1 for no image.
    static int ImageFormatClass(const CDibImage* image);
    static void ConvertRegionPixels(
        const PixelRegion* destination, const PixelRegion* source, const CDibImage* image, int sourceKind);
    // Records a step that puts the layer's present image back on undo.
    void PushLayerImageUndo(CSprite* layer, unsigned id);
    // Layer steps: each takes what it needs to exchange the state back and forth.
    void AddRegionUndo(CDibImage* image, int x1, int y1, int x2, int y2, unsigned id);
    void AddStoreFloatingUndo(CSprite* layer);
    void AddRestoreFloatingUndo(CSprite* layer);
    void AddAnchorUndo(CSprite* layer);
    // Kind 25 (added) or 26 (deleted); the active layer is the one before the change.
    void AddLayerUndo(int kind, CSprite* layer, CSprite* below, CSprite* active);
    // Kind 28 (mask added) or 29 (mask removed in the mode); the flags are the layer's now
    // for 28, and the ones it had for 29.
    void AddMaskUndo(int kind, CSprite* layer, CChannel* mask, std::array<std::uint8_t, 3> flags, int mode);
    void AddLayerMoveUndo(CSprite* layer);
    void AddLayerRepositionUndo(CSprite* layer);
    void AddLayerRenameUndo(CSprite* layer);
    // The active layer and saved channel, given back when the steps recorded after it are undone
    // (undoing deletions and additions leaves the layer last put back active).
    void AddActiveLayerUndo(unsigned id);
    // As AddRegionUndo with a copy of the rectangle the caller made (taken over).
    void AddRegionUndoFrom(CDibImage* image, int x1, int y1, int x2, int y2, CDibImage* savedCopy,
        std::uint8_t flag, unsigned id);
    // The switch steps of the view modes, holding the mode left (previousMode).
    void AddViewModeUndo(int previousMode);
    void AddImageViewUndo(int previousMode);
    void AddImageMapUndo(int previousMode);
    void RemoveChannelWithUndo(CChannel* channel);
    void AddChannelWithUndo(CChannel* channel);
    void MoveChannelWithUndo(CChannel* channel);
    void AddCanvasSizeUndo();
    void AddResolutionUndo();
    // The step takes over the channel's present mask image; the caller gives it the new one.
    void PushChannelImageUndo(CChannel* channel, unsigned id);
    void AddLayerPropertiesUndo(CSprite* layer, unsigned id);
    int IndexOfSavedChannel(const CChannel* channel) const;
    int RaiseChangeCount();
    int LowerChangeCount();

    // ---- canvas size ----
    // Moves the old content by (dx, dy) onto a width x height canvas: layers, channels, the
    // selection and guides follow, area a layer gains is filled with `fill`; one undo group
    // labelled `undoTextId`. Nothing happens for the present size or an empty one.
    void SetCanvasSize(int width, int height, int dx, int dy, unsigned undoTextId, COLORREF fill);
    // The same with the offset the anchor gives for the old size.
    void ResizeCanvas(int newWidth, int newHeight, int oldWidth, int oldHeight, int anchor, COLORREF fill);
    // Cuts the canvas down to the rectangle.
    void CropCanvasTo(int left, int top, int right, int bottom);
    // The Canvas Size command with the values its dialog returned: fill choice 0 white, 1 the
    // editor's background colour.
    void OnCanvasSize(int width, int height, int fillChoice, int anchor);
    void OnCropCanvas();
    bool OnUpdateCropCanvas() const;
    // The Resize Canvas command with its dialog's values: every layer, channel and guide is
    // scaled to the new size; quality 0 cubic, 1 linear, any other none. Refused while text
    // layers exist (they cannot be turned into pixels here yet).
    void OnResizeCanvas(int width, int height, int resolution, int quality);
    // The Trim command with its dialog's values: sides as TrimSides bits, the corner whose
    // colour is the border colour, and the fuzziness. A document of several layers is first
    // flattened when the user agrees.
    void OnTrim(int sides, int corner, int fuzziness);

    // ---- image and canvas transforms ----
    // Where a layer rectangle (x, y, w, h) of a W x H canvas lands when it turns: about its own
    // centre, or with the canvas in direction 1 (clockwise), 2 (half turn) or 3
    // (counter-clockwise); any other direction leaves it.
    static void RotateLayerPosition(int* x, int* y, int canvasWidth, int canvasHeight, int width, int height,
        bool turnCanvas, int direction);
    // The Image menu's commands: the edit target alone (its selected part, when there is one)
    // flips, mirrors or turns clockwise; the canvas stays.
    void OnFlipImage();
    void OnMirrorImage();
    void OnRotateImage90();
    // The Canvas menu's commands: every layer, channel, the selection and the guides together;
    // the turn swaps the canvas's width and height.
    void OnFlipCanvas();
    void OnMirrorCanvas();
    void OnRotateCanvas90();

    // ---- photo effects ----
    // Makes the active image's corners transparent outside quarter circles of the radius (its
    // magnitude, truncated); a radius below 1 leaves the image as it is.
    void RoundCorner(double radius);
    // A layer of the colour in the shape of the selection (or of the active layer's opaque
    // pixels), blurred by the radius, at the opacity in percent and moved by (dx, dy), under
    // the active layer (above it, with the selected shape cut out, when a selection gave the
    // shape). With enlargeCanvas the canvas grows to hold it; a non-zero limit sets the size.
    // False, before any layer is made, when the shadow or the grown canvas is larger than a
    // layer may be.
    bool DropShadow(int dx, int dy, double blurRadius, int opacity, COLORREF colour, bool enlargeCanvas,
        int widthLimit, int heightLimit);
    bool AddDropShadow(int blurRadius, int opacity, int dx, int dy, COLORREF colour, int widthLimit, int heightLimit);
    // The Round Corners and Drop Shadow commands with the values their dialogs returned; Round
    // Corners turns a text active layer into pixels first, after asking.
    void OnRoundCorners(int size);
    void OnDropShadow(int dx, int dy, int size, int opacity, COLORREF colour, bool allowEnlarge);
    // Old Photo, Adjust Backlighting and Fill Flash on the edit target; the last two run the
    // Backlighting dialog. Without an edit target they do nothing.
    void OnOldPhoto();
    void OnBacklighting();
    void OnFillFlash();
    // Enabling of the document's commands that change a layer's pixels: the raster rule, and
    // not while a saved channel is the edit target either.
    bool OnUpdatePixelCommand() const;

    // ---- guides ----
    struct Guide {
        std::int32_t references = 0;
        std::int32_t position = -1;
        std::int32_t orientation = 0; // 0 horizontal, 1 vertical
        std::int32_t id = 0;
    };
    Guide* AddHorizontalGuide();
    Guide* AddVerticalGuide();
    void ReinsertGuide(Guide* guide);
    void UnlistGuide(Guide* guide);
    void RemoveGuide(Guide* guide);
    void AddGuidesUndo(Guide* guide);
    std::list<Guide*> guides; // newest first
    // Opens (kind 10) or closes (kind 11) a group of steps; both records carry the group's
    // label, so the Undo item names the group.
    void BeginUndoGroup(unsigned id) { AddUndo(id, nullptr, 0, kUndoGroupOpen, 0, 1, nullptr, nullptr); }
    void EndUndoGroup(unsigned id) { AddUndo(id, nullptr, 0, kUndoGroupClose, 0, 1, nullptr, nullptr); }
    // In the edit mode: a saved channel's mask, a layer's image or a layer mask's image.
    bool OwnsImage(const CDibImage* image) const;
    // What an operation edits: outside the edit mode the optimize image; in it the active saved
    // channel's mask, else the active layer's mask while that is edited, else the active
    // layer's image; null without an active layer.
    CDibImage* GetActiveImage() const;
    // "Background" for the first layer, else "Layer#" and the layer count.
    std::string MakeNewLayerName() const;

    CSpriteList layers;
    // The layers by their last activation, the most recent first.
    std::list<CSprite*> activationList;
    CSprite* activeLayer = nullptr;
    // The channels window's flags, one per byte of a pixel (blue, green, red, then alpha, which
    // no window turns off). The composite writes only the visible bytes; the pixel commands
    // (filters, paint strokes, adjustments) change only the editable ones.
    std::array<std::uint8_t, 4> channelVisible { 1, 1, 1, 1 };
    std::array<std::uint8_t, 4> channelEditable { 1, 1, 1, 1 };
    // The saved channel that is the edit target in place of the active layer (or none).
    CChannel* activeChannel = nullptr;
    CSprite* floatingLayer = nullptr;
    std::vector<CSprite*> removedLayers; // owned, kept for undo
    CChannel* selection = nullptr;
    std::vector<CChannel*> savedChannels; // the head first
    std::vector<CChannel*> removedChannels; // owned, kept for undo
    std::int32_t canvasWidth = 0;
    std::int32_t canvasHeight = 0;
    std::int32_t viewMode = kViewEdit;
    std::int32_t toolId = 1; // the editing view's tool, taken by a new view
    // The whole image is the target whatever the selection channel holds.
    bool wholeImage = false;
    // The floating layer's outline as the selection outline hands it out.
    std::vector<BoundarySegment> floatingOutline;
    std::int32_t transparencyFlag = 0;
    COLORREF transparentColor = 0;
    std::int32_t fileSize = 0;
    // The depth of the file it came from (a plain save keeps it), 24 for a new document.
    std::int32_t bitsPerPixel = 24;
    // The compression of a BMP it came from (0 none, 1 RLE8, 2 RLE4).
    std::int32_t sourceCompression = 0;

    // ---- composite rendering, previews and copies ----
    // The canvas-size composite of the visible layers (24 bits with alpha, owned here); made
    // afresh, opaque, when missing or of another size than the canvas.
    CDibImage* GetCompositeImage();
    void RebuildCompositeImage();
    // Recomputes the composite over the rectangle (canvas coordinates, clamped to the canvas).
    void CompositeArea(int x, int y, int width, int height);
    // A new width x height composite of the visible layers (caller owns it), scaled by
    // width / canvas width on both axes; null when memory fails.
    CDibImage* RenderComposite(int width, int height);
    // The cached scaled composite for a channel (owned here); null for a channel above 4.
    CDibImage* GetChannelPreview(int channel, int width, int height);
    bool IsChannelPreviewValid(int channel) const;
    // After any change of the layer stack: the previews are rendered again when next asked.
    void InvalidateChannelPreviews();
    // The previews alone go out of date (the floating layer's state is left as it is).
    void ForgetChannelPreviews() { previewValid_ = {}; }
    void ClearLayersCachedState();
    // A full copy of the document (caller owns it), not attached to a frame; null on failure.
    CImageDoc* DuplicateDocument();
    // Steps of an export plan, run on a copy of the document.
    enum ExportStep : int { kExportKeepVisible = 0, kExportFlatten = 3, kExportIndexed = 4 };
    std::vector<int> FlattenedCopyPlan() const;
    std::vector<int> OptimizeImagePlan() const;
    std::vector<int> SavePlan(int capabilities) const;
    // The document itself when nothing needs merging, else a flattened copy (caller owns it).
    CImageDoc* GetFlattenedCopy();
    // A copy of the active image, or of the merged result of a copy (caller owns it).
    CDibImage* MakeOptimizeImage();
    // Runs the plan's merges on the document (a copy); the image of the last merge result, or
    // without one the active image. indexed reports a step 4.
    CDibImage* RunExportPlan(const std::vector<int>& plan, bool* indexed = nullptr);
    // Saves to path in the save format of the save in progress, flattening a copy first where
    // the format cannot keep the layers (capabilities: the kSave bits of SaveFormats.h); false when nothing was
    // written (cancelled or failed; a failure is reported).
    bool SaveWithPreparation(int capabilities, const std::string& path, bool saveAs);
    // The option dialog of the current save format; false when cancelled.
    bool AskSaveOptions();
    // "&Duplicate Canvas": the copy opens in a window of its own; only in the edit view mode.
    void OnDuplicateCanvas();
    bool OnUpdateDuplicateCanvas() const { return viewMode == 3; }

    // ---- view modes ----
    // Switches to the mode (3 edit, anything else optimize); nothing when already there.
    void SetViewMode(int mode);
    // The mode commands: each records its switch step once the new view is there. Edit Mode
    // while editing only beeps.
    void OnOptimizeMode();
    void OnEditMode();
    void OnImageMapMode();
    void OnEdit() { OnEditMode(); }
    void OnImageMapView() { OnImageMapMode(); }
    // "Convert and Optimize...": the optimize mode, then the settings' window shown (nothing more
    // while it is visible).
    void OnConvertOptimize();
    // The switches without undo steps (the steps' own callback uses them); false when the mode
    // is already that one or its view cannot be made, leaving mode, path and view as they were.
    bool ShowOptimizeView();
    bool ShowEditView();
    bool ShowImageMapView();
    // Puts a new view of the mode's kind into the document's pane; false when the document's
    // frame has no view or the new one cannot be made. A document without a frame (the entry
    // point's) has no view to replace and always succeeds.
    virtual bool CreateViewOfClass(int mode);
    // The editing view's zoom, scroll position and display value (and its tool) kept while
    // another mode is shown, and given back to the new editing view.
    virtual void SaveViewState();
    virtual void RestoreViewState();
    // The short warning sound of a refused command.
    virtual void Beep();
    // Lets the main frame show the mode now in force on its mode buttons.
    void UpdateViewModeButtons();
    // The mode buttons and the menu texts of Save and Save As by the mode.
    struct ModeCommandState {
        bool enabled = false;
        bool checked = false;
    };
    ModeCommandState OnUpdateOptimizeMode() const { return { true, viewMode == kViewOptimize }; }
    ModeCommandState OnUpdateEditMode() const { return { true, viewMode == kViewEdit }; }
    bool OnUpdateEdit() const { return viewMode != kViewEdit; }
    bool OnUpdateImageMapView() const { return viewMode != kViewImageMap; }
    bool OnUpdateEditModeOnly() const { return viewMode == kViewEdit; }
    // The side panels: each toggle stores the new state in the profile and shows or hides the
    // panel. Channels and layers are offered in the edit mode only.
    bool IsPanelShown(PanelKind kind) const;
    void OnToggleChannelWindow();
    void OnToggleLayerWindow();
    void OnToggleHistoryWindow();
    ModeCommandState OnUpdateToggleChannelWindow() const { return { viewMode == kViewEdit, IsPanelShown(kPanelChannels) }; }
    ModeCommandState OnUpdateToggleLayerWindow() const { return { viewMode == kViewEdit, IsPanelShown(kPanelLayers) }; }
    ModeCommandState OnUpdateToggleHistoryWindow() const { return { true, IsPanelShown(kPanelHistory) }; }
    CommandState OnUpdateFileSave() const;
    CommandState OnUpdateFileSaveAs() const;
    struct SavedViewState {
        float zoom = 1.0f;
        std::int32_t scrollX = 0;
        std::int32_t scrollY = 0;
        std::int32_t display = 0;
    };
    SavedViewState savedView;
    // The flattened copy the optimize mode shows and exports; only while in that mode.
    std::unique_ptr<CDibImage> optimizeImage;
    // The path of each mode: the image's (kept while another mode shows its own), the
    // optimized export's and the image map's.
    std::string imagePath;
    std::string optimizedPath;
    std::string imageMapPath;

    // ---- views ----
    // The document's views are told of changes through this; the window side overrides it.
    virtual void UpdateAllViews(int hint, void* data);
    // Repaints the areas (canvas coordinates; either may be null).
    virtual void InvalidateAreas(const platform::RECT* first, const platform::RECT* second);
    void RedrawImageView(bool force);

    // ---- undo and redo ----
    UndoRecord* AddUndo(
        unsigned id, void* data, int plain, int kind, int extra, int counts, UndoApply apply, UndoFree free);
    UndoRecord* AddUndoRecord(const std::string& description, void* data, int plain, int kind, int extra, int counts,
        UndoApply apply, UndoFree free);
    // False while steps are refused (being built, or undo turned off by a level limit of 0).
    bool KeepsUndoSteps() const;
    bool CanUndo() const { return !undo_.empty() && recording; }
    bool CanRedo() const { return !redo_.empty() && recording; }
    int UndoSteps(bool refresh, bool toRedo, const UndoRecord* stopAt);
    int UndoTo(const UndoRecord* record) { return UndoSteps(true, true, record); }
    int Redo();
    std::string GetUndoText() const;
    std::string GetRedoText() const;
    std::vector<HistoryEntry> FillHistoryList() const;
    void ClearHistory();
    // The Undo and Redo menu items.
    CommandState OnUpdateEditUndo() const;
    CommandState OnUpdateEditRedo() const;
    bool OnUpdatePurgeUndo() const { return CanUndo(); }

    const std::vector<std::unique_ptr<UndoRecord>>& undoRecords() const { return undo_; }
    const std::vector<std::unique_ptr<UndoRecord>>& redoRecords() const { return redo_; }
    int undoStepCount() const { return stepCount_; }
    int changeCount() const { return changeCount_; }

    // A road that may have to take back its own work (a dialog's Cancel, a command that can
    // fail) holds the document while it works: its steps are kept whatever the undo level
    // limit, and the redo list waits aside, so that taking the work back leaves the pixels,
    // the layers, the changed state and what can be redone exactly as they were. Kept, the
    // work's steps meet the level limit, and the redo list goes only if something changed.
    // Neither kept nor taken back, the work is kept.
    class OwnWork {
    public:
        explicit OwnWork(CImageDoc& document);
        ~OwnWork();
        OwnWork(const OwnWork&) = delete;
        OwnWork& operator=(const OwnWork&) = delete;
        void Keep();
        void TakeBack(bool refresh = true);

    private:
        CImageDoc* document_;
        std::size_t records_;
        int steps_;
        int groupDepth_;
        int changes_;
        bool savePointLost_;
        std::vector<std::unique_ptr<UndoRecord>> redo_;
    };

    // Off while the document is being opened or built: steps are then refused.
    bool recording = true;
    // A road that holds recording off so that its later changes join a step it has kept names
    // that step here (NewestStep() once the step is recorded; 0: none). Undoing the step takes
    // those changes back with it, so they leave a save point below it reachable.
    void JoinChangesTo(std::uint64_t step) { joinedStep_ = step; }
    std::uint64_t NewestStep() const { return newestChange(); }
    // An adjustment previewing on the document (an adjustment dialog, a pending dark-room move)
    // holds the recording off until it ends. Every road that changes the document ends it first,
    // so no step but the adjustment's own may arrive meanwhile: one that does is a fault of the
    // road that let it through.
    void HoldRecordForAdjustment();
    void ReleaseRecordOfAdjustment();
    bool AdjustmentHoldsRecord() const { return adjustmentHolds_ > 0; }
    // Suppresses the image-view redraw after the next undo once.
    bool busy = false;

    // The process-wide flag the editor reads to refresh after an undo or redo.
    static bool documentChanged;
    // The editor's history window (null when it does not exist).
    static platform::MessageTarget* historyWindow;

    // ---- convert and optimize ----
    // The set-up every new document gets once its canvas is built: the optimize settings take
    // the new-document request's file type (profile values for the rest), and every layer's
    // thumbnail is marked for rebuilding.
    void InitNewDocumentSettings();
    // The master palette becomes the document's custom optimize palette.
    void ApplyMasterPalette();
    // The optimize matte colour; white when there is none.
    COLORREF GetTransparentColor() const;
    // Fills the engine's master palette with the palette of the type (a PaletteType, above 4 the
    // settings' palette file) for the optimize colour count; false, with the failure shown, when
    // it cannot be made.
    bool BuildPaletteByType(int type);
    // The save options of the engine's settings block (quality, interlace, transparency, depth
    // and save format) from the optimize settings, for a save to path.
    void PrepareOptimizeSave(const std::string& path);
    // Converts the active image with the optimize settings and writes it to path (without
    // preview the format's option dialog is asked first). With preview the optimize view is
    // given the picture as the file holds it. The converted picture (caller frees), or null
    // when the palette, the options or the write failed or were cancelled.
    platform::HGLOBAL SaveOptimized(const std::string& path, bool preview);
    // "Save Optimized As": asks for a file in the export folder under a name made by the
    // naming mask and writes the export; false when the user cancelled.
    bool SaveOptimizedImage();
    // Writes the export into the document's private preview folder; the file's path, or empty
    // on failure. The folder and its files go when the document closes or the engine stops.
    std::string SaveOptimizedPreviewFile(bool preview);
    // Builds the palette of the present palette type and shows it in the Color Table window;
    // false when the palette cannot be made.
    bool ShowColorTableByType();
    // Removes the private preview folder with its files (nothing when there is none).
    void RemovePreviewFiles();
    // The optimize settings as the optimize view and the dialogs read them.
    int GetOptimizeColorDepth() const;
    bool GetOptimizeTransparency() const;
    int GetOptimizePaletteType() const;
    bool GetOptimizeDithering() const;
    int GetOptimizeQuality() const;
    bool GetOptimizeProgressive() const;
    bool IsOptimizeJpeg() const;
    // The optimize commands: Preview in Browser, Save Optimized (again to the optimized path),
    // Save Optimized As, Add To Master Palette and Color Table.
    void OnPreviewInBrowser();
    bool OnSaveOptimized();
    void OnSaveOptimizedAs() { SaveOptimizedImage(); }
    void OnAddToMasterPalette();
    void OnColorTable();
    // Bytes of the last optimized file written (0 none).
    std::uint32_t optimizedFileSize = 0;
    // The private folder of this document's preview files (empty until the first one).
    std::string previewFolder;
    // Made with the document and deleted with it; never null.
    std::unique_ptr<OptimizeSettings> optimize;
    std::unique_ptr<CColorTable> colorTable;

    std::int32_t resolutionX = 96; // dots per inch
    std::int32_t resolutionY = 96;
    // The TIFF compression code: the source file's, or the one the TIFF options chose (1 none).
    std::int32_t tiffCompression = 1;
    // The JPEG options' "Save sound" choice: whether a JPEG save writes the sound back.
    std::int32_t keepSound = 1;
    // Named data blocks the readers found in the source file and the writers put back.
    platform::NamedBlockList dataBlocks;

    ImageFileType fileType = 0; // type of the source file; 0 until saved in a format
    // Raised by every new document; names its auto-save file.
    const unsigned documentNumber;
    std::int32_t fileVersion = 3; // of the engine file it was read from
    // The source file's interlacing (GIF, PNG) or progressive coding (JPEG).
    std::int32_t formatParameter = 0;
    std::int32_t storedValue = 0; // kept in the engine file beside the resolution
    std::string webName; // "web" and the path
    std::string imageMapFileName; // the path with ".htm" (HTML image maps) or ".map"
    // The document's one path (none until one is made or read).
    std::unique_ptr<PathRecord> pathRecord;
    bool embedded = false; // made for someone else's use, never shown to the user
    // The window side's record of the document's frame (none without windows).
    void* frame = nullptr;

    // ---- image-map areas ----
    // Owned; the head is drawn first (bottom), the tail last (top).
    std::list<CDrawObj*> drawObjects;
    // The image-map view while it exists (it sets and clears this).
    DrawObjView* imageMapView = nullptr;
    DrawObjView* GetImageMapView() const { return imageMapView; }
    // Appends at the top, makes the document its owner, marks the document modified.
    void AddDrawObject(CDrawObj* area);
    // When listed: takes it out, marks the document modified, and the image-map view forgets it.
    void RemoveDrawObject(CDrawObj* area);
    void DeleteDrawObject(CDrawObj* area);
    // The topmost area whose hit test takes the point (image coordinates); null when none.
    CDrawObj* HitTestDrawObject(platform::POINT point) const;
    // The image-map view's selection becomes this area alone.
    void SelectDrawObject(CDrawObj* area);
    // Moves the area right after the reference (at the tail for null), or to the head with
    // before set and a null reference; false when either is not listed.
    bool ReorderDrawObject(CDrawObj* area, CDrawObj* reference, bool before);

private:
    CChannel* moveChannelOnePlace(CChannel* channel, bool up);
    // The shared bodies of the effects and their commands: the glow of the reference layer's
    // shape onto the glow layer, and the embossed pattern border traced from the reference.
    void applyGlow(CSprite* reference, CSprite* glow, int width, COLORREF colour);
    void applyBorder3D(CSprite* reference, int width, CDibImage* pattern);

    void ClearCompositeArea(const RECT& area);
    void CompositeLayers(const RECT& area);

    std::unique_ptr<CDibImage> composite_;
    bool compositeStarted_ = false;
    std::unique_ptr<CDibImage> preview_;
    // Channel 0, channel 1, and channels 2 to 4 together.
    std::array<bool, 3> previewValid_ {};

    void freeHistory();
    void dropOldestStep();
    // Frees every step the redo array holds: a new change starts a new line of history.
    void dropRedoSteps();

    // Tells the views of the mode entered (with the image they show) and takes the mode's path
    // name; the title stays when that mode has no path yet.
    void announceMode(CDibImage* shown, const std::string& path);
    // Puts the view of a mode other than the edit mode in place and sets the mode, keeping
    // what the edit mode needs for its return when it is the one left; false when the view
    // cannot be made.
    bool enterMode(int mode);
    bool showOptimizeView();

    std::string path_;
    std::string title_;
    // Write time (nanoseconds) and size of the file when this document last read or wrote it;
    // -1 for a file that was not there.
    std::pair<std::int64_t, std::int64_t> fileStamp_ { -1, -1 };
    // The auto-save file this document wrote (empty when none): removed on save and close.
    std::string autoSaveFile_;
    void loadDocumentFile(platform::CArchive& ar);
    // Fills this document, emptied, from the file by its type, with steps refused: 0 when it
    // read, otherwise the message of the failure (none for a read the user cancelled). Nothing
    // is shown and the path name is not set.
    unsigned readDocumentFile(const std::string& path);
    // What an open does once the file read: the export settings, the path name, the views and
    // the modified flag.
    void finishOpening(const std::string& path);
    // Makes the image (taken over) the locked "Background" layer and the canvas its size.
    CSprite* addBackgroundLayer(CDibImage* image);
    void storeDocumentFile(platform::CArchive& ar);
    // The change that stood newest at the last save or open, and whether the picture has since
    // changed in a way no Undo takes back.
    std::uint64_t savePoint_ = 0;
    bool savePointLost_ = false;
    std::uint64_t lastSerial_ = 0;
    // The change that the oldest kept step stands on: the newest one of the steps freed before it.
    std::uint64_t baseChange_ = 0;
    std::uint64_t newestChange() const;
    // The kept step that changes refused while recording is off belong to (0: none).
    std::uint64_t joinedStep_ = 0;
    // Whether a change refused now belongs to the joined step and leaves the save point as it is.
    bool joinsKeptStep() const;
    // Whether the layered image had unsaved changes when the edit mode was left: the other
    // modes keep a modified flag of their own file.
    bool imageModified_ = false;

    std::vector<std::unique_ptr<UndoRecord>> undo_;
    std::vector<std::unique_ptr<UndoRecord>> redo_;
    int stepCount_ = 0;
    int adjustmentHolds_ = 0;
    // The debugging build stops when a change that is not the adjustment's reaches the document
    // while one holds it (`what` names the change).
    void stopIfAdjustmentHolds(const char* what) const;
    int groupDepth_ = 0;
    int changeCount_ = 0;
    // Set while an undo or a redo runs its steps: what they record is not a new change.
    bool replaying_ = false;
    // How many roads hold their own work (OwnWork) now.
    int ownWorkHolds_ = 0;
    // Whether steps made now are kept: the level limit allows them, or a road holds its work.
    bool stepsKept() const;
    // Frees the oldest steps the level limit no longer allows.
    void trimToLevelLimit();
};

// The path as a title of at most `limit` characters: whole when it fits, else the root's first
// folder, "/..." and the longest tail from a '/' that fits, else the file name alone.
std::string ShortenPathTitle(const std::string& path, std::size_t limit = 60);
// The absolute, normalised form of the path a document keeps as its path name.
std::string FullPathName(const std::string& path);

// Marks the thumbnail of every layer image of the document for rebuilding (its cached
// previews are released).
void InvalidateLayerThumbnails(CImageDoc* document);
// The engine's own clipboard image (owned here) and how it is to be placed.
struct InternalClipboard {
    CDibImage* image = nullptr;
    std::int32_t placement = 0;
};
InternalClipboard& InternalClipboardImage();
void FreeInternalClipboardImage();

// Installs the document subsystem's services for the image core and the pixel engine (once).
void InstallDocumentServices();
// Gives the paint core the documents' selection, switches, undo and redrawing.
void InstallPaintServices();

} // namespace engine
