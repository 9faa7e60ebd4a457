// The document's saved channels as the channels window and the selection menu use them: saving
// the selection, ordering and activating channels, and the colour-channel flags.
#include "engine/document/ChannelCommands.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/Utilities.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/document/PtrList.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/paint_funcs.h"
#include "engine/pixel/selection_path.h"
#include "engine/res/resource.h"

#include "platform/msgbox.h"

#include <algorithm>
#include <memory>

namespace engine {

namespace {

int g_transparencyTolerance = 0;

constexpr unsigned kCreateMaskText = 33021;
// The editing view's path creation tool, which edits the path itself.
constexpr int kEditorToolPath = 26;

enum TransparentSource { kTransparentForeground, kTransparentBackground, kTransparentCorner };

// Works on the active layer's own image even while a channel or a layer mask is the edit target:
// the colour belongs to the layer's pixels, and so does the transparency made from it.
void makeColourTransparent(CImageDoc& doc, TransparentSource source)
{
    if (!doc.EnsureRasterLayer(true))
        return;
    CSprite* layer = doc.activeLayer;
    CDibImage* image = layer ? layer->GetImage() : nullptr;
    if (!image || !image->dib || image->bitsPerPixel != 24)
        return;
    COLORREF colour = 0;
    if (source == kTransparentForeground)
        colour = GetEngineSettings().foregroundColor;
    else if (source == kTransparentBackground)
        colour = GetEngineSettings().backgroundColor;
    else if (!image->GetPixelRGB(0, 0, &colour))
        return;
    const int tolerance = g_transparencyTolerance;
    int left = 0, top = 0, right = 0, bottom = 0;
    image->GetSelectionBounds(&doc, &left, &top, &right, &bottom);
    if (doc.NothingSelected()) {
        if (!image->PushUndo(kCreateMaskText, true, RECT {}))
            return;
        image->MakeColorTransparent(0, colour, tolerance);
        doc.optimize->matteColor = static_cast<std::int32_t>(colour);
        doc.optimize->transparency = 1;
    } else {
        // Both sides need an alpha plane, or the transparency would not reach the layer. A new
        // plane is part of the change, so the step then keeps the whole image.
        unsigned blendText = kCreateMaskText;
        if (!image->alpha) {
            if (!image->PushUndo(kCreateMaskText, true, RECT {}))
                return;
            blendText = 0;
            if (!image->CreateAlpha(255)) {
                doc.UndoSteps(true, false, nullptr);
                return;
            }
        }
        CDibImage copy;
        const RECT box { left, top, right, bottom };
        if (!image->CopyRect(copy, &box, false)) {
            if (!blendText)
                doc.UndoSteps(true, false, nullptr);
            platform::MessageBox(LoadResCString(res::IDS_SELECTED_IMAGE_FAILED));
            return;
        }
        copy.MakeColorTransparent(0, colour, tolerance);
        BlendBackThroughSelectionInto(
            doc, image, &copy, left, top, right - left, bottom - top, blendText, kPaintReplace);
    }
    image->InvalidateArea(left, top, right - left, bottom - top);
}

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

int GetTransparencyTolerance() { return g_transparencyTolerance; }

void SetTransparencyTolerance(int tolerance) { g_transparencyTolerance = std::max(0, tolerance); }

void OnMakeForegroundTransparent(CImageDoc& doc) { makeColourTransparent(doc, kTransparentForeground); }
void OnMakeBackgroundTransparent(CImageDoc& doc) { makeColourTransparent(doc, kTransparentBackground); }
void OnMakeCornerTransparent(CImageDoc& doc) { makeColourTransparent(doc, kTransparentCorner); }

bool OnUpdateCreateTransparency(const CImageDoc& doc)
{
    const CSprite* layer = doc.activeLayer;
    return doc.viewMode == kViewEdit && layer && layer != doc.floatingLayer && !layer->lockTransparency;
}

void OnSelectionToPath(CImageDoc& doc)
{
    SelectionToPath(&doc);
    doc.UpdateAllViews(kHintRedrawImageView, nullptr);
}

bool OnUpdateSelectionToPath(CImageDoc& doc)
{
    if (doc.viewMode != kViewEdit || !doc.selection || doc.selection->IsEmpty())
        return false;
    CEngineApp* app = TheEngineApp();
    DocumentFrameHost* host = app ? app->windowHost() : nullptr;
    return (host ? host->EditingViewTool(doc) : doc.toolId) != kEditorToolPath;
}

} // namespace engine
