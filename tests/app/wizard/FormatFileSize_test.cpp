// Size texts of the wizard pages.
#include "app/wizard/FormatFileSize.h"

#include "app/base/AppGlobals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using app::FormatFileSize;

TEST(FormatFileSize, UnitsAndThresholds)
{
    struct Case {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {
        { 0, "0 bytes" },
        { 1, "1 bytes" },
        { 999, "999 bytes" },
        { 1000, "0.98KB" },
        { 1536, "1.50KB" },
        { 999999, "976.56KB" },
        { 1000000, "0.95MB" },
        { 999999999, "953.67MB" },
        { 1000000000, "0.93GB" },
        { 5ull << 32, "20.00GB" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFileSize(c.bytes, '.'), c.text) << c.bytes;
}

TEST(FormatFileSize, LastDotTakesTheLocaleSeparator)
{
    EXPECT_EQ(FormatFileSize(1536, ','), "1,50KB");
    EXPECT_EQ(FormatFileSize(12, ','), "12 bytes");
    EXPECT_EQ(FormatFileSize(1536), "1.50KB") << "the separator is '.' until start-up reads the locale";
}

namespace {

// Sets an environment variable for one scope and puts back what was there.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value)
        : name_(name)
    {
        const char* before = std::getenv(name);
        had_ = before != nullptr;
        if (had_)
            before_ = before;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() { had_ ? ::setenv(name_, before_.c_str(), 1) : ::unsetenv(name_); }

private:
    const char* name_;
    bool had_ = false;
    std::string before_;
};

} // namespace

// Persian separates decimals with U+066B, two bytes of UTF-8: the size texts carry it whole,
// read from the locale as start-up reads it. Few systems have that locale installed, so the
// test compiles it for itself from the system's locale sources.
TEST(FormatFileSize, ALocaleSeparatorOfSeveralBytesIsShownWhole)
{
    namespace fs = std::filesystem;
    const fs::path locales = fs::temp_directory_path() / ("tess-locale-" + std::to_string(::getpid()));
    fs::create_directories(locales);
    const std::string compile
        = "localedef -i fa_IR -f UTF-8 '" + (locales / "fa_IR.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(compile.c_str()) != 0 || !fs::exists(locales / "fa_IR.UTF-8")) {
        fs::remove_all(locales);
        GTEST_SKIP() << "localedef or the fa_IR locale source is not installed";
    }
    const auto before = app::g_decimalSeparator;
    {
        ScopedEnvironment path("LOCPATH", locales.string());
        ScopedEnvironment all("LC_ALL", "fa_IR.UTF-8");
#if defined(__SANITIZE_ADDRESS__)
        // The C library keeps the search path it builds from LOCPATH for the rest of the run.
        __lsan::ScopedDisabler keptByTheLibrary;
#endif
        app::g_decimalSeparator = app::ReadLocaleDecimalSeparator();
    }
    fs::remove_all(locales);
    EXPECT_EQ(FormatFileSize(1536),
        "1\xD9\xAB"
        "50KB");
    EXPECT_EQ(FormatFileSize(12), "12 bytes");
    app::g_decimalSeparator = before;
}
