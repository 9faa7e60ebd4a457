// The editor frame's roads to open files (Open, forwarded command lines, drops, queued requests)
// through a recorder in place of the application's open, and mail through a stub mail command.
#include "engine/ui/FrameFileRoads.h"

#include "engine/core/FileTypes.h"
#include "engine/core/Utilities.h"
#include "platform/urilist.h"
#include "tests/engine/ui/mail_stub.h"
#include "tests/engine/ui/ui_fixture.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Stands in for the file dialog without showing one. A test sets the answer beforehand; an empty
// answer plays the user cancelling.
class FakeFileDialog : public engine::CFileDialogProvider {
public:
    // Logs the request before answering, so even a cancelled Open can be inspected. The answer is
    // not used up: it is given again on every call until the test changes or resets it.
    std::optional<engine::FileDialogAnswer> RunOpen(QWidget*, const engine::FileDialogRequest& request) override
    {
        asked.push_back(request);
        return answer;
    }
    // Save is always cancelled and its request is not logged; these tests only look at opening.
    std::optional<engine::FileDialogAnswer> RunSave(QWidget*, const engine::FileDialogRequest&) override
    {
        return std::nullopt;
    }
    std::optional<engine::FileDialogAnswer> answer;
    std::vector<engine::FileDialogRequest> asked;
};

// Replaces the engine-wide open function and dialog provider for each test. No picture is loaded:
// a test reads from calls_ what would have been opened, and with which arguments.
class FileRoads : public enginetest::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        frame_ = std::make_unique<QWidget>();
        // The process id keeps test processes running side by side out of each other's folder.
        // Tests within one process share the path, hence the removal before it is created.
        root_ = fs::temp_directory_path() / ("tess-roads-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        // The recorder captures this fixture, so it must be taken out again before the fixture
        // goes. It returns null, so callers never get a document from it.
        engine::SetOpenImageFileFunction([this](const engine::OpenImageCall& call) {
            calls_.push_back(call);
            return nullptr;
        });
        engine::SetFileDialogProvider(&dialog_);
    }
    void TearDown() override
    {
        // The engine holds a pointer to dialog_ and a lambda over calls_; both are dropped here
        // while those members still exist. The open request is emptied too, so that no path leaks
        // into the next test.
        engine::SetFileDialogProvider(nullptr);
        engine::SetOpenImageFileFunction({});
        engine::SetOpenRequest({}, {});
        fs::remove_all(root_);
        frame_.reset();
        UiFixture::TearDown();
    }
    // The name may carry folders, as in "one/a.jpg"; they are made first, since a stream does not
    // create them. The temporary stream closes at the end of its statement, so the file is
    // complete on return. Its content is one letter, not a picture.
    std::string file(const std::string& name)
    {
        const fs::path path = root_ / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "x";
        return path.string();
    }
    std::vector<std::string> openedFiles() const
    {
        std::vector<std::string> out;
        for (const auto& call : calls_)
            out.push_back(call.file);
        return out;
    }

    fs::path root_;
    std::vector<engine::OpenImageCall> calls_;
    FakeFileDialog dialog_;
    std::unique_ptr<QWidget> frame_;
};

} // namespace

TEST_F(FileRoads, OpenOpensEveryChoiceInOrderAndRemembersTheFirstFolderAndTheFilter)
{
    const std::string a = file("one/a.jpg"), b = file("two/b.png"), c = file("three/c.tif");
    dialog_.answer = engine::FileDialogAnswer { { a, b, c }, 6 };
    engine::CFrameFileRoads roads(frame_.get());
    roads.OnFileOpen();

    ASSERT_EQ(dialog_.asked.size(), 1u);
    EXPECT_EQ(dialog_.asked[0].title, "Get File Name");
    EXPECT_EQ(dialog_.asked[0].folder, engine::GetOriginalFolder());
    // The first Open asks with filter 11; the second one below asks with 6, the index this answer
    // left in the profile.
    EXPECT_EQ(dialog_.asked[0].filterIndex, 11);
    EXPECT_TRUE(dialog_.asked[0].multiple);
    EXPECT_EQ(openedFiles(), (std::vector<std::string> { a, b, c }));
    ASSERT_EQ(calls_.size(), 3u);
    // A file opened directly is passed as its own second path; the shortcut test shows the two
    // differing.
    EXPECT_EQ(calls_[1].secondPath, b);
    EXPECT_EQ(calls_[1].type, engine::FindImageFileType(b));
    EXPECT_FALSE(calls_[1].shortcut);
    EXPECT_EQ(platform::GetProfileString("open", "folder"), (root_ / "one").string());
    EXPECT_EQ(platform::GetProfileInt("open", "index", 0), 6);

    // The next Open starts where the last one left off; a cancel opens and writes nothing.
    dialog_.answer.reset();
    roads.OnFileOpen();
    EXPECT_EQ(dialog_.asked[1].folder, (root_ / "one").string());
    EXPECT_EQ(dialog_.asked[1].filterIndex, 6);
    EXPECT_EQ(calls_.size(), 3u);
}

TEST_F(FileRoads, ForwardedCommandLinesOpenTheirFilesAndPassOverFolders)
{
    const std::string a = file("a b.jpg"), c = file("c.png"), blanks = file("my photo.jpg");
    fs::create_directories(root_ / "folder");
    const std::string folder = (root_ / "folder").string();
    const struct {
        const char* name;
        std::string line;
        std::vector<std::string> opened;
    } cases[] = {
        { "quoted program and two quoted paths", "\"/opt/quill\" \"" + a + "\" \"" + c + "\"", { a, c } },
        { "unquoted path with blanks", "/opt/quill " + blanks, { blanks } },
        { "program only", "/opt/quill", {} },
        { "a folder is skipped, the rest opened", "\"/opt/quill\" \"" + folder + "\" \"" + c + "\"", { c } },
        { "a missing file is skipped", "\"/opt/quill\" \"" + (root_ / "gone.jpg").string() + "\" \"" + a + "\"", { a } },
    };
    engine::CFrameFileRoads roads(frame_.get());
    // This c hides the string c above, which the table has already used to build its lines.
    for (const auto& c : cases) {
        calls_.clear();
        // The extra byte takes in the closing NUL of c_str(): "/opt/quill" is 10 characters and is
        // sent as 11 bytes.
        QByteArray data(c.line.c_str(), int(c.line.size() + 1));
        EXPECT_EQ(roads.OnCopyData(data), 0);
        EXPECT_EQ(openedFiles(), c.opened) << c.name;
    }
    // Bytes without their NUL are no line at all.
    calls_.clear();
    // The same line opened its file in the second case above; only the missing NUL makes the
    // difference.
    roads.OnCopyData(QByteArray::fromStdString("/opt/quill " + blanks));
    EXPECT_TRUE(calls_.empty());
}

TEST_F(FileRoads, ADropOpensTheFirstFileWhateverItsLength)
{
    // The relative part alone is 200 + 1 + 124 = 325 characters, while each single name stays
    // below the usual limit of 255.
    const std::string longName = file(std::string(200, 'd') + "/" + std::string(120, 'e') + ".jpg");
    const std::string b = file("b.jpg"), c = file("c.jpg");
    QMimeData drop;
    drop.setUrls({ QUrl::fromLocalFile(QString::fromStdString(longName)), QUrl::fromLocalFile(QString::fromStdString(b)),
        QUrl::fromLocalFile(QString::fromStdString(c)) });
    engine::CFrameFileRoads roads(frame_.get());
    EXPECT_TRUE(roads.OnDropFiles(drop));
    EXPECT_EQ(openedFiles(), (std::vector<std::string> { longName }));
    QMimeData text;
    text.setText("no files");
    EXPECT_FALSE(roads.OnDropFiles(text));
    EXPECT_EQ(calls_.size(), 1u);
}

TEST_F(FileRoads, QueuedRequestsRunFromTheEventLoop)
{
    engine::CFrameFileRoads roads(frame_.get());
    auto record = std::make_unique<engine::OpenFileRequestRecord>();
    record->path = "/p/a.psd";
    record->secondPath = "A shown name";
    record->shortcut = 1;
    // The type arrives as given and is not worked out again from the .psd name.
    record->type = 77;
    // Ownership of the record moves to the queue; record is null afterwards. Nothing may open
    // until the event loop runs.
    roads.PostOpenFileRequest(std::move(record));
    EXPECT_TRUE(calls_.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].file, "/p/a.psd");
    EXPECT_EQ(calls_[0].secondPath, "A shown name");
    EXPECT_TRUE(calls_[0].shortcut);
    EXPECT_EQ(calls_[0].type, 77);
    // The requested-file command (42752) opens what the request fields hold.
    const std::string b = file("b.png");
    engine::SetOpenRequest(b, "b as listed");
    roads.OnOpenRequestedFile();
    ASSERT_EQ(calls_.size(), 2u);
    EXPECT_EQ(calls_[1].file, b);
    EXPECT_EQ(calls_[1].secondPath, "b as listed");
}

TEST_F(FileRoads, ShortcutsAreFollowedToTheirTarget)
{
    const std::string target = file("target.png");
    // The upper-case extension checks that links are recognised whatever the case of their ending.
    const std::string link = (root_ / "Link.DESKTOP").string();
    ASSERT_EQ(engine::CreateShellLink(link, target, "a link"), 0);
    engine::SetOpenRequest(link, link);
    engine::OpenRequestedFile(false, 3);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].file, target);
    // The file becomes the target, while the second path still names the link; the type below is
    // the target's as well.
    EXPECT_EQ(calls_[0].secondPath, link);
    EXPECT_TRUE(calls_[0].shortcut);
    EXPECT_EQ(calls_[0].type, engine::FindImageFileType(target));
    EXPECT_EQ(calls_[0].extra, 3);

    // A link to nothing opens nothing; a file that only looks like a link opens as itself.
    fs::remove(target);
    engine::SetOpenRequest(link, link);
    // The recorder returns null too, so this result alone proves little; the unchanged call count
    // shows that nothing was opened.
    EXPECT_EQ(engine::OpenRequestedFile(false, 0), nullptr);
    EXPECT_EQ(calls_.size(), 1u);
    // Here ".desktop" stands inside the name and the real extension is .jpg, so the file must not
    // be read as a link.
    const std::string fake = file("not-a.desktop.jpg");
    engine::SetOpenRequest(fake, fake);
    engine::OpenRequestedFile(true, 0);
    ASSERT_EQ(calls_.size(), 2u);
    EXPECT_EQ(calls_[1].file, fake);
    EXPECT_FALSE(calls_[1].shortcut);
}

TEST_F(FileRoads, ALinkThatAFileManagerWroteOpensItsTarget)
{
    // File managers write the target as a percent-encoded file URL and may escape the values.
    const std::string target = file("My Beach #1 (100%).png");
    const std::string link = (root_ / "Beach.desktop").string();
    // The name holds blanks, "#" and "%", which a URL must escape: a bare "#" would begin a
    // fragment. The file itself gets "My\sBeach", where \s is the desktop entry escape for a
    // blank.
    std::ofstream(link) << "[Desktop Entry]\nType=Link\nName=My\\sBeach\nIcon=image-png\nURL=file://"
                        << platform::PercentEncodePath(target) << "\n";
    engine::CFrameFileRoads roads(frame_.get());
    engine::SetOpenRequest(link, link);
    roads.OnOpenRequestedFile();
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].file, target);
    EXPECT_TRUE(calls_[0].shortcut);
}

using enginetest::MailStub;

TEST_F(FileRoads, MailAttachesTheFilesLastFirstWithEveryNameAsItStands)
{
    // Quotes, a semicolon, $(id) and backticks would each mean something to a shell; the names
    // must reach the mail program unchanged.
    const std::string a = file("A.jpg"), b = file("B \"quoted\" name.jpg"), c = file("C;touch X;$(id) `id`.jpg");
    MailStub stub(root_ / "bin", 0);
    EXPECT_EQ(engine::SendMailWithFiles({ a, b, c }), 1);
    EXPECT_EQ(stub.arguments(), (std::vector<std::string> { "--utf8", "--attach", c, "--attach", b, "--attach", a }));
    // Had a shell run the third name, its "touch X" would have left a file X in the working folder
    // or beside the attachments.
    EXPECT_FALSE(fs::exists("X"));
    EXPECT_FALSE(fs::exists(root_ / "X"));
    EXPECT_TRUE(messages_.empty());
}

TEST_F(FileRoads, MailFailuresAndAMissingMailProgram)
{
    {
        MailStub failing(root_ / "failing", 3);
        // The result is 1 even though sending failed; the failure shows only in the message.
        EXPECT_EQ(engine::SendMailWithFiles({ file("a.jpg") }), 1);
        EXPECT_EQ(messages_, (std::vector<std::string> { "Send Mail failed to send message." }));
        // Nothing to attach: nothing is sent.
        messages_.clear();
        EXPECT_EQ(engine::SendMailWithFiles({}), 1);
        // Still the three arguments of the call before (--utf8, --attach and the path), so the
        // program was not run again for the empty list.
        EXPECT_TRUE(failing.arguments().size() == 3u);
        EXPECT_TRUE(messages_.empty());
    }
    // Made only after the failing stub's scope has ended. This is the one case here that returns
    // 0, and it shows no message.
    MailStub none(root_ / "empty", 0, false);
    EXPECT_EQ(engine::SendMailWithFiles({ file("a.jpg") }), 0);
    EXPECT_TRUE(messages_.empty());
}
