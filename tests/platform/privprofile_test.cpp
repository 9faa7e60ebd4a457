// Private-profile files: defaults, the forms other writers use, the text of a one-section file.
#include "platform/privprofile.h"

#include "tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace platform;

namespace {

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

TEST(PrivateProfile, MissingFileSectionOrKeyGivesTheDefault)
{
    TempDir dir;
    const std::string missing = dir.file("none.ini");
    EXPECT_EQ(GetPrivateProfileString("Settings", "Count", "dflt  ", missing), "dflt");
    EXPECT_EQ(GetPrivateProfileInt("Settings", "Count", 42, missing), 42);
    EXPECT_TRUE(GetPrivateProfileSection("Settings", missing).empty());
    EXPECT_FALSE(std::filesystem::exists(missing));

    const std::string file = dir.file("s.ini");
    writeText(file, "[Settings]\nCount=3\n");
    EXPECT_EQ(GetPrivateProfileString("Other", "Count", "d", file), "d");
    EXPECT_EQ(GetPrivateProfileString("Settings", "Loop", "d", file), "d");
    EXPECT_EQ(GetPrivateProfileInt("Settings", "Loop", -5, file), -5);
    EXPECT_TRUE(GetPrivateProfileSection("Other", file).empty());
}

TEST(PrivateProfile, ReadsValuesAsTheSystemDoes)
{
    TempDir dir;
    const std::string file = dir.file("script.ini");
    writeText(file,
        "\xEF\xBB\xBF; comment=not a key\r\n"
        "[Settings]\r\n"
        "Count=12abc\r\n"
        "  Loop  =  \"  7 \"  \r\n"
        "Name='single'\r\n"
        "Half=\"open\r\n"
        "Neg=-7\r\n"
        "Hex=0x1f\r\n"
        "Text=abc\r\n"
        "Empty=\r\n"
        "Eq=a=b\r\n"
        "Count=99\r\n"
        "# Hidden=1\r\n"
        "[ Second ]\r\n"
        "k=v\r\n"
        "[settings]\r\n"
        "Late=1");
    struct Case {
        const char* section;
        const char* key;
        const char* text;
        int number;
    };
    const Case cases[] = {
        { "Settings", "Count", "12abc", 12 }, // the first of two keys counts
        { "SETTINGS", "loop", "  7 ", 7 }, // trimmed, then one pair of quotes removed
        { "Settings", "Name", "single", 0 },
        { "Settings", "Half", "\"open", 0 },
        { "Settings", "Neg", "-7", -7 },
        { "Settings", "Hex", "0x1f", 31 },
        { "Settings", "Text", "abc", 0 },
        { "Settings", "Empty", "", 0 },
        { "Settings", "Eq", "a=b", 0 },
        { "Settings", "# Hidden", "dflt", 99 },
        { "Second", "K", "v", 0 },
        { "Settings", "Late", "dflt", 99 }, // only the first section of a name
        { "", "; comment", "dflt", 99 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "dflt", file), c.text) << c.section << "/" << c.key;
        EXPECT_EQ(GetPrivateProfileInt(c.section, c.key, 99, file), c.number) << c.section << "/" << c.key;
    }
    // The whole section at once gives what the single reads give, keys in file order.
    const auto entries = GetPrivateProfileSection("SETTINGS", file);
    std::vector<std::string> keys;
    for (const auto& [key, value] : entries) {
        keys.push_back(key);
        EXPECT_EQ(value, GetPrivateProfileString("Settings", key, "dflt", file)) << key;
    }
    EXPECT_EQ(keys, (std::vector<std::string> { "Count", "Loop", "Name", "Half", "Neg", "Hex", "Text", "Empty", "Eq" }));
}

TEST(PrivateProfile, LargeFilesAreReadWithoutComparingEveryNameWithEveryOther)
{
    // Tens of thousands of sections and keys, with repeats in other spellings at the end.
    TempDir dir;
    const std::string file = dir.file("large.ini");
    constexpr int kCount = 40000;
    std::string text = "[Settings]\n";
    for (int i = 1; i <= kCount; ++i)
        text += "Key" + std::to_string(i) + "=v" + std::to_string(i) + "\n";
    text += "KEY7=again\n";
    for (int i = 1; i <= kCount; ++i)
        text += "[Section " + std::to_string(i) + "]\n";
    text += "Last=1\n[SECTION 9]\n";
    writeText(file, text);
    EXPECT_EQ(GetPrivateProfileInt("section 40000", "LAST", 0, file), 1);
    const auto entries = GetPrivateProfileSection("Settings", file);
    ASSERT_EQ(entries.size(), std::size_t { kCount });
    EXPECT_EQ(entries[6], (std::pair<std::string, std::string> { "Key7", "v7" }));
}

TEST(PrivateProfile, ReadsAScriptWrittenByConfigparser)
{
    const std::string file = TESS_TEST_DATA "/privprofile/configparser.ini";
    EXPECT_EQ(GetPrivateProfileInt("Settings", "Count", 0, file), 3);
    EXPECT_EQ(GetPrivateProfileInt("Settings", "FadeIn", 0, file), 1);
    EXPECT_EQ(GetPrivateProfileInt("Settings", "Effect", 0, file), -2);
    EXPECT_EQ(GetPrivateProfileInt("Settings", "iEffect", 0, file), 31);
    EXPECT_EQ(GetPrivateProfileInt("Settings", "Color", 0, file), 16777215);
    EXPECT_EQ(GetPrivateProfileString("Settings", "1", "", file), "/photos/Beach day.jpg");
    EXPECT_EQ(GetPrivateProfileString("Settings", "2", "", file), "a=b.png");
    EXPECT_EQ(GetPrivateProfileString("Settings", "3", "", file), "quoted name.jpg");
    EXPECT_EQ(GetPrivateProfileString("Other Section", "Key", "", file), "spaced");
    EXPECT_EQ(GetPrivateProfileSection("Settings", file).size(), 10u);
}

TEST(PrivateProfile, SectionTextHoldsEachKeyOnceAndReadsBackAsGiven)
{
    TempDir dir;
    const std::vector<std::pair<std::string, std::string>> entries = {
        { "Count", "3" }, { " Loop ", "1" }, { "1", "  blanks around  " }, { "2", "\"quoted\"" },
        { "3", "a=b;c #d" }, { "Empty", "" }, { "COUNT", "4" }, { "4", "caf\xC3\xA9.jpg" },
    };
    const std::optional<std::string> text = PrivateProfileSectionText(" Settings ", entries);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text,
        "[Settings]\n"
        "Count=4\n"
        "Loop=1\n"
        "1=  blanks around  \n"
        "2=\"quoted\"\n"
        "3=a=b;c #d\n"
        "Empty=\n"
        "4=caf\xC3\xA9.jpg\n");

    // Read back by the reader: the repeated key took its later value in its first place.
    const std::string file = dir.file("once.ini");
    writeText(file, *text);
    const std::vector<std::pair<std::string, std::string>> expected = {
        { "Count", "4" }, { "Loop", "1" }, { "1", "blanks around" }, { "2", "quoted" },
        { "3", "a=b;c #d" }, { "Empty", "" }, { "4", "caf\xC3\xA9.jpg" },
    };
    EXPECT_EQ(GetPrivateProfileSection("Settings", file), expected);

    // Names and values that would read back as something else are refused.
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    const Case refused[] = {
        { "S", "k", "1\n[Evil]\nx=1" },
        { "S", "k\nx", "1" },
        { "S", "a=b", "1" },
        { "S", "", "1" },
        { "S", "[T]", "1" },
        { "S", "; note", "1" },
        { "S\n", "k", "1" },
        { "", "k", "1" },
        { "a]b", "k", "1" },
    };
    for (const auto& c : refused)
        EXPECT_FALSE(PrivateProfileSectionText(c.section, { { "ok", "1" }, { c.key, c.value } }))
            << c.section << "/" << c.key << "=" << c.value;
}
