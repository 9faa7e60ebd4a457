// What the image core takes from the engine's other subsystems (pixel engine, documents,
// browser, editor window). Each service is a seam: its owning subsystem installs the real
// implementation when it starts; until then a plain default keeps the core usable on its own.
#pragma once

#include "engine/core/EngineSettings.h"
#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/messages.h"
#include "platform/namedblock.h"
#include "platform/threads.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class CDibImage;
class CImageDoc;

// One recorded step's operations: apply reverses (redo 0) or repeats (redo 1) the change;
// release frees the step's data (side 0 from the undo list or refused at once, 1 from the redo
// list).
using UndoApply = int (*)(CImageDoc* doc, int redo, int kind, void* data);
using UndoFree = void (*)(int side, int kind, void* data);

// What a document tells the save operations of its images; the defaults stand for no document.
struct DocumentSaveValues {
    std::int32_t jpegQuality = 75; // the quality of the document's optimize settings
    platform::COLORREF transparentColor = 0; // the document's transparent colour, white when it has none
    std::int32_t interlace = 0; // GIF and PNG interlacing, as the source file had it or the options chose
    std::int32_t progressive = 0; // JPEG, likewise
    std::int32_t keepSound = 1; // the keep-sound choice of its JPEG options
    // The optimize settings' own values, for the optimized save.
    std::int32_t optimizeTransparency = 0;
    platform::COLORREF optimizeTransparentColor = 0;
    std::int32_t optimizeInterlace = 0;
};

// Document services used by images that belong to a document.
using UndoCallback = void (*)(void* record);
class DocumentServices {
public:
    virtual ~DocumentServices() = default;
    // Appends an undo step titled by the string id; restore runs on undo and redo, release
    // when the step is discarded. False when the step could not be recorded.
    virtual bool AddUndo(
        CImageDoc* doc, unsigned descriptionId, void* record, int kind, UndoCallback restore, UndoCallback release)
        = 0;
    // Records a step with the document's full step fields; the data belongs to the document
    // from then on (freed at once when the step is not kept). False when nothing was kept.
    virtual bool AddUndoStep(CImageDoc* doc, unsigned descriptionId, void* data, int plain, int kind, int extra,
        int counts, UndoApply apply, UndoFree release)
    {
        (void)doc, (void)descriptionId, (void)plain, (void)extra, (void)counts, (void)apply;
        if (release)
            release(0, kind, data);
        return false;
    }
    // Undoes the last recorded step without keeping it for redo; false when there is none.
    virtual bool UndoSteps(CImageDoc* doc) = 0;
    // Asks the document's views to repaint an area (document coordinates).
    virtual void InvalidateAreas(CImageDoc* doc, const platform::RECT* first, const platform::RECT* second) = 0;
    // Horizontal resolution of the document in dots per inch.
    virtual int HorizontalResolution(const CImageDoc* doc) = 0;
    // The bounding box of the document's selection channel in document coordinates; false when
    // there is no selection, the image is the selection's own mask, or the box is empty.
    virtual bool SelectionBox(CImageDoc* doc, const CDibImage* image, platform::RECT* box)
    {
        (void)doc, (void)image, (void)box;
        return false;
    }
    // Forgets the document's cached composite of its layers.
    virtual void ResetCompositeCache(CImageDoc* doc) { (void)doc; }
    // Whether the document keeps the steps it is given (false while undo is off), so that
    // callers can spare the copies a step would hold.
    virtual bool KeepsUndoSteps(const CImageDoc* doc)
    {
        (void)doc;
        return true;
    }
    // The document's list of named data blocks, which the format readers fill and the writers
    // read; null when the document keeps none.
    virtual platform::NamedBlockStore* DataBlocks(CImageDoc* doc)
    {
        (void)doc;
        return nullptr;
    }
    // The document's resolution in dots per inch, and a reader's change of it.
    virtual void GetResolution(const CImageDoc* doc, int& horizontal, int& vertical)
    {
        horizontal = vertical = HorizontalResolution(doc);
    }
    virtual void SetResolution(CImageDoc* doc, int horizontal, int vertical) { (void)doc, (void)horizontal, (void)vertical; }
    // What a load records of its source file: the depth and compression it was read with, its
    // transparency (the flag and the transparent colour, -1 for none) and its interlace or
    // progressive flag.
    virtual void SetSourceDepth(CImageDoc* doc, int depth) { (void)doc, (void)depth; }
    virtual void SetSourceCompression(CImageDoc* doc, int compression) { (void)doc, (void)compression; }
    virtual void SetSourceTransparency(CImageDoc* doc, int flag, platform::COLORREF colour)
    {
        (void)doc, (void)flag, (void)colour;
    }
    virtual void SetSourceInterlace(CImageDoc* doc, int interlace) { (void)doc, (void)interlace; }
    virtual DocumentSaveValues SaveValues(CImageDoc* doc)
    {
        (void)doc;
        return {};
    }
    // The TIFF compression code the document was read with or will be written with (1 none).
    virtual int TiffCompression(const CImageDoc* doc)
    {
        (void)doc;
        return 1;
    }
    virtual void SetTiffCompression(CImageDoc* doc, int compression) { (void)doc, (void)compression; }
    // Adds a channel named "TIFF Channel" (black, not shown) holding the values, one byte a pixel
    // from the top row, and makes it the active channel; false when none was added.
    virtual bool AddTiffChannel(CImageDoc* doc, int width, int height, const std::uint8_t* values)
    {
        (void)doc, (void)width, (void)height, (void)values;
        return false;
    }
    // Adds a channel of the name and opacity (black, not shown) holding the values, one byte a
    // pixel from the top row, and makes it the active channel; false when none was added.
    virtual bool AddChannel(
        CImageDoc* doc, const char* name, int opacity, int width, int height, const std::uint8_t* values)
    {
        (void)doc, (void)name, (void)opacity, (void)width, (void)height, (void)values;
        return false;
    }
    // A road that may have to take its own work back holds the document while it works (its
    // steps kept whatever the undo level limit, the redo list aside); the hold ends keeping
    // the work or taking back exactly that work. Null: the document holds nothing.
    virtual void* HoldOwnWork(CImageDoc* doc)
    {
        (void)doc;
        return nullptr;
    }
    virtual void EndOwnWork(void* hold, bool keep) { (void)hold, (void)keep; }
};
// Installs the document subsystem's services (null removes them); returns the previous ones.
DocumentServices* SetDocumentServices(DocumentServices* services);
DocumentServices* GetDocumentServices();
// Records a step in the document through the installed services; without a document or
// services the data is released at once. False when nothing was kept.
bool RecordUndoStep(CImageDoc* doc, unsigned descriptionId, void* data, int plain, int kind, int extra, int counts,
    UndoApply apply, UndoFree release);

// True when the document would keep an undo step recorded now.
bool UndoStepsKept(const CImageDoc* doc);

// The document's hold on a road's own work through the installed services; kept unless
// TakeBack is called.
class OwnWorkHold {
public:
    explicit OwnWorkHold(CImageDoc* doc);
    ~OwnWorkHold() { end(true); }
    OwnWorkHold(const OwnWorkHold&) = delete;
    OwnWorkHold& operator=(const OwnWorkHold&) = delete;
    void TakeBack() { end(false); }

private:
    void end(bool keep);
    DocumentServices* services_ = nullptr;
    void* hold_ = nullptr;
};

// Pixel engine caches tied to an image.
struct PixelEngineHooks {
    // Forgets the image wherever the pixel engine keeps it (the clone tool's source).
    void (*forgetImage)(CDibImage* image) = nullptr;
    // Frees the cached previews of an image and clears the pointer.
    void (*invalidatePreviews)(void** previewCache) = nullptr;
};
PixelEngineHooks& GetPixelEngineHooks();
void PixelCacheForgetImage(CDibImage* image);
void PreviewCacheInvalidate(void** previewCache);
// Similarity 0..255 of a pixel to the seed by the largest byte difference (alpha taking part
// as one more byte when the image has an alpha plane; a transparent pixel is never similar):
// 255 within the threshold; beyond it 0, or with antialias a strength falling to 0 at one and a
// half thresholds, so edges come out soft. The difference is symmetric, so a caller may pass
// the pixel as the seed.
int PixelColorDifference(const std::uint8_t* seed, const std::uint8_t* pixel, int pixelAlpha, bool antialias,
    int threshold, int colourBytes, bool hasAlpha);

// The process-wide lock held while JPEG thumbnails are decoded.
platform::CriticalSection& ThumbnailCriticalSection();

// Shell item ids. A folder item here is one path component; an item id is its length as a
// 16-bit count (including the count itself) followed by the component's bytes, and an item
// id list is a run of them closed by a zero count.
struct SHITEMID {
    std::uint16_t cb;
    std::uint8_t abID[1];
};
using ITEMIDLIST = SHITEMID;
// The absolute item id list of a path (made absolute and normalized); null for an empty or
// unusable path. The list lives until the next call with the same path.
const ITEMIDLIST* PathToItemIdList(const std::string& path);
// The path an item id list stands for ("/" for an empty list).
std::string ItemIdListToPath(const ITEMIDLIST* list);
// The folder where programs are installed, from the profile's stand-in for the system value
// (section "SOFTWARE\Microsoft\Windows\CurrentVersion", key "ProgramFilesDir"), else /usr/local.
bool GetProgramFilesDir(std::string& out);

// The engine's main window (the settings block's), the owner of shell operations; null while
// there is none.
platform::MessageTarget* EngineMainWindow();
void SetEngineMainWindow(platform::MessageTarget* window);

} // namespace engine
