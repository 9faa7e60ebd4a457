// The engine's layered image document: its undo history, canvas, layers, selection and
// saved channels, and its creation from a new-document request or a file.
#pragma once

#include "engine/core/EngineSettings.h"
#include "engine/document/Undo.h"
#include "platform/messages.h"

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
    void SetPathName(const std::string& path) { path_ = path; }
    const std::string& GetTitle() const { return title_; }
    void SetTitle(const std::string& title) { title_ = title; }
    bool IsModified() const { return modified_; }
    void SetModifiedFlag(bool modified = true) { modified_ = modified; }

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

// Installs the document subsystem's services for the image core and the pixel engine (once).
void InstallDocumentServices();

} // namespace engine
