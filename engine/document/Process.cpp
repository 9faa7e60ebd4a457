// The engine's entry point: one photo through a whole engine document and back as a flattened
// packed DIB.
#include "engine/document/Process.h"

#include "engine/core/Dib.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/pixel/patterns.h"
#include "platform/process_params.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace engine {

namespace {

using platform::ProcessParams;

// Handles the record hands to the engine that no image has taken yet; freed when the call
// ends, so that no path of the call leaks them.
struct OwnedHandles {
    platform::HGLOBAL image = nullptr;
    platform::HGLOBAL backImage = nullptr;
    ~OwnedHandles()
    {
        platform::GlobalFree(image);
        platform::GlobalFree(backImage);
    }
};

bool patternCanvas(const ProcessParams& p)
{
    return p.Op == platform::kProcessMatCanvas && p.Value1 > 1;
}

// Writes the new-document request: the photo itself, or the mat canvas of op 7.
void requestDocument(const ProcessParams& p, OwnedHandles& owned)
{
    EngineSettings& settings = GetEngineSettings();
    platform::GlobalFree(settings.newDocumentDib); // a request never taken would leak
    settings.newDocumentDib = nullptr;
    settings.backgroundColor = p.BackColor;
    settings.transparencyFlag = 0;
    settings.transparentColor = 0;
    settings.resolution = 0;
    settings.sourceFileSize = 0;
    settings.imageInfo = nullptr;
    settings.documentPath[0] = 0;
    if (p.Op == platform::kProcessMatCanvas) {
        settings.newCanvasWidth = p.CanvasWidth;
        settings.newCanvasHeight = p.CanvasHeight;
        if (p.Value1 == 0)
            settings.newDocumentSource = 2;
        else if (patternCanvas(p)) {
            // The canvas is filled with the pattern the record names, from a list as the profile
            // and the pattern files now give it.
            LoadPatternsWhenChanged();
            CurrentPatternIndex() = p.Value4;
            settings.newDocumentSource = 3;
        } else {
            settings.newDocumentSource = 99;
            settings.newDocumentDib = std::exchange(owned.backImage, nullptr);
        }
    } else {
        settings.newDocumentSource = 99;
        settings.newDocumentDib = std::exchange(owned.image, nullptr);
    }
}

// A photo handed over at 32 bits carries its transparency in each pixel's fourth byte: it
// becomes a true-colour picture with that alpha, so that the mat shows where the photo is
// transparent. False when the picture cannot be made.
bool takeFourthBytesAsAlpha(CDibImage& photo)
{
    if (photo.bitsPerPixel != 32 || GetDibCompression(photo.dib) != platform::BI_RGB)
        return true;
    const int width = photo.width, height = photo.height;
    CDibImage colour;
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    if (!colour.Create(width, height, 24))
        return false;
    {
        platform::GlobalLockGuard from(photo.dib), to(colour.dib);
        if (!from || !to)
            return false;
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* in = DibPixelAddress(from.data(), 0, y);
            std::uint8_t* out = DibPixelAddress(to.data(), 0, y);
            std::uint8_t* a = alpha.data() + static_cast<std::size_t>(y) * width;
            for (int x = 0; x < width; ++x, in += 4, out += 3) {
                std::copy_n(in, 3, out);
                a[x] = in[3];
            }
        }
    }
    if (!photo.Attach(colour.Detach(), nullptr) || !photo.CreateAlpha(255))
        return false;
    std::copy(alpha.begin(), alpha.end(), photo.alpha);
    return true;
}

// Puts the photo on the mat canvas: centred, or with its top left corner at (LayerX, LayerY),
// cut to the canvas.
void placePhoto(CImageDoc& document, const ProcessParams& p, OwnedHandles& owned)
{
    if (p.Value2 != 0 && p.Value2 != 100 && document.activeLayer)
        document.activeLayer->opacity = std::clamp(p.Value2, 0, 100);
    auto photo = std::make_unique<CDibImage>();
    if (!photo->Attach(std::exchange(owned.image, nullptr), nullptr) || !takeFourthBytesAsAlpha(*photo))
        return;
    CDibImage* image = photo.release();
    if (!InsertImageLayer(&document, nullptr, p.Value3 ? 3 : 1, image, p.LayerX, p.LayerY, true))
        delete image; // refused before the layer took its copy
}

// Runs the record's effect on the document built around the photo; false when the effect
// could not be made, which fails the call rather than hand back a half-made picture.
bool applyEffect(CImageDoc& document, const ProcessParams& p)
{
    switch (p.Op) {
    case platform::kProcessFuzzyBorder:
        return document.FuzzyBorder(p.Value1, static_cast<float>(p.Value2), p.Color);
    case platform::kProcessBorder3D:
        LoadPatternsWhenChanged();
        return document.Border3D(p.Value1, p.Value2);
    case platform::kProcessNeonBorder:
        return document.NeonLayer(p.Value1, p.Color);
    case platform::kProcessGlowBorder:
        return document.GlowLayer(p.Value1, p.Color);
    case platform::kProcessRoundCorners:
        document.RoundCorner(p.Value1);
        break;
    case platform::kProcessDropShadow:
        return document.AddDropShadow(p.Value1, p.Value2, p.Value3, p.Value4, p.Color, 0, 0);
    default:
        break;
    }
    return true;
}

// The 3D and glow borders work on a canvas one pixel larger on every side than they keep.
bool trimsWorkFrame(const ProcessParams& p)
{
    return p.Op == platform::kProcessBorder3D || p.Op == platform::kProcessGlowBorder;
}

platform::HGLOBAL process(const ProcessParams& p, OwnedHandles& owned)
{
    // Without a photo there is nothing to frame: no document is built from anything else.
    if (!p.Image)
        return nullptr;
    // A background-image canvas without its image, or a canvas mode below 0, would be asked of
    // the clipboard.
    if (p.Op == platform::kProcessMatCanvas && (p.Value1 < 0 || (p.Value1 == 1 && !p.BackImage)))
        return nullptr;
    CEngineApp* app = TheEngineApp();
    if (!app)
        return nullptr;
    requestDocument(p, owned);
    // Windowless: the call may come from a thread other than the windows' (the framing run has
    // an engine thread of its own), and the document goes with the call whatever happens in it.
    const std::unique_ptr<CImageDoc> document = app->NewWindowlessDocument();
    EngineSettings& settings = GetEngineSettings();
    platform::GlobalFree(settings.newDocumentDib); // not taken when the document failed early
    settings.newDocumentDib = nullptr;
    if (!document)
        return nullptr;
    // The document goes before anyone could undo in it: its history would be copies of every
    // changed picture for nothing.
    document->recording = false;

    if (p.Op == platform::kProcessMatCanvas)
        placePhoto(*document, p, owned);
    else if (!applyEffect(*document, p))
        return nullptr;
    CSprite* merged = document->MergeAll();
    if (!merged || !merged->image || !merged->image->dib)
        return nullptr;
    if (trimsWorkFrame(p)) {
        const int w = document->canvasWidth, h = document->canvasHeight;
        document->ResizeCanvas(w - 2, h - 2, w, h, kAnchorCenter, 0);
        if (!merged->image || !merged->image->dib)
            return nullptr;
    }
    // The document goes with the call: its merged picture is the answer, no copy of it.
    return merged->image->Detach();
}

} // namespace

} // namespace engine

extern "C" TESS_ENGINE_EXPORT platform::HGLOBAL Process(platform::HGLOBAL params)
{
    platform::ProcessParams p {};
    {
        platform::GlobalLockGuard lock(params);
        if (!lock.data() || platform::GlobalSize(params) < sizeof p)
            return nullptr;
        p = *static_cast<const platform::ProcessParams*>(lock.data());
    }
    // The photo, and the background image where op 7 uses one, belong to the engine from here.
    engine::OwnedHandles owned;
    owned.image = p.Image;
    if (p.Op == platform::kProcessMatCanvas && p.Value1 == 1)
        owned.backImage = p.BackImage;
    try {
        // Without the main program's application object nobody has started the engine: the
        // first call starts it, without windows.
        if (!engine::TheEngineApp() && !engine::StartEngine())
            return nullptr;
        return engine::process(p, owned);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
