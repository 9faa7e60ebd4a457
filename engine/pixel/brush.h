// Brushes: masks read from the built-in brush resources, parametric (generated) brushes with their
// small text file, and the area-averaging reduction of a brush mask.
#pragma once

#include "engine/pixel/regions.h"
#include "platform/archive.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class CGBrush : public platform::CObject {
    TESS_DECLARE_SERIAL(CGBrush)
public:
    CGBrush() = default;
    CGBrush(const CGBrush&) = delete;
    CGBrush& operator=(const CGBrush&) = delete;
    ~CGBrush() override;

    // Fills the brush from the engine's brush resource of that name; 1 on success, 0 on failure.
    int LoadResource(const char* resourceName);
    // The same from the bytes of a brush in the resource layout (big-endian header, then the mask).
    int LoadFromBytes(const std::uint8_t* data, std::size_t size);

    std::string fileName; // empty: none
    std::string name;
    std::int32_t spacing = 20; // percent of the brush size
    double xAxis[2] = {15.0, 0.0};
    double yAxis[2] = {0.0, 15.0};
    TempBuf* mask = nullptr; // one byte per pixel
};

// The resource layout of a brush, as the built-in brushes are stored: version 2 with the magic
// "GIMP" and the spacing, or version 1 without them.
std::string MakeBrushResourceBytes(const std::string& name, int width, int height, const std::uint8_t* mask,
    int version, int spacing);

// A new mask of the given size reduced from the given one by area averaging; null when a size is
// not positive or memory fails.
TempBuf* BrushScaleMask(const TempBuf* mask, int width, int height);

class CGBrushGenerated : public platform::CObject {
    TESS_DECLARE_SERIAL(CGBrushGenerated)
public:
    CGBrushGenerated() = default;

    static CGBrushGenerated* New(float radius, float hardness, float angle, float aspectRatio);
    // Writes the brush's file (replacing it whole); false when it cannot be written.
    bool Save(const std::string& path) const;

    void Freeze();
    void Thaw();
    float SetRadius(float value);
    float SetHardness(float value);
    float SetAngle(float value);
    float SetAspectRatio(float value);
    float GetRadius() const { return radius; }
    float GetHardness() const { return hardness; }
    float GetAngle() const { return angle; }
    float GetAspectRatio() const { return aspectRatio; }
    void GenerateMask();
    // How many times the mask was built (for callers that cache by it).
    int GenerationCount() const { return generations; }

    CGBrush brush;
    float radius = 5.0f;
    float hardness = 0.0f;
    float angle = 0.0f;
    float aspectRatio = 1.0f;
    std::int32_t saved = 0;
    std::int32_t freezeCount = 0;

private:
    int generations = 0;
};

// Largest mask a generated brush builds, in pixels; beyond it the brush keeps no mask.
constexpr long long kGeneratedBrushMaxPixels = 4096LL * 4096LL;

// A new generated brush from its file, or null.
CGBrushGenerated* LoadGeneratedBrush(const std::string& path);
// The same from the file's text; the path becomes the brush's file name.
CGBrushGenerated* ReadGeneratedBrush(std::string_view text, const std::string& path);

} // namespace engine
