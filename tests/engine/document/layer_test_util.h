// Pictures the layer tests build their documents from.
#pragma once

#include "engine/core/DibImage.h"
#include "engine/document/CImageDoc.h"
#include "engine/pixel/path.h"
#include "tests/platform/picture_memory.h"

#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace layertest {

// Colour (x, y, 7) at every pixel, so that any shift or cut shows; with alpha, 255 or, when
// `varyAlpha`, a value that differs from pixel to pixel.
inline engine::CDibImage* Patterned(int w, int h, bool withAlpha, bool varyAlpha = false)
{
    auto* image = new engine::CDibImage;
    image->Create(w, h, 24);
    if (withAlpha)
        image->CreateAlpha(255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            image->SetPixel(x, y, platform::RGB(x, y, 7));
            if (withAlpha && varyAlpha)
                image->SetAlpha(x, y, static_cast<std::uint8_t>(100 + x * 10 + y));
        }
    return image;
}

// A binary PPM (P6) or PAM (P7, RGB_ALPHA) of the test data folder as a 24-bit image, with alpha
// for a PAM.
inline engine::CDibImage* ReadNetpbm(const std::string& name)
{
    std::ifstream in(std::string(TESS_TEST_DATA) + "/" + name, std::ios::binary);
    std::string magic;
    in >> magic;
    int w = 0, h = 0, depth = 3, maxval = 0;
    if (magic == "P6") {
        in >> w >> h >> maxval;
        in.get();
    } else {
        std::string key;
        while (in >> key && key != "ENDHDR") {
            if (key == "WIDTH")
                in >> w;
            else if (key == "HEIGHT")
                in >> h;
            else if (key == "DEPTH")
                in >> depth;
            else
                in >> key;
        }
        in.get();
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (w <= 0 || h <= 0 || bytes.size() != static_cast<std::size_t>(w) * h * depth)
        return nullptr; // a fixture that is not what its name says
    auto* image = new engine::CDibImage;
    image->Create(w, h, 24);
    if (depth == 4)
        image->CreateAlpha(255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = bytes.data() + (static_cast<std::size_t>(y) * w + x) * depth;
            image->SetPixel(x, y, platform::RGB(p[0], p[1], p[2]));
            if (depth == 4)
                image->SetAlpha(x, y, p[3]);
        }
    return image;
}

// Undo groups the document's history opened and has not closed.
inline int OpenUndoGroups(const engine::CImageDoc& doc)
{
    int depth = 0;
    for (const auto& record : doc.undoRecords())
        depth += record->kind == engine::kUndoGroupOpen ? 1 : record->kind == engine::kUndoGroupClose ? -1 : 0;
    return depth;
}

inline void PutImage(std::ostream& out, const engine::CDibImage* image)
{
    if (!image) {
        out << "none;";
        return;
    }
    out << image->width << 'x' << image->height << '@' << image->offsetX << ',' << image->offsetY << " v"
        << engine::ImageVisible(*image) << ' ';
    for (std::uint8_t b : testsupport::BlockBytes(image->dib))
        out << int(b) << ' ';
    out << "a:";
    for (std::uint32_t i = 0; image->alpha && i < image->alphaSize; ++i)
        out << int(image->alpha[i]) << ' ';
    out << ';';
}

inline void PutPath(std::ostream& out, const engine::PathRecord* path)
{
    if (!path)
        return;
    out << "\npath " << path->kind << ' ' << int(path->closed) << ' ' << path->state << ' ' << path->reserved;
    for (const engine::PathPoint& p : path->points)
        out << ' ' << p.type << ':' << p.x << ',' << p.y;
}

// Two steps of the document, the second undone where steps are kept, so that Redo is offered;
// then the picture is marked as saved.
inline void OfferARedo(engine::CImageDoc& doc)
{
    doc.ClearHistory();
    doc.OnRenameLayer("first");
    doc.OnRenameLayer("second");
    if (doc.CanUndo())
        doc.UndoSteps(true, true, nullptr);
    doc.SetModifiedFlag(false);
}

// Everything a person could tell apart about the document: its layers with their images,
// masks, positions and flags, which layer floats or is active, the canvas, resolution and
// view mode, the selection and saved channels, the guides and the path.
inline std::string Snapshot(const engine::CImageDoc& doc)
{
    std::ostringstream out;
    int index = 0;
    for (const engine::CSprite* layer : doc.layers.layers) {
        out << '[' << index++ << ' ' << layer << ' ' << layer->name << " k" << layer->kind << " o" << layer->opacity
            << " m" << layer->paintMode << " p" << layer->GetPosition().x << ',' << layer->GetPosition().y << " base"
            << layer->base << " clean" << layer->baseClean << " mask" << int(layer->maskEnabled)
            << int(layer->maskEditing) << int(layer->maskFlag) << ' ';
        PutImage(out, layer->GetImage());
        PutImage(out, layer->mask ? layer->mask->mask : nullptr);
        out << "]\n";
    }
    out << "floating " << doc.floatingLayer << " active " << doc.activeLayer << "\n";
    out << "canvas " << doc.canvasWidth << 'x' << doc.canvasHeight << " dpi " << doc.resolutionX << ','
        << doc.resolutionY << " view " << doc.viewMode << "\nselection ";
    PutImage(out, doc.selection ? doc.selection->mask : nullptr);
    for (const engine::CChannel* each : doc.savedChannels) {
        out << "\nchannel " << each << ' ' << each->GetName() << ' ';
        PutImage(out, each->mask);
    }
    for (const auto* guide : doc.guides)
        out << "\nguide " << guide->id << ' ' << guide->orientation << ' ' << guide->position;
    PutPath(out, doc.pathRecord.get());
    return out.str();
}

// Document descriptions run to thousands of numbers: the first line that differs, around its first
// differing character, or nothing when they are equal.
inline std::string FirstDifference(const std::string& got, const std::string& expected)
{
    std::istringstream a(got), b(expected);
    std::string x, y;
    while (true) {
        const bool more = static_cast<bool>(std::getline(a, x)), alsoMore = static_cast<bool>(std::getline(b, y));
        if (!more && !alsoMore)
            return {};
        if (x != y || more != alsoMore) {
            std::size_t at = 0;
            while (at < x.size() && at < y.size() && x[at] == y[at])
                ++at;
            const std::size_t from = at > 120 ? at - 120 : 0;
            return "at column " + std::to_string(at) + " of\n" + x.substr(0, 120) + "\ngot: " + x.substr(from, 240)
                + "\nexpected: " + y.substr(from, 240);
        }
    }
}

} // namespace layertest
