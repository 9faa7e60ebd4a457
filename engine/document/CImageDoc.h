// The engine's layered image document: its undo history, canvas, layers, selection and
// saved channels, and its creation from a new-document request or a file.
#pragma once

#include "engine/core/EngineSettings.h"
#include "engine/document/Sprite.h"
#include "engine/document/Undo.h"
#include "platform/messages.h"
#include "platform/namedblock.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Message that tells the history window to reload (wParam the document, lParam a 4-byte block
// the window frees).
constexpr platform::UINT kMessageHistoryReload = 1144;
// View hints.
constexpr int kHintRefreshImage = 1;
constexpr int kHintInvalidateArea = 3;
constexpr int kHintRedrawImageView = 5;
constexpr int kHintRefreshActiveImage = 9;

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
    // Runs just before the template discards the document and its frame.
    virtual void OnCloseDocument();
    // Frees everything the document holds and returns it to its new-document values.
    virtual void DeleteContents();

    const std::string& GetPathName() const { return path_; }
    // Stores the full path; the title becomes the path shortened to fit. There is no
    // recent-file list on the engine's side, so addToRecent asks for nothing here.
    void SetPathName(const std::string& path, bool addToRecent = true);
    const std::string& GetTitle() const { return title_; }
    void SetTitle(const std::string& title) { title_ = title; }
    bool IsModified() const { return modified_; }
    void SetModifiedFlag(bool modified = true) { modified_ = modified; }

    // ---- layers, selection and channels ----
    // Adds the layer: position -1 by priority on top, else at that position from the top;
    // the layer becomes active. False when it is already listed.
    bool AddLayer(CSprite* layer, int position);
    // Takes the layer off the list and keeps it for undo.
    void DeleteLayer(CSprite* layer);
    void RemoveAllLayers();
    // Makes the layer active (null: none).
    CSprite* SetActiveLayer(CSprite* layer);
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
    // Opens (kind 10) or closes (kind 11) a group of steps; both records carry the group's
    // label, so the Undo item names the group.
    void BeginUndoGroup(unsigned id) { AddUndo(id, nullptr, 0, kUndoGroupOpen, 0, 1, nullptr, nullptr); }
    void EndUndoGroup(unsigned id) { AddUndo(id, nullptr, 0, kUndoGroupClose, 0, 1, nullptr, nullptr); }
    // In the edit mode: a saved channel's mask, a layer's image or a layer mask's image.
    bool OwnsImage(const CDibImage* image) const;
    CDibImage* GetActiveImage() const;
    // "Background" for the first layer, else "Layer#" and the layer count.
    std::string MakeNewLayerName() const;

    CSpriteList layers;
    CSprite* activeLayer = nullptr;
    CSprite* floatingLayer = nullptr;
    std::vector<CSprite*> removedLayers; // owned, kept for undo
    CChannel* selection = nullptr;
    std::vector<CChannel*> savedChannels;
    std::int32_t canvasWidth = 0;
    std::int32_t canvasHeight = 0;
    std::int32_t viewMode = 3; // 1 canvas, 2 optimize, 3 edit, 4 image map
    std::int32_t transparencyFlag = 0;
    COLORREF transparentColor = 0;
    std::int32_t fileSize = 0;
    std::int32_t bitsPerPixel = 24;
    // The four channel switches compositing onto a floating layer's base forces on.
    std::array<std::uint8_t, 4> channelEnable { 1, 1, 1, 1 };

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
    bool OnUpdateClearHistory() const { return CanUndo(); }

    const std::vector<std::unique_ptr<UndoRecord>>& undoRecords() const { return undo_; }
    const std::vector<std::unique_ptr<UndoRecord>>& redoRecords() const { return redo_; }
    int undoStepCount() const { return stepCount_; }
    int changeCount() const { return changeCount_; }

    // Off while the document is being opened or built: steps are then refused.
    bool recording = true;
    // Suppresses the image-view redraw after the next undo once.
    bool busy = false;

    // The process-wide flag the editor reads to refresh after an undo or redo.
    static bool documentChanged;
    // The editor's history window (null when it does not exist).
    static platform::MessageTarget* historyWindow;

    std::int32_t resolutionX = 96; // dots per inch
    std::int32_t resolutionY = 96;
    // Named data blocks the readers found in the source file and the writers put back.
    platform::NamedBlockList dataBlocks;

    ImageFileType fileType = 0; // type of the source file; 0 until saved in a format
    bool embedded = false; // made for someone else's use, never shown to the user
    // The window side's record of the document's frame (none without windows).
    void* frame = nullptr;

private:
    void freeHistory();
    void dropOldestStep();

    std::string path_;
    std::string title_;
    bool modified_ = false;

    std::vector<std::unique_ptr<UndoRecord>> undo_;
    std::vector<std::unique_ptr<UndoRecord>> redo_;
    int stepCount_ = 0;
    int groupDepth_ = 0;
    int changeCount_ = 0;
};

// The path as a title of at most `limit` characters: whole when it fits, else the root's first
// folder, "/..." and the longest tail from a '/' that fits, else the file name alone.
std::string ShortenPathTitle(const std::string& path, std::size_t limit = 60);

// Installs the document subsystem's services for the image core and the pixel engine (once).
void InstallDocumentServices();

} // namespace engine
