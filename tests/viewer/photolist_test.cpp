// Reading the photo list and the viewer's settings: good lists, escaped texts, bad and missing
// values, and names that would leave the folder.
#include "viewer/PhotoList.h"
#include "viewer/ViewerSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using viewer::ParsePhotoList;
using viewer::PhotoList;

namespace {

// A list as the main program writes it, with lines ending in CR LF.
std::string ListText(const std::string& photosAttributes, const std::string& photos = "")
{
    // The parser looks only at the name of the rsp element, so its stat attribute changes no
    // result here. Both arguments are pasted in raw, which lets a test put broken markup exactly
    // where it wants it.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<rsp stat=\"0k\">\r\n<photos " + photosAttributes + ">\r\n"
        + photos + "</photos>\r\n</rsp>\r\n";
}

std::string Photo(const std::string& name)
{
    // The name is not escaped, so a caller can pass a reference such as &#x65E5; and have the
    // parser decode it; a bare quote or ampersand in it would break the list.
    return "<photo RelativePath=\"" + name + "\" />\r\n";
}

// Gives each test a folder of its own, so files written by one test cannot be read by another.
class ViewerFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "viewer-list-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable string, and folder_ is taken
        // from that string only once the call has succeeded.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string Write(const std::string& name, const std::string& text)
    {
        // The temporary stream is closed at the end of this statement, so the text has been
        // written out before the path goes to a reader.
        std::ofstream(folder_ / name, std::ios::binary) << text;
        return (folder_ / name).string();
    }
    fs::path folder_;
};

} // namespace

TEST(PhotoListTest, ReadsBannerLayoutAndPhotosWithEscapedTexts)
{
    // A text banner with the texts escaped as a conforming writer does.
    auto result = ParsePhotoList(ListText(
        "Name=\"A &amp; &quot;B&quot; &lt;C&gt;\" total=\"3\" logo=\"\" title=\"Caf&#233; &#x263A;\" "
        "subtitle=\"By &apos;us&apos;\" width=\"800\" height=\"600\" columns=\"6\" rows=\"2\" flip=\"0\"",
        Photo("Beach (1).JPG") + Photo("a..b.jpg") + "<!-- a comment -->\r\n" + Photo("&#x65E5;.png")));
    // An assertion, not an expectation, because the next line dereferences the list.
    ASSERT_TRUE(result.list) << result.error;
    const PhotoList& list = *result.list;
    EXPECT_EQ(list.name, "A & \"B\" <C>");
    // &#233; is U+00E9 and becomes two UTF-8 bytes; &#x263A; becomes three.
    EXPECT_EQ(list.title, "Caf\xC3\xA9 \xE2\x98\xBA");
    EXPECT_EQ(list.subtitle, "By 'us'");
    EXPECT_EQ(list.logo, "");
    EXPECT_EQ(list.width, 800u);
    EXPECT_EQ(list.height, 600u);
    EXPECT_EQ(list.columns, 6u);
    EXPECT_EQ(list.rows, 2u);
    EXPECT_FALSE(list.flip);
    // "a..b.jpg" stays because two dots are refused only as the whole name, and the comment
    // between the photos leaves no entry.
    EXPECT_EQ(list.photos, (std::vector<std::string> { "Beach (1).JPG", "a..b.jpg", "\xE6\x97\xA5.png" }));
    // The empty logo is not a refused name; it just means there is no banner picture.
    EXPECT_EQ(list.refused, 0u);

    // An image banner; numbers left out take the defaults, numbers past the limits are clamped.
    result = ParsePhotoList(ListText("Name=\"Trip\" logo=\"banner.png\" width=\"99999999999999999999\" height=\"3\" "
                                     "columns=\"0\" rows=\"1000\" flip=\"7\""));
    ASSERT_TRUE(result.list) << result.error;
    EXPECT_EQ(result.list->logo, "banner.png");
    // Twenty digits would not fit in 64 bits, so this holds only while the number is held at the
    // limit digit by digit.
    EXPECT_EQ(result.list->width, viewer::kMaxCellSize);
    EXPECT_EQ(result.list->height, viewer::kMinCellSize);
    EXPECT_EQ(result.list->columns, 1u);
    EXPECT_EQ(result.list->rows, viewer::kMaxRows);
    // The flag is read as a number limited to 0 and 1, so 7 becomes 1.
    EXPECT_TRUE(result.list->flip);
    EXPECT_TRUE(result.list->photos.empty());
    result = ParsePhotoList(ListText("Name='single quoted'"));
    ASSERT_TRUE(result.list) << result.error;
    EXPECT_EQ(result.list->name, "single quoted");
    // With no numbers in the list, these are the starting values of PhotoList itself.
    EXPECT_EQ(result.list->width, 640u);
    EXPECT_EQ(result.list->height, 480u);
    EXPECT_EQ(result.list->columns, 20u);
    EXPECT_EQ(result.list->rows, 1u);
    EXPECT_TRUE(result.list->flip);
}

TEST(PhotoListTest, NamesThatLeaveTheFolderAreDropped)
{
    const auto result = ParsePhotoList(
        ListText("Name=\"x\" logo=\"../banner.png\"",
                 Photo("../secret.jpg") + Photo("/etc/passwd") + Photo("sub/a.jpg") + Photo("..") + Photo(".")
                     + Photo("") + Photo("tab&#9;name.jpg") + "<photo/>\r\n" + Photo("kept.jpg")));
    ASSERT_TRUE(result.list) << result.error;
    EXPECT_EQ(result.list->photos, std::vector<std::string> { "kept.jpg" });
    EXPECT_EQ(result.list->logo, "");
    // Eight photos and the logo: the photo element without a RelativePath counts too, and so does
    // the name whose tab came from a reference.
    EXPECT_EQ(result.list->refused, 9u);
}

TEST(PhotoListTest, BadListsGiveAClearReason)
{
    // Each reason is a fragment looked for inside the message, so the words around it can change
    // without touching this table. The last case also fixes the line number, since its fault comes
    // after one line end.
    const struct {
        std::string text;
        std::string reason;
    } cases[] = {
        { "", "empty" },
        { "   \r\n", "empty" },
        { "just text", "text outside" },
        { "<rsp><photos>", "ends before the element <photos>" },
        { "<html/>", "not a photo list" },
        { "<rsp></rsp>", "no photos element" },
        { "<rsp><photos/><photos/></rsp>", "more than one" },
        { ListText("width=\"abc\""), "bad value for \"width\": \"abc\"" },
        { ListText("height=\"-5\""), "bad value for \"height\"" },
        { ListText("columns=\"\""), "bad value for \"columns\"" },
        { ListText("rows=\" 2\""), "bad value for \"rows\"" },
        { ListText("flip=\"yes\""), "bad value for \"flip\"" },
        { ListText("Name=\"A & B\""), "reference" },
        { ListText("Name=\"&bogus;\""), "unknown reference" },
        { ListText("Name=\"&#0;\""), "does not allow" },
        { ListText("Name=\"&#x110000;\""), "beyond Unicode" },
        { ListText("Name=\"a < b\""), "'<' inside an attribute" },
        { ListText("Name=x"), "without quotes" },
        { ListText("Name=\"a\" Name=\"b\""), "given twice" },
        { ListText("Name=\"a\"total=\"1\""), "not separated" },
        { "<rsp><photos></rsp></photos>", "closes no open element" },
        { "<rsp><photos/></rsp><rsp/>", "second document element" },
        { "<!DOCTYPE rsp [<!ENTITY x \"y\">]><rsp><photos/></rsp>", "document type" },
        { "<rsp><!-- open", "unterminated comment" },
        { "<rsp><photos", "unterminated tag" },
        { "<rsp>\n<photos Name=\"a", "(line 2)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto result = ParsePhotoList(c.text);
        EXPECT_FALSE(result.list);
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
    }
    // Nesting, attributes and references are bounded.
    std::string deep = "<rsp>";
    // The rsp element and 63 of these fill the 64 levels allowed, so the 64th is refused. The
    // missing end tags are never reported, as the depth fault stops the reader first.
    for (int i = 0; i < 1000; ++i)
        deep += "<a>";
    EXPECT_NE(ParsePhotoList(deep).error.find("nested too deeply"), std::string::npos);
    std::string wide = "<rsp><photos";
    // The names differ, a0, a1 and so on, so the check for repeated attributes cannot fire before
    // the limit does; a64 is the 65th and is refused.
    for (int i = 0; i < 1000; ++i)
        wide += " a" + std::to_string(i) + "=\"\"";
    EXPECT_NE(ParsePhotoList(wide + "/></rsp>").error.find("too many attributes"), std::string::npos);
    // The value is only 65, a plain "A", but the leading zeros push the semicolon past the twelve
    // bytes a reference may take.
    EXPECT_NE(ParsePhotoList(ListText("Name=\"&#00000000000065;\"")).error.find("overlong"), std::string::npos);
}

TEST_F(ViewerFilesTest, ReadsListFilesAndRefusesMissingOrHugeOnes)
{
    const std::string good = Write("tessaline1.xml", ListText("Name=\"Trip\"", Photo("a.jpg")));
    const auto result = viewer::ReadPhotoList(good);
    ASSERT_TRUE(result.list) << result.error;
    EXPECT_EQ(result.list->photos, std::vector<std::string> { "a.jpg" });

    EXPECT_NE(viewer::ReadPhotoList((folder_ / "missing.xml").string()).error.find("could not be opened"),
              std::string::npos);
    // A folder has no file size to give, so it ends in the same message as a missing file.
    EXPECT_NE(viewer::ReadPhotoList(folder_.string()).error.find("could not be opened"), std::string::npos);
    const std::string huge = Write("huge.xml", "");
    // Growing the file sets its size without writing the bytes. One byte over is enough, as a list
    // of exactly the limit is still accepted.
    fs::resize_file(huge, viewer::kMaxPhotoListBytes + 1);
    EXPECT_NE(viewer::ReadPhotoList(huge).error.find("too large"), std::string::npos);
}

TEST_F(ViewerFilesTest, SettingsFileValuesAreCheckedAndDefaultWhenBad)
{
    const viewer::ViewerSettings defaults;
    // The rows are an empty file, low values, high values with other letter case and blanks round
    // "=", values out of range, and malformed ones. Tilt 60 and FlipTime 50 are kept while 61 and
    // 49 give the default, so these settings are not clamped as the list's numbers are. In the
    // last row Tilt=10 stands under another section and must not be picked up.
    const struct {
        std::string text;
        unsigned background;
        unsigned textColour;
        int tilt;
        int bannerTime;
        int flipTime;
    } cases[] = {
        { "", defaults.background, defaults.text, defaults.tilt, defaults.bannerTime, defaults.flipTime },
        { "[Viewer]\nBackground=0x203040\nText=255\nTilt=0\nBannerTime=0\nFlipTime=50\n", 0x203040, 255, 0, 0, 50 },
        { "[viewer]\nbackground = 0XABCDEF\ntilt=60\nbannertime=60000\nfliptime=5000\n", 0xABCDEF, defaults.text, 60,
          60000, 5000 },
        { "[Viewer]\nBackground=0x1000000\nText=-1\nTilt=61\nBannerTime=abc\nFlipTime=49\n", defaults.background,
          defaults.text, defaults.tilt, defaults.bannerTime, defaults.flipTime },
        { "[Viewer]\nTilt=30deg\nFlipTime=\nBannerTime=0x\n[Other]\nTilt=10\n", defaults.background, defaults.text,
          defaults.tilt, defaults.bannerTime, defaults.flipTime },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each round overwrites the same file, so nothing of the previous case is left in it.
        const auto settings = viewer::ReadViewerSettings(Write("tessaline3d.config", c.text));
        EXPECT_EQ(settings.background, c.background);
        EXPECT_EQ(settings.text, c.textColour);
        EXPECT_EQ(settings.tilt, c.tilt);
        EXPECT_EQ(settings.bannerTime, c.bannerTime);
        EXPECT_EQ(settings.flipTime, c.flipTime);
    }
    // A settings file that is missing, or is a folder, is no error: the viewer runs on the
    // defaults.
    EXPECT_EQ(viewer::ReadViewerSettings((folder_ / "none").string()).tilt, defaults.tilt);
    EXPECT_EQ(viewer::ReadViewerSettings(folder_.string()).tilt, defaults.tilt);

    // The settings file the main program carries is the defaults written out.
    const auto shipped = viewer::ReadViewerSettings(VIEWER_SETTINGS);
    // A default changed in ViewerSettings has to be changed in the settings file as well, or these
    // comparisons fail.
    EXPECT_EQ(shipped.background, defaults.background);
    EXPECT_EQ(shipped.text, defaults.text);
    EXPECT_EQ(shipped.tilt, defaults.tilt);
    EXPECT_EQ(shipped.bannerTime, defaults.bannerTime);
    EXPECT_EQ(shipped.flipTime, defaults.flipTime);
}
