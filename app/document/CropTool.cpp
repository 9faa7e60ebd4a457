// The crop tool and the crop of the picture.
#include "app/document/CropTool.h"

#include "app/document/CImageDoc.h"
#include "app/image/CDibImage.h"
#include "app/imagefiles/PixelRegion.h"
#include "app/res/resource.h"
#include "app/res/strings.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/waitcursor.h"

#include <algorithm>
#include <memory>

namespace app {

namespace {

constexpr int kHandleSize = 10;

std::function<CropWindow*()>& windowFactory()
{
    static std::function<CropWindow*()> factory;
    return factory;
}

CropWindow* g_cropWindow = nullptr;
ToolOptions* g_cropOptions = nullptr;

platform::SIZE imageSize(const ToolRecord* tool)
{
    return tool->drawable ? tool->drawable->GetSize() : platform::SIZE { 0, 0 };
}

platform::POINT imagePoint(ToolView* view, const ToolEvent* event)
{
    return view->ViewToImage(platform::POINT { event->x, event->y });
}

void computeScreenCorners(ToolRecord* tool, CropState* state)
{
    if (!tool->view)
        return;
    const platform::POINT first = tool->view->ImageToView(platform::POINT { state->x1, state->y1 });
    const platform::POINT second = tool->view->ImageToView(platform::POINT { state->x2, state->y2 });
    state->screenX1 = first.x;
    state->screenY1 = first.y;
    state->screenX2 = second.x;
    state->screenY2 = second.y;
}

void putCornersInOrder(CropState* state)
{
    if (state->x1 > state->x2)
        std::swap(state->x1, state->x2);
    if (state->y1 > state->y2)
        std::swap(state->y1, state->y2);
}

bool within(int value, int from, int to)
{
    return value >= from && value <= to;
}

// What a press at the view point does to the rectangle on show.
int functionAt(const CropState* s, int x, int y)
{
    const int hw = s->handleWidth, hh = s->handleHeight;
    const bool left = within(x, s->screenX1, s->screenX1 + hw), right = within(x, s->screenX2 - hw, s->screenX2);
    const bool top = within(y, s->screenY1, s->screenY1 + hh), bottom = within(y, s->screenY2 - hh, s->screenY2);
    if (left && top)
        return kCropResizeTopLeft;
    if (right && bottom)
        return kCropResizeBottomRight;
    if ((left && bottom) || (right && top))
        return kCropMove;
    if (x > s->screenX1 && x < s->screenX2 && y > s->screenY1 && y < s->screenY2)
        return kCropOnRelease;
    return kCropNewRectangle;
}

// Both corners move by the step, which is cut so that the rectangle stays inside the picture.
void moveInside(CropState* s, int dx, int dy, platform::SIZE size)
{
    if (s->x1 + dx < 0)
        dx = -s->x1;
    if (s->x2 + dx > size.cx)
        dx = size.cx - s->x2;
    if (s->y1 + dy < 0)
        dy = -s->y1;
    if (s->y2 + dy > size.cy)
        dy = size.cy - s->y2;
    s->x1 += dx;
    s->x2 += dx;
    s->y1 += dy;
    s->y2 += dy;
}

void CropStart(ToolRecord* tool, CropState* state)
{
    const platform::SIZE size = imageSize(tool);
    state->imageProportion = size.cy ? double(size.cx) / size.cy : 0;
    computeScreenCorners(tool, state);
    if (g_cropWindow)
        g_cropWindow->SetCropTool(tool);
    DrawCoreStart(state->outline, tool->view->GetOutlineWindow(), tool);
}

void ignoreEvent(ToolRecord*, const ToolEvent*, ToolView*)
{
}

// The pixels of the source block land at (toX, toY) of the destination, colour and alpha.
void copyBlock(CDibImage& from, int fromX, int fromY, CDibImage& to, int toX, int toY, int width, int height)
{
    if (from.GetBitCount() >= 8) {
        PixelRegion source, destination;
        PixelRegionInit(&source, &from, fromX, fromY, width, height, 0);
        PixelRegionInit(&destination, &to, toX, toY, width, height, 1);
        CopyRegion(&source, &destination);
        return;
    }
    // Pixels of less than a byte are moved one by one.
    std::uint8_t* fromBits = from.LockBits();
    std::uint8_t* toBits = to.LockBits();
    if (fromBits && toBits)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                platform::DWORD value = 0;
                if (from.GetPixel(fromX + x, fromY + y, value, fromBits))
                    to.SetPixel(toX + x, toY + y, value, toBits);
                if (from.HasAlpha() && to.HasAlpha())
                    to.SetAlphaAt(toX + x, toY + y, from.GetAlpha(fromX + x, fromY + y));
            }
    if (toBits)
        to.UnlockBits();
    if (fromBits)
        from.UnlockBits();
}

} // namespace

void SetCropWindowFactory(std::function<CropWindow*()> factory)
{
    windowFactory() = std::move(factory);
}

CropState* CropStateOf(ToolRecord* tool)
{
    return tool && tool->type == kToolCrop ? static_cast<CropState*>(tool->privateRecord) : nullptr;
}

ToolRecord* CropToolNew()
{
    ToolRecord* tool = ToolNew(kToolCrop);
    auto* state = new CropState;
    state->outline = DrawCoreNew(CropDraw);
    tool->privateRecord = state;
    tool->preserve = false;
    tool->buttonPress = CropPress;
    tool->buttonRelease = CropRelease;
    tool->motion = CropMotion;
    tool->arrowKeys = CropArrowKeys;
    tool->modifierKey = ignoreEvent;
    tool->cursorUpdate = ignoreEvent;
    tool->control = CropControl;
    if (!g_cropOptions) {
        g_cropOptions = ToolOptionsNew("Crop & Resize");
        if (windowFactory())
            g_cropWindow = windowFactory()();
    }
    return tool;
}

void CropToolFree(ToolRecord* tool)
{
    CropState* state = CropStateOf(tool);
    if (!state)
        return;
    // An outline still on show is taken off, whatever state the tool was left in.
    DrawCoreStop(state->outline, tool);
    if (g_cropWindow)
        CropToolStop(tool);
    DrawCoreFree(state->outline);
    delete state;
    tool->privateRecord = nullptr;
}

void CropPress(ToolRecord* tool, const ToolEvent* event, ToolView* view)
{
    CropState* state = CropStateOf(tool);
    if (!state || !event || !view)
        return;
    const bool onShow = tool->state == kToolActive && view == tool->view;
    state->function = onShow ? functionAt(state, event->x, event->y) : kCropNewRectangle;
    if (state->function == kCropNewRectangle) {
        DrawCoreStop(state->outline, tool);
        // The outline draws where it was first started: a rectangle on another view needs a new one.
        if (state->outline->canvas && state->outline->window != view->GetOutlineWindow()) {
            DrawCoreFree(state->outline);
            state->outline = DrawCoreNew(CropDraw);
        }
        tool->view = view;
        CImageDoc* document = view->GetToolDocument();
        tool->drawable = document ? document->GetImage() : nullptr;
        const platform::POINT point = imagePoint(view, event);
        state->x1 = state->x2 = point.x;
        state->y1 = state->y2 = point.y;
        CropStart(tool, state);
    }
    const platform::POINT point = imagePoint(view, event);
    state->pressX = state->lastX = point.x;
    state->pressY = state->lastY = point.y;
    view->CaptureMouse();
    tool->state = kToolActive;
}

void CropMotion(ToolRecord* tool, const ToolEvent* event, ToolView* view)
{
    CropState* state = CropStateOf(tool);
    if (!state || !event || !tool->view || state->function == kCropOnRelease)
        return;
    const platform::POINT point = imagePoint(view ? view : tool->view, event);
    if (point.x == state->lastX && point.y == state->lastY)
        return;
    DrawCorePause(state->outline, tool);
    const platform::SIZE size = imageSize(tool);
    const int dx = point.x - state->pressX, dy = point.y - state->pressY;
    switch (state->function) {
    case kCropNewRectangle:
        state->x1 = std::clamp(state->pressX, 0, int(size.cx));
        state->y1 = std::clamp(state->pressY, 0, int(size.cy));
        state->x2 = std::clamp(int(point.x), 0, int(size.cx));
        state->y2 = std::clamp(int(point.y), 0, int(size.cy));
        break;
    case kCropMove:
        moveInside(state, dx, dy, size);
        break;
    case kCropResizeTopLeft:
        state->x1 = std::clamp(state->x1 + dx, 0, int(size.cx));
        state->y1 = std::clamp(state->y1 + dy, 0, int(size.cy));
        state->x2 = std::max(state->x2, state->x1);
        state->y2 = std::max(state->y2, state->y1);
        break;
    case kCropResizeBottomRight:
        state->x2 = std::clamp(state->x2 + dx, 0, int(size.cx));
        state->y2 = std::clamp(state->y2 + dy, 0, int(size.cy));
        state->x1 = std::min(state->x1, state->x2);
        state->y1 = std::min(state->y1, state->y2);
        break;
    default:
        break;
    }
    if (state->function != kCropNewRectangle) {
        state->pressX = point.x;
        state->pressY = point.y;
    }
    CropApplyProportion(state->x1, state->y1, state->x2, state->y2, state->imageProportion, imageSize(tool).cy);
    putCornersInOrder(state);
    state->lastX = point.x;
    state->lastY = point.y;
    computeScreenCorners(tool, state);
    DrawCoreResume(state->outline, tool);
}

void CropRelease(ToolRecord* tool, const ToolEvent*, ToolView* view)
{
    CropState* state = CropStateOf(tool);
    if (!state)
        return;
    if (ToolView* from = view ? view : tool->view)
        from->ReleaseMouse();
    if (state->function == kCropOnRelease) {
        CImageDoc* document = tool->view ? tool->view->GetToolDocument() : nullptr;
        // The guide lines reach to the picture's size: the outline comes off before the crop
        // changes it, or drawing it again would not remove it.
        DrawCoreStop(state->outline, tool);
        CropImage(document, state->x1, state->y1, state->x2, state->y2);
        CropToolStop(tool);
    }
}

void CropArrowKeys(ToolRecord* tool, const ToolEvent* event, ToolView*)
{
    CropState* state = CropStateOf(tool);
    if (!state || !event || tool->state != kToolActive)
        return;
    int dx = 0, dy = 0;
    switch (event->key) {
    case kKeyLeft:
        dx = -1;
        break;
    case kKeyUp:
        dy = -1;
        break;
    case kKeyRight:
        dx = 1;
        break;
    case kKeyDown:
        dy = 1;
        break;
    default:
        break;
    }
    if (event->middleButton) {
        dx *= 25;
        dy *= 25;
    }
    DrawCorePause(state->outline, tool);
    const platform::SIZE size = imageSize(tool);
    if (event->state & kToolEventCtrl) {
        state->x2 = std::clamp(state->x2 + dx, 0, int(size.cx));
        state->y2 = std::clamp(state->y2 + dy, 0, int(size.cy));
        state->x1 = std::min(state->x1, state->x2);
        state->y1 = std::min(state->y1, state->y2);
    } else {
        moveInside(state, dx, dy, size);
    }
    CropApplyProportion(state->x1, state->y1, state->x2, state->y2, state->imageProportion, imageSize(tool).cy);
    computeScreenCorners(tool, state);
    DrawCoreResume(state->outline, tool);
}

void CropControl(ToolRecord* tool, int action)
{
    CropState* state = CropStateOf(tool);
    if (!state)
        return;
    switch (action) {
    case kToolPause:
        DrawCorePause(state->outline, tool);
        break;
    case kToolResume:
        computeScreenCorners(tool, state);
        DrawCoreResume(state->outline, tool);
        break;
    case kToolHalt:
        CropToolStop(tool);
        break;
    default:
        break;
    }
}

void CropDraw(void* data)
{
    auto* tool = static_cast<ToolRecord*>(data);
    CropState* state = CropStateOf(tool);
    if (!state || !tool->view)
        return;
    const int x1 = state->screenX1, y1 = state->screenY1, x2 = state->screenX2, y2 = state->screenY2;
    state->handleWidth = std::min(x2 - x1, kHandleSize);
    state->handleHeight = std::min(y2 - y1, kHandleSize);
    OutlineCanvas* canvas = state->outline->canvas;
    if (!canvas)
        return;
    // The guide lines run to the picture's size taken as view coordinates, as far as a picture
    // shown at its actual size reaches.
    const platform::SIZE size = imageSize(tool);
    canvas->InvertLine(x1, y1, size.cx, y1);
    canvas->InvertLine(x1, y1, x1, size.cy);
    canvas->InvertLine(x2, y2, 0, y2);
    canvas->InvertLine(x2, y2, x2, 0);
    const int hw = state->handleWidth, hh = state->handleHeight;
    canvas->InvertFrame(platform::RECT { x1, y1, x1 + hw, y1 + hh });
    canvas->InvertFrame(platform::RECT { x2 - hw, y2 - hh, x2, y2 });
    canvas->InvertFrame(platform::RECT { x2 - hw, y1, x2, y1 + hh });
    canvas->InvertFrame(platform::RECT { x1, y2 - hh, x1 + hw, y2 });
}

void CropToolStop(ToolRecord* tool)
{
    CropState* state = CropStateOf(tool);
    if (!state)
        return;
    DrawCoreStop(state->outline, tool);
    if (g_cropWindow) {
        g_cropWindow->SetCropTool(nullptr);
        g_cropWindow->HideCropWindow();
    }
    ToolView* view = tool->view;
    tool->view = nullptr;
    tool->drawable = nullptr;
    tool->state = kToolInactive;
    if (view)
        view->ToolStopped();
}

void CropFollowProportion()
{
    ToolRecord* tool = ActiveTool();
    CropState* state = CropStateOf(tool);
    // Only a rectangle on show has a proportion to follow.
    if (!state || !tool->view)
        return;
    DrawCorePause(state->outline, tool);
    CropApplyProportion(state->x1, state->y1, state->x2, state->y2, state->imageProportion, imageSize(tool).cy);
    computeScreenCorners(tool, state);
    DrawCoreResume(state->outline, tool);
}

void CropExecute(ToolRecord* tool)
{
    CropState* state = CropStateOf(tool);
    if (!state)
        return;
    if (state->x1 == state->x2 || state->y1 == state->y2) {
        platform::MessageBox(AppStringTable().Get(res::IDS_NO_ZERO_SIZE), {}, platform::MB_OK);
        return;
    }
    CImageDoc* document = tool->view ? tool->view->GetToolDocument() : nullptr;
    DrawCoreStop(state->outline, tool); // before the picture changes size, as on release
    CropImage(document, state->x1, state->y1, state->x2, state->y2);
    CropToolStop(tool);
}

void CropApplyProportion(int& x1, int& y1, int& x2, int& y2, double imageProportion, int imageHeight)
{
    const int w = x2 - x1, h = y2 - y1;
    const bool upright = w < h;
    double height = 0;
    switch (platform::GetProfileInt("crop", "type", kCropTypeFree)) {
    case kCropType35x5:
        height = upright ? w * 5 / 3.5 : w * 3.5 / 5;
        break;
    case kCropType4x6:
        height = upright ? w * 6.0 / 4 : w * 4.0 / 6;
        break;
    case kCropType5x7:
        height = upright ? w * 7.0 / 5 : w * 5.0 / 7;
        break;
    case kCropType8x10:
        height = upright ? w * 10.0 / 8 : w * 8.0 / 10;
        break;
    case kCropTypeImageAspect:
        if (imageProportion == 0)
            return;
        height = w / imageProportion;
        break;
    default:
        return;
    }
    // A rectangle that reached past the photo's top or bottom would crop rows the photo does not
    // have (a drag up and to the left gives a negative width and height until the corners are
    // put in order).
    if (imageHeight > 0 && w != 0 && height != 0) {
        const double limited = std::clamp(y1 + height, 0.0, double(imageHeight)) - y1;
        if (limited != height) {
            x2 = x1 + static_cast<int>(limited / (height / w));
            height = limited;
        }
    }
    y2 = y1 + static_cast<int>(height);
}

void CropImage(CImageDoc* document, int x1, int y1, int x2, int y2)
{
    if (!document || x1 == x2 || y1 == y2)
        return;
    // A large photo takes a moment to copy and to keep for Undo.
    const platform::WaitCursor wait;
    ResizeCanvas(document, document->GetImage(), x2 - x1, y2 - y1, -x1, -y1, platform::RGB(0, 0, 0), 0);
}

void ResizeCanvas(CImageDoc* document, CDibImage* image, int width, int height, int offsetX, int offsetY,
    platform::COLORREF fill, int alpha)
{
    if (!image || !image->GetHandle() || width <= 0 || height <= 0)
        return;
    const int bitCount = image->GetBitCount();
    auto canvas = std::make_unique<CDibImage>();
    if (!canvas->Create(width, height, std::uint16_t(bitCount), image->GetPalette()))
        return;
    if (image->HasAlpha() || alpha) {
        // Created black; the alpha plane makes it transparent.
        if (!canvas->CreateAlpha(0))
            return;
    } else if (bitCount <= 8) {
        canvas->FillColor(nullptr, platform::GetNearestPaletteIndex(canvas->GetPalette(), fill));
    } else if (bitCount == 24) {
        canvas->FillColor(nullptr, fill);
    }
    const platform::SIZE old = image->GetSize();
    const int toLeft = std::clamp(offsetX, 0, width), toTop = std::clamp(offsetY, 0, height);
    const int toRight = std::clamp(offsetX + int(old.cx), 0, width);
    const int toBottom = std::clamp(offsetY + int(old.cy), 0, height);
    const int fromLeft = offsetX < 1 ? -offsetX : 0, fromTop = offsetY < 1 ? -offsetY : 0;
    if (toRight > toLeft && toBottom > toTop) {
        copyBlock(*image, fromLeft, fromTop, *canvas, toLeft, toTop, toRight - toLeft, toBottom - toTop);
        // A picture without alpha is opaque, and stays so where it lands on a transparent canvas.
        if (canvas->HasAlpha() && !image->HasAlpha())
            for (int y = toTop; y < toBottom; ++y)
                if (std::uint8_t* row = canvas->GetAlphaPtr(toLeft, y))
                    std::fill_n(row, toRight - toLeft, std::uint8_t(255));
    }

    image->PushUndo(res::IDS_UNDO_RESIZE, 1, platform::RECT { 0, 0, 0, 0 });
    platform::HGLOBAL pixels = canvas->Detach();
    if (!image->Attach(pixels)) {
        platform::GlobalFree(pixels);
        return;
    }
    if (canvas->HasAlpha())
        image->TakeAlpha(*canvas);
    if (document)
        document->RefreshImageViews();
}

} // namespace app
