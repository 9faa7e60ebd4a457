// Lossless JPEG frames (process 14, any predictor) as DICOM files carry them, decoded to samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace app {

// What the frame must hold: the JPEG stream's own header has to agree before anything is decoded.
struct LosslessJpegShape {
    unsigned columns = 0;
    unsigned rows = 0;
    unsigned samples = 1; // components, interleaved in the output
    unsigned sampleBytes = 1; // 1 for precisions up to 8 bits, 2 (little-endian words) above
};

// Decodes one complete stream into `out`: columns x rows pixels of `samples` interleaved samples,
// each a byte or a little-endian word. False, with nothing printed, for a stream that is not
// lossless JPEG of that shape, or that is damaged or cut short (no sample is made up).
bool DecodeLosslessJpegFrame(
    const std::uint8_t* data, std::size_t size, const LosslessJpegShape& shape, std::vector<std::uint8_t>& out);

} // namespace app
