// The output writer without its page: the renaming mask, the player's script and the viewer's
// photo list as outside readers see them, the four jobs end to end on framed photos, a stop in
// the middle, failures, and names that must not reach outside the output folder.
#include "app/base/AppGlobals.h"
#include "app/image/FileTypeTable.h"
#include "app/shell/messages.h"
#include "app/wizard/CreateFixRun.h"
#include "app/wizard/OutputWriter.h"
#include "platform/files.h"
#include "platform/privprofile.h"

#include "../../support/command_output.h"
#include "project_fixture.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

namespace fs = std::filesystem;
using namespace app;
using platform::LPARAM;
using platform::UINT;
using platform::WPARAM;

namespace {

const fs::path kData = fs::path(TESS_TEST_DATA) / "framing";

std::string quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string fileText(const fs::path& path)
{
    return platform::ReadFileBytes(path.string()).value_or("<missing>");
}

std::set<std::string> folderNames(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

bool executable(const fs::path& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & 0111) == 0111;
}

// Stands for the final page and its progress bar: records what arrives (from the writer's
// thread too) and answers the question before each photo with "stop" from photo stopAt on.
class RecordingPage : public platform::MessageTarget {
public:
    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool operator==(const Message&) const = default;
    };

    explicit RecordingPage(int stopAt = -1) : stopAt_(stopAt) { }
    bool post(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        std::lock_guard lock(mutex_);
        messages_.push_back({message, wParam, lParam});
        changed_.notify_all();
        return true;
    }
    platform::LRESULT send(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        std::lock_guard lock(mutex_);
        messages_.push_back({message, wParam, lParam});
        return message == UM_OUTPUT_FILE && asked_++ >= stopAt_ && stopAt_ >= 0 ? 1 : 0;
    }
    std::vector<Message> messages()
    {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    // The wParam of UM_OUTPUT_DONE once it has come; -1 when it did not come in time.
    long waitDone()
    {
        std::unique_lock lock(mutex_);
        long result = -1;
        changed_.wait_for(lock, std::chrono::seconds(60), [&] {
            for (const Message& m : messages_)
                if (m.message == UM_OUTPUT_DONE)
                    result = static_cast<long>(m.wParam);
            return result >= 0;
        });
        return result;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Message> messages_;
    int stopAt_;
    int asked_ = 0;
};

class OutputWriterTest : public ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        BuildFileTypeTable();
        g_outputFileArray.clear();
        g_tempPathList.clear();
        out = root / "out";
        framePhotos();
        ProjectSettings& project = record();
        project.projectName = "Trip";
        project.outputFolder = out.string();
        project.toShortcut = 1;
        project.toDesktop = 0;
        project.toRename = 0;
        for (const PhotoRecordPtr& photo : framed)
            project.photos.push_back(photo.get());
        project.photoCount = static_cast<int>(project.photos.size());
    }
    void TearDown() override
    {
        for (const std::string& temp : g_tempPathList)
            fs::remove_all(temp);
        g_tempPathList.clear();
        record().photos.clear();
        ProjectFixture::TearDown();
    }

    // Three small framed photos: Beach.jpg, IMG_1.PNG of a JPEG-only project (framed as JPEG),
    // and a second Beach.jpg from another folder with a framed file of its own.
    void framePhotos()
    {
        const fs::path work = root / "work";
        fs::create_directories(work / "Resize");
        fs::copy_file(kData / "photo.jpg", work / "Beach.jpg");
        fs::copy_file(kData / "IMG_1.PNG", work / "IMG_1.PNG");
        fs::copy_file(kData / "photo.jpg", work / "Sea.jpg");
        ProjectSettings settings;
        ResetProjectSettings(settings, kDefaultPatternIndex);
        settings.resizeFolder = (work / "Resize").string();
        settings.resolutionX = 64;
        settings.resolutionY = 48;
        settings.jpegOnly = 1;
        FramingRun run(settings, 2);
        run.Start({{"/photos/a/Beach.jpg", (work / "Beach.jpg").string()},
                   {"/photos/IMG_1.PNG", (work / "IMG_1.PNG").string()},
                   {"/photos/b/Sea.jpg", (work / "Sea.jpg").string()}});
        FramingRun::Outcome outcome;
        while (run.Next(outcome, {})) {
            ASSERT_NE(outcome.record, nullptr);
            framed.push_back(outcome.record);
        }
        ASSERT_EQ(framed.size(), 3u);
        framed[2]->sourcePath = "/photos/b/Beach.jpg";
    }

    // Runs the job on the test's thread.
    int write(int toFolder, int kind, int runAfterWriting = 0, RecordingPage* page = nullptr)
    {
        return WriteOutput(new OutputJob {page, page, runAfterWriting, toFolder, kind});
    }

    fs::path out;
    std::vector<PhotoRecordPtr> framed;
};

} // namespace

TEST(RenameMask, NamesAsTheMaskSays)
{
    struct Case {
        const char* mask;
        const char* project;
        const char* source;
        int number;
        const char* expected;
    };
    const Case cases[] = {
        {"%f (%n)", "", "Beach.JPG", 1, "Beach (1).JPG"},
        {"%f (%n)", "", "Beach.JPG", 3, "Beach (3).JPG"},
        {"%n - %f", "", "Beach.JPG", 3, "3 - Beach.JPG"},
        {"%p %n", "Trip", "Beach.JPG", 3, "Trip 3.JPG"},
        {"Anniversary", "", "a.jpg", 2, "Anniversary - 2.jpg"},
        {"%n", "", "a.jpg", 10, "10.jpg"},
        {"%f%f_%p", "P", "x.y.png", 1, "x.yx.y_P.png"},
        {"%f", "", "scan", 1, "scan"},
        {"100%", "", "a.JPG", 1, "100%.JPG"},
        {"50%x", "", "a.JPG", 1, "50%x.JPG"},
        {"%%n", "", "a.JPG", 1, "%%n.JPG"},
        // Names inserted are never read as tokens.
        {"%p-%n", "%n%f", "a.jpg", 4, "%n%f-4.jpg"},
        {"%f", "", "a%n.jpg", 4, "a%n.jpg"},
        // Every name stays one plain name inside the folder.
        {"../%f", "", "Beach.JPG", 1, "_Beach.JPG"},
        {"..%f", "", ".. Beach.JPG", 1, "Beach.JPG"}, // a name with a leading dot is hidden
        {"%p", "a/../b", "Beach.JPG", 1, "a_.._b.JPG"},
        {"%p", "..", "scan", 1, "__"},
        {"/etc/passwd", "", "a.jpg", 1, "_etc_passwd - 1.jpg"},
        {"%p\\%n", "line\nbreak", "a.jpg", 1, "line_break_1.jpg"},
        {"", "", "a.jpg", 1, "- 1.jpg"},
        // Names read as UTF-8: each byte that is no part of a UTF-8 character becomes '_'.
        {"%f", "", "caf\xE9.jpg", 1, "caf_.jpg"},
        {"%p %f", "\xC3\xA9t\xC3\xA9", "\xF0\x9F\x8C\x8A \xE2\x82\xAC.jpg", 1,
         "\xC3\xA9t\xC3\xA9 \xF0\x9F\x8C\x8A \xE2\x82\xAC.jpg"},
        {"%f", "", "a\xE2\x82.jpg", 1, "a__.jpg"},       // cut short
        {"%f", "", "a\xC0\xAF.jpg", 1, "a__.jpg"},       // overlong '/'
        {"%f", "", "a\xED\xA0\x80.jpg", 1, "a___.jpg"}, // surrogate
        {"%f", "", "a\xF4\x90\x80\x80.jpg", 1, "a____.jpg"}, // beyond U+10FFFF
        {"%f", "", "\x80\xBF\xFE\xFF", 1, "____"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(ApplyRenameMask(c.source, PrepareRenameMask(c.mask, c.project), c.number), c.expected);
    }
}

// The script as Python's configparser reads it: every key, the effect number one below the
// list's index with "none chosen" kept, and names with the characters INI readers trip over.
TEST_F(OutputWriterTest, SlideshowScriptReadsBackWithEveryKey)
{
    ProjectSettings& project = record();
    project.toLoop = 1;
    project.toRandom = 0;
    project.toFadeIn = 1;
    project.toEffect = 1;
    project.toColor = 0x00336699;
    fs::create_directories(out);
    const std::vector<std::string> names = {"Beach (1).JPG", "100%.JPG", "a;b #c.jpg", "=x.jpg"};
    std::string scripts;
    std::string expected;
    for (auto [index, written] : {std::pair {0, "-1"}, {1, "0"}, {5, "4"}, {-1, "-1"}}) {
        SCOPED_TRACE(index);
        project.toIEffect = index;
        const fs::path folder = out / std::to_string(index);
        fs::create_directories(folder);
        const std::string script = WriteSlideshowScript(folder.string(), names);
        EXPECT_EQ(script, (folder / "orvix.ini").string());
        EXPECT_EQ(folderNames(folder), std::set<std::string> {"orvix.ini"});
        scripts += " " + quote(script);
        expected += "[('1', 'Beach (1).JPG'), ('2', '100%.JPG'), ('3', 'a;b #c.jpg'), ('4', '=x.jpg'), "
                    "('color', '3368601'), ('count', '4'), ('effect', '1'), ('fadein', '1'), ('ieffect', '" +
                    std::string(written) + "'), ('loop', '1'), ('random', '0')]\n";
    }
    EXPECT_EQ(testsupport::CommandOutput("python3 -c 'import configparser, sys\n"
                                         "for path in sys.argv[1:]:\n"
                                         "    c = configparser.ConfigParser(interpolation=None)\n"
                                         "    c.read(path, encoding=\"utf-8\")\n"
                                         "    print(sorted(c[\"Settings\"].items()))'" +
                                         scripts),
              expected);

    // A shorter show written over a longer one keeps none of the older names.
    const std::string script = WriteSlideshowScript((out / "0").string(), {"only.jpg"});
    EXPECT_EQ(platform::GetPrivateProfileString("Settings", "1", "", script), "only.jpg");
    EXPECT_EQ(platform::GetPrivateProfileString("Settings", "2", "gone", script), "gone");
}

// A show of thousands of photos is one script written at once: one file written and one rename
// into place, not a rewrite for every key, and each of its keys reads back.
TEST_F(OutputWriterTest, SlideshowScriptIsWrittenOnce)
{
    fs::create_directories(out);
    std::vector<std::string> names;
    for (int i = 1; i <= 2000; ++i)
        names.push_back("Photo " + std::to_string(i) + ".jpg");
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, out.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO), 0);
    const std::string script = WriteSlideshowScript(out.string(), names);
    int written = 0;
    std::vector<std::string> renamedTo;
    alignas(inotify_event) char buffer[65536];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            written += (event->mask & IN_CLOSE_WRITE) != 0;
            if (event->mask & IN_MOVED_TO)
                renamedTo.emplace_back(event->name);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watch);
    EXPECT_EQ(written, 1);
    EXPECT_EQ(renamedTo, std::vector<std::string> {"orvix.ini"});

    const auto entries = platform::GetPrivateProfileSection("Settings", script);
    ASSERT_EQ(entries.size(), names.size() + 7);
    EXPECT_EQ(entries[0], (std::pair<std::string, std::string> {"Count", "2000"}));
    for (std::size_t i = 0; i < names.size(); ++i)
        ASSERT_EQ(entries[7 + i], (std::pair<std::string, std::string> {std::to_string(i + 1), names[i]}));
}

TEST_F(OutputWriterTest, PhotoListAsWrittenAndEscaped)
{
    ProjectSettings& project = record();
    project.toWidth = 320;
    project.toHeight = 240;
    project.toColumns = 4;
    project.toRows = 2;
    project.toFlip = 1;
    fs::create_directories(out);

    project.toBanner = 0;
    const std::string list = WritePhotoListXml(out.string(), {"Beach.jpg", "IMG_1.jpg"}, "logo.png");
    EXPECT_EQ(list, (out / "tessaline1.xml").string());
    EXPECT_EQ(fileText(list), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                              "<rsp stat=\"0k\">\r\n"
                              "<photos Name=\"Trip\" total=\"2\" logo=\"logo.png\" width=\"320\" height=\"240\" "
                              "columns=\"4\" rows=\"2\" flip=\"1\">\r\n"
                              "<photo RelativePath=\"Beach.jpg\" />\r\n"
                              "<photo RelativePath=\"IMG_1.jpg\" />\r\n"
                              "</photos>\r\n"
                              "</rsp>\r\n");

    // A text banner, and texts an XML reader must get back as they were typed.
    project.toBanner = 1;
    project.projectName = "A & \"B\" <C>";
    project.title = "Pictures & <More>";
    project.subtitle = "'By' Tessaline";
    WritePhotoListXml(out.string(), {"Tom & Jerry.jpg", "<x>'.jpg"}, "ignored.png");
    EXPECT_EQ(testsupport::CommandOutput("xmllint --noout " + quote(list) + " 2>&1 && echo valid"), "valid\n");
    const std::pair<const char*, const char*> readBack[] = {
        {"string(/rsp/photos/@Name)", "A & \"B\" <C>"},
        {"string(/rsp/photos/@logo)", ""},
        {"string(/rsp/photos/@title)", "Pictures & <More>"},
        {"string(/rsp/photos/@subtitle)", "'By' Tessaline"},
        {"string(/rsp/photos/photo[1]/@RelativePath)", "Tom & Jerry.jpg"},
        {"string(/rsp/photos/photo[2]/@RelativePath)", "<x>'.jpg"},
        {"string(/rsp/photos/@total)", "2"},
    };
    for (const auto& [path, expected] : readBack)
        EXPECT_EQ(testsupport::CommandOutput("xmllint --xpath " + quote(path) + " " + quote(list)),
                  std::string(expected) + "\n")
            << path;
}

// Linux file names are bytes and a title may hold a control byte: the list is still well-formed
// XML, the texts lose only what XML cannot carry, and every name in the list is the file written
// beside it (two names that meet once made UTF-8 numbered apart).
TEST_F(OutputWriterTest, PhotoListIsWellFormedWhateverTheNamesAndTitlesHold)
{
    if (testsupport::CommandOutput("command -v xmllint").empty())
        GTEST_SKIP() << "xmllint is not installed (scripts/deps installs libxml2-utils)";
    ProjectSettings& project = record();
    project.toBanner = 1;
    project.projectName = "Trip\x02";
    project.title = "Sea\x01side \xE9t\xC3\xA9";
    project.subtitle = "tab\there\x7F";
    framed[0]->sourcePath = "/photos/a/caf\xE9.jpg";
    framed[2]->sourcePath = "/photos/b/caf\xE8.jpg";
    ASSERT_EQ(write(1, kOutputPhotoBrowser), 1);

    const std::vector<std::string> names = {"caf_.jpg", "IMG_1.jpg", "caf_ (2).jpg"};
    EXPECT_EQ(folderNames(out), (std::set<std::string> {"caf_.jpg", "IMG_1.jpg", "caf_ (2).jpg", "tessaline3d",
                                                         "tessaline3d.config", "tessaline1.xml",
                                                         "Trip_ Tessaline Photo Browser.sh"}));
    const std::string list = (out / "tessaline1.xml").string();
    EXPECT_EQ(testsupport::CommandOutput("xmllint --noout " + quote(list) + " 2>&1 && echo valid"), "valid\n");
    const std::pair<std::string, std::string> readBack[] = {
        {"string(/rsp/photos/@Name)", "Trip"},
        {"string(/rsp/photos/@title)", "Seaside _t\xC3\xA9"},
        {"string(/rsp/photos/@subtitle)", "tab here"},
        {"count(/rsp/photos/photo)", "3"},
        {"string(/rsp/photos/photo[1]/@RelativePath)", names[0]},
        {"string(/rsp/photos/photo[2]/@RelativePath)", names[1]},
        {"string(/rsp/photos/photo[3]/@RelativePath)", names[2]},
    };
    for (const auto& [path, expected] : readBack)
        EXPECT_EQ(testsupport::CommandOutput("xmllint --xpath " + quote(path) + " " + quote(list)), expected + "\n")
            << path;
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(fileText(out / names[i]), fileText(framed[i]->outputPath)) << names[i];
}

// Each job on framed photos: exactly the files it promises, each photo a whole copy of its
// framed file, the programs runnable, and the list of files for the mail.
TEST_F(OutputWriterTest, EachJobWritesExactlyItsFiles)
{
    struct Case {
        const char* name;
        int toFolder;
        int kind;
        const char* mask; // null: no renaming
        std::vector<std::string> photos;
        std::set<std::string> others;
    };
    const Case cases[] = {
        {"export", 1, kOutputFiles, nullptr, {"Beach.jpg", "IMG_1.jpg", "Beach (2).jpg"}, {}},
        {"send renamed", 0, kOutputFiles, "%p %n", {"Trip 1.jpg", "Trip 2.jpg", "Trip 3.jpg"}, {}},
        {"slideshow", 1, kOutputSlideshow, "%f (%n)", {"Beach (1).jpg", "IMG_1 (2).jpg", "Beach (3).jpg"},
         {"orvix", "orvix.ini", "Trip Tessaline Slideshow.sh"}},
        {"photo browser", 1, kOutputPhotoBrowser, nullptr, {"Beach (2).jpg", "IMG_1.jpg", "Beach (3).jpg"},
         {"tessaline3d", "tessaline3d.config", "tessaline1.xml", "Trip Tessaline Photo Browser.sh", "Beach.jpg"}},
    };
    ProjectSettings& project = record();
    project.toBanner = 0; // the banner image has the name of the first photo
    fs::copy_file(kData / "photo.jpg", root / "Beach.jpg");
    project.bannerImage = (root / "Beach.jpg").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(out);
        project.toRename = c.mask != nullptr;
        project.renameMask = c.mask ? c.mask : "";
        RecordingPage page;
        ASSERT_EQ(write(c.toFolder, c.kind, 0, &page), 1);

        ASSERT_FALSE(g_outputFileArray.empty());
        const fs::path folder = c.toFolder ? out : fs::path(g_outputFileArray[0]).parent_path();
        std::set<std::string> expected = c.others;
        expected.insert(c.photos.begin(), c.photos.end());
        EXPECT_EQ(folderNames(folder), expected);
        ASSERT_EQ(g_outputFileArray.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(g_outputFileArray[i], (folder / c.photos[i]).string());
            EXPECT_EQ(fileText(folder / c.photos[i]), fileText(framed[i]->outputPath));
        }
        for (const char* program : {"orvix", "tessaline3d", "Trip Tessaline Slideshow.sh",
                                    "Trip Tessaline Photo Browser.sh"})
            if (expected.count(program)) {
                EXPECT_TRUE(executable(folder / program)) << program;
            }
        const std::vector<RecordingPage::Message> progress = {
            {PBM_SETRANGE32, 0, 3}, {PBM_SETPOS, 0, 0}, {UM_OUTPUT_FILE, 0, 0}, {PBM_SETPOS, 1, 0},
            {UM_OUTPUT_FILE, 0, 0}, {PBM_SETPOS, 2, 0}, {UM_OUTPUT_FILE, 0, 0}, {PBM_SETPOS, 3, 0}};
        EXPECT_EQ(page.messages(), progress);
    }
    EXPECT_EQ(fileText(out / "Beach.jpg"), fileText(kData / "photo.jpg"));
    // The mail's copies lie in a folder of the user's cache that outlives the program: the mail
    // program may read them only when the message is sent.
    const fs::path mailFolders = root / ".cache" / "Tessaline" / "Mail";
    ASSERT_EQ(folderNames(mailFolders).size(), 1u);
    const fs::path mailed = mailFolders / *folderNames(mailFolders).begin();
    EXPECT_EQ(mailed.filename().string().rfind("tq", 0), 0u);
    EXPECT_TRUE(g_tempPathList.empty());

    // Mailing without renaming sends the framed files themselves and copies nothing.
    project.toRename = 0;
    ASSERT_EQ(write(0, kOutputFiles), 1);
    EXPECT_EQ(g_outputFileArray, (std::vector<std::string> {framed[0]->outputPath, framed[1]->outputPath,
                                                             framed[2]->outputPath}));
    EXPECT_TRUE(g_tempPathList.empty());
    EXPECT_EQ(folderNames(mailFolders).size(), 2u);
}

// The player left in the folder plays the script when its launcher starts it from anywhere,
// and the viewer opens the photo list beside itself.
TEST_F(OutputWriterTest, PlayerAndViewerRunInTheirFolders)
{
    record().toBanner = 1;
    record().title = "A & \"B\" <C>";
    ASSERT_EQ(write(1, kOutputSlideshow), 1);
    const std::string run = "cd / && QT_QPA_PLATFORM=offscreen timeout 3 ";
    EXPECT_EQ(testsupport::CommandOutput(run + quote((out / "Trip Tessaline Slideshow.sh").string()) +
                                         " 2>/dev/null; echo \"exit $?\""),
              "Found 3 pictures at " + out.string() + "\nexit 124\n");

    fs::remove_all(out);
    ASSERT_EQ(write(1, kOutputPhotoBrowser), 1);
    EXPECT_EQ(testsupport::CommandOutput(run + quote((out / "tessaline3d").string()) + " 2>/dev/null; echo \"exit $?\""),
              "3 photos in " + out.string() + "/tessaline1.xml\nexit 124\n");
}

// An output folder carried to another place (another machine, or after this build is gone)
// still plays: the programs in it need nothing of the build, only the system's libraries, and
// each finds its files beside itself whichever folder it is started from.
TEST_F(OutputWriterTest, OutputFoldersCarriedElsewhereRunFromAnyFolder)
{
    const fs::path carried = root / "carried";
    const struct {
        int kind;
        const char* folder;
        const char* program;
        std::string firstLine;
    } cases[] = {
        {kOutputSlideshow, "show", "orvix", "Found 3 pictures at " + (carried / "show").string() + "\n"},
        {kOutputPhotoBrowser, "browser", "tessaline3d", "3 photos in " + (carried / "browser").string() + "/tessaline1.xml\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        fs::remove_all(out);
        ASSERT_EQ(write(1, c.kind), 1);
        fs::create_directories(carried);
        fs::copy(out, carried / c.folder, fs::copy_options::recursive);
        fs::remove_all(out);
        const fs::path program = carried / c.folder / c.program;

        const std::string dynamic = testsupport::CommandOutput("readelf -d " + quote(program.string()));
        ASSERT_NE(dynamic.find("(NEEDED)"), std::string::npos) << dynamic;
        EXPECT_EQ(dynamic.find("RPATH"), std::string::npos) << dynamic;
        EXPECT_EQ(dynamic.find("RUNPATH"), std::string::npos) << dynamic;
        const std::string libraries = testsupport::CommandOutput("ldd " + quote(program.string()));
        EXPECT_EQ(libraries.find("not found"), std::string::npos) << libraries;
        EXPECT_EQ(libraries.find(TESS_BUILD_DIR), std::string::npos) << libraries;
        EXPECT_EQ(libraries.find("libtess"), std::string::npos) << libraries;

        // Started straight from the root folder, not through its launcher: the show and the
        // wall keep running until the timeout ends them.
        EXPECT_EQ(testsupport::CommandOutput("cd / && QT_QPA_PLATFORM=offscreen timeout 3 " + quote(program.string()) +
                                             " 2>/dev/null; echo \"exit $?\""),
                  c.firstLine + "exit 124\n");
    }
}

// On the desktop the shortcut is a desktop entry that runs the player by its full path.
TEST_F(OutputWriterTest, DesktopShortcutRunsThePlayerByItsPath)
{
    record().toDesktop = 1;
    fs::create_directories(root / "Desktop");
    ASSERT_EQ(write(1, kOutputSlideshow), 1);
    EXPECT_EQ(folderNames(out).count("Trip Tessaline Slideshow.sh"), 0u);
    const std::string entry = fileText(root / "Desktop" / "Trip Tessaline Slideshow.desktop");
    EXPECT_NE(entry.find("\nExec=\"" + (out / "orvix").string() + "\"\n"), std::string::npos) << entry;
}

// A preview writes into a new temporary folder, plays the show there and ends only when the
// player has ended (a one-photo show lasts its five-second picture); no desktop shortcut is
// left pointing into a folder that the clean-up deletes.
TEST_F(OutputWriterTest, PreviewPlaysInATemporaryFolderAndWaits)
{
    record().photos = {framed[0].get()};
    record().toDesktop = 1;
    fs::create_directories(root / "Desktop");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(write(1, kOutputSlideshow, 1), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(4500));
    ASSERT_EQ(g_tempPathList.size(), 1u);
    EXPECT_EQ(fs::path(g_tempPathList.front()).filename().string().rfind("tq", 0), 0u);
    EXPECT_EQ(folderNames(g_tempPathList.front()), (std::set<std::string> {"Beach.jpg", "orvix", "orvix.ini"}));
    EXPECT_TRUE(fs::is_empty(root / "Desktop"));
    EXPECT_FALSE(fs::exists(out));
}

// A stop before the second photo: the run ends unfinished, the first photo and the slideshow's
// own files stay whole, and nothing else is in the folder.
TEST_F(OutputWriterTest, StopInTheMiddleLeavesOnlyWholeFiles)
{
    RecordingPage page(1);
    ASSERT_TRUE(StartOutputThread(new OutputJob {&page, &page, 0, 1, kOutputSlideshow}));
    EXPECT_EQ(page.waitDone(), 0);
    EXPECT_EQ(folderNames(out),
              (std::set<std::string> {"Beach.jpg", "orvix", "orvix.ini", "Trip Tessaline Slideshow.sh"}));
    EXPECT_EQ(fileText(out / "Beach.jpg"), fileText(framed[0]->outputPath));
    EXPECT_EQ(platform::GetPrivateProfileInt("Settings", "Count", 0, (out / "orvix.ini").string()), 3);
    const std::vector<RecordingPage::Message> expected = {
        {PBM_SETRANGE32, 0, 3}, {PBM_SETPOS, 0, 0}, {UM_OUTPUT_FILE, 0, 0},
        {PBM_SETPOS, 1, 0},     {UM_OUTPUT_FILE, 0, 0}, {UM_OUTPUT_DONE, 0, 0}};
    EXPECT_EQ(page.messages(), expected);
    EXPECT_TRUE(messages.empty());
}

// Names from the project, the mask and the photos stay inside the output folder; a link in the
// folder is never written through, and the run's own files are never given to a photo.
TEST_F(OutputWriterTest, NamesNeverLeaveTheOutputFolder)
{
    ProjectSettings& project = record();
    out = root / "a" / "b" / "out";
    project.outputFolder = out.string();
    project.projectName = "../../Trip";
    framed[1]->sourcePath = "/photos/..";
    fs::create_directories(out);
    std::ofstream(root / "victim.jpg") << "keep";
    fs::create_symlink(root / "victim.jpg", out / "Beach.jpg");

    ASSERT_EQ(write(1, kOutputSlideshow), 1);
    EXPECT_EQ(folderNames(out), (std::set<std::string> {"Beach.jpg", "Beach (2).jpg", "jpg", "Beach (3).jpg", "orvix",
                                                         "orvix.ini", "_.._Trip Tessaline Slideshow.sh"}));
    EXPECT_EQ(fileText(root / "victim.jpg"), "keep");
    EXPECT_EQ(fileText(out / "jpg"), fileText(framed[1]->outputPath));

    project.toRename = 1;
    project.renameMask = "../%p/%f";
    fs::remove_all(out);
    ASSERT_EQ(write(1, kOutputFiles), 1);
    EXPECT_EQ(folderNames(out), (std::set<std::string> {"_.._.._Trip_Beach.jpg", "_.._.._Trip_Beach (2).jpg",
                                                         "_.._.._Trip_..jpg"}));
    EXPECT_EQ(folderNames(root / "a"), std::set<std::string> {"b"});
    EXPECT_EQ(folderNames(root / "a" / "b"), std::set<std::string> {"out"});
}

// Each failure the user is told of, with the system's reason, and the run not counted as completed.
TEST_F(OutputWriterTest, FailuresAreReported)
{
    struct Case {
        const char* blocked; // made a folder (or, for the output folder itself, a file)
        int kind;
        std::string message;
    };
    const Case cases[] = {
        {"", kOutputFiles, "Failed to create folder " + out.string() + ": Not a directory"},
        {"orvix", kOutputSlideshow, "Failed to create Slideshow player: Is a directory"},
        {"orvix.ini", kOutputSlideshow, "Failed to create Slideshow script: Is a directory"},
        {"tessaline3d", kOutputPhotoBrowser, "Failed to create Photo Browser: Is a directory"},
        {"tessaline3d.config", kOutputPhotoBrowser, "Failed to create Photo Browser: Is a directory"},
        {"tessaline1.xml", kOutputPhotoBrowser, "Failed to create Photo Browser script: Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocked);
        fs::remove_all(out);
        if (*c.blocked)
            fs::create_directories(out / c.blocked);
        else
            std::ofstream(out.string()) << "a file";
        messages.clear();
        EXPECT_EQ(write(1, c.kind), 0);
        EXPECT_EQ(messages, std::vector<std::string> {c.message});
    }

    // A framed file gone: the other photos are still copied, and the run is not completed.
    fs::remove_all(out);
    fs::remove(framed[1]->outputPath);
    messages.clear();
    EXPECT_EQ(write(1, kOutputFiles), 0);
    EXPECT_EQ(messages, std::vector<std::string> {"Failed to create file " + (out / "IMG_1.jpg").string() +
                                                  ": No such file or directory"});
    EXPECT_EQ(folderNames(out), (std::set<std::string> {"Beach.jpg", "Beach (2).jpg"}));
}

// The player or viewer starts in its folder, blanks in the path or not, and a preview waits
// for it to end.
TEST_F(OutputWriterTest, RunCommandStartsInTheFolderAndWaits)
{
    const fs::path folder = root / "with blanks";
    fs::create_directories(folder);
    const fs::path program = folder / "orvix";
    std::ofstream(program) << "#!/bin/sh\npwd > ran.txt\nsleep 0.2\necho ended >> ran.txt\n";
    fs::permissions(program, fs::perms::owner_all);
    EXPECT_TRUE(RunCommand(program.string(), true, 0, folder.string()));
    EXPECT_EQ(fileText(folder / "ran.txt"), folder.string() + "\nended\n");
    EXPECT_FALSE(RunCommand((folder / "missing").string(), true, 0, folder.string()));
}
