// The document manager and the editor's multi-document template: every document of the engine
// is made, framed and discarded here.
#pragma once

#include "engine/document/CImageDoc.h"

#include <functional>
#include <memory>
#include <vector>

namespace engine {

// What the template asks of the editor window. Without one (no window system) documents get
// no frame.
class DocumentFrameHost {
public:
    virtual ~DocumentFrameHost() = default;
    // Makes the document's frame with its view inside the main frame; false on failure.
    virtual bool CreateDocumentFrame(CImageDoc& document) = 0;
    // The view's initial update and the frame's activation (shown inside the hidden main frame
    // when asked).
    virtual void InitialUpdateFrame(CImageDoc& document, bool makeVisible) = 0;
    // Destroys the document's frame and view; nothing when it has none.
    virtual void DestroyDocumentFrame(CImageDoc& document) = 0;
    // Replaces the view in the document's pane by a new view of the mode's kind (ViewMode);
    // false, with the old view kept, when the frame has no view or that kind cannot be made.
    virtual bool CreateViewOfClass(CImageDoc& document, int mode)
    {
        (void)document, (void)mode;
        return false;
    }
    // Copies the editing view's zoom, scroll position, display value and tool into the
    // document's saved view state, and back into a new editing view.
    virtual void SaveViewState(CImageDoc& document) { (void)document; }
    virtual void RestoreViewState(CImageDoc& document) { (void)document; }
    // The document's title or path changed: its window shows the new title.
    virtual void DocumentTitleChanged(CImageDoc& document) { (void)document; }
    // The short warning sound.
    virtual void Beep() { }
    // Presses the main frame's button of the focused document's view mode and releases the
    // other; the document asks after each mode change.
    virtual void UpdateViewModeButtons() { }
    // The document's frame watches its file for changes made on disk (OnFileChanged).
    virtual void WatchDocumentFile(CImageDoc& document) { (void)document; }
    // A change of the document's file that waited for a hold on it is looked at again, once the
    // holder's own code has returned.
    virtual void LookAtFileAgain(CImageDoc& document) { document.OnFileChanged(); }
    // The editor's main frame flashes its caption until the person focuses it.
    virtual void FlashUntilFocused() { }
    // The tool (EditorToolId) of the document's editing view; without a view the tool a new view
    // would take.
    virtual int EditingViewTool(CImageDoc& document) { return document.toolId; }
    // Passes a change notice of the document to its view.
    virtual void UpdateViews(CImageDoc& document, int hint, void* hintObject)
    {
        (void)document, (void)hint, (void)hintObject;
    }
};

class CMyMultiDocTemplate {
public:
    using DocumentFactory = std::function<std::unique_ptr<CImageDoc>()>;

    CMyMultiDocTemplate(unsigned resourceId, DocumentFactory factory);
    ~CMyMultiDocTemplate();
    CMyMultiDocTemplate(const CMyMultiDocTemplate&) = delete;
    CMyMultiDocTemplate& operator=(const CMyMultiDocTemplate&) = delete;

    unsigned resourceId() const { return resourceId_; }
    void SetFrameHost(DocumentFrameHost* host) { host_ = host; }
    DocumentFrameHost* frameHost() const { return host_; }
    // Replaces the document factory (tests make documents that fail).
    void SetDocumentFactory(DocumentFactory factory) { factory_ = std::move(factory); }

    // Makes a document with its frame: new (null path) or read from the path. Null on failure,
    // with nothing of the attempt left behind; a document or frame that cannot be made shows
    // "Failed to create empty document.".
    // With a file type, the document takes it before anything is read.
    CImageDoc* OpenDocumentFile(const char* path, bool makeVisible, const ImageFileType* fileType = nullptr);
    // A new document with no frame and no view, kept by the caller and never among the
    // template's documents: the entry point's road, which may run on a thread of its own and so
    // must touch no window. Null on failure, shown as for OpenDocumentFile.
    std::unique_ptr<CImageDoc> NewWindowlessDocument();
    // Takes over a document made elsewhere and gives it a frame and view with the default title;
    // null, with the document deleted and the failure shown, when the frame cannot be made.
    CImageDoc* AdoptDocument(std::unique_ptr<CImageDoc> document);
    // Discards the document with its frame and view; false when it is not one of ours.
    bool CloseDocument(CImageDoc* document);
    void CloseAllDocuments();

    std::size_t GetDocumentCount() const { return documents_.size(); }
    const std::vector<std::unique_ptr<CImageDoc>>& documents() const { return documents_; }
    // Documents made without a path so far (the untitled numbering).
    unsigned untitledCount() const { return untitledCount_; }

private:
    void Discard(CImageDoc* document);

    unsigned resourceId_;
    DocumentFactory factory_;
    DocumentFrameHost* host_ = nullptr;
    std::vector<std::unique_ptr<CImageDoc>> documents_;
    unsigned untitledCount_ = 0;
};

// Holds the templates; adds nothing to the framework's document manager.
class CMyDocManager {
public:
    void AddDocTemplate(std::unique_ptr<CMyMultiDocTemplate> docTemplate);
    const std::vector<std::unique_ptr<CMyMultiDocTemplate>>& templates() const { return templates_; }
    void CloseAllDocuments();
    // Every document of every template that is modified, for Save All.
    std::vector<CImageDoc*> ModifiedDocuments() const;

private:
    std::vector<std::unique_ptr<CMyMultiDocTemplate>> templates_;
};

} // namespace engine
