// The thumbnail view on real folders: pictures of every read format made by ImageMagick, fitted
// and centred in their frames in their exact colour; icons for what cannot be read; the size
// commands; FIFOs, empty files and extreme shapes; a large folder asks only for what it shows.
#include "engine/browser/ui/CThumbnailView.h"

#include "engine/browser/ui/BrowserShellCommands.h"
#include "engine/browser/ui/CBrowserJobHost.h"
#include "engine/browser/ui/CFileListView.h"
#include "engine/browser/ui/ShellContextMenu.h"
#include "engine/core/BrowserSettings.h"
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/FileTypes.h"
#include "engine/res/resource.h"
#include "platform/archive.h"
#include "platform/profile.h"
#include "tests/crashers.h"
#include "tests/engine/browser/scratch.h"
#include "widget_test.h"

#include "tests/support/window_waits.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDrag>
#include <QElapsedTimer>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QThreadPool>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include <dirent.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace engine;

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF, kLight = 0xFFC0C0C0, kDark = 0xFF808080;

void magick(const std::string& arguments)
{
    ASSERT_EQ(std::system(("/usr/bin/convert " + arguments + " 2>/dev/null").c_str()), 0) << arguments;
}

// The centre pixel as djpeg decodes the file.
QRgb djpegCentre(const std::string& path, const std::string& scratch)
{
    const std::string out = scratch + "/djpeg.ppm";
    if (std::system(("djpeg -pnm -outfile " + out + " " + path).c_str()) != 0)
        return 0;
    QImage decoded(QString::fromStdString(out));
    return decoded.isNull() ? 0 : decoded.pixel(decoded.width() / 2, decoded.height() / 2);
}

void writeLayered(const std::string& path, std::int32_t marker, int width, int height, platform::COLORREF colour)
{
    std::vector<std::uint8_t> bytes;
    platform::CArchive ar(bytes);
    ar << marker << std::int32_t(1);
    CDibImage image;
    image.Create(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetPixelRGB(x, y, colour);
    ar.WriteObject(&image);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

int threadCount()
{
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(dir))
            count += entry->d_name[0] != '.';
        ::closedir(dir);
    }
    return count;
}

class ThumbnailViewTest : public enginetest::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        scratch.keepProfileHere();
        BuildFileTypeTables();
        GetEngineSettings().fileFilters = "*.*";
        GetEngineSettings().thumbnailWidth = 100;
        GetEngineSettings().thumbnailHeight = 100;
        folder = (scratch.path / "shown").string();
        fs::create_directories(folder);
    }

    // Shows the folder, lets every item in sight ask for its picture and waits for the workers.
    void show(CThumbnailView& view)
    {
        view.resize(1000, 800);
        view.FillThumbnails(folder);
        view.show();
        view.grab();
        QElapsedTimer timer;
        timer.start();
        while ((view.PendingWorkers() > 0 || !allAsked(view)) && timer.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
        ASSERT_EQ(view.PendingWorkers(), 0);
    }
    static bool allAsked(CThumbnailView& view)
    {
        for (int r = 0; r < view.Items().Count(); ++r)
            if (view.ItemImage(r) < 0)
                return false;
        return true;
    }
    QImage thumbnailOf(CThumbnailView& view, const std::string& name)
    {
        for (int r = 0; r < view.Items().Count(); ++r)
            if (fs::path(view.Items().Row(r)->item.path).filename() == name)
                return view.Image(view.ItemImage(r));
        ADD_FAILURE() << name << " not listed";
        return {};
    }
    std::string file(const std::string& name) const { return folder + "/" + name; }

    browsertest::Scratch scratch;
    std::string folder;
};

// Every pixel inside the rectangle has the colour, and the frame around it is the blank frame's.
void expectPicture(const QImage& thumb, const QRect& rect, QRgb colour, const std::string& what)
{
    ASSERT_FALSE(thumb.isNull()) << what;
    const QImage blank = MakeBlankFrame(thumb.width(), thumb.height());
    int wrongInside = 0, wrongOutside = 0;
    for (int y = 0; y < thumb.height(); ++y)
        for (int x = 0; x < thumb.width(); ++x) {
            const QRgb pixel = thumb.pixel(x, y);
            if (rect.contains(x, y))
                wrongInside += pixel != colour;
            else
                wrongOutside += pixel != blank.pixel(x, y);
        }
    EXPECT_EQ(wrongInside, 0) << what << " colour " << std::hex << thumb.pixel(rect.center());
    EXPECT_EQ(wrongOutside, 0) << what;
}

// An icon drawn in the middle of a blank frame, nothing outside its 32 x 32 square.
void expectIcon(const QImage& thumb, const std::string& what)
{
    ASSERT_FALSE(thumb.isNull()) << what;
    const QImage blank = MakeBlankFrame(thumb.width(), thumb.height());
    const QRect square((thumb.width() - 32) / 2, (thumb.height() - 32) / 2, 32, 32);
    int inside = 0, outside = 0;
    for (int y = 0; y < thumb.height(); ++y)
        for (int x = 0; x < thumb.width(); ++x)
            if (thumb.pixel(x, y) != blank.pixel(x, y))
                ++(square.contains(x, y) ? inside : outside);
    EXPECT_GT(inside, 0) << what << ": no icon";
    EXPECT_EQ(outside, 0) << what;
}

TEST_F(ThumbnailViewTest, TheBlankFrameIsWhiteWithARaisedEdge)
{
    const QImage frame = MakeBlankFrame(100, 100);
    EXPECT_EQ(frame.pixel(50, 50), kWhite);
    EXPECT_EQ(frame.pixel(0, 50), kLight);
    EXPECT_EQ(frame.pixel(50, 0), kLight);
    EXPECT_EQ(frame.pixel(98, 50), kDark);
    EXPECT_EQ(frame.pixel(50, 98), kDark);
    EXPECT_EQ(qAlpha(frame.pixel(99, 50)), 0); // outside the frame
    EXPECT_EQ(qAlpha(frame.pixel(50, 99)), 0);
}

TEST_F(ThumbnailViewTest, EveryReadFormatIsFittedAndCentredInItsExactColour)
{
    struct Format {
        const char* extension;
        const char* prefix;
    };
    const Format formats[] = { { "png", "PNG24:" }, { "jpg", "JPEG:" }, { "bmp", "BMP3:" }, { "gif", "GIF:" },
        { "tif", "TIFF:" }, { "tga", "TGA:" }, { "pcx", "PCX:" } };
    for (const Format& f : formats) {
        magick(std::string("-size 640x480 xc:'#3366CC' -type TrueColor ") + f.prefix + file(std::string("large.") + f.extension));
        magick(std::string("-size 50x30 xc:'#3366CC' -type TrueColor ") + f.prefix + file(std::string("small.") + f.extension));
    }
    writeLayered(file("large.vka"), 11564, 640, 480, platform::RGB(0x33, 0x66, 0xCC));
    writeLayered(file("small.vka"), 11564, 50, 30, platform::RGB(0x33, 0x66, 0xCC));

    CThumbnailView view;
    show(view);
    for (const char* extension : { "png", "jpg", "bmp", "gif", "tif", "tga", "pcx", "vka" }) {
        QRgb colour = 0xFF3366CC;
        if (std::string(extension) == "jpg")
            colour = djpegCentre(file("large.jpg"), scratch.path.string());
        expectPicture(thumbnailOf(view, std::string("large.") + extension), QRect(2, 14, 96, 72), colour, extension);
        if (std::string(extension) == "jpg")
            colour = djpegCentre(file("small.jpg"), scratch.path.string());
        expectPicture(thumbnailOf(view, std::string("small.") + extension), QRect(25, 35, 50, 30), colour, extension);
    }
    save(view, "thumbnails.png");
}

TEST_F(ThumbnailViewTest, MetafilesAreDrawnNotShownAsAnIcon)
{
    // 100 x 50: a red rectangle on a blue ground, fitted to 96 x 48 in the middle of the frame;
    // the same picture as an enhanced and as a Windows metafile.
    for (const char* name : { "rect.emf", "rect.wmf" }) {
        SCOPED_TRACE(name);
        fs::copy_file(std::string(TESS_TEST_DATA) + "/metafile/" + name, file(name));
        CThumbnailView view;
        show(view);
        const QImage thumb = thumbnailOf(view, name);
        ASSERT_FALSE(thumb.isNull());
        EXPECT_EQ(thumb.pixel(50, 50), 0xFFFF0000u);
        EXPECT_EQ(thumb.pixel(8, 50), 0xFF0000FFu);
        EXPECT_EQ(thumb.pixel(50, 30), 0xFF0000FFu);
        EXPECT_EQ(thumb.pixel(50, 15), kWhite); // above the picture: the frame's inside
        save(view, std::string(name) == "rect.emf" ? "thumbnail-metafile.png" : "thumbnail-wmf.png");
    }
}

TEST_F(ThumbnailViewTest, WhatCannotBeReadShowsItsIcon)
{
    writeLayered(file("current.vka"), 11570, 40, 40, 0);
    magick("-size 64x64 xc:red JPEG:" + file("whole.jpg"));
    std::ifstream whole(file("whole.jpg"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(whole)), {});
    std::ofstream(file("truncated.jpg"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::ofstream(file("notes.txt")) << "plain text\n";
    fs::create_directories(file("subfolder"));
    magick("-size 64x64 xc:red TIFF:" + file("long.tiff")); // the type table knows no ".tiff"
    // A FIFO and an empty file neither block nor stop a worker.
    ASSERT_EQ(::mkfifo(file("pipe.png").c_str(), 0600), 0);
    std::ofstream(file("empty.png"));

    CThumbnailView view;
    show(view);
    for (const char* name : { "current.vka", "truncated.jpg", "notes.txt", "subfolder", "long.tiff", "empty.png" })
        expectIcon(thumbnailOf(view, name), name);
    // A FIFO has no icon of its own here: it keeps the blank frame, and its worker came back.
    EXPECT_EQ(thumbnailOf(view, "pipe.png"), MakeBlankFrame(100, 100));
}

// A PNG whose text chunk claims 1.7 GB, under its own name and under those whose pictures Qt
// reads: its icon, and no reader set the memory aside.
TEST_F(ThumbnailViewTest, APngClaimingMoreThanItHoldsShowsItsIconWithoutTheMemory)
{
    const std::string lying = std::string(TESS_TEST_DATA) + "/png/crashers/png-text-length-beyond-file.png";
    for (const char* name : { "lying.png", "lying.gif", "lying.bmp" })
        fs::copy_file(lying, file(name));
    CThumbnailView view;
    const auto largest = testsupport::LargestAllocation([&] { show(view); });
    for (const char* name : { "lying.png", "lying.gif", "lying.bmp" })
        expectIcon(thumbnailOf(view, name), name);
    if (largest)
        EXPECT_LT(*largest, testsupport::kCrasherAllocationLimit);
}

TEST_F(ThumbnailViewTest, OnePixelWideAndHighPicturesAreDrawn)
{
    // ImageMagick's policy refuses sides this long: zlib writes them.
    const std::string script = "import struct,sys,zlib\n"
                               "def png(path,w,h):\n"
                               " raw=b''.join(b'\\0'+b'\\x11\\x22\\x33'*w for _ in range(h))\n"
                               " chunk=lambda t,d: struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d))\n"
                               " open(path,'wb').write(b'\\x89PNG\\r\\n\\x1a\\n'+chunk(b'IHDR',struct.pack('>IIBBBBB',w,h,8,2,0,0,0))"
                               "+chunk(b'IDAT',zlib.compress(raw))+chunk(b'IEND',b''))\n"
                               "png(sys.argv[1],1,65535)\npng(sys.argv[2],65535,1)\n";
    std::ofstream(file("make.py")) << script;
    ASSERT_EQ(std::system(("python3 " + file("make.py") + " " + file("tall.png") + " " + file("wide.png")).c_str()), 0);
    fs::remove(file("make.py"));
    CThumbnailView view;
    show(view);
    expectPicture(thumbnailOf(view, "tall.png"), QRect(49, 2, 1, 96), 0xFF112233, "tall");
    expectPicture(thumbnailOf(view, "wide.png"), QRect(2, 49, 96, 1), 0xFF112233, "wide");
}

// The lines of the size and print commands in a menu, as "text [on]" or "text [off]".
QStringList sizeAndPrintLines(QMenu& menu)
{
    QStringList lines;
    for (QAction* action : menu.actions()) {
        if (action->menu())
            lines << sizeAndPrintLines(*action->menu());
        else if (action->text().contains(" x ") || action->text().contains("rint File"))
            lines << action->text() + (!action->isEnabled() ? " [off]" : action->isChecked() ? " [on]" : "");
    }
    return lines;
}

TEST_F(ThumbnailViewTest, TheSizeCommandsOfItsMenuRebuildEveryThumbnailAndAreKept)
{
    magick("-size 640x480 xc:'#3366CC' PNG24:" + file("a.png"));
    magick("-size 640x480 xc:'#3366CC' PNG24:" + file("b.png"));
    CThumbnailView view;
    show(view);
    QStringList shown;
    QString choice;
    SetMenuTracker([&](QMenu& menu, const QPoint&) -> QAction* {
        shown = sizeAndPrintLines(menu);
        for (QAction* sub : menu.actions())
            if (sub->menu())
                for (QAction* action : sub->menu()->actions())
                    if (action->text() == choice)
                        return action;
        return nullptr;
    });
    // A right click where no picture is: the list's menu, with this view's sizes.
    const auto rightClick = [&] {
        const QPoint local(990, 790);
        ASSERT_FALSE(view.indexAt(local).isValid());
        QContextMenuEvent event(QContextMenuEvent::Mouse, local, view.viewport()->mapToGlobal(local));
        QApplication::sendEvent(view.viewport(), &event);
    };
    rightClick();
    // The file list's print commands are not offered here.
    EXPECT_EQ(shown,
        (QStringList { "&64  x  64", "&100 x 100 [on]", "1&30 x 130", "1&80 x 130", "&Print File List [off]",
            "P&rint File List Preview [off]" }));

    choice = "1&80 x 130";
    rightClick();
    SetMenuTracker({});
    show(view);
    EXPECT_EQ(platform::GetProfileInt("Default", "thumbx", 0), 180);
    EXPECT_EQ(platform::GetProfileInt("Default", "thumby", 0), 130);
    CCmdUI ui;
    ASSERT_TRUE(view.OnUpdateCommand(43843, ui));
    EXPECT_TRUE(ui.checked);
    ASSERT_TRUE(view.OnUpdateCommand(43841, ui = {}));
    EXPECT_FALSE(ui.checked);
    // The image list holds the new frame and one picture an item, all at the new size.
    EXPECT_EQ(view.ImageCount(), 3);
    for (int i = 0; i < view.ImageCount(); ++i)
        EXPECT_EQ(view.Image(i).size(), QSize(180, 130)) << i;
    // 640 x 480 fits 176 x 126 as 168 x 126.
    expectPicture(thumbnailOf(view, "a.png"), QRect(6, 2, 168, 126), 0xFF3366CC, "180 x 130");
}

// The names of the thumbnails in their order.
std::vector<std::string> thumbnailNames(CThumbnailView& view)
{
    std::vector<std::string> names;
    for (int r = 0; r < view.Items().Count(); ++r)
        names.push_back(fs::path(view.Items().Row(r)->item.path).filename().string());
    return names;
}

// A right click where no picture is, choosing the enabled item of that text from the list's menu
// or its submenus; false when the menu has none enabled.
bool chooseFromBackgroundMenu(CThumbnailView& view, const QString& text)
{
    bool found = false;
    SetMenuTracker([&](QMenu& menu, const QPoint&) -> QAction* {
        for (QAction* action : menu.actions()) {
            QMenu* sub = action->menu();
            for (QAction* entry : sub ? sub->actions() : QList<QAction*> { action })
                if (entry->text() == text && entry->isEnabled() && (!sub || action->isEnabled())) {
                    found = true;
                    return entry;
                }
        }
        return nullptr;
    });
    const QPoint empty(view.viewport()->width() - 10, view.viewport()->height() - 10);
    EXPECT_FALSE(view.indexAt(empty).isValid());
    QContextMenuEvent event(QContextMenuEvent::Mouse, empty, view.viewport()->mapToGlobal(empty));
    QApplication::sendEvent(view.viewport(), &event);
    SetMenuTracker({});
    return found;
}

// The thumbnails come in the order the list was last sorted in; their own menu's Arrange Icons
// sorts them by name, size or date either way, and each item keeps its picture.
TEST_F(ThumbnailViewTest, TheyComeInTheListsOrderAndTheirMenuArrangesThem)
{
    // Sizes a < c < b; dates c < a < b.
    magick("-size 8x8 xc:red PNG24:" + file("a.png"));
    magick("-size 90x90 xc:blue +noise Random PNG24:" + file("b.png"));
    magick("-size 40x40 xc:green +noise Random PNG24:" + file("c.png"));
    ASSERT_LT(fs::file_size(file("a.png")), fs::file_size(file("c.png")));
    ASSERT_LT(fs::file_size(file("c.png")), fs::file_size(file("b.png")));
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(file("c.png"), now - std::chrono::hours(3));
    fs::last_write_time(file("a.png"), now - std::chrono::hours(2));
    fs::last_write_time(file("b.png"), now - std::chrono::hours(1));

    // The list was sorted by size, then that order reversed.
    {
        CFileListView list(1);
        list.ShowFolderInList(folder);
        list.OnCommand(res::ID_SORT_BY_SIZE);
        list.OnCommand(res::ID_SORT_REVERSE);
    }
    CThumbnailView view;
    show(view);
    EXPECT_EQ(thumbnailNames(view), (std::vector<std::string> { "b.png", "c.png", "a.png" }));
    std::map<std::string, QImage> pictures;
    for (const std::string& name : thumbnailNames(view))
        pictures[name] = thumbnailOf(view, name);

    struct Step {
        const char* choice;
        std::vector<std::string> order;
    };
    const Step steps[] = {
        { "by &Name", { "a.png", "b.png", "c.png" } },
        { "&Reverse", { "c.png", "b.png", "a.png" } },
        { "by &Date", { "c.png", "a.png", "b.png" } },
        { "by Si&ze", { "b.png", "c.png", "a.png" } }, // size keeps the direction it was left in
        { "&Reverse", { "a.png", "c.png", "b.png" } },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.choice);
        ASSERT_TRUE(chooseFromBackgroundMenu(view, step.choice));
        EXPECT_EQ(thumbnailNames(view), step.order);
        for (const auto& [name, picture] : pictures)
            EXPECT_EQ(thumbnailOf(view, name), picture) << name;
    }
    // The next fill keeps the last order.
    show(view);
    EXPECT_EQ(thumbnailNames(view), (std::vector<std::string> { "a.png", "c.png", "b.png" }));

    // Invert Selection of the same menu selects what was not selected.
    view.selectionModel()->select(view.Items().index(1, 0), QItemSelectionModel::ClearAndSelect);
    ASSERT_TRUE(chooseFromBackgroundMenu(view, "&Invert Selection"));
    EXPECT_TRUE(view.selectionModel()->isSelected(view.Items().index(0, 0)));
    EXPECT_FALSE(view.selectionModel()->isSelected(view.Items().index(1, 0)));
    EXPECT_TRUE(view.selectionModel()->isSelected(view.Items().index(2, 0)));
}

// An empty folder says so, centred near the top, as the plain list does.
// Arrange Icons by the order shown already, chosen while the thumbnails are still being made,
// leaves the order and the workers as they are: every picture gets its thumbnail.
TEST_F(ThumbnailViewTest, TheOrderShownChosenAgainWhileThumbnailsLoadLetsThemAllCome)
{
    magick("-size 2000x1500 plasma:fractal -seed 5 JPEG:" + file("photo10.jpg"));
    for (int i = 11; i < 22; ++i)
        fs::copy_file(file("photo10.jpg"), file("photo" + std::to_string(i) + ".jpg"));
    CThumbnailView view;
    view.resize(1000, 800);
    view.FillThumbnails(folder);
    const std::vector<std::string> names = thumbnailNames(view);
    view.show();
    view.grab(); // every item in sight asks for its picture
    ASSERT_GT(view.PendingWorkers(), 0);
    // The entry of the column the list is sorted by, whichever it is.
    const QString shown[] = { "by &Name", "by Si&ze", "by &Type", "by &Date" };
    ASSERT_TRUE(view.SortColumn() >= 0 && view.SortColumn() < 4) << view.SortColumn();
    ASSERT_TRUE(chooseFromBackgroundMenu(view, shown[view.SortColumn()]));
    EXPECT_EQ(thumbnailNames(view), names);
    const auto allDrawn = [&view] {
        for (int r = 0; r < view.Items().Count(); ++r)
            if (view.ItemImage(r) <= 0)
                return false;
        return true;
    };
    QElapsedTimer timer;
    timer.start();
    while ((view.PendingWorkers() > 0 || !allDrawn()) && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (int r = 0; r < view.Items().Count(); ++r)
        EXPECT_GT(view.ItemImage(r), 0) << names[std::size_t(r)] << " shows the blank frame";
}

TEST_F(ThumbnailViewTest, AnEmptyFolderSaysThereAreNoItems)
{
    CThumbnailView view;
    view.resize(500, 300);
    view.FillThumbnails(folder);
    view.show();
    const QImage shot = view.viewport()->grab().toImage();
    save(view, "thumbnails_empty_folder.png");
    const QRgb paper = view.palette().color(QPalette::Base).rgb();
    int left = shot.width(), right = -1, top = shot.height(), bottom = -1;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) != paper) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    // One line of text 10 pixels below the top, as wide as its words, in the middle.
    ASSERT_GE(right, 0) << "nothing is written";
    EXPECT_GE(top, 10);
    EXPECT_LT(bottom, 10 + 2 * view.fontMetrics().height());
    const int width = view.fontMetrics().horizontalAdvance("There are no items in this view.");
    EXPECT_NEAR(right - left + 1, width, 4);
    EXPECT_NEAR(left + right, shot.width() - 1, 4);

    // With an item in the folder the words go.
    magick("-size 8x8 xc:red PNG24:" + file("a.png"));
    show(view);
    const QImage filled = view.viewport()->grab().toImage();
    const QRect firstItem = view.visualRect(view.Items().index(0, 0));
    int written = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = std::max(left, firstItem.right() + 1); x <= right; ++x)
            written += filled.pixel(x, y) != paper;
    EXPECT_EQ(written, 0);
}

struct OpenRecorder : FileListHost {
    std::vector<std::string> requests, opens, navigations;
    void OpenRequest(const std::string& path, const std::string&) override { requests.push_back(path); }
    void OpenImageFile(const std::string& path) override { opens.push_back(path); }
    void NavigateToFolder(const std::string& path) override { navigations.push_back(path); }
};

TEST_F(ThumbnailViewTest, ClicksAndEnterOpenAsTheNoPreviewSwitchSays)
{
    magick("-size 8x8 xc:red PNG24:" + file("photo.png"));
    fs::create_directories(file("sub"));
    CThumbnailView view;
    OpenRecorder host;
    view.SetHost(&host);
    show(view);
    const auto centreOf = [&](const std::string& name) {
        for (int r = 0; r < view.Items().Count(); ++r)
            if (fs::path(view.Items().Row(r)->item.path).filename() == name)
                return view.visualRect(view.Items().index(r, 0)).center();
        ADD_FAILURE() << name;
        return QPoint();
    };
    const bool noPreview = GetBrowserSettings().noPreview;
    GetBrowserSettings().noPreview = 0;
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centreOf("photo.png"));
    EXPECT_EQ(host.requests, std::vector<std::string> { file("photo.png") }) << "a click opens it with preview on";
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, centreOf("photo.png"));
    EXPECT_TRUE(host.opens.empty()) << "the double click adds nothing";

    GetBrowserSettings().noPreview = 1;
    host.requests.clear();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centreOf("photo.png"));
    EXPECT_TRUE(host.requests.empty());
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, centreOf("photo.png"));
    EXPECT_EQ(host.opens, std::vector<std::string> { file("photo.png") });
    host.opens.clear();
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(host.opens, std::vector<std::string> { file("photo.png") }) << "Enter opens";
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centreOf("sub"));
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(host.navigations, std::vector<std::string> { file("sub") });
    GetBrowserSettings().noPreview = noPreview;
}

TEST_F(ThumbnailViewTest, MovingByKeysOpensThePictureReachedAsInTheList)
{
    for (const char* name : { "a.png", "b.png", "c.png" })
        magick("-size 8x8 xc:red PNG24:" + file(name));
    CThumbnailView view;
    OpenRecorder host;
    view.SetHost(&host);
    show(view);
    ASSERT_TRUE(testwait::Active(&view));
    const bool noPreview = GetBrowserSettings().noPreview;
    GetBrowserSettings().noPreview = 0;
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(view.Items().index(0, 0)).center());
    ASSERT_EQ(QApplication::focusWidget(), &view);
    ASSERT_EQ(host.requests, std::vector<std::string> { file("a.png") });
    // Arrows open the picture reached at once, the paging keys and a typed name after a pause.
    const struct {
        Qt::Key key;
        const char* reached;
        bool atOnce;
    } cases[] = { { Qt::Key_Right, "b.png", true }, { Qt::Key_Left, "a.png", true }, { Qt::Key_End, "c.png", false },
        { Qt::Key_Home, "a.png", false }, { Qt::Key_B, "b.png", false } };
    for (const auto& c : cases) {
        host.requests.clear();
        QTest::keyClick(QApplication::focusWidget(), c.key);
        if (!c.atOnce) {
            EXPECT_TRUE(host.requests.empty()) << c.reached;
            testwait::Until([&] { return !host.requests.empty(); }, 3000);
        }
        EXPECT_EQ(host.requests, std::vector<std::string> { file(c.reached) }) << c.reached;
    }
    GetBrowserSettings().noPreview = noPreview;
}

TEST_F(ThumbnailViewTest, APicturesMenuAndTheDeleteKeysActOnItAsInTheList)
{
    magick("-size 8x8 xc:red PNG24:" + file("a.png"));
    magick("-size 8x8 xc:blue PNG24:" + file("b.png"));
    const std::string trash = (scratch.path / "data").string();
    setenv("XDG_DATA_HOME", trash.c_str(), 1);
    CThumbnailView view;
    show(view);
    const auto rowOf = [&](const std::string& name) {
        for (int r = 0; r < view.Items().Count(); ++r)
            if (fs::path(view.Items().Row(r)->item.path).filename() == name)
                return r;
        return -1;
    };
    // A right click on a picture: the shell's menu of that picture, not the list's own.
    QStringList shown;
    SetMenuTracker([&](QMenu& menu, const QPoint&) -> QAction* {
        for (QAction* action : menu.actions())
            if (!action->isSeparator())
                shown << action->text();
        return nullptr;
    });
    const QPoint onA = view.visualRect(view.Items().index(rowOf("a.png"), 0)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, onA, view.viewport()->mapToGlobal(onA));
    QApplication::sendEvent(view.viewport(), &event);
    SetMenuTracker({});
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.front(), "&Open");
    EXPECT_FALSE(shown.contains("1&80 x 130"));

    view.setFocus();
    view.selectionModel()->select(view.Items().index(rowOf("a.png"), 0), QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(&view, Qt::Key_Delete);
    ASSERT_TRUE(testwait::Until([&] { return !fs::exists(file("a.png")); }, 3000));
    view.JobHost().WaitForBrowserJobs();
    EXPECT_TRUE(fs::exists(scratch.path / "data" / "Trash" / "files" / "a.png"));

    // Shift+Delete asks first; the recorder's answer is no Yes, so the picture stays.
    view.selectionModel()->select(view.Items().index(rowOf("b.png"), 0), QItemSelectionModel::ClearAndSelect);
    boxes.clear();
    QTest::keyClick(&view, Qt::Key_Delete, Qt::ShiftModifier);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Are you sure you want to delete " + file("b.png") + "?");
    EXPECT_TRUE(fs::exists(file("b.png")));

    // The list's own menu pastes into the shown folder and selects everything.
    const std::string elsewhere = scratch.write("elsewhere/c.png");
    SetClipboardFiles({ elsewhere }, false);
    const auto chooseOnBackground = [&](const QString& text) {
        SetMenuTracker([&](QMenu& menu, const QPoint&) -> QAction* {
            for (QAction* action : menu.actions())
                if (action->text() == text)
                    return action->isEnabled() ? action : nullptr;
            return nullptr;
        });
        const QPoint empty(990, 790);
        QContextMenuEvent background(QContextMenuEvent::Mouse, empty, view.viewport()->mapToGlobal(empty));
        QApplication::sendEvent(view.viewport(), &background);
        SetMenuTracker({});
    };
    chooseOnBackground("&Paste");
    view.JobHost().WaitForBrowserJobs();
    EXPECT_TRUE(fs::exists(file("c.png")));
    EXPECT_TRUE(fs::exists(elsewhere)) << "copied, not moved";
    chooseOnBackground("Select &All");
    EXPECT_EQ(int(view.selectionModel()->selectedIndexes().size()), view.Items().Count());
    unsetenv("XDG_DATA_HOME");
}

// Pictures are dragged out of the thumbnails as out of the plain list, and files dropped on them
// as on it: a drag to a folder of the file list on the same file system moves the picture, a
// drop from elsewhere copies into the shown folder (Shift moves, Ctrl+Shift makes a shortcut),
// and a drop on a folder's picture goes into that folder.
TEST_F(ThumbnailViewTest, PicturesAreDraggedOutAndFilesDroppedInAsInTheList)
{
    magick("-size 8x8 xc:red PNG24:" + file("a.png"));
    magick("-size 8x8 xc:blue PNG24:" + file("b.png"));
    fs::create_directories(file("sub"));
    const std::string other = (scratch.path / "other").string();
    fs::create_directories(other + "/inner");
    CThumbnailView view;
    show(view);
    CFileListView list(1);
    list.resize(640, 360);
    list.show();
    list.ShowFolderInList(other);
    const auto rowIn = [](FileListModel& items, const std::string& name) {
        for (int r = 0; r < items.Count(); ++r)
            if (fs::path(items.Row(r)->item.path).filename() == name)
                return r;
        return -1;
    };
    const auto centreIn = [&](QAbstractItemView& pane, FileListModel& items, const std::string& name) {
        return pane.visualRect(items.index(rowIn(items, name), 0)).center();
    };

    // The drag: a press on a's picture and the pointer moved away with the button held; the
    // loop drops what the drag carries on the list's folder "inner".
    int loops = 0;
    SetDragLoop([&](QDrag& drag) {
        ++loops;
        EXPECT_EQ(DragState().dragSourceState, 1) << "a list pane's own drag";
        QDropEvent drop(centreIn(list, list.Items(), "inner"), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
            drag.mimeData(), Qt::LeftButton, {});
        list.dropEvent(&drop);
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    });
    const QPoint from = centreIn(view, view.Items(), "a.png");
    const auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, view.viewport()->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &event);
    };
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        mouse(QEvent::MouseMove, from + QPoint(0, step * QApplication::startDragDistance()), Qt::NoButton,
            Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, from, Qt::LeftButton, Qt::NoButton);
    SetDragLoop({});
    EXPECT_EQ(loops, 1);
    list.JobHost().WaitForBrowserJobs();
    EXPECT_FALSE(fs::exists(file("a.png"))) << "moved on its file system";
    EXPECT_TRUE(fs::exists(other + "/inner/a.png"));

    // Drops from elsewhere (another program's drag).
    DragState() = BrowserDragState();
    const auto dropOnView = [&](const QPoint& at, const std::string& path, Qt::KeyboardModifiers keys) {
        QMimeData data;
        data.setData("text/uri-list", QByteArray(("file://" + path + "\r\n").c_str()));
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, keys);
        view.dropEvent(&drop);
        view.JobHost().WaitForBrowserJobs();
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    };
    const QPoint background(990, 790);
    const std::string c = scratch.write("elsewhere/c.png");
    EXPECT_EQ(dropOnView(background, c, {}), Qt::CopyAction);
    EXPECT_TRUE(fs::exists(file("c.png")));
    EXPECT_TRUE(fs::exists(c)) << "copied";
    ASSERT_TRUE(testwait::Until([&] { return rowIn(view.Items(), "c.png") >= 0; }, 5000)) << "and shown";

    const std::string d = scratch.write("elsewhere/d.png");
    EXPECT_EQ(dropOnView(background, d, Qt::ShiftModifier), Qt::MoveAction);
    EXPECT_TRUE(fs::exists(file("d.png")));
    EXPECT_FALSE(fs::exists(d)) << "Shift moves";

    const std::string e = scratch.write("elsewhere/e.png");
    testwait::Until([&] { return rowIn(view.Items(), "sub") >= 0 && rowIn(view.Items(), "d.png") >= 0; }, 5000);
    EXPECT_EQ(dropOnView(centreIn(view, view.Items(), "sub"), e, {}), Qt::CopyAction);
    EXPECT_TRUE(fs::exists(file("sub/e.png"))) << "into the folder's picture";

    EXPECT_EQ(
        dropOnView(centreIn(view, view.Items(), "sub"), e, Qt::ControlModifier | Qt::ShiftModifier), Qt::LinkAction);
    bool shortcut = false;
    for (const auto& entry : fs::directory_iterator(file("sub")))
        shortcut |= entry.path().extension() == ".desktop";
    EXPECT_TRUE(shortcut) << "Ctrl+Shift makes a shortcut";

    // A drop on a plain picture takes nothing.
    EXPECT_EQ(dropOnView(centreIn(view, view.Items(), "b.png"), e, {}), Qt::IgnoreAction);
    DragState() = BrowserDragState();
}

TEST_F(ThumbnailViewTest, ALargeFolderAsksOnlyForWhatItShowsOnTheSharedPool)
{
    magick("-size 300x200 xc:green PNG24:" + file("seed.png"));
    for (int i = 0; i < 10000; ++i)
        fs::copy_file(file("seed.png"), file("p" + std::to_string(100000 + i) + ".png"));
    const int before = threadCount();
    CThumbnailView view;
    view.resize(600, 400);
    view.FillThumbnails(folder);
    view.show();
    view.grab();
    QElapsedTimer timer;
    timer.start();
    while (view.PendingWorkers() > 0 && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    int asked = 0;
    for (int r = 0; r < view.Items().Count(); ++r)
        asked += view.ItemImage(r) >= 0;
    EXPECT_EQ(view.Items().Count(), 10001);
    EXPECT_GT(asked, 0);
    EXPECT_LT(asked, 200);
    // Our pool at most, beside the pool Qt keeps for scaling large images.
    EXPECT_LE(threadCount() - before, int(ThumbnailWorkers::PoolThreads()) + QThreadPool::globalInstance()->maxThreadCount());
}

TEST_F(ThumbnailViewTest, ClosingWhileWorkersRunWaitsForThem)
{
    magick("-size 2000x1500 plasma:fractal -seed 3 JPEG:" + file("photo0.jpg"));
    for (int i = 1; i < 24; ++i)
        fs::copy_file(file("photo0.jpg"), file("photo" + std::to_string(i) + ".jpg"));
    auto view = std::make_unique<CThumbnailView>();
    view->resize(1000, 800);
    view->FillThumbnails(folder);
    view->show();
    view->grab();
    EXPECT_GT(view->PendingWorkers(), 0);
    view.reset(); // ASan tells when a worker outlives it
    // A folder switch in the middle of the decodes, then the same folder again, all delivered.
    CThumbnailView other;
    other.resize(1000, 800);
    other.FillThumbnails(folder);
    other.show();
    other.grab();
    other.FillThumbnails(scratch.path.string());
    other.FillThumbnails(folder);
    show(other);
    for (int r = 0; r < other.Items().Count(); ++r)
        EXPECT_GT(other.ItemImage(r), 0) << r;
}

} // namespace
