// The editing view's colours: picking the foreground and background colours from the shown
// picture, the commands that start the pixel engine's adjustment tools, the one-click Lens
// Flare and Color Cast, the grid and image toolbar switches, and the text tool's click.
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/document/AdjustmentTools.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/ColorTable.h"
#include "engine/document/EffectCommands.h"
#include "engine/document/ServiceWindows.h"
#include "engine/document/Levels.h"
#include "engine/document/Sprite.h"
#include "engine/document/TextLayers.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/tools.h"
#include "engine/res/resource.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/ChooseColorSheet.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/DialogBars.h"
#include "engine/ui/EngineWindows.h"
#include "platform/ui/screenpixel.h"
#include "platform/profile.h"
#include "platform/waitcursor.h"

#include <QPixmap>

#include <algorithm>
#include <cstdint>

namespace engine {

namespace {

// Commands that start an adjustment tool of the pixel engine, by the tool's type.
struct AdjustmentCommand {
    unsigned id;
    int engineType;
};

constexpr AdjustmentCommand kAdjustmentCommands[] = {
    { res::ID_CURVES, kToolCurves },
    { res::ID_THRESHOLD, kToolThreshold },
    { res::ID_HISTOGRAM, kToolHistogram },
    { res::ID_LEVELS, kToolLevels },
    { res::ID_COLOR_BALANCE, kToolColorBalance },
    { res::ID_HUE_SATURATION, kToolHueSaturation },
    { res::ID_BRIGHTNESS_CONTRAST, kToolBrightnessContrast },
    { res::ID_POSTERIZE, kToolPosterize },
};

const AdjustmentCommand* FindAdjustment(unsigned id)
{
    for (const AdjustmentCommand& each : kAdjustmentCommands)
        if (each.id == id)
            return &each;
    return nullptr;
}

// The integer average of the readable, not fully clear pixels of the picture within the block;
// the block is cut to the picture first, so a huge block costs no more than the picture.
platform::COLORREF AverageColor(const CDibImage& image, long long left, long long top, long long size)
{
    const long long x1 = std::max(0LL, left), y1 = std::max(0LL, top);
    const long long x2 = std::min<long long>(image.width, left + size);
    const long long y2 = std::min<long long>(image.height, top + size);
    long long red = 0, green = 0, blue = 0, count = 0;
    for (long long y = y1; y < y2; ++y)
        for (long long x = x1; x < x2; ++x) {
            platform::COLORREF pixel = 0;
            const int px = static_cast<int>(x), py = static_cast<int>(y);
            if (!image.GetPixelRGB(px, py, &pixel) || image.GetAlpha(px, py) == 0)
                continue;
            red += platform::GetRValue(pixel), green += platform::GetGValue(pixel), blue += platform::GetBValue(pixel);
            ++count;
        }
    if (count == 0)
        return CImageObjectView::kNoColor;
    return platform::RGB(static_cast<std::uint8_t>(red / count), static_cast<std::uint8_t>(green / count),
        static_cast<std::uint8_t>(blue / count));
}

// An armed pick ends with its press, which puts the cursor back and lets the mouse go; true
// when the active layer can then take pixels (a text layer becomes pixels, after asking).
bool EndEffectPick(CImageObjectView& view, int& armed)
{
    armed = 0;
    view.setCursor(view.m_hPrevCursor);
    view.SetCapture(false);
    CImageDoc& doc = view.GetDocument();
    return doc.EnsureRasterLayer(true) && doc.GetActiveImage();
}

CMainFrame* MainFrame()
{
    QtEngineWindowHost* windows = EngineWindows();
    return windows ? windows->mainFrame() : nullptr;
}

} // namespace

// ---- sampling and picking ----

platform::COLORREF CImageObjectView::SampleCursorColor(POINT client)
{
    m_bPickColor = 0;
    const CDibImage* image = offScreen();
    if (!image)
        return kNoColor;
    const POINT at = ClientToCanvas(client.x, client.y);
    const long long n = platform::GetProfileInt("pick", "sample", 1);
    if (n <= 1)
        return AverageColor(*image, at.x, at.y, 1);
    return AverageColor(*image, at.x - n, at.y - n, 3 * n);
}

platform::COLORREF CImageObjectView::PickForegroundColor(POINT client)
{
    const COLORREF colour = SampleCursorColor(client);
    if (colour != kNoColor) {
        StoreEngineColor(colour, true);
        if (ServiceWindows* windows = GetServiceWindows())
            windows->MarkColorTableColor(GetDocument(), colour, true);
    }
    return colour;
}

platform::COLORREF CImageObjectView::PickBackgroundColor(POINT client)
{
    const COLORREF colour = SampleCursorColor(client);
    if (colour != kNoColor)
        StoreEngineColor(colour, false);
    return colour;
}

// ---- commands ----

bool CImageObjectView::ChooseColorSheet(COLORREF* colour)
{
    return engine::ChooseColorSheet(colour);
}

bool CImageObjectView::OnColorCommand(unsigned id)
{
    CImageDoc& doc = GetDocument();
    switch (id) {
    case res::ID_FOREGROUND_COLOR:
    case res::ID_BACKGROUND_COLOR: {
        const bool foreground = id == res::ID_FOREGROUND_COLOR;
        const EngineSettings& settings = GetEngineSettings();
        COLORREF colour = foreground ? settings.foregroundColor : settings.backgroundColor;
        if (ChooseColorSheet(&colour))
            StoreEngineColor(colour, foreground);
        return true;
    }
    case res::ID_COLOR_CAST:
    case res::ID_LENS_FLARE_TOOL:
        (id == res::ID_COLOR_CAST ? m_bPickColorCast : m_bPickLensFlare) = 1;
        m_hPrevCursor = cursor();
        setCursor(m_cursors[kCursorPick]);
        SetCapture(true);
        return true;
    case res::ID_VIEW_GRID:
        m_bShowGrid = !m_bShowGrid;
        update();
        return true;
    case res::ID_VIEW_IMAGE_TOOLBAR:
        if (CMainFrame* frame = MainFrame())
            frame->ToggleImageBar();
        return true;
    default:
        break;
    }
    const AdjustmentCommand* command = FindAdjustment(id);
    if (!command)
        return false;
    if (command->engineType == kToolCurves) {
        // Curves leaves a text layer editable: it works on a new empty layer above it.
        if (!doc.NewLayerOverTextLayer(true))
            return true;
        m_nTool = 31;
        // The curves dialog takes the place of the tool's options.
        HideToolOptionsBar();
    } else if (!doc.EnsureRasterLayer(true)) {
        return true;
    }
    ActiveToolFree();
    ActiveToolNew(command->engineType);
    ActiveToolInit(command->engineType, this, doc.GetActiveImage());
    // The curves tool works on this view from now on: a click on the image picks a colour into
    // the curves being edited instead of starting them again.
    if (ToolRecord* tool = ActiveTool(); tool && command->engineType == kToolCurves)
        tool->view = this;
    EndFeedback();
    return true;
}

bool CImageObjectView::OnUpdateColorCommand(unsigned id, bool* checked, bool* enabled) const
{
    const CImageDoc& doc = GetDocument();
    *checked = false;
    switch (id) {
    case res::ID_FOREGROUND_COLOR:
    case res::ID_BACKGROUND_COLOR:
        *enabled = true;
        return true;
    case res::ID_CURVES:
        *enabled = doc.UpdateEditCommand();
        return true;
    case res::ID_COLOR_CAST:
    case res::ID_LENS_FLARE_TOOL:
        *enabled = doc.OnUpdatePixelCommand();
        return true;
    case res::ID_VIEW_GRID:
        *enabled = true;
        *checked = m_bShowGrid != 0;
        return true;
    case res::ID_VIEW_IMAGE_TOOLBAR: {
        const CMainFrame* frame = MainFrame();
        *enabled = true;
        *checked = frame && frame->ImageBarShown();
        return true;
    }
    default:
        break;
    }
    if (!FindAdjustment(id))
        return false;
    // Pixels of a saved channel or a mask being edited are not the layer's to adjust.
    *enabled = doc.OnUpdatePixelCommand();
    return true;
}

// ---- the one-click effects ----

void CImageObjectView::LensFlarePick(POINT point)
{
    // An adjustment opened since the command was chosen would wipe the flare with its next preview.
    EndAdjustmentInProgress();
    // A text layer becomes pixels before the point is taken into the image it becomes.
    if (!EndEffectPick(*this, m_bPickLensFlare))
        return;
    CImageDoc& doc = GetDocument();
    const platform::WaitCursor wait;
    // The centre may lie anywhere, far off the picture too: the flare is drawn only where it
    // falls on the picture.
    const POINT at = ClientToLayer(point.x, point.y, doc.GetActiveImage());
    LensFlareAt(doc, at.x, at.y);
}

void CImageObjectView::ColorCastPick(POINT point)
{
    // An adjustment opened since the command was chosen holds the record, and its preview is no
    // part of the picture the correction is taken from.
    EndAdjustmentInProgress();
    if (!EndEffectPick(*this, m_bPickColorCast))
        return;
    CImageDoc& doc = GetDocument();
    // The colour the user sees under the click. Over the view that is the view's own rendering
    // of the pixel, grid and checkerboard included, whatever the display server allows; a click
    // elsewhere (the mouse is captured, so it comes here) reads the screen, where it can be read.
    COLORREF colour = 0;
    if (!platform::ReadShownPixel(this, mapToGlobal(QPoint(point.x, point.y)), &colour))
        return;
    const std::uint8_t sample[3] = { platform::GetBValue(colour), platform::GetGValue(colour), platform::GetRValue(colour) };
    const platform::WaitCursor wait;
    doc.BeginUndoGroup(res::IDS_UNDO_COLOR_CAST);
    LevelsAutoApply(this, doc.GetActiveImage(), sample, nullptr);
    doc.EndUndoGroup(res::IDS_UNDO_COLOR_CAST);
}

// ---- red eye and text tools ----

void CImageObjectView::RedEyeCursorUpdate(POINT point)
{
    CImageDoc& doc = GetDocument();
    const CSprite* layer = doc.activeLayer;
    const CDibImage* image = layer ? layer->GetImage() : nullptr;
    bool target = false;
    if (image) {
        const POINT at = ClientToSprite(point.x, point.y, layer);
        if (at.x >= 0 && at.y >= 0 && at.x < image->width && at.y < image->height) {
            const POINT canvas = ClientToCanvas(point.x, point.y);
            target = !doc.selection || doc.NothingSelected() || doc.selection->Value(canvas.x, canvas.y) != 0;
        }
    }
    setCursor(m_cursors[target ? kCursorRedEye : kCursorNoTarget]);
}

void CImageObjectView::TextToolPress(POINT point)
{
    CImageDoc& doc = GetDocument();
    if (const TextLayerEditor* editor = GetTextLayerEditor(); editor && editor->IsTextDialogOpen(doc))
        return;
    const POINT canvas = ClientToCanvas(point.x, point.y);
    if (CSprite* layer = doc.TextLayerAtPoint(canvas.x, canvas.y)) {
        if (doc.activeLayer != layer) {
            SettleAdjustmentForTool();
            doc.SetActiveLayer(layer);
        }
        doc.OnEditText();
        return;
    }
    m_ptStart = m_ptEnd = m_ptPrev = point;
    m_ptNewText = canvas;
    if (TextLayerEditor* editor = GetTextLayerEditor())
        editor->StartNewText(doc, canvas.x, canvas.y);
}

} // namespace engine
