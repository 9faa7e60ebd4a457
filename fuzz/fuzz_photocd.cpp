// Photo CD image packs at every resolution index, straight from memory; and the same bytes as
// the residuals after a pack's base images, where 4Base and 16Base start, so that the fuzzer
// reaches the Huffman tables and row streams without having to write 776 KB of base images first.
#include "platform/photocd.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::PhotoCdPicture picture;
    for (int index = 0; index <= platform::kPhotoCd64Base; ++index)
        platform::DecodePhotoCd(data, size, index, picture);

    constexpr std::size_t kResidualsStart = 388 * 2048;
    static std::vector<std::uint8_t> pack = [] {
        std::vector<std::uint8_t> bases(kResidualsStart, 0x80);
        std::memcpy(bases.data() + 2048, "PCD_IPI", 7);
        bases[0x0E02] = 0;
        return bases;
    }();
    pack.resize(kResidualsStart);
    pack.insert(pack.end(), data, data + size);
    // 16Base decodes 4Base on the way; the first byte picks which, so each run decodes once.
    const int index = size > 0 && data[0] % 2 ? platform::kPhotoCd4Base : platform::kPhotoCd16Base;
    platform::DecodePhotoCd(pack.data(), pack.size(), index, picture);
    return 0;
}
