// The document's saved channels as the channels window and the selection menu use them: saving
// the selection, ordering and activating channels, and the colour-channel flags.
#include "engine/document/ChannelCommands.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/Utilities.h"
#include "engine/document/BucketFill.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/EffectHelpers.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/document/PtrList.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/color_adjust.h"
#include "engine/pixel/combine.h"
#include "engine/pixel/paint_funcs.h"
#include "engine/pixel/regions.h"
#include "engine/pixel/selection_path.h"
#include "engine/res/resource.h"

#include "platform/msgbox.h"
#include "platform/waitcursor.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace engine {

namespace {

int g_transparencyTolerance = 0;
int g_redEyeOption = kRedEyeCorrect;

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
    std::optional<platform::WaitCursor> wait;
    wait.emplace();
    int left = 0, top = 0, right = 0, bottom = 0;
    image->GetSelectionBounds(&doc, &left, &top, &right, &bottom);
    // A failure takes back the command's own steps, whatever the undo settings.
    CImageDoc::OwnWork work(doc);
    if (doc.NothingSelected()) {
        bool recorded = false;
        {
            // The export's matte and transparency change with the pixels: one step takes back
            // both.
            UndoGroupScope group(doc, kCreateMaskText);
            recorded = image->PushUndo(kCreateMaskText, true, RECT {}) != 0;
            if (recorded) {
                doc.optimize->PushUndoSnapshot(kCreateMaskText);
                image->MakeColorTransparent(0, colour, tolerance);
                doc.optimize->matteColor = static_cast<std::int32_t>(colour);
                doc.optimize->transparency = 1;
            }
        }
        if (!recorded) {
            // No copy to undo with: the picture is left as it is.
            work.TakeBack();
            return;
        }
    } else {
        // Both sides need an alpha plane, or the transparency would not reach the layer. A new
        // plane is part of the change, so the step then keeps the whole image.
        unsigned blendText = kCreateMaskText;
        if (!image->alpha) {
            if (!image->PushUndo(kCreateMaskText, true, RECT {}))
                return;
            blendText = 0;
            if (!image->CreateAlpha(255)) {
                work.TakeBack();
                return;
            }
        }
        CDibImage copy;
        const RECT box { left, top, right, bottom };
        if (!image->CopyRect(copy, &box, false)) {
            work.TakeBack();
            wait.reset();
            platform::MessageBox(LoadResCString(res::IDS_SELECTED_IMAGE_FAILED));
            return;
        }
        copy.MakeColorTransparent(0, colour, tolerance);
        BlendBackThroughSelectionInto(
            doc, image, &copy, left, top, right - left, bottom - top, blendText, kPaintReplace);
    }
    image->InvalidateArea(left, top, right - left, bottom - top);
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
    // Saved at the tail, and as a step of its own: Undo takes the channel back, and the document
    // counts as changed, so closing it asks before the channel is lost.
    savedChannels.push_back(copy);
    AddChannelWithUndo(copy);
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

CChannel* CImageDoc::SetActiveChannel(CChannel* channel)
{
    if (!channel)
        return nullptr;
    // Only a channel new to the document is an undoable addition: recording one already listed
    // would let Undo take a channel away that the user had before.
    if (IndexOfSavedChannel(channel) < 0)
        AddChannelWithUndo(channel);
    activeChannel = channel;
    if (channel->mask && ImageVisible(*channel->mask)) {
        const RECT whole { 0, 0, canvasWidth, canvasHeight };
        InvalidateAreas(&whole, nullptr);
    } else if (IsPanelShown(kPanelChannels))
        UpdateAllViews(kHintRefreshImage, nullptr);
    return channel;
}

void CImageDoc::CompositeShownChannels(int x, int y, int width, int height)
{
    if (savedChannels.empty())
        return;
    const RECT area = IntersectRects(RECT { x, y, x + width, y + height }, RECT { 0, 0, canvasWidth, canvasHeight });
    CDibImage* composite = area.right > area.left && area.bottom > area.top ? GetCompositeImage() : nullptr;
    if (!composite)
        return;
    const int everyChannel[4] { 1, 1, 1, 1 };
    for (auto at = savedChannels.rbegin(); at != savedChannels.rend(); ++at) {
        CChannel* channel = *at;
        CDibImage* mask = channel->mask;
        if (!mask || !ImageVisible(*mask))
            continue;
        const RECT part = IntersectRects(area, RECT { 0, 0, mask->width, mask->height });
        const int w = part.right - part.left, h = part.bottom - part.top;
        if (w <= 0 || h <= 0)
            continue;
        PixelRegion destination, maskRegion;
        PixelRegionInit(&destination, composite, part.left, part.top, w, h, true);
        PixelRegionInit(&maskRegion, mask, part.left, part.top, w, h, false);
        // The channel keeps its colour red first; the composite's bytes run blue, green, red.
        const std::uint8_t colour[3] { channel->colour[2], channel->colour[1], channel->colour[0] };
        const int opacity = std::clamp(static_cast<int>(channel->opacity), 0, 255);
        // One flag for layers and channels alike: a channel drawn first over layers that were laid
        // down would wipe them out with its grey.
        if (!compositeStarted_)
            InitRegion(&maskRegion, &destination, nullptr, colour, opacity, kPaintNormal, everyChannel,
                channel->showMasked ? kInitChannelMask : kInitChannelSelection);
        else
            CombineRegions(&destination, &maskRegion, &destination, nullptr, colour, opacity, kPaintNormal,
                everyChannel, channel->showMasked ? kCombineChannelMask : kCombineChannelSelection);
        compositeStarted_ = true;
    }
}

RECT CImageDoc::GetSelectionRectIn(const CDibImage* image)
{
    RECT box {};
    GetSelectionBox(&box.left, &box.top, &box.right, &box.bottom);
    if (image)
        box = RECT { box.left - image->offsetX, box.top - image->offsetY, box.right - image->offsetX,
            box.bottom - image->offsetY };
    return box;
}

RECT CImageDoc::GetSelectionBounds()
{
    if (viewMode == kViewEdit && floatingLayer)
        return floatingLayer->GetRect();
    RECT box {};
    GetSelectionBox(&box.left, &box.top, &box.right, &box.bottom);
    return box;
}

bool CImageDoc::IsDocumentLayer(const CSprite* layer) const
{
    const auto& list = layers.layers;
    return viewMode == kViewEdit && !list.empty() && std::find(list.begin(), list.end(), layer) != list.end();
}

void CImageDoc::RemoveRedEye(CChannel* channel)
{
    SetViewMode(kViewEdit);
    if (!EnsureRasterLayer(true))
        return;
    CDibImage* image = GetActiveImage();
    if (!image || !image->PixelsAddressable() || !channel || !channel->mask)
        return;
    // A mask fresh from the red search still carries the bounds it was made with (the whole
    // image, empty); the fix and its undo step cover only what the search found.
    channel->InvalidateBounds();
    const RECT bounds = channel->GetBoundsRect();
    const RECT box = IntersectRects(IntersectRects(bounds, RECT { 0, 0, image->width, image->height }),
        RECT { 0, 0, channel->mask->width, channel->mask->height });
    const int w = box.right - box.left, h = box.bottom - box.top;
    const int option = g_redEyeOption;
    if (w <= 0 || h <= 0 || option < kRedEyeCorrect || option > kRedEyeBackground)
        return;
    AddRegionUndo(image, box.left, box.top, box.right, box.bottom, res::IDS_UNDO_RED_EYE);
    if (option == kRedEyeCorrect) {
        PixelRegion imageRegion, maskRegion;
        PixelRegionInit(&imageRegion, image, box.left, box.top, w, h, true);
        PixelRegionInit(&maskRegion, channel->mask, box.left, box.top, w, h, false);
        RedEyeRegion(&imageRegion, &maskRegion);
    } else {
        const EngineSettings& settings = GetEngineSettings();
        const COLORREF c = option == kRedEyeForeground ? settings.foregroundColor : settings.backgroundColor;
        // The colourizer takes red, green and blue from the most significant byte down.
        ColorizeRegion(this, image, channel,
            static_cast<std::int32_t>(
                (platform::GetRValue(c) << 16) | (platform::GetGValue(c) << 8) | platform::GetBValue(c)));
    }
    image->InvalidateArea(box.left, box.top, w, h);
}

CChannel* CImageDoc::ActivateChannel(CChannel* channel)
{
    if (floatingLayer)
        return nullptr;
    activeChannel = channel ? channel : PtrListNextAfter(savedChannels, static_cast<CChannel*>(nullptr));
    return activeChannel;
}

int ColourChannelByte(int kind)
{
    if (kind < 0 || kind > 4)
        return -1;
    return kind < 2 ? 2 - kind : 0;
}

void CImageDoc::SetChannelVisible(int index, int value)
{
    if (const int byte = ColourChannelByte(index); byte >= 0)
        channelVisible[static_cast<std::size_t>(byte)] = value ? 1 : 0;
}

int CImageDoc::IsChannelVisible(int index) const
{
    const int byte = ColourChannelByte(index);
    return byte >= 0 ? channelVisible[static_cast<std::size_t>(byte)] : 0;
}

void CImageDoc::SetChannelEditable(int index, int value)
{
    if (index == 5)
        return;
    if (const int byte = ColourChannelByte(index); byte >= 0)
        channelEditable[static_cast<std::size_t>(byte)] = value ? 1 : 0;
    ClearActiveChannel();
}

int CImageDoc::IsChannelEditable(int index) const
{
    const int byte = ColourChannelByte(index);
    return byte >= 0 ? channelEditable[static_cast<std::size_t>(byte)] : 0;
}

int GetTransparencyTolerance() { return g_transparencyTolerance; }

int GetRedEyeOption() { return g_redEyeOption; }

void SetRedEyeOption(int option) { g_redEyeOption = option; }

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
