// The holds on the pictures, in the order they were taken.
#include "engine/document/PictureHold.h"

#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/DocTemplate.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace engine {

namespace {

// Keeps two process-wide lists: the holds in the order they were taken, and the documents whose
// file change was put off. A hold enters the first list in its constructor and leaves it in its
// destructor, which also starts the put-off look at the file. EndHoldsOn only runs the holds'
// callbacks, so an ended hold stays listed until it is destroyed.
ModalWindows g_modalWindows;

std::vector<PictureHold*>& holds()
{
    static std::vector<PictureHold*> taken;
    return taken;
}

// The documents whose file changed while a hold that must be waited for was on them.
std::vector<const CImageDoc*>& waitingFiles()
{
    static std::vector<const CImageDoc*> waiting;
    return waiting;
}

} // namespace

PictureHold::PictureHold(CImageDoc* document, std::function<bool()> end)
    : document(document)
    , end_(std::move(end))
{
    if (document)
        holds().push_back(this);
}

PictureHold::~PictureHold()
{
    if (!document)
        return;
    std::erase(holds(), this);
    // A change of the file that found this hold waited: it is looked at now that nothing holds
    // the picture.
    if (Endable() || PictureHeld(*document) || !FileChangeWaits(*document))
        return;
    // Taken off before the host is called, so a hold met during that look can put the document on
    // the list afresh.
    std::erase(waitingFiles(), document);
    if (document->frame)
        if (CEngineApp* app = TheEngineApp())
            if (DocumentFrameHost* host = app->windowHost())
                host->LookAtFileAgain(*document);
}

bool PictureHold::End()
{
    if (!end_ || !end_())
        return false;
    // Set once and not cleared: a later call whose callback answers false leaves it true.
    ended_ = true;
    return true;
}

bool EndHoldsOn(const CImageDoc* document)
{
    bool ended = false;
    // A copy, because a callback may destroy holds, and their destructors erase from the live
    // list.
    const std::vector<PictureHold*> taken = holds();
    for (auto each = taken.rbegin(); each != taken.rend(); ++each) {
        // An earlier ending may have let it go.
        const auto& still = holds();
        // Compares the pointer without following it, as the hold behind it may be gone.
        if (std::find(still.begin(), still.end(), *each) == still.end())
            continue;
        if (document && (*each)->document != document)
            continue;
        if ((*each)->End())
            ended = true;
    }
    return ended;
}

bool PictureHeld(const CImageDoc& document)
{
    return std::any_of(holds().begin(), holds().end(),
        [&document](const PictureHold* each) { return each->document == &document && !each->Endable(); });
}

bool AnyHoldOn(const CImageDoc& document)
{
    return std::any_of(
        holds().begin(), holds().end(), [&document](const PictureHold* each) { return each->document == &document; });
}

ModalWindows SetModalWindows(ModalWindows windows)
{
    return std::exchange(g_modalWindows, windows);
}

ModalWindows GetModalWindows()
{
    return g_modalWindows;
}

void FileChangeWaitsForHolds(const CImageDoc& document)
{
    // Keeps each document on the list at most once.
    if (!FileChangeWaits(document))
        waitingFiles().push_back(&document);
}

bool FileChangeWaits(const CImageDoc& document)
{
    return std::find(waitingFiles().begin(), waitingFiles().end(), &document) != waitingFiles().end();
}

int RunHoldingModalWindows(CImageDoc* document, const std::function<int()>& run, bool* ended)
{
    if (ended)
        *ended = false;
    if (!document)
        return run();
    // Counted before the loop starts: with 2 windows already open, ending the hold cancels the
    // third and later ones and leaves those 2.
    const int below = g_modalWindows.open ? g_modalWindows.open() : 0;
    const PictureHold hold(document, [below] { return g_modalWindows.cancelAbove && g_modalWindows.cancelAbove(below); });
    const int answer = run();
    if (ended)
        *ended = hold.Ended();
    return answer;
}

} // namespace engine
