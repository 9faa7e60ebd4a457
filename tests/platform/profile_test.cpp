// The settings profile: names kept as written, lookups without case, saved whole and safely.
#include "platform/profile.h"

#include "platform/files.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <optional>
#include <thread>

using namespace platform;

namespace {

class Profile : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : { "TESSALINE_PROFILE_DIR", "XDG_CONFIG_HOME", "HOME" }) {
            const char* value = std::getenv(name);
            saved_.push_back({ name, value ? std::optional<std::string>(value) : std::nullopt });
        }
        setenv("TESSALINE_PROFILE_DIR", dir.path.c_str(), 1);
        ReloadProfile();
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        SetRegistryKey("Korvelline");
        SetProfileName("Tessaline");
        ReloadProfile();
    }
    std::string fileText() const { return ReadFileBytes(dir.file("Tessaline.ini")).value_or("<missing>"); }

    TempDir dir;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace

TEST_F(Profile, KeepsNamesAsWrittenAndFindsThemWithoutCase)
{
    EXPECT_EQ(GetProfileString("Drop shadow", "outner", "none"), "none");
    EXPECT_TRUE(WriteProfileString("Drop shadow", "outner", "1"));
    EXPECT_TRUE(WriteProfileInt("Drop shadow", "Blur radius", 12));
    EXPECT_TRUE(WriteProfileString("DROP SHADOW", "OUTNER", "2")); // same key, first spelling kept
    EXPECT_EQ(fileText(), "[Drop shadow]\noutner=2\nBlur radius=12\n");
    EXPECT_EQ(GetProfileString("drop SHADOW", "Outner"), "2");
    EXPECT_EQ(GetProfileKeys("drop shadow"), (std::vector<std::string> { "outner", "Blur radius" }));

    ReloadProfile();
    EXPECT_EQ(GetProfileString("Drop shadow", "outner"), "2");
    EXPECT_EQ(GetProfileInt("DROP shadow", "blur RADIUS", 0), 12);
    EXPECT_EQ(dir.names(), (std::vector<std::string> { "Tessaline.ini" })); // no temporary left behind
}

TEST_F(Profile, ValuesComeBackExactlyAfterReload)
{
    const std::vector<std::string> strings = {
        "",
        "a=b=c",
        "  padded  ",
        "C:\\path\\n",
        "two\nlines\r\n",
        "[Not a section]",
        "\xC3\xA9t\xC3\xA9",
    };
    for (std::size_t i = 0; i < strings.size(); ++i)
        ASSERT_TRUE(WriteProfileString("Strings", std::to_string(i), strings[i]));
    const int ints[] = { INT_MIN, -1, 0, 7, INT_MAX };
    for (int v : ints)
        ASSERT_TRUE(WriteProfileInt("Ints", std::to_string(v), v));
    const std::vector<std::uint8_t> blob = { 0x00, 0xAB, 0xFF, 0x10 };
    ASSERT_TRUE(WriteProfileBinary("Binary", "blob", blob));
    ASSERT_TRUE(WriteProfileBinary("Binary", "empty", {}));

    ReloadProfile();
    for (std::size_t i = 0; i < strings.size(); ++i)
        EXPECT_EQ(GetProfileString("Strings", std::to_string(i), "missing"), strings[i]) << i;
    for (int v : ints)
        EXPECT_EQ(GetProfileInt("Ints", std::to_string(v), 99), v);
    EXPECT_EQ(GetProfileBinary("Binary", "blob"), blob);
    EXPECT_EQ(GetProfileBinary("Binary", "empty"), std::vector<std::uint8_t> {});
    EXPECT_NE(fileText().find("\n-1=-1\n"), std::string::npos); // plain decimal
    EXPECT_NE(fileText().find("blob=00ABFF10\n"), std::string::npos);
}

TEST_F(Profile, HandEditedValuesAndWrongTypes)
{
    std::ofstream(dir.file("Tessaline.ini"), std::ios::binary)
        << "\xEF\xBB\xBF[Window]\r\nLeft=-20\r\nTop= 30 \r\nWidth=12px\r\nBig=4294967295\r\nHuge=4294967296\r\n"
           "Odd=ABC\r\nNotHex=0G\r\nPath=C:\\temp\r\n[window]\r\nLeft=5\r\n";
    ReloadProfile();
    EXPECT_EQ(GetProfileInt("Window", "Left", 0), -20); // the first of two sections of a name
    EXPECT_EQ(GetProfileInt("Window", "Top", 0), 30);
    EXPECT_EQ(GetProfileInt("Window", "Width", 99), 99);
    EXPECT_EQ(GetProfileInt("Window", "Big", 99), -1); // a stored 32-bit value keeps its bits
    EXPECT_EQ(GetProfileInt("Window", "Huge", 99), 99);
    EXPECT_EQ(GetProfileInt("Window", "Missing", 99), 99);
    EXPECT_EQ(GetProfileBinary("Window", "Odd"), std::nullopt);
    EXPECT_EQ(GetProfileBinary("Window", "NotHex"), std::nullopt);
    EXPECT_EQ(GetProfileBinary("Window", "Missing"), std::nullopt);
    EXPECT_EQ(GetProfileString("Window", "Path"), "C:\\temp");

    // What was read stays until the profile is reloaded.
    std::ofstream(dir.file("Tessaline.ini"), std::ios::binary) << "[Window]\nLeft=1\n";
    EXPECT_EQ(GetProfileInt("Window", "Left", 0), -20);
    ReloadProfile();
    EXPECT_EQ(GetProfileInt("Window", "Left", 0), 1);
}

TEST_F(Profile, LargeFilesAreReadWithoutComparingEveryNameWithEveryOther)
{
    constexpr int kCount = 40000;
    std::string text = "[Big]\n";
    for (int i = 1; i <= kCount; ++i)
        text += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    text += "KEY7=again\n";
    for (int i = 1; i <= kCount; ++i)
        text += "[Section " + std::to_string(i) + "]\nk=" + std::to_string(i) + "\n";
    text += "[SECTION 9]\nk=again\nother=1\n";
    std::ofstream(dir.file("Tessaline.ini"), std::ios::binary) << text;
    ReloadProfile();
    EXPECT_EQ(GetProfileKeys("big").size(), std::size_t { kCount });
    EXPECT_EQ(GetProfileInt("Big", "key7", 0), 7);
    EXPECT_EQ(GetProfileInt("section 9", "k", 0), 9);
    EXPECT_EQ(GetProfileKeys("Section 9"), (std::vector<std::string> { "k", "other" })); // repeats join the first
}

TEST_F(Profile, DeletesKeysAndSections)
{
    WriteProfileString("A", "x", "1");
    WriteProfileString("A", "y", "2");
    WriteProfileString("B", "z", "3");
    EXPECT_TRUE(DeleteProfileValue("a", "X"));
    EXPECT_TRUE(DeleteProfileValue("b"));
    EXPECT_TRUE(DeleteProfileValue("missing", "x"));
    EXPECT_EQ(fileText(), "[A]\ny=2\n");
    EXPECT_TRUE(GetProfileKeys("B").empty());
}

TEST_F(Profile, FileLocationFollowsTheEnvironmentAndNames)
{
    EXPECT_EQ(ProfileFilePath(), dir.file("Tessaline.ini"));
    unsetenv("TESSALINE_PROFILE_DIR");
    setenv("XDG_CONFIG_HOME", "/xdg", 1);
    EXPECT_EQ(ProfileFilePath(), "/xdg/Korvelline/Tessaline.ini");
    SetRegistryKey("Maker");
    SetProfileName("Product");
    EXPECT_EQ(ProfileFilePath(), "/xdg/Maker/Product.ini");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(ProfileFilePath(), "/home/someone/.config/Maker/Product.ini");

    // A missing folder is made; one that cannot be made fails the write but keeps the value.
    setenv("TESSALINE_PROFILE_DIR", dir.file("new/folder").c_str(), 1);
    EXPECT_TRUE(WriteProfileInt("S", "k", 1));
    EXPECT_TRUE(std::filesystem::exists(dir.file("new/folder/Product.ini")));
    std::ofstream(dir.file("plain")) << "x";
    setenv("TESSALINE_PROFILE_DIR", dir.file("plain/sub").c_str(), 1);
    EXPECT_FALSE(WriteProfileInt("S", "k", 2));
    EXPECT_EQ(GetProfileInt("S", "k", 0), 2);
}

TEST_F(Profile, RefusesNamesTheFileCouldNotKeep)
{
    EXPECT_FALSE(WriteProfileString("", "k", "v"));
    EXPECT_FALSE(WriteProfileString("A]B", "k", "v"));
    EXPECT_FALSE(WriteProfileString("S\n", "k", "v"));
    EXPECT_FALSE(WriteProfileString("S", "", "v"));
    EXPECT_FALSE(WriteProfileString("S", "a=b", "v"));
    EXPECT_FALSE(WriteProfileString("S", "[T]", "v"));
    EXPECT_FALSE(WriteProfileString("S", "k\nx", "v"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("Tessaline.ini")));
}

TEST_F(Profile, ConcurrentWritersLeaveACompleteFile)
{
    constexpr int kThreads = 8;
    constexpr int kWrites = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kWrites; ++i) {
                WriteProfileInt("Thread " + std::to_string(t), "value " + std::to_string(i), t * 1000 + i);
                WriteProfileInt("Shared", "last", i);
                GetProfileInt("Shared", "last", 0);
            }
        });
    }
    for (auto& th : threads)
        th.join();

    ReloadProfile();
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kWrites; ++i)
            EXPECT_EQ(GetProfileInt("thread " + std::to_string(t), "VALUE " + std::to_string(i), -1), t * 1000 + i);
    EXPECT_EQ(GetProfileInt("Shared", "last", -1), kWrites - 1);
    EXPECT_EQ(dir.names(), (std::vector<std::string> { "Tessaline.ini" }));
}
