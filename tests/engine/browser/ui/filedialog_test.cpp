// The engine's file dialog on real folders under a private home: the places bar and which place
// is marked, the preview switch and its setting, the fitted picture, files that give no picture,
// the automatic extension, and the Open and Change Pattern commands reaching it.
#include "engine/browser/ui/BXFileDialog.h"

#include "engine/browser/ui/CSelectors.h"
#include "engine/core/Utilities.h"
#include "engine/document/CImageDoc.h"
#include "engine/pixel/patterns.h"
#include "engine/res/resource.h"
#include "engine/ui/FrameFileRoads.h"
#include "engine/ui/HtmlCodeDialogs.h"
#include "engine/ui/SmallControls.h"
#include "platform/profile.h"
#include "widget_test.h"

#include "tests/support/window_waits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

namespace fs = std::filesystem;
using namespace engine;

namespace {

// Restores an environment variable when it goes.
class ScopedEnv {
public:
    // The old value is copied before setenv can invalidate it, and an empty optional records that
    // the variable was not set. Only the pointer to the name is kept, so the name must outlive the
    // object, as a literal does.
    ScopedEnv(const char* name, const std::string& value)
        : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        // A variable that was unset is removed again, since one set to an empty string is not the
        // same to a program that reads it.
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Every test runs in a private home with its own desktop, documents and pictures folders, and with
// the preview setting on. The usual path is picture() to write a file of one known colour,
// dialog() to open on its folder, previewOf() to select it and wait, and pictureRect() to find
// that colour in what was drawn.
class FileDialogTest : public enginetest::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        std::string pattern = (fs::temp_directory_path() / "tess-filedialog-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        // Links in the temporary path are resolved here, because the tests compare folders as
        // strings.
        root = fs::canonical(pattern);
        home.emplace("HOME", root.string());
        config.emplace("XDG_CONFIG_HOME", (root / "config").string());
        fs::create_directories(root / "config");
        fs::create_directories(root / "Desktop");
        fs::create_directories(root / "Documents" / ApplicationTitle());
        fs::create_directories(root / "pictures");
        // This is the desktop's standard list of user folders, with $HOME standing for the new
        // root. The temporary stream closes at the end of the statement, so the text is on disk
        // before a dialog is made.
        std::ofstream(root / "config/user-dirs.dirs")
            << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n";
        platform::WriteProfileInt("Open File", "Preview", 1);
    }
    void TearDown() override
    {
        // The variables are put back here and not when the fixture is destroyed, so the base
        // class's TearDown already runs in the old environment.
        config.reset();
        home.reset();
        std::error_code ignored;
        fs::remove_all(root, ignored);
        WidgetTest::TearDown();
    }
    // A picture of one colour, written by the toolkit and read back by the engine's readers.
    std::string picture(const std::string& name, int width, int height, const char* format = "PNG")
    {
        // PNG and BMP keep this colour exactly, which pictureRect relies on when it compares
        // pixels for equality. JPEG does not.
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(200, 30, 40));
        const fs::path path = root / "pictures" / name;
        EXPECT_TRUE(image.save(QString::fromStdString(path.string()), format));
        return path.string();
    }
    std::string file(const std::string& name, const std::string& bytes)
    {
        const fs::path path = root / "pictures" / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    std::unique_ptr<BXFileDialog> dialog(const fs::path& folder, bool open = true)
    {
        auto d = std::make_unique<BXFileDialog>(open, true, folder.string(), true, "", "", !open);
        // The dialog is shown without a modal loop, so the test keeps control and can drive it.
        // The caller owns it and closes it by letting it go.
        d->show();
        return d;
    }
    // Shows the file in the preview and waits for its read.
    static void previewOf(BXFileDialog& d, const std::string& path)
    {
        d.OnSelectionChanged(QString::fromStdString(path));
        // An ASSERT that fails leaves only this helper, and the calling test goes on to its own
        // checks.
        ASSERT_TRUE(testwait::Until([&] { return !d.Preview()->Pending(); }, 10000)) << "no answer for " << path;
    }
    // The rectangle of the picture's colour in a grab of the preview's inside.
    static QRect pictureRect(BXFilePreview& preview)
    {
        // The contents rectangle leaves out the frame, so the result is measured from the inner
        // top left corner.
        const QRect inside = preview.contentsRect();
        const QImage shot = preview.grab(inside).toImage();
        // A null rectangle united with a pixel becomes that pixel, so this grows into the bounding
        // box of the colour. With no match it stays null and isEmpty() is true.
        QRect found;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixelColor(x, y) == QColor(200, 30, 40))
                    found |= QRect(x, y, 1, 1);
        return found;
    }
    static std::vector<bool> marks(BXFileDialog& d)
    {
        std::vector<bool> out;
        // The loop needs the five place numbers to be consecutive, and their order gives the order
        // of the flags in the tests' tables.
        for (unsigned id = res::IDC_PLACE_HISTORY; id <= res::IDC_PLACE_PRODUCT; ++id)
            out.push_back(d.PlaceButton(id)->m_bSelected);
        return out;
    }

    fs::path root;
    // They are filled in SetUp, once the root is known, and emptied in TearDown.
    std::optional<ScopedEnv> home, config;
};

TEST_F(FileDialogTest, ThePlaceOfTheInitialFolderIsMarked)
{
    fs::create_directories(root / "config/gtk-3.0");
    fs::create_directories(root / "marked folder");
    // Each line is an address, a space and an optional label, so the space in "marked folder" has
    // to be encoded while the slashes stay. The remote and the missing folder must not turn up
    // among the favorites.
    std::ofstream(root / "config/gtk-3.0/bookmarks")
        << "file://" << QUrl::toPercentEncoding(QString::fromStdString((root / "marked folder").string()), "/").toStdString()
        << " Marked\nsftp://elsewhere/x\nfile:///no/such/folder\n";
    const std::string product = (root / "Documents" / ApplicationTitle()).string();
    // A closing slash makes no difference, and an empty folder leads to the product's place. The
    // product folder lies inside Documents, yet only its own place is marked, so a parent folder
    // does not count as a match. A folder that is no place marks nothing.
    struct Case {
        std::string folder;
        std::vector<bool> marked; // History, My Documents, Desktop, Favorites, product
    } cases[] = {
        { (root / "Desktop").string(), { false, false, true, false, false } },
        { (root / "Desktop/").string(), { false, false, true, false, false } },
        { (root / "Documents").string(), { false, true, false, false, false } },
        { (root / "marked folder").string(), { false, false, false, true, false } },
        { product, { false, false, false, false, true } },
        { "", { false, false, false, false, true } },
        { (root / "pictures").string(), { false, false, false, false, false } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        auto d = dialog(c.folder);
        EXPECT_EQ(marks(*d), c.marked);
    }
    auto d = dialog(root / "pictures");
    EXPECT_EQ(d->PlaceFolders(res::IDC_PLACE_FAVORITES), std::vector<std::string> { (root / "marked folder").string() });
    EXPECT_TRUE(d->PlaceButton(res::IDC_PLACE_FAVORITES)->isVisible());
    save(*d, "file-dialog.png");
    // A click on a place goes there and marks it alone.
    CFlatImageButton* desktop = d->PlaceButton(res::IDC_PLACE_DESKTOP);
    QTest::mouseClick(desktop, Qt::LeftButton, {}, desktop->rect().center());
    EXPECT_TRUE(testwait::Until([&] { return d->directory().absolutePath().toStdString() == (root / "Desktop").string(); }));
    EXPECT_EQ(marks(*d), (std::vector<bool> { false, false, true, false, false }));
    // History offers the folders the dialogs went to.
    const std::vector<std::string> history = d->PlaceFolders(res::IDC_PLACE_HISTORY);
    // The folders were visited by the dialogs above. They are searched for one by one, so other
    // entries and the order do not matter.
    for (const fs::path& visited : { root / "Desktop", root / "pictures", root / "marked folder" })
        EXPECT_NE(std::find(history.begin(), history.end(), visited.string()), history.end()) << visited;
    EXPECT_TRUE(d->PlaceButton(res::IDC_PLACE_HISTORY)->m_bEnabled);
}

TEST_F(FileDialogTest, FavoritesAreLeftOutWithoutBookmarksAndAMissingPlaceLooksDisabled)
{
    // The product folder lies inside Documents and goes with it, so two places lose their folder
    // while Desktop keeps its own. No bookmarks file is written in this test.
    fs::remove_all(root / "Documents");
    auto d = dialog(root / "pictures");
    EXPECT_FALSE(d->PlaceButton(res::IDC_PLACE_FAVORITES)->isVisible());
    EXPECT_FALSE(d->PlaceButton(res::IDC_PLACE_PRODUCT)->m_bEnabled);
    EXPECT_FALSE(d->PlaceButton(res::IDC_PLACE_MY_DOCUMENTS)->m_bEnabled);
    EXPECT_TRUE(d->PlaceButton(res::IDC_PLACE_DESKTOP)->m_bEnabled);
}

TEST_F(FileDialogTest, ThePreviewSwitchIsRememberedAndHidesThePicture)
{
    const std::string red = picture("red.png", 40, 30);
    // The setting is written before the dialog is made, because the box takes its first state from
    // it.
    platform::WriteProfileInt("Open File", "Preview", 0);
    {
        auto d = dialog(root / "pictures");
        EXPECT_FALSE(d->PreviewCheck()->isChecked());
        previewOf(*d, red);
        EXPECT_TRUE(d->Preview()->Picture().isNull());
        QTest::mouseClick(d->PreviewCheck(), Qt::LeftButton);
        EXPECT_TRUE(d->PreviewOn());
        // The dialog is still open, so the click itself must have stored the setting. The default
        // of -1 cannot be mistaken for either stored value.
        EXPECT_EQ(platform::GetProfileInt("Open File", "Preview", -1), 1);
    }
    // The first dialog is gone by now, and this one starts from the setting that its click stored.
    auto d = dialog(root / "pictures");
    EXPECT_TRUE(d->PreviewCheck()->isChecked());
    previewOf(*d, red);
    // The picture is smaller than the pane, so it is drawn at its own size.
    EXPECT_EQ(pictureRect(*d->Preview()).size(), QSize(40, 30));
    d->PreviewCheck()->click();
    EXPECT_EQ(platform::GetProfileInt("Open File", "Preview", -1), 0);
    EXPECT_TRUE(pictureRect(*d->Preview()).isEmpty());
    // The frame stays.
    EXPECT_TRUE(d->Preview()->isVisible());
}

TEST_F(FileDialogTest, SwitchingThePreviewOnShowsTheFileChosenWhileItWasOff)
{
    const std::string red = picture("red.png", 40, 30);
    platform::WriteProfileInt("Open File", "Preview", 0);
    auto d = dialog(root / "pictures");
    // This is the object name that Qt's own file dialog gives its list, so it is found only when
    // the dialog is built from Qt widgets and is not the desktop's native one.
    auto* list = d->findChild<QListView*>("listView");
    ASSERT_TRUE(list);
    auto* files = qobject_cast<QFileSystemModel*>(list->model());
    ASSERT_TRUE(files);
    QModelIndex item;
    // The model reads folders in the background, so the file may have no index or no place in the
    // list at first. Clicking before it has a rectangle would miss it. The index found last is
    // kept for the click.
    ASSERT_TRUE(testwait::Until(
        [&] {
            item = files->index(QString::fromStdString(red));
            return item.isValid() && !list->visualRect(item).isEmpty();
        },
        10000));
    // The file chosen with a click while the preview is off, then the box ticked.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    EXPECT_TRUE(d->Preview()->Picture().isNull());
    QTest::mouseClick(d->PreviewCheck(), Qt::LeftButton);
    ASSERT_TRUE(d->PreviewOn());
    ASSERT_TRUE(testwait::Until([&] { return !d->Preview()->Pending(); }, 10000));
    // Nothing was selected again after the box was ticked, so the path must come from the choice
    // made while the preview was off.
    EXPECT_EQ(d->PreviewPath(), red);
    EXPECT_EQ(pictureRect(*d->Preview()).size(), QSize(40, 30));
}

TEST_F(FileDialogTest, ClosingWhileAPictureIsBeingReadIsSafe)
{
    // Six million pixels take long enough to decode that the read should still be under way when
    // the dialog goes.
    const std::string big = picture("big.png", 3000, 2000);
    for (int round = 0; round < 3; ++round) {
        auto d = dialog(root / "pictures");
        d->OnSelectionChanged(QString::fromStdString(big));
        // Pending is already true when the selection call returns, which previewOf depends on:
        // otherwise its wait could end before the read had begun.
        ASSERT_TRUE(d->Preview()->Pending());
        // The dialog is destroyed with its read outstanding. There is no check after this, so the
        // test passes if the process survives all three rounds.
        d.reset();
    }
}

TEST_F(FileDialogTest, APictureIsFittedKeepingItsAspectAndCentred)
{
    auto d = dialog(root / "pictures");
    d->Preview()->setFixedSize(206, 156); // 200 x 150 inside the frame
    // The new size has to reach the pane before its inside is measured.
    QApplication::processEvents();
    const QSize inside = d->Preview()->contentsRect().size();
    ASSERT_EQ(inside, QSize(200, 150));
    // The smaller of the two ratios applies, and never more than 1. For 1000 x 600 in 200 x 150
    // the ratios are 0.2 and 0.25, so 0.2 gives 200 x 120. The 50 x 30 picture fits and is not
    // enlarged.
    struct Case {
        const char* name;
        int width, height;
        const char* format;
        QSize shown;
    } cases[] = {
        { "small.png", 50, 30, "PNG", { 50, 30 } },
        { "wide.png", 400, 60, "PNG", { 200, 30 } }, // too wide only: the width's ratio
        { "tall.bmp", 100, 600, "BMP", { 25, 150 } }, // too tall only: the height's ratio
        { "large.png", 1000, 600, "PNG", { 200, 120 } }, // too large both ways
        { "large.jpg", 1600, 1200, "JPEG", { 200, 150 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        previewOf(*d, picture(c.name, c.width, c.height, c.format));
        EXPECT_EQ(d->PreviewPath(), (root / "pictures" / c.name).string());
        const QRect shown = pictureRect(*d->Preview());
        // A JPEG's edges blur into the background; its middle is the colour.
        if (std::string(c.format) == "JPEG") {
            EXPECT_FALSE(d->Preview()->Picture().isNull());
            continue;
        }
        EXPECT_EQ(shown.size(), c.shown);
        // QRect centres are whole pixels. The picture 25 wide at columns 87 to 111 has its centre
        // at 99, as does the inside from 0 to 199.
        EXPECT_EQ(shown.center(), QRect(QPoint(0, 0), inside).center());
    }
    // A shortcut shows its target, read off the dialog's thread.
    const std::string link = (root / "pictures/small link.desktop").string();
    // Zero means that the link was written.
    ASSERT_EQ(CreateShellLink(link, (root / "pictures/small.png").string(), "small"), 0);
    d->OnSelectionChanged(QString::fromStdString(link));
    // The call returns with the read still open, even though the link has yet to be followed.
    // previewOf then selects the same link again and waits for the answer.
    EXPECT_TRUE(d->Preview()->Pending());
    previewOf(*d, link);
    // Once the read is done, the path names the target and no longer the link.
    EXPECT_EQ(d->PreviewPath(), (root / "pictures/small.png").string());
    EXPECT_EQ(pictureRect(*d->Preview()).size(), QSize(50, 30));
    save(*d, "file-dialog-preview.png");
}

TEST_F(FileDialogTest, AnEnhancedMetafileIsPreviewed)
{
    const fs::path path = root / "pictures" / "rect.emf";
    fs::copy_file(std::string(TESS_TEST_DATA) + "/metafile/rect.emf", path);
    auto d = dialog(root / "pictures");
    previewOf(*d, path.string());
    ASSERT_FALSE(d->Preview()->Picture().isNull());
    const QImage& shown = d->Preview()->Picture();
    // Only the colour in the middle is compared, so the test does not depend on the size at which
    // the metafile is drawn.
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(255, 0, 0));
}

TEST_F(FileDialogTest, FilesThatAreNoPictureShowNothing)
{
    // This picture serves twice: its bytes are the source of the damaged PNG files, and it is
    // shown before each bad file.
    const std::string good = picture("good.png", 60, 40);
    std::string png;
    {
        std::ifstream in(good, std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(in), {});
    }
    // A header that claims 65535 x 65535 pixels, and nothing after it.
    std::string huge = png.substr(0, 33);
    huge[16] = huge[17] = huge[20] = huge[21] = 0;
    huge[18] = huge[19] = huge[22] = huge[23] = char(0xFF);
    // The contents of layered.vka are given with their length of 10, because a string made from
    // the literal alone would end at its first zero byte.
    const std::string bad[] = {
        file("truncated.png", png.substr(0, png.size() / 2)),
        file("huge.png", huge),
        file("text.jpg", "this is no picture\n"),
        file("empty.bmp", ""),
        file("layered.vka", std::string("\x2c\x2d\0\0\x01\0\0\0\xff\xff", 10)),
        file("notes.txt", "hello"),
        file("broken.desktop", "no entry at all\n"),
    };
    auto d = dialog(root / "pictures");
    for (const std::string& path : bad) {
        SCOPED_TRACE(path);
        // A good picture comes first each time, so an empty pane afterwards shows that the old
        // picture was removed and not merely that none was loaded.
        previewOf(*d, good);
        ASSERT_FALSE(d->Preview()->Picture().isNull());
        previewOf(*d, path);
        // A shortcut that leads nowhere stands for itself.
        EXPECT_EQ(d->PreviewPath(), path);
        EXPECT_TRUE(d->Preview()->Picture().isNull());
        EXPECT_TRUE(pictureRect(*d->Preview()).isEmpty());
    }
}

TEST_F(FileDialogTest, TheNameFollowsTheFileType)
{
    // Only the part after the last dot changes, and a dot in a folder's name does not count, so
    // "dir.x/name" gains an ending. An empty name becomes the pattern itself. Of several endings
    // the first is used, whether a semicolon or a space parts them, and a type with "*.*" or no
    // pattern leaves the name alone.
    struct Case {
        const char* name;
        const char* type;
        const char* expected;
    } cases[] = {
        { "a.jpg", "PNG (*.png)", "a.png" },
        { "", "PNG (*.png)", "*.png" },
        { "a", "PNG (*.png)", "a.png" },
        { "my.photo.jpg", "PNG (*.png)", "my.photo.png" },
        { "dir.x/name", "PNG (*.png)", "dir.x/name.png" },
        { "a.png", "JPEG (*.jpg;*.jpeg)", "a.jpg" },
        { "a.png", "JPEG (*.jpg *.jpeg)", "a.jpg" },
        { "a.png", "All files (*.*)", "a.png" },
        { "a.png", "Everything", "a.png" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameForFileType(c.name, c.type), c.expected) << c.name << " / " << c.type;

    // In the dialog: choosing the type in its box rewrites the typed name.
    auto d = dialog(root / "pictures", false);
    d->setNameFilters({ "JPEG (*.jpg)", "PNG (*.png)" });
    auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
    auto* types = d->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_TRUE(edit && types);
    edit->setText("a.jpg");
    types->setFocus();
    // A key press counts as the user's choice and makes the box emit activated, which setting the
    // index from code would not do.
    QTest::keyClick(types, Qt::Key_Down);
    EXPECT_EQ(edit->text().toStdString(), "a.png");
    edit->clear();
    QTest::keyClick(types, Qt::Key_Up);
    EXPECT_EQ(edit->text().toStdString(), "*.jpg");
}

// Runs `action` and, once its modal dialog is up, answers it: an engine dialog with its preview
// pane gets `name` typed in and is accepted, any other dialog is closed. Whether the dialog was
// the engine's.
bool answerFileDialog(const std::string& name, const std::function<void()>& action)
{
    // The callback holds these by reference. The timer is declared after them and so is destroyed
    // first, and no tick can reach them once they are gone.
    bool answered = false, engineDialog = false;
    QTimer timer;
    // The action blocks in its dialog's own event loop, and the timer keeps firing inside that
    // loop. This is how the dialog gets an answer while the test is waiting for it.
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // Ticks before the dialog is up do nothing, and so do those after the answer, so a second
        // dialog would not be answered.
        if (!modal || answered)
            return;
        answered = true;
        auto* d = qobject_cast<BXFileDialog*>(modal);
        engineDialog = d && d->Preview();
        // A foreign dialog has to be closed as well, or the action would never return.
        if (!engineDialog)
            return void(modal->close());
        d->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(name));
        // QFileDialog declares accept as protected, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(d, "accept");
    });
    timer.start();
    action();
    // This fails when the action returned without having opened a modal window.
    EXPECT_TRUE(answered);
    return engineDialog;
}

TEST_F(FileDialogTest, OpenAndChangePatternAskThroughTheEngineDialog)
{
    const std::string first = picture("first.png", 8, 8);
    const std::string second = picture("second.png", 9, 9);
    // The Open command starts in this folder, so the bare names typed below are found there.
    platform::WriteProfileString("open", "folder", (root / "pictures").string());
    std::vector<std::string> opened;
    // The replacement only notes the path and opens no image. It refers to a local vector, which
    // is why it is taken out again as soon as the command is done.
    SetOpenImageFileFunction([&](const OpenImageCall& call) {
        opened.push_back(call.file);
        return nullptr;
    });
    QWidget frame;
    CFrameFileRoads roads(&frame);
    // Two files typed in one name field come back in their order.
    EXPECT_TRUE(answerFileDialog("\"second.png\" \"first.png\"", [&] { roads.OnFileOpen(); }));
    SetOpenImageFileFunction({});
    // The order is the typed one; sorted by name, first.png would lead.
    EXPECT_EQ(opened, (std::vector<std::string> { second, first }));

    LoadPatterns();
    CPatternSelector selector;
    EXPECT_TRUE(answerFileDialog("second.png", [&] { selector.ChangePattern(); }));
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // name begins with "second".
    EXPECT_EQ(GetPatternName(ThePatternList(), selector.ContextCell()).rfind("second", 0), 0u)
        << GetPatternName(ThePatternList(), selector.ContextCell());

    // Dialogs that want no preview stay the desktop's.
    EXPECT_FALSE(answerFileDialog("", [&] { GetFileDialogProvider().RunOpen(&frame, FileDialogRequest {}); }));
}

TEST_F(FileDialogTest, TheImageMapSourceIsSavedThroughTheEngineDialogWithoutPreview)
{
    platform::WriteProfileString("save", "image map folder", (root / "pictures").string());
    CImageDoc document;
    CViewSourceDlg source(document, "<map name=\"m\">\n</map>\n");
    source.show();
    // Each flag starts as the opposite of what is expected below, so a callback that never meets
    // the dialog makes all four checks fail.
    bool engineDialog = false, withPane = true, sizing = true, saving = false;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // The source window may itself be the active modal one, and it must stay open while its
        // save dialog is awaited.
        if (!modal || modal == &source)
            return;
        // The timer stops before the dialog is answered, so a later tick cannot answer it twice or
        // touch another window.
        timer.stop();
        auto* d = qobject_cast<BXFileDialog*>(modal);
        if (!d)
            return void(modal->close()); // another dialog: it is closed, and nothing is saved
        engineDialog = true;
        withPane = d->Preview() != nullptr || d->PreviewCheck() != nullptr;
        sizing = d->isSizeGripEnabled();
        saving = d->acceptMode() == QFileDialog::AcceptSave;
        d->findChild<QLineEdit*>("fileNameEdit")->setText("map.htm");
        QMetaObject::invokeMethod(d, "accept");
    });
    timer.start();
    // The click returns only after the save dialog has closed, so the flags and the file can be
    // checked straight away.
    source.findChild<QPushButton*>("3")->click();
    EXPECT_TRUE(engineDialog);
    EXPECT_FALSE(withPane);
    EXPECT_FALSE(sizing);
    EXPECT_TRUE(saving);
    std::ifstream in(root / "pictures" / "map.htm", std::ios::binary);
    // The file is read in binary and must equal the text given to the source window, line ends
    // included.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "<map name=\"m\">\n</map>\n");
    // A successful save also records the chosen path in the document.
    EXPECT_EQ(document.imageMapPath, (root / "pictures" / "map.htm").string());
}

} // namespace
