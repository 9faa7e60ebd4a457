// The viewer's window driven offscreen: banner, wall, page turns, the full-size photo and
// Escape; frames are grabbed to PNG in the build folder for a person to look at. Last, the viewer
// over a folder that the main program's output writer made from names and titles of any bytes.
#include "viewer/ui/ViewerWindow.h"

#include "app/wizard/OutputWriter.h"
#include "app/wizard/ProcessedPhoto.h"

#include "../app/wizard/project_fixture.h"

#include "tests/crashers.h"
#include "tests/support/window_waits.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTest>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using viewer::ViewerWindow;
using Mode = ViewerWindow::Mode;

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "test_viewer";
    static char* argv[] = { name, nullptr };
    static QApplication* app = qApp ? qApp : new QApplication(argc, argv);
    return *app;
}

QColor PhotoColour(int i)
{
    return QColor::fromHsv((i * 47) % 360, 200, 230);
}

void SaveGrab(QWidget& widget, const std::string& name)
{
    widget.grab().save(QString(TESS_BUILD_DIR) + "/viewer_" + QString::fromStdString(name) + ".png");
}

// Near enough in colour: scaling and JPEG-free PNG photos keep a cell's middle close to its fill.
bool Near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24
        && std::abs(a.blue() - b.blue()) < 24;
}

class ViewerWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        App();
        std::string pattern = (fs::temp_directory_path() / "viewer-window-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override
    {
        window_.reset();
        fs::remove_all(folder_);
    }

    // `count` photos, each a flat colour with its number, 4:3 landscape.
    void WritePhotos(int count)
    {
        for (int i = 0; i < count; ++i) {
            QImage image(160, 120, QImage::Format_RGB32);
            image.fill(PhotoColour(i));
            QPainter painter(&image);
            painter.setPen(Qt::white);
            painter.drawText(QRect(0, 0, 40, 30), Qt::AlignCenter, QString::number(i + 1));
            painter.end();
            ASSERT_TRUE(image.save(QString::fromStdString((folder_ / ("photo" + std::to_string(i) + ".png")).string())));
        }
    }
    void WriteFile(const std::string& name, const std::string& text)
    {
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }
    void WriteList(int count, const std::string& attributes)
    {
        std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<rsp stat=\"0k\">\r\n<photos Name=\"A &amp; "
                           "&quot;B&quot; &lt;C&gt;\" total=\""
            + std::to_string(count) + "\" " + attributes + ">\r\n";
        for (int i = 0; i < count; ++i)
            text += "<photo RelativePath=\"photo" + std::to_string(i) + ".png\" />\r\n";
        WriteFile("tessaline1.xml", text + "</photos>\r\n</rsp>\r\n");
    }
    ViewerWindow& Open(int bannerTime = 60000, int flipTime = 400)
    {
        WriteFile("tessaline3d.config",
                  "[Viewer]\nBannerTime=" + std::to_string(bannerTime) + "\nFlipTime=" + std::to_string(flipTime) + "\n");
        window_ = std::make_unique<ViewerWindow>(folder_.string());
        window_->resize(800, 600);
        window_->show();
        EXPECT_TRUE(testwait::Exposed(window_.get()));
        return *window_;
    }
    QColor PixelAt(QWidget& widget, QPointF point)
    {
        return widget.grab().toImage().pixelColor(point.toPoint());
    }
    QPointF CellCentre(ViewerWindow& window, int cell)
    {
        const QPolygonF quad = window.CellQuad(cell);
        return (quad[0] + quad[1] + quad[2] + quad[3]) / 4;
    }

    fs::path folder_;
    std::unique_ptr<ViewerWindow> window_;
};

// A current project whose framed photos are flat colours, for the output writer to copy.
class WrittenFolderTest : public ProjectFixture {
protected:
    void SetUp() override
    {
        App();
        ProjectFixture::SetUp();
    }
    void TearDown() override
    {
        record().photos.clear();
        ProjectFixture::TearDown();
    }

    // A framed photo of one flat colour in the Resize folder, taken from `sourcePath`.
    void AddFramedPhoto(const std::string& sourcePath, QColor colour)
    {
        const fs::path resize = root / "Resize";
        fs::create_directories(resize);
        const fs::path framed = resize / ("framed" + std::to_string(photos.size()) + ".png");
        QImage image(160, 120, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(QString::fromStdString(framed.string())));
        auto photo = std::make_shared<app::ProcessedPhoto>();
        photo->sourcePath = sourcePath;
        photo->outputPath = framed.string();
        photo->framed = 1;
        record().photos.push_back(photo.get());
        photos.push_back(std::move(photo));
    }

    std::vector<app::PhotoRecordPtr> photos;
};

} // namespace

TEST_F(ViewerWindowTest, TextBannerThenWallOfPhotosInPerspective)
{
    WritePhotos(8);
    WriteList(8, "logo=\"\" title=\"Summer &amp; Sea\" subtitle=\"By Tessaline\" width=\"640\" height=\"480\" "
                 "columns=\"4\" rows=\"2\" flip=\"1\"");
    ViewerWindow& window = Open(300);
    EXPECT_EQ(window.windowTitle(), "A & \"B\" <C>");
    ASSERT_EQ(window.CurrentMode(), Mode::Banner);
    SaveGrab(window, "banner_text");
    // The title's letters are drawn in the text colour somewhere in the upper middle.
    const QImage banner = window.grab().toImage();
    bool text = false;
    for (int y = 150; y < 330 && !text; ++y)
        for (int x = 100; x < 700 && !text; ++x)
            text = banner.pixelColor(x, y).lightness() > 200;
    EXPECT_TRUE(text);

    // The banner gives way to the wall by itself.
    EXPECT_TRUE(testwait::Until([&] { return window.CurrentMode() == Mode::Wall; }, 5000));
    EXPECT_EQ(window.PageCount(), 1);
    SaveGrab(window, "wall");
    // Each cell shows its photo, and the wall turns away: the left column is taller than the right.
    for (int cell = 0; cell < 8; ++cell)
        EXPECT_TRUE(Near(PixelAt(window, CellCentre(window, cell)), PhotoColour(cell))) << cell;
    const QPolygonF left = window.CellQuad(0);
    const QPolygonF right = window.CellQuad(3);
    EXPECT_GT(left[3].y() - left[0].y(), (right[2].y() - right[1].y()) * 1.05);
}

TEST_F(ViewerWindowTest, ImageBannerShowsTheLogoAndAKeyGoesOnToTheWall)
{
    WritePhotos(1);
    QImage logo(300, 100, QImage::Format_RGB32);
    logo.fill(QColor(250, 200, 0));
    ASSERT_TRUE(logo.save(QString::fromStdString((folder_ / "banner.png").string())));
    WriteList(1, "logo=\"banner.png\" width=\"100\" height=\"75\" columns=\"6\" rows=\"1\" flip=\"1\"");
    ViewerWindow& window = Open();
    ASSERT_EQ(window.CurrentMode(), Mode::Banner);
    SaveGrab(window, "banner_logo");
    EXPECT_TRUE(Near(PixelAt(window, QPointF(400, 300)), QColor(250, 200, 0)));
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_EQ(window.CurrentMode(), Mode::Wall);
    // A wall that fits shows its cells at the list's size (at the middle of its depth), not larger.
    const QRectF middle = window.CellQuad(2).boundingRect().united(window.CellQuad(3).boundingRect());
    EXPECT_NEAR(middle.height(), 75, 6);
}

// A photo and a logo that are PNGs whose text chunk claims 1.7 GB: the wall shows without them,
// and no reader set the memory aside.
TEST_F(ViewerWindowTest, PicturesClaimingMoreThanTheyHoldAreLeftOutWithoutTheMemory)
{
    WritePhotos(2);
    const fs::path lying = fs::path(TESS_TEST_DATA) / "png" / "crashers" / "png-text-length-beyond-file.png";
    fs::copy_file(lying, folder_ / "photo0.png", fs::copy_options::overwrite_existing);
    fs::copy_file(lying, folder_ / "banner.png");
    WriteList(2, "logo=\"banner.png\" width=\"100\" height=\"75\" columns=\"6\" rows=\"1\" flip=\"1\"");
    const auto largest = testsupport::LargestAllocation([this] {
        ViewerWindow& window = Open();
        QTest::keyClick(&window, Qt::Key_Space);
        window.grab();
    });
    EXPECT_EQ(window_->CurrentMode(), Mode::Wall);
    if (largest)
        EXPECT_LT(*largest, testsupport::kCrasherAllocationLimit);
}

TEST_F(ViewerWindowTest, KeysAndWheelTurnPagesWithinTheList)
{
    WritePhotos(7);
    WriteList(7, "logo=\"\" title=\"t\" subtitle=\"s\" width=\"400\" height=\"300\" columns=\"3\" rows=\"1\" flip=\"0\"");
    ViewerWindow& window = Open(0);
    ASSERT_EQ(window.CurrentMode(), Mode::Wall);
    ASSERT_EQ(window.PageCount(), 3);
    const struct {
        int key;       // 0: the wheel
        int wheel;     // its turn
        int page;      // page afterwards
    } steps[] = {
        { Qt::Key_Right, 0, 1 }, { Qt::Key_Right, 0, 2 }, { Qt::Key_Right, 0, 2 }, { Qt::Key_Left, 0, 1 },
        { Qt::Key_PageUp, 0, 0 }, { Qt::Key_Up, 0, 0 }, { Qt::Key_PageDown, 0, 1 }, { Qt::Key_Down, 0, 2 },
        { Qt::Key_Up, 0, 1 }, { 0, 120, 0 }, { 0, -60, 0 }, { 0, -60, 1 }, { 0, -240, 2 },
    };
    for (const auto& step : steps) {
        if (step.key) {
            QTest::keyClick(&window, static_cast<Qt::Key>(step.key));
        } else {
            const QPointF at(400, 300);
            QWheelEvent wheel(at, window.mapToGlobal(at), QPoint(), QPoint(0, step.wheel), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(&window, &wheel);
        }
        EXPECT_EQ(window.Page(), step.page) << step.key << " " << step.wheel;
        EXPECT_FALSE(window.Flipping());
    }
    // The last page shows its one photo and leaves the other cells empty.
    SaveGrab(window, "wall_last_page");
    EXPECT_EQ(window.CurrentPhoto(), 6);
    EXPECT_TRUE(Near(PixelAt(window, CellCentre(window, 0)), PhotoColour(6)));
    EXPECT_FALSE(Near(PixelAt(window, CellCentre(window, 1)), PhotoColour(7)));
}

TEST_F(ViewerWindowTest, FlipAnimatesThePageTurn)
{
    WritePhotos(4);
    WriteList(4, "logo=\"\" title=\"t\" subtitle=\"s\" width=\"400\" height=\"300\" columns=\"2\" rows=\"1\" flip=\"1\"");
    ViewerWindow& window = Open(0, 5000);
    const QImage rest = window.grab().toImage();
    QTest::keyClick(&window, Qt::Key_PageDown);
    EXPECT_EQ(window.Page(), 1);
    ASSERT_TRUE(window.Flipping());
    auto* flip = window.findChild<QVariantAnimation*>();
    ASSERT_NE(flip, nullptr);

    // A quarter in, the old page has turned part of the way; three quarters in, the new one.
    flip->setCurrentTime(flip->duration() / 4);
    SaveGrab(window, "flip_quarter");
    const QImage quarter = window.grab().toImage();
    EXPECT_NE(quarter, rest);
    EXPECT_TRUE(Near(PixelAt(window, CellCentre(window, 0) * 0.8 + QPointF(400, 300) * 0.2), PhotoColour(0)));
    flip->setCurrentTime(flip->duration() * 3 / 4);
    SaveGrab(window, "flip_three_quarters");
    EXPECT_TRUE(Near(PixelAt(window, CellCentre(window, 0) * 0.8 + QPointF(400, 300) * 0.2), PhotoColour(2)));
    flip->setCurrentTime(flip->duration());
    EXPECT_FALSE(window.Flipping());
    EXPECT_TRUE(Near(PixelAt(window, CellCentre(window, 1)), PhotoColour(3)));

    // A turn asked for during a turn starts from the page reached.
    QTest::keyClick(&window, Qt::Key_PageUp);
    QTest::keyClick(&window, Qt::Key_PageDown);
    EXPECT_EQ(window.Page(), 1);
    ASSERT_TRUE(window.Flipping());
    flip->setCurrentTime(flip->duration());
    EXPECT_FALSE(window.Flipping());
}

TEST_F(ViewerWindowTest, ClickOrEnterShowsThePhotoFullSizeAndEscapeQuits)
{
    WritePhotos(3);
    WriteList(3, "logo=\"\" title=\"t\" subtitle=\"s\" width=\"400\" height=\"300\" columns=\"3\" rows=\"1\" flip=\"1\"");
    ViewerWindow& window = Open();
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    ASSERT_EQ(window.CurrentMode(), Mode::Wall);

    // A click on the second cell shows its photo at its own size in the middle.
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, CellCentre(window, 1).toPoint());
    ASSERT_EQ(window.CurrentMode(), Mode::Photo);
    EXPECT_EQ(window.CurrentPhoto(), 1);
    SaveGrab(window, "photo");
    EXPECT_TRUE(Near(PixelAt(window, QPointF(400 - 75, 300 + 55)), PhotoColour(1)));
    EXPECT_FALSE(Near(PixelAt(window, QPointF(400 - 85, 300)), PhotoColour(1)));

    // Escape leaves the photo for the wall; the mouse picks the photo that Enter shows.
    QTest::keyClick(&window, Qt::Key_Escape);
    ASSERT_EQ(window.CurrentMode(), Mode::Wall);
    EXPECT_TRUE(window.isVisible());
    QTest::mouseMove(&window, CellCentre(window, 2).toPoint());
    EXPECT_EQ(window.CurrentPhoto(), 2);
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(window.CurrentMode(), Mode::Photo);
    EXPECT_EQ(window.CurrentPhoto(), 2);
    QTest::mouseClick(&window, Qt::LeftButton);
    EXPECT_EQ(window.CurrentMode(), Mode::Wall);

    // Escape on the wall ends the viewer.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(ViewerWindowTest, BadOrMissingListShowsWhyAndEscapeQuits)
{
    const struct {
        std::string list; // empty: no list at all
        std::string reason;
    } cases[] = {
        { "", "could not be opened" },
        { "<rsp><photos width=\"wide\"/></rsp>", "bad value for \"width\"" },
        { "<rsp><photos>", "ends before" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        if (c.list.empty())
            fs::remove(folder_ / "tessaline1.xml");
        else
            WriteFile("tessaline1.xml", c.list);
        ViewerWindow& window = Open();
        EXPECT_EQ(window.CurrentMode(), Mode::Message);
        EXPECT_NE(window.Message().toStdString().find(c.reason), std::string::npos) << window.Message().toStdString();
        SaveGrab(window, "message");
        QTest::keyClick(&window, Qt::Key_PageDown);
        QTest::mouseClick(&window, Qt::LeftButton);
        EXPECT_EQ(window.CurrentMode(), Mode::Message);
        QTest::keyClick(&window, Qt::Key_Escape);
        EXPECT_FALSE(window.isVisible());
    }
}

TEST_F(ViewerWindowTest, ProgramReadsTheListBesideItself)
{
    WritePhotos(2);
    WriteList(2, "logo=\"\" title=\"t\" subtitle=\"s\" width=\"400\" height=\"300\" columns=\"6\" rows=\"1\" flip=\"1\"");
    fs::copy_file(VIEWER_PROGRAM, folder_ / "tessaline3d");
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.start(QString::fromStdString((folder_ / "tessaline3d").string()), {});
    ASSERT_TRUE(process.waitForStarted(10000));
    // It keeps running until Escape; its first line says what it found.
    ASSERT_TRUE(testwait::Until([&] { return process.canReadLine(); }, 30000));
    EXPECT_EQ(process.readLine().toStdString(), "2 photos in " + folder_.string() + "/tessaline1.xml\n");
    EXPECT_EQ(process.state(), QProcess::Running);
    process.kill();
    process.waitForFinished(10000);
}

// Photos whose names were Latin-1 bytes (two of them alike once made UTF-8) and a title with a
// control byte: the list the output writer made reads, and each photo shows in its cell.
TEST_F(WrittenFolderTest, PhotosWithLatin1NamesShowOnTheWall)
{
    const QColor colours[] = { QColor(220, 40, 40), QColor(40, 200, 60), QColor(40, 80, 220) };
    AddFramedPhoto("/photos/a/caf\xE9.png", colours[0]);
    AddFramedPhoto("/photos/b/caf\xE8.png", colours[1]);
    AddFramedPhoto("/photos/b/plain.png", colours[2]);
    app::ProjectSettings& project = record();
    project.projectName = "Trip";
    project.outputFolder = (root / "out").string();
    project.toShortcut = 0;
    project.toRename = 0;
    project.toBanner = 1;
    project.title = "Sea\x01side";
    project.subtitle = "";
    project.toWidth = 160;
    project.toHeight = 120;
    project.toColumns = 3;
    project.toRows = 1;
    project.toFlip = 0;
    ASSERT_EQ(app::WriteOutput(new app::OutputJob { nullptr, nullptr, 0, 1, app::kOutputPhotoBrowser }), 1);
    EXPECT_TRUE(messages.empty());

    ViewerWindow window(project.outputFolder);
    ASSERT_NE(window.List(), nullptr) << window.Message().toStdString();
    EXPECT_EQ(window.List()->photos, (std::vector<std::string> { "caf_.png", "caf_ (2).png", "plain.png" }));
    EXPECT_EQ(window.List()->title, "Seaside");
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(testwait::Exposed(&window));
    window.ShowWall();
    SaveGrab(window, "written_folder");
    const QImage wall = window.grab().toImage();
    for (int cell = 0; cell < 3; ++cell) {
        const QPolygonF quad = window.CellQuad(cell);
        const QColor seen = wall.pixelColor(((quad[0] + quad[1] + quad[2] + quad[3]) / 4).toPoint());
        EXPECT_TRUE(Near(seen, colours[cell])) << "cell " << cell << " shows " << seen.name().toStdString();
    }
}
