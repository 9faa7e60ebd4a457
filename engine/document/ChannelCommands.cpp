// The document's saved channels as the channels window and the selection menu use them: saving
// the selection, ordering and activating channels, and the colour-channel flags.
#include "engine/document/CImageDoc.h"
#include "engine/document/PtrList.h"

#include "platform/msgbox.h"

namespace engine {

namespace {

// Indexes 2 to 4 share the third flag; -1 for any other index.
int colourFlagSlot(int index)
{
    if (index < 0 || index > 4)
        return -1;
    return index < 2 ? index : 2;
}

} // namespace

void CImageDoc::OnSaveToChannel()
{
    if (!selection)
        return;
    CChannel* copy = selection->Duplicate();
    if (!copy)
        return;
    if (copy->mask)
        SetImageVisible(*copy->mask, false);
    savedChannels.push_back(copy);
    if (IsPanelShown(kPanelChannels))
        UpdateAllViews(kHintRefreshImage, nullptr);
}

// One place toward the head (up) or the tail: the step is recorded before the move, and the
// neighbour passed is returned.
CChannel* CImageDoc::MoveChannelUp(CChannel* channel)
{
    return moveChannelOnePlace(channel, true);
}

CChannel* CImageDoc::MoveChannelDown(CChannel* channel)
{
    return moveChannelOnePlace(channel, false);
}

CChannel* CImageDoc::moveChannelOnePlace(CChannel* channel, bool up)
{
    const int index = IndexOfSavedChannel(channel);
    if (index < 0)
        return nullptr;
    CChannel* neighbour
        = up ? (index > 0 ? savedChannels[static_cast<std::size_t>(index - 1)] : nullptr)
             : PtrListNextAfter(savedChannels, channel);
    if (!neighbour) {
        platform::MessageBox(up ? "Channel cannot be raised any further" : "Channel cannot be lowered any further");
        return nullptr;
    }
    MoveChannelWithUndo(channel);
    if (up)
        PtrListMoveBefore(savedChannels, channel, neighbour);
    else
        PtrListMoveAfter(savedChannels, channel, neighbour);
    const RECT whole { 0, 0, canvasWidth, canvasHeight };
    InvalidateAreas(&whole, nullptr);
    return neighbour;
}

CChannel* CImageDoc::ActivateChannel(CChannel* channel)
{
    if (floatingLayer)
        return nullptr;
    activeChannel = channel ? channel : PtrListNextAfter(savedChannels, static_cast<CChannel*>(nullptr));
    return activeChannel;
}

void CImageDoc::SetChannelVisible(int index, int value)
{
    if (const int slot = colourFlagSlot(index); slot >= 0)
        channelVisible[static_cast<std::size_t>(slot)] = value;
}

int CImageDoc::IsChannelVisible(int index) const
{
    const int slot = colourFlagSlot(index);
    return slot >= 0 ? channelVisible[static_cast<std::size_t>(slot)] : 0;
}

void CImageDoc::SetChannelEditable(int index, int value)
{
    if (index == 5)
        return;
    if (const int slot = colourFlagSlot(index); slot >= 0)
        channelEditable[static_cast<std::size_t>(slot)] = value;
    ClearActiveChannel();
}

int CImageDoc::IsChannelEditable(int index) const
{
    const int slot = colourFlagSlot(index);
    return slot >= 0 ? channelEditable[static_cast<std::size_t>(slot)] : 0;
}

} // namespace engine
