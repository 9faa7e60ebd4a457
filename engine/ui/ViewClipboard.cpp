// The editing view's clipboard commands: copy, copy merged, cut, clear and the three pastes.
// The clipboard carries the picture for other programs and the editor's own record of the image
// beside it; a paste prefers the record, which keeps the alpha plane and the copied position.
// A command that fails leaves the clipboard and the document as they were.
#include "engine/core/DibImage.h"
#include "engine/core/Utilities.h"
#include "engine/core/ui/DibImageUi.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/ClipboardRecord.h"
#include "engine/document/Sprite.h"
#include "engine/document/Undo.h"
#include "engine/res/resource.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/ClipboardImage.h"
#include "platform/msgbox.h"
#include "platform/waitcursor.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

namespace {

// A copy or cut whose every pixel is clear holds nothing to paste.
bool nothingToPaste(const CDibImage* image)
{
    // A missing image counts as empty, so callers can pass on the result of an extraction without
    // testing it first.
    if (!image)
        return true;
    // Without an alpha plane no pixel can be clear, so there is something to paste.
    if (!image->alpha)
        return false;
    // Widening before the multiplication keeps a large image from overflowing int. The plane is
    // read as one byte per pixel with no padding between rows. A zero count makes all_of true, so
    // an image of no size is also nothing to paste.
    const std::size_t count = static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height);
    return std::all_of(image->alpha, image->alpha + count, [](std::uint8_t a) { return a == 0; });
}

std::string pasteFailure(const char* why)
{
    return LoadResCString(res::IDS_PASTE_FAILED) + "\n\n" + why;
}

const char* recordFailure(ClipboardRecordError error)
{
    switch (error) {
    case ClipboardRecordError::tooLarge:
        return "The image on the clipboard is too large to paste.";
    case ClipboardRecordError::unsupported:
        return "The image on the clipboard has a colour depth no layer can hold. Copy it again from a "
               "colour or grey image.";
    // Covers damaged records and any error without a text of its own, so the user always gets a
    // reason.
    default:
        return "The image on the clipboard is damaged or incomplete. Copy it again.";
    }
}

constexpr const char* kNoMemory = "There is not enough memory. Close unused windows and try again.";

} // namespace

// The result tells whether the id belongs to the clipboard commands, not whether the command
// worked. Failures are reported inside the commands.
bool CImageObjectView::OnClipboardCommand(unsigned id)
{
    switch (id) {
    case res::ID_EDIT_COPY:
        CopyToClipboard();
        return true;
    case res::ID_COPY_MERGED:
        OnCopyMerged();
        return true;
    case res::ID_EDIT_CUT:
        CutToClipboard();
        return true;
    case res::ID_EDIT_CLEAR:
        ClearSelection();
        return true;
    case res::ID_EDIT_PASTE:
        PasteAsLayer();
        return true;
    case res::ID_PASTE_SAME_LOCATION:
        OnPasteSameLocation();
        return true;
    case res::ID_PASTE_INTO_SELECTION:
        OnPasteIntoSelection();
        return true;
    default:
        return false;
    }
}

// Returns false for a foreign id and leaves *enabled untouched, so another handler can decide.
bool CImageObjectView::OnUpdateClipboardCommand(unsigned id, bool* enabled)
{
    CImageDoc& doc = GetDocument();
    switch (id) {
    case res::ID_EDIT_COPY:
    case res::ID_COPY_MERGED:
    case res::ID_EDIT_CUT:
    case res::ID_EDIT_CLEAR:
        *enabled = doc.UpdateClipboardCommand();
        return true;
    case res::ID_EDIT_PASTE:
        *enabled = ClipboardHasImage();
        return true;
    case res::ID_PASTE_INTO_SELECTION:
        *enabled = ClipboardHasImage() && !doc.NothingSelected();
        return true;
    // Asks for the editor's own record, not just any picture, because the copied position travels
    // only in the record.
    case res::ID_PASTE_SAME_LOCATION:
        *enabled = ClipboardHasImageRecord();
        return true;
    default:
        return false;
    }
}

bool CImageObjectView::PutImageOnClipboard(CDibImage* image)
{
    // The engine:: prefix is needed, since the member CopyToClipboard hides the free function of
    // that name. A null image stops before the record is built.
    return image && engine::CopyToClipboard(*image, StoreClipboardRecord(*image));
}

// Shared path of the two copy commands: extract, refuse an empty result, then store. The parameter
// is a plain function pointer, so the lambdas passed in cannot capture and get the document as an
// argument.
void CImageObjectView::CopyOut(CDibImage* (*extract)(CImageDoc&))
{
    platform::WaitCursor wait;
    bool copied = false;
    try {
        // The extractor hands over ownership with its raw pointer, and the unique_ptr frees the
        // image on every way out, including an exception.
        std::unique_ptr<CDibImage> copy(extract(GetDocument()));
        // The emptiness test comes first so that a fully clear copy does not replace what the
        // clipboard holds.
        copied = !nothingToPaste(copy.get()) && PutImageOnClipboard(copy.get());
    } catch (const std::exception&) {
        copied = false;
    }
    if (!copied)
        platform::MessageBox(LoadResCString(res::IDS_COPY_FAILED));
}

void CImageObjectView::CopyToClipboard()
{
    CopyOut([](CImageDoc& doc) { return doc.CopyToClipboardImage(doc.GetActiveImage(), false); });
}

void CImageObjectView::OnCopyMerged()
{
    CopyOut([](CImageDoc& doc) -> CDibImage* {
        // What is seen: the composite is brought up to date over the part to copy first.
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        doc.GetSelectionBox(&x1, &y1, &x2, &y2);
        // The box is given by two corners but the call takes a size: x1 10 and x2 50 give a width
        // of 40.
        doc.CompositeArea(x1, y1, x2 - x1, y2 - y1);
        return doc.ExtractSelection(doc.GetCompositeImage(), false, true);
    });
}

void CImageObjectView::CutToClipboard()
{
    platform::WaitCursor wait;
    CImageDoc& doc = GetDocument();
    // Whatever the undo settings, a failure takes back the command's own steps and no other.
    CImageDoc::OwnWork work(doc);
    bool cut = false;
    try {
        // The group makes the whole cut one undo step. It is closed before the clipboard is tried,
        // so a refusal there has to take back a finished step, which is what the OwnWork object is
        // for.
        doc.BeginUndoGroup(res::IDS_UNDO_CUT_CLEAR);
        std::unique_ptr<CDibImage> part(doc.CutToClipboardImage(doc.GetActiveImage(), false));
        doc.EndUndoGroup(res::IDS_UNDO_CUT_CLEAR);
        cut = !nothingToPaste(part.get()) && PutImageOnClipboard(part.get());
    } catch (const std::exception&) {
        cut = false;
    }
    if (!cut) {
        // Nothing reached the clipboard, so nothing may have left the image either.
        work.TakeBack();
        platform::MessageBox(LoadResCString(res::IDS_CUT_FAILED));
        return;
    }
    // Reached only after a successful cut, because the failure branch returns.
    doc.UpdateAllViews(kHintRefreshActiveImage, nullptr);
}

void CImageObjectView::ClearSelection()
{
    platform::WaitCursor wait;
    CImageDoc& doc = GetDocument();
    CImageDoc::OwnWork work(doc);
    try {
        // Unlike a cut, this never touches the clipboard. Any standard exception undoes the work
        // and is reported as low memory.
        doc.EraseSelectedArea(doc.GetActiveImage(), nullptr, res::IDS_UNDO_DELETE);
    } catch (const std::exception&) {
        work.TakeBack();
        platform::MessageBox(LoadResCString(res::IDS_MEMORY_LOW));
    }
}

void CImageObjectView::PasteAsLayer()
{
    PasteFromClipboardAs(0);
}

void CImageObjectView::OnPasteSameLocation()
{
    PasteFromClipboardAs(2);
}

void CImageObjectView::OnPasteIntoSelection()
{
    PasteFromClipboardAs(1);
}

namespace {

// The image of the editor's own record; null without a record or for a refused one.
std::unique_ptr<CDibImage> readClipboardRecord(CImageDoc* document, std::string* failure)
{
    std::optional<std::vector<std::uint8_t>> record = ClipboardImageRecord();
    // No record is not a failure: the text stays empty and the caller sees only null. The text is
    // set when a record exists but could not be loaded.
    if (!record)
        return nullptr;
    ClipboardRecordResult read = LoadClipboardRecord(*record, document);
    if (!read.image && failure)
        *failure = pasteFailure(recordFailure(read.error));
    // std::move is required, since a member of a local object is not moved implicitly on return
    // and a unique_ptr cannot be copied.
    return std::move(read.image);
}

} // namespace

// Null with an empty failure text means there was nothing to read. Null with a text means
// something was there but was refused.
std::unique_ptr<CDibImage> ClipboardImage(CImageDoc* document, std::string* failure)
{
    if (!ClipboardHasImage())
        return nullptr;
    // Once a record exists its result is final: a refused record is reported, and the plain
    // picture beside it is not tried instead.
    if (ClipboardHasImageRecord())
        return readClipboardRecord(document, failure);
    auto image = std::make_unique<CDibImage>();
    if (!PasteFromClipboard(*image)) {
        if (failure)
            *failure = pasteFailure(recordFailure(ClipboardRecordError::damaged));
        return nullptr;
    }
    // The plain picture knows no document, so it is attached here. The record's loader is given
    // the document as an argument.
    image->document = document;
    return image;
}

CDibImage* CImageObjectView::ReadClipboardImage(std::string* failure)
{
    // release() passes ownership to the caller, who must delete the image or wrap it again, as
    // PasteFromClipboardAs does with GetClipboardImage.
    return readClipboardRecord(&GetDocument(), failure).release();
}

CDibImage* CImageObjectView::GetClipboardImage(std::string* failure)
{
    return ClipboardImage(&GetDocument(), failure).release();
}

// The three paste commands differ only in the placement: 0 for a plain paste, 1 into the
// selection, 2 at the copied position. An empty clipboard ends the command silently.
void CImageObjectView::PasteFromClipboardAs(int placement)
{
    if (!ClipboardHasImage())
        return;
    CImageDoc& doc = GetDocument();
    CImageDoc::OwnWork work(doc);
    std::string failure;
    try {
        std::unique_ptr<CDibImage> image(GetClipboardImage(&failure));
        if (image) {
            // Only a paste into the selection names the active image as its base. The other
            // placements pass null.
            CDibImage* base = placement == 1 ? doc.GetActiveImage() : nullptr;
            // The pointer is lent: the unique_ptr still owns the image and frees it at the end of
            // the block.
            InsertImageLayer(&doc, base, placement, image.get(), 0, 0, false);
        }
    } catch (const std::exception&) {
        work.TakeBack();
        failure = pasteFailure(kNoMemory);
    }
    // The message waits until the work is done or taken back. An empty text means that no failure
    // was recorded.
    if (!failure.empty())
        platform::MessageBox(failure);
}

} // namespace engine
