// Size texts of the wizard pages.
#include "app/wizard/FormatFileSize.h"

#include <gtest/gtest.h>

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
