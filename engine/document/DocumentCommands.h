// The editor's commands as plain code sees them: the update record a command's update handler
// fills, the chain of command targets a command travels, and the document's command map.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace engine {

class CImageDoc;

// What an update handler says of a command; the window side applies it to every menu item and
// button of the id. Without a text the items keep their own.
struct CCmdUI {
    unsigned id = 0;
    bool enabled = false;
    bool checked = false;
    std::optional<std::string> text;

    void Enable(bool on = true) { enabled = on; }
    void SetCheck(bool on = true) { checked = on; }
    void SetText(std::string value) { text = std::move(value); }
};

// One link of the command chain (view, document, frame, application).
class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;
    // True when this target has a handler for the id; it has then filled the record.
    virtual bool OnUpdateCommand(unsigned id, CCmdUI& ui) = 0;
    // Runs the handler. The chain calls it only after OnUpdateCommand claimed the id enabled.
    virtual void OnCommand(unsigned id) = 0;
    // True for the links that work on a document or its view: a pending adjustment is committed
    // before their commands run.
    virtual bool WorksOnDocument() const { return false; }
    // The picture this link's commands work on (null: none), which the dialogs they open hold.
    virtual CImageDoc* Picture() const { return nullptr; }
};

// The first target of the chain (null links are skipped) that has a handler fills the record;
// false, with the record disabled, when none has one.
bool RouteUpdate(std::span<CCmdTarget* const> chain, unsigned id, CCmdUI& ui);
// The first target that has a handler answers: its update handler is asked and the command
// runs only when enabled. False when nothing ran (unknown or disabled).
bool RouteCommand(std::span<CCmdTarget* const> chain, unsigned id);

// One row of the document's command map: a command handler (null while the command waits for
// the code that builds it, which leaves the command disabled) and its update handler.
struct DocumentCommand {
    unsigned id;
    void (*handler)(CImageDoc&);
    void (*update)(CImageDoc&, CCmdUI&);
};
std::span<const DocumentCommand> DocumentCommandMap();
const DocumentCommand* FindDocumentCommand(unsigned id);

// The two enable rules most document commands share: an active layer outside the image-map
// mode, and a layer image that pixel commands may change.
void HasActiveLayerUpdate(const CImageDoc& document, CCmdUI& ui);
void CanEditLayerImage(const CImageDoc& document, CCmdUI& ui);

// The document as a link of the command chain.
class DocumentCommandTarget : public CCmdTarget {
public:
    explicit DocumentCommandTarget(CImageDoc& document)
        : document_(document)
    {
    }
    bool OnUpdateCommand(unsigned id, CCmdUI& ui) override;
    void OnCommand(unsigned id) override;
    bool WorksOnDocument() const override { return true; }
    CImageDoc* Picture() const override { return &document_; }

private:
    CImageDoc& document_;
};

// Save to the document's own path: the layered file in the edit mode, else the writer of the
// document's type; in the optimize view the optimized export to its file. False when nothing
// was written; a document without a path, or of a type no writer takes, goes to Save As.
bool OnFileSave(CImageDoc& document);
// Save As (57604): in the edit mode the file dialog, then the save in the format chosen (the
// engine's own when no writer serves); false when cancelled or nothing was written.
bool OnFileSaveAs(CImageDoc& document);
// Before a document closes: a modified one asks whether to save it first. False when the user
// cancels or the save fails.
bool SaveModified(CImageDoc& document);
// Whether the document holds anything unsaved: its mode's own file, or the layered image kept
// unsaved while the optimize or image-map mode is shown.
bool HasUnsavedWork(const CImageDoc& document);
// Saves what the document holds unsaved. An image left unsaved behind another mode is saved in
// the edit mode, to the image's own file; the document then stays in the edit mode. False when
// the mode cannot be left or the save fails.
bool SaveUnsavedWork(CImageDoc& document);

} // namespace engine
