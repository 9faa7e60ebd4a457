// The clone tool, which copies pixels from a source point set with a Ctrl-click, and the smudge
// tool, which drags the colour under the brush along the stroke.
#pragma once

#include "engine/pixel/paint_core.h"
#include "engine/pixel/tools.h"

#include <cstdint>

namespace engine {

enum CloneAlign : int {
    kCloneNonAligned = 0, // every stroke starts again at the source point
    kCloneAligned = 1, // the offset taken at the first stroke stays
    kCloneRegistered = 2, // the source is the same position
};

struct CloneOptions : PaintOptions {
    std::int32_t cloneType = 0, cloneTypeDefault = 0; // 0: from an image
    std::int32_t align = kCloneNonAligned, alignDefault = kCloneNonAligned;
    std::int32_t opacity = 100;
    std::int32_t paintMode = 0;
};

struct SmudgeOptions : PaintOptions {
    double rate = 50.0, rateDefault = 50.0; // percent the colour under the brush is kept
    std::int32_t opacity = 100;
};

// Where the clone tool copies from; survives strokes and tools.
struct CloneState {
    CDibImage* sourceImage = nullptr;
    CImageObjectView* sourceView = nullptr;
    std::int32_t sourceX = 0, sourceY = 0;
    std::int32_t destX = 0, destY = 0;
    std::int32_t offsetX = 0, offsetY = 0;
    std::int32_t savedX = 0, savedY = 0;
    std::int32_t firstStroke = 1;
};
CloneState& TheCloneState();
// Makes the image and point the source, as a Ctrl-click does.
void CloneSetSource(CImageObjectView* view, CDibImage* image, int x, int y);
// Called when an image is released: it stops being the clone source.
void CloneForgetSource(CDibImage* image);

CloneOptions& TheCloneOptions();
SmudgeOptions& TheSmudgeOptions();
void LoadCloneOptions();
void LoadSmudgeOptions();

// One clone dab at the core's position from the source moved by the offset.
void CloneMotion(PaintCore* core, CDibImage* image, CDibImage* source, const PressureOptions& switches, int cloneType,
    int offsetX, int offsetY);

bool CloneStroke(CImageObjectView* view, CDibImage* image, int count, const StrokePoint* points);
bool SmudgeStroke(CImageObjectView* view, CDibImage* image, int count, const StrokePoint* points);

// Fills the tool table's rows of the clone and smudge tools.
void RegisterCloneSmudgeTools();

} // namespace engine
