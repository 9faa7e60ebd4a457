// Reading the viewer's settings; every value is checked against its range.
#include "viewer/ViewerSettings.h"

#include "platform/initext.h"
#include "platform/strings.h"
#include "platform/privprofile.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace viewer {

namespace {

// A settings file is a few lines; a huge one is not read at all.
constexpr std::uintmax_t kMaxSettingsBytes = 64 * 1024;

using Values = std::vector<std::pair<std::string, std::string>>;

// The whole value as a decimal, or hexadecimal after "0x"; nothing for any other text.
std::optional<long long> ParseNumber(std::string_view text)
{
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

int Read(const Values& values, std::string_view key, int fallback, int low, int high)
{
    for (const auto& [name, text] : values) {
        if (!platform::EqualsIgnoreCase(name, key))
            continue;
        const std::optional<long long> value = ParseNumber(text);
        return value && *value >= low && *value <= high ? static_cast<int>(*value) : fallback;
    }
    return fallback;
}

} // namespace

ViewerSettings ReadViewerSettings(const std::string& path)
{
    ViewerSettings settings;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) > kMaxSettingsBytes || ec)
        return settings;
    const Values values = platform::GetPrivateProfileSection(kSettingsSection, path);
    settings.background = static_cast<unsigned>(Read(values, "Background", int(settings.background), 0, 0xFFFFFF));
    settings.text = static_cast<unsigned>(Read(values, "Text", int(settings.text), 0, 0xFFFFFF));
    settings.tilt = Read(values, "Tilt", settings.tilt, 0, 60);
    settings.bannerTime = Read(values, "BannerTime", settings.bannerTime, 0, 60000);
    settings.flipTime = Read(values, "FlipTime", settings.flipTime, 50, 5000);
    return settings;
}

} // namespace viewer
