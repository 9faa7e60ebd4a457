// Lookup tables of the darkroom adjustments.
#include "app/document/Lut.h"

#include <algorithm>
#include <cstring>

namespace app {

Lut* LutNew()
{
    return new Lut;
}

void LutFree(Lut* lut)
{
    delete lut;
}

// Replaces all earlier tables with n new ones. The function is called 256 times a table with x
// from 0 to 1, and data is needed only during the call.
void LutSetup(Lut* lut, LutFunction function, void* data, int n)
{
    if (!lut || !function || n < 0)
        return;
    lut->n = n;
    lut->tables.assign(std::size_t(n), {});
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < 256; ++j) {
            // The 0.5 rounds to the nearest byte: a result of 0.5 gives 127.5 + 0.5 = 128.
            const double value = function(data, n, k, j / 255.0) * 255 + 0.5;
            // The comparisons also send a NaN to 0: converting one to int is undefined.
            lut->tables[k][j] = value >= 255 ? 255 : value >= 0 ? std::uint8_t(value) : 0;
        }
}

// Maps the area both regions have in common, and does nothing if their bytes a pixel differ.
void LutProcess(const Lut* lut, const PixelRegion* source, PixelRegion* destination)
{
    if (!lut || !source || !destination)
        return;
    const int bytes = source->bytesPerPixel;
    if (bytes < 1 || bytes != destination->bytesPerPixel)
        return;
    const int width = std::min(source->width, destination->width);
    const int height = std::min(source->height, destination->height);
    const int colourTables = std::min(lut->n, bytes);
    // One table beyond the colour bytes belongs to the alpha plane: with 3 bytes a pixel and n 4,
    // that is table 3.
    const std::uint8_t* alphaTable = lut->n > bytes ? lut->tables[bytes].data() : nullptr;
    for (int row = 0; row < height; ++row) {
        std::uint8_t *in = nullptr, *inAlpha = nullptr, *out = nullptr, *outAlpha = nullptr;
        // A row that cannot be had ends the work; rows already written stay.
        if (!PixelRegionRow(source, row, in, inAlpha) || !PixelRegionRow(destination, row, out, outAlpha))
            return;
        if (colourTables == bytes) {
            for (int k = 0; k < bytes; ++k) {
                const std::uint8_t* table = lut->tables[k].data();
                for (int x = 0; x < width; ++x)
                    out[x * bytes + k] = table[in[x * bytes + k]];
            }
        } else {
            // Copies the row first, so that bytes without a table keep their source value.
            std::memcpy(out, in, std::size_t(width) * bytes);
            for (int k = 0; k < colourTables; ++k) {
                const std::uint8_t* table = lut->tables[k].data();
                for (int x = 0; x < width; ++x)
                    out[x * bytes + k] = table[in[x * bytes + k]];
            }
        }
        // Without a table of its own, alpha is copied unchanged.
        if (inAlpha && outAlpha) {
            if (alphaTable)
                for (int x = 0; x < width; ++x)
                    outAlpha[x] = alphaTable[inAlpha[x]];
            else
                std::memcpy(outAlpha, inAlpha, std::size_t(width));
        }
    }
}

} // namespace app
