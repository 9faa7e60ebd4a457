// Byte counts as the file lists and size dialogs show them.
#include "engine/core/SizeText.h"

#include "engine/core/Utilities.h"
#include "engine/res/resource.h"

namespace engine {

namespace {

std::string groupedWithCommas(std::uint64_t value)
{
    std::string digits = std::to_string(value);
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, 1, ',');
    return digits;
}

} // namespace

std::string FormatSizeKB(std::uint64_t bytes)
{
    constexpr std::uint64_t kKilo = 1024, kMega = 1024 * 1024, kGiga = 1024 * 1024 * 1024;
    const std::string kb = LoadResCString(res::IDS_UNIT_KB);
    if (bytes == 0)
        return "0" + kb;
    if (bytes < kGiga) {
        // Rounded up while the text stays below 1,000KB; rounded down from there on.
        std::uint64_t k = (bytes + kKilo - 1) / kKilo;
        if (bytes < kMega && k < 1000)
            return std::to_string(k) + kb;
        if (bytes >= kMega)
            k = bytes / kKilo;
        return groupedWithCommas(k) + kb;
    }
    return groupedWithCommas(bytes / kMega) + LoadResCString(res::IDS_UNIT_MB);
}

} // namespace engine
