// What holds a picture is known to the picture. Whatever keeps a pointer into a picture's layers,
// channels, images, undo records or path while an event loop can run (a modal dialog, a message
// box, a file chooser, a menu, a print loop, a held drag) takes a hold on that picture for that
// time, and says whether the hold can be ended or must be waited for:
//
//     // Ended as its Cancel: `end` puts back what the holder changed and closes it (answers
//     // whether it ended anything). The holder's own code after the loop then finds nothing to do.
//     const PictureHold hold(&document, [&] { return dialog.reject(), true; });
//     // Or run a loop holding the picture with every modal window it opens, cancelled as one:
//     const int answer = RunHoldingModalWindows(&document, [&] { return dialog.DoModal(); });
//     // Must be waited for (a print between copies, a drag in progress): no end.
//     const PictureHold busy(&document);
//     ... the loop runs ...
//     if (hold.Ended()) return;  // a road ended it: what it held may be gone; find nothing again
//
// A holder of no picture (Preferences, About, a file picker) takes no hold, and no picture's road
// touches it. The roads that free or replace a picture's contents (the file watch's reload,
// ReloadDocument, the auto-save's write, a close, DeleteContents, the session's end) ask the
// picture: EndHoldsOn ends its endable holds first, newest first; PictureHeld then says whether a
// hold that must be waited for remains, and the road waits (the reload comes when the last such
// hold lets go, the auto-save skips its turn, a close is called off).
#pragma once

#include <functional>

namespace engine {

class CImageDoc;

class PictureHold {
public:
    // A null document holds nothing: the hold is not registered.
    explicit PictureHold(CImageDoc* document, std::function<bool()> end = {});
    ~PictureHold();
    PictureHold(const PictureHold&) = delete;
    PictureHold& operator=(const PictureHold&) = delete;

    bool Endable() const { return static_cast<bool>(end_); }
    // Whether a road ended anything of the holder's while the hold was taken: the holder
    // answers as its Cancel.
    bool Ended() const { return ended_; }
    // Ends it, as a road does; it may be called again (a road before the holder's window opened
    // found nothing to end). True when that ended anything.
    bool End();

    CImageDoc* const document;

private:
    std::function<bool()> end_;
    bool ended_ = false;
};

// Ends every endable hold on the document (on every document for null), newest first: a holder
// opened over another puts back its own work before the one under it does. True when any ended.
bool EndHoldsOn(const CImageDoc* document);
// True while a hold that must be waited for is on the document.
bool PictureHeld(const CImageDoc& document);
// Whether any hold is on the document, endable or not.
bool AnyHoldOn(const CImageDoc& document);
// A change of the document's file waits for the holds that must be waited for: once the last of
// them lets go, the file is looked at again (through its frame, after the holder returned).
void FileChangeWaitsForHolds(const CImageDoc& document);
// Whether a change of the document's file waits so.
bool FileChangeWaits(const CImageDoc& document);

// The windows' side of the modal windows, installed with the editor's windows: how many are open,
// one over another, and the Cancel of those opened above that many, the newest first (true when
// one was open). Without the windows nothing is open.
struct ModalWindows {
    int (*open)() = nullptr;
    bool (*cancelAbove)(int count) = nullptr;
};
// Installs them; returns those installed before.
ModalWindows SetModalWindows(ModalWindows windows);
ModalWindows GetModalWindows();

// Runs the loop (a dialog's DoModal, a question) holding the picture, the hold's end answering
// every modal window the loop opened as its Cancel; `ended` tells whether a road ended it. A null
// document: run without a hold.
int RunHoldingModalWindows(CImageDoc* document, const std::function<int()>& run, bool* ended = nullptr);

} // namespace engine
