// The layered import image's merge lays each layer onto the merged one through the region
// compositing; the image core cannot reach it, so it is installed here when the pixel engine loads.
#include "engine/core/ImportImage.h"
#include "engine/pixel/combine.h"
#include "engine/pixel/regions.h"

namespace engine {

namespace {

bool CombineImportLayer(const ImportCombineJob& job)
{
    static constexpr int kTypes[] = {
        kCombineIntensity,
        kCombineIntensityAlphaOnto,
        kCombineOntoIntensityAlpha,
        kCombineAlphaAlpha,
        kCombineIndexed,
        kCombineIndexedAlpha,
        kCombineIndexedAlphaAlpha,
    };
    static constexpr int kAllComponents[4] = { 1, 1, 1, 1 };
    PixelRegion target, source, mask;
    PixelRegionInit(&target, job.target, job.targetX, job.targetY, job.width, job.height, true);
    PixelRegionInit(&source, job.source, job.sourceX, job.sourceY, job.width, job.height, false);
    if (job.mask)
        PixelRegionInit(&mask, job.mask, job.sourceX, job.sourceY, job.width, job.height, false);
    return CombineRegions(&target, &source, &target, job.mask ? &mask : nullptr, nullptr, job.opacity, job.mode,
        kAllComponents, kTypes[job.kind]);
}

const bool kInstalled = [] {
    SetImportCombiner(CombineImportLayer);
    return true;
}();

} // namespace

} // namespace engine
