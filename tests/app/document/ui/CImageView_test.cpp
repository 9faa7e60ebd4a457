// The editor view: its zoom steps and fitting, the mapping between image and view points, the
// display copy kept in step with the document, printing to a PDF, the wheel, the colour picks,
// and what a person sees.
#include "app/document/ui/CImageView.h"

#include "../../shell/ui/qt_application.h"
#include "../darkroom_support.h"
#include "app/document/CImageDoc.h"
#include "app/document/DarkroomTools.h"
#include "app/document/ui/EditorDialogs.h"
#include "app/res/resource.h"
#include "tests/platform/tempdir.h"

#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace app;
namespace id = app::res;

namespace {

void fill(CDibImage& image, int width, int height, int bits, platform::COLORREF (*colour)(int x, int y))
{
    ASSERT_EQ(image.Create(width, height, std::uint16_t(bits)), 1);
    if (bits == 24)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.SetPixel(x, y, colour(x, y));
}

platform::COLORREF grey(int, int)
{
    return platform::RGB(128, 128, 128);
}

// A red left half and a blue right half over a warm cast.
platform::COLORREF halves(int x, int)
{
    return x < 100 ? platform::RGB(220, 30, 30) : platform::RGB(30, 40, 200);
}

// A view of the given client size on the document, shown.
struct ViewFixture {
    testsupport::TestApplication application;
    CImageDoc document;
    std::unique_ptr<CImageView> view;

    void open(int width, int height, int clientWidth, int clientHeight, int bits = 24,
        platform::COLORREF (*colour)(int, int) = grey)
    {
        fill(*document.GetImage(), width, height, bits, colour);
        view = std::make_unique<CImageView>(&document);
        view->setFrameShape(QFrame::NoFrame);
        view->resize(clientWidth, clientHeight);
        view->show();
        view->OnInitialUpdate();
        view->OnUpdate(nullptr, 1, nullptr);
        QApplication::processEvents();
    }
};

void grab(QWidget& widget, const std::string& name)
{
    if (const char* folder = std::getenv("TESS_SCREENSHOTS"))
        widget.grab().save(QString::fromStdString(std::string(folder) + "/" + name));
}

} // namespace

TEST(ImageViewZoom, StepsAndCommandsFollowTheTable)
{
    struct Case {
        std::vector<unsigned> commands;
        double zoom;
        bool magnify;
    };
    const Case cases[] = {
        { { id::ID_VIEW_ZOOM_IN_16, id::ID_VIEW_ZOOM_IN }, 16, true },
        { { id::ID_VIEW_ACTUAL_SIZE, id::ID_VIEW_ZOOM_OUT }, 0.5, false },
        { { id::ID_VIEW_ACTUAL_SIZE, id::ID_VIEW_ZOOM_IN }, 2, true },
        { { id::ID_VIEW_ZOOM_IN_2 + 1, id::ID_VIEW_ZOOM_OUT }, 2, true },
        { { id::ID_VIEW_ZOOM_OUT_2, id::ID_VIEW_ZOOM_IN }, 1, false },
        { { id::ID_VIEW_ZOOM_OUT_8, id::ID_VIEW_ZOOM_IN }, 1.0 / 7, false },
        { { id::ID_VIEW_LARGE_SIZE }, 4, true },
        { { id::ID_VIEW_LARGE_SIZE, id::ID_VIEW_LARGE_SIZE }, 1, false },
        { { id::ID_VIEW_ZOOM_IN_2, id::ID_VIEW_ZOOM_OUT, id::ID_VIEW_ZOOM_OUT }, 0.5, false },
        { std::vector<unsigned>(20, id::ID_VIEW_ZOOM_OUT), 1.0 / 16, false },
    };
    ViewFixture f;
    f.open(100, 100, 300, 300);
    for (const Case& c : cases) {
        f.view->OnCommand(id::ID_VIEW_ACTUAL_SIZE);
        for (unsigned command : c.commands)
            ASSERT_TRUE(f.view->OnCommand(command));
        std::string trail;
        for (unsigned command : c.commands)
            trail += std::to_string(command) + " ";
        EXPECT_DOUBLE_EQ(f.view->GetZoom(), c.zoom) << trail;
        EXPECT_EQ(f.view->IsMagnify(), c.magnify) << trail;
    }
    // Ticks: x3 is ticked after its command, Actual Size only at 1 and 1.
    f.view->OnCommand(id::ID_VIEW_ZOOM_IN_2 + 1);
    EXPECT_TRUE(f.view->OnUpdateCommand(id::ID_VIEW_ZOOM_IN_2 + 1).checked);
    EXPECT_FALSE(f.view->OnUpdateCommand(id::ID_VIEW_ACTUAL_SIZE).checked);
    f.view->OnCommand(id::ID_VIEW_ACTUAL_SIZE);
    EXPECT_TRUE(f.view->OnUpdateCommand(id::ID_VIEW_ACTUAL_SIZE).checked);
}

TEST(ImageViewZoom, FitToWindowKeepsWholeMagnificationsAndReducesExactly)
{
    struct Case {
        int width, height;
        double zoom;
        bool magnify;
        double reduction;
    };
    const Case cases[] = {
        { 100, 100, 3, true, 1 }, // 3.5 cut to a whole number
        { 700, 700, 0.5, false, 2 }, // twice the window, with scroll bars shown before the fit
        { 350, 175, 1, true, 1 },
        { 1400, 350, 0.25, false, 4 },
    };
    for (const Case& c : cases) {
        ViewFixture f;
        f.open(c.width, c.height, 350, 350);
        ASSERT_TRUE(f.view->OnCommand(id::ID_VIEW_FIT_TO_WINDOW));
        EXPECT_DOUBLE_EQ(f.view->GetZoom(), c.zoom) << c.width << "x" << c.height;
        EXPECT_EQ(f.view->IsMagnify(), c.magnify) << c.width << "x" << c.height;
        if (!c.magnify) {
            EXPECT_DOUBLE_EQ(f.view->GetReduction(), c.reduction) << c.width << "x" << c.height;
        }
        EXPECT_TRUE(f.view->OnUpdateCommand(id::ID_VIEW_FIT_TO_WINDOW).checked);
    }
}

TEST(ImageViewCoordinates, ImageAndViewPointsMapBothWays)
{
    // A 100 by 80 picture in a 400 by 300 window.
    struct Case {
        unsigned zoomCommand;
        int scrollY;
        platform::POINT image;
        platform::POINT view;
    };
    const Case cases[] = {
        { id::ID_VIEW_ACTUAL_SIZE, 0, { 0, 0 }, { 150, 110 } }, // centred
        { id::ID_VIEW_ZOOM_IN_2, 0, { 10, 10 }, { 120, 90 } }, { id::ID_VIEW_ZOOM_OUT_2, 0, { 10, 10 }, { 180, 135 } },
        { id::ID_VIEW_ZOOM_IN_2 + 2, 10, { 5, 10 }, { 20, 30 } }, // x4 is wider and taller: scrolled, no offset
    };
    ViewFixture f;
    f.open(100, 80, 400, 300);
    for (const Case& c : cases) {
        f.view->OnCommand(c.zoomCommand);
        QApplication::processEvents();
        f.view->verticalScrollBar()->setValue(c.scrollY);
        const platform::POINT view = f.view->ToView(c.image);
        EXPECT_EQ(view.x, c.view.x) << c.zoomCommand;
        EXPECT_EQ(view.y, c.view.y) << c.zoomCommand;
        const platform::POINT back = f.view->ToImage(c.view, nullptr);
        EXPECT_EQ(back.x, c.image.x) << c.zoomCommand;
        EXPECT_EQ(back.y, c.image.y) << c.zoomCommand;
    }
    // View points inside one zoomed pixel all give that pixel; a layer's offset is taken off.
    f.view->verticalScrollBar()->setValue(0);
    f.view->OnCommand(id::ID_VIEW_ZOOM_IN_2);
    QApplication::processEvents();
    EXPECT_EQ(f.view->ToImage({ 121, 91 }, nullptr).x, 10);
    CDibImage layer;
    layer.SetLayerOffset(4, 6);
    const platform::POINT inLayer = f.view->ToImage({ 120, 90 }, &layer);
    EXPECT_EQ(inLayer.x, 6);
    EXPECT_EQ(inLayer.y, 4);
}

TEST(ImageViewUpdates, DisplayCopyFollowsTheDocumentAndShowsAlphaOverChecks)
{
    ViewFixture f;
    f.open(40, 30, 200, 200);
    CDibImage* image = f.document.GetImage();
    // An area change waits in the dirty list until the view draws.
    image->SetPixel(3, 4, platform::RGB(250, 0, 0));
    const platform::RECT area { 3, 4, 4, 5 };
    f.view->OnUpdate(nullptr, 3, &area);
    ASSERT_EQ(f.view->DirtyList().size(), 1u);
    COLORREF shown = 0;
    f.view->GetDisplayCopy()->GetPixelRGB(3, 4, shown);
    EXPECT_EQ(shown, platform::RGB(128, 128, 128));
    f.view->viewport()->repaint();
    EXPECT_TRUE(f.view->DirtyList().empty());
    f.view->GetDisplayCopy()->GetPixelRGB(3, 4, shown);
    EXPECT_EQ(shown, platform::RGB(250, 0, 0));

    // A transparent picture is shown over the checkerboard: white and grey squares of 10.
    ASSERT_EQ(image->CreateAlpha(0), 1);
    image->SetAlphaAt(0, 0, 255);
    f.document.RefreshImageViews();
    const CDibImage* copy = f.view->GetDisplayCopy();
    struct Probe {
        int x, y;
        COLORREF colour;
    };
    for (const Probe& p : { Probe { 0, 0, platform::RGB(128, 128, 128) }, Probe { 5, 5, platform::RGB(255, 255, 255) },
             Probe { 15, 5, platform::RGB(192, 192, 192) }, Probe { 15, 15, platform::RGB(255, 255, 255) } }) {
        copy->GetPixelRGB(p.x, p.y, shown);
        EXPECT_EQ(shown, p.colour) << p.x << "," << p.y;
    }
    // The document's own picture keeps its pixels.
    image->GetPixelRGB(5, 5, shown);
    EXPECT_EQ(shown, platform::RGB(128, 128, 128));
}

TEST(ImageViewPrinting, OnePageHoldsThePictureInItsProportions)
{
    ViewFixture f;
    f.open(200, 100, 300, 300, 24, halves);
    TempDir dir;
    const std::string pdf = dir.file("page.pdf");
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        ASSERT_TRUE(f.view->PrintTo(printer));
    }
    const std::string command = "pdftoppm -r 30 -png '" + pdf + "' '" + dir.file("page") + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "pdftoppm is not installed";
    std::vector<std::string> pages;
    for (const std::string& name : dir.names())
        if (name.ends_with(".png"))
            pages.push_back(name);
    ASSERT_EQ(pages.size(), 1u);
    const QImage page(QString::fromStdString(dir.file(pages[0])));
    ASSERT_FALSE(page.isNull());
    // The printed area: everything that is not white paper.
    int left = page.width(), right = -1, top = page.height(), bottom = -1;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (QColor(page.pixel(x, y)).lightness() < 240) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GT(right, left);
    const double width = right - left + 1, height = bottom - top + 1;
    EXPECT_NEAR(width / height, 2.0, 0.1);
    EXPECT_GT(width, page.width() * 0.7) << "fills the page's width";
    const QColor red = page.pixelColor(left + int(width / 4), top + int(height / 2));
    const QColor blue = page.pixelColor(left + int(width * 3 / 4), top + int(height / 2));
    EXPECT_GT(red.red(), 180);
    EXPECT_LT(red.blue(), 80);
    EXPECT_GT(blue.blue(), 160);
    EXPECT_LT(blue.red(), 80);
}

TEST(ImageViewWheel, ScrollsLinesOrPagesAndZoomsInTheZoomTool)
{
    struct Case {
        int wheelLines;
        int delta;
        int expectedScroll; // from the middle of the range
    };
    ViewFixture f;
    f.open(100, 2000, 200, 200);
    const int line = f.view->verticalScrollBar()->singleStep();
    const int page = f.view->verticalScrollBar()->pageStep();
    const Case cases[] = {
        { 3, -120, 3 * line }, // towards the user: down three lines
        { 3, 240, -6 * line },
        { -1, -120, page },
        { -1, 240, -2 * page },
    };
    for (const Case& c : cases) {
        f.view->SetWheelLines(c.wheelLines);
        f.view->verticalScrollBar()->setValue(900);
        QWheelEvent wheel(QPointF(50, 50), f.view->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, c.delta),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.view->viewport(), &wheel);
        EXPECT_EQ(f.view->verticalScrollBar()->value() - 900, c.expectedScroll) << c.wheelLines << " " << c.delta;
    }
    // In the zoom tool: one notch away zooms out by a fifth; five at once would reach 0 and
    // leave the zoom alone.
    f.view->OnCommand(id::ID_ZOOM_TOOL);
    for (auto [delta, zoom] : { std::pair { 600, 1.0 }, std::pair { 120, 0.8 } }) {
        QWheelEvent wheel(QPointF(50, 50), f.view->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.view->viewport(), &wheel);
        EXPECT_NEAR(f.view->GetZoom(), zoom, 1e-9) << delta;
    }
}

TEST(ImageViewPicks, ColorCastLevelsThePictureAsOneStepOrRecordsNothing)
{
    struct Case {
        int bits;
        bool changes;
    };
    for (const Case& c : { Case { 24, true }, Case { 4, false } }) {
        ViewFixture f;
        f.open(60, 40, 200, 200, c.bits, [](int x, int) { return platform::RGB(150 + x, 120, 90); });
        // A step taken back waits to be redone; only a pick that changes the picture drops it.
        f.document.OnNegative();
        f.document.OnUndo();
        const auto before = darkroomtest::dibBytes(*f.document.GetImage());
        const bool modified = f.document.IsModified();
        ASSERT_TRUE(f.view->OnCommand(id::ID_COLOR_CAST));
        EXPECT_EQ(f.view->GetPickMode(), CImageView::kPickColorCast);
        const platform::POINT at = f.view->ToView({ 30, 20 });
        f.view->ClickAt(QPoint(at.x, at.y), Qt::NoModifier);
        EXPECT_EQ(f.view->GetPickMode(), CImageView::kPickNone);
        EXPECT_EQ(f.document.GetStepCount(), c.changes ? 1 : 0) << c.bits;
        EXPECT_EQ(f.document.CanUndo(), c.changes) << c.bits;
        EXPECT_EQ(darkroomtest::dibBytes(*f.document.GetImage()) != before, c.changes) << c.bits;
        EXPECT_EQ(f.document.CanRedo(), !c.changes) << c.bits;
        if (!c.changes) {
            EXPECT_EQ(f.document.IsModified(), modified);
            continue;
        }
        EXPECT_EQ(f.document.GetUndoName(), "Color Cast");
        // The levels were taken from the picked pixel's own colour.
        COLORREF picked = 0;
        f.document.GetImage()->GetPixelRGB(30, 20, picked);
        EXPECT_NE(picked, platform::RGB(180, 120, 90));
        // ... and that colour came out grey at its luminance, 0.30 x 180 + 0.59 x 120 + 0.11 x 90.
        for (int got : { platform::GetRValue(picked), platform::GetGValue(picked), platform::GetBValue(picked) })
            EXPECT_NEAR(got, 134, 1);
        f.document.OnUndo();
        EXPECT_EQ(darkroomtest::dibBytes(*f.document.GetImage()), before);
    }
}

TEST(ImageViewPicks, ColorCastReadsThePicturesPixelAtAnyZoom)
{
    // One reddish pixel in a grey picture: at 1/3 the screen shows a resampled colour there, at
    // x2 it shows the pixel itself; both picks take the pixel's own colour, which comes out grey.
    const auto oddPixel
        = [](int x, int y) { return x == 30 && y == 21 ? platform::RGB(200, 60, 60) : platform::RGB(128, 128, 128); };
    struct Case {
        unsigned zoomCommand;
        bool besideThePicture;
    };
    for (const Case& c : { Case { id::ID_VIEW_ZOOM_OUT_2 + 1, false }, Case { id::ID_VIEW_ZOOM_IN_2, false },
             Case { id::ID_VIEW_ZOOM_OUT_2 + 1, true } }) {
        ViewFixture f;
        f.open(90, 60, 300, 300, 24, oddPixel);
        f.view->OnCommand(c.zoomCommand);
        QApplication::processEvents();
        ASSERT_TRUE(f.view->OnCommand(id::ID_COLOR_CAST));
        platform::POINT at = f.view->ToView({ 30, 21 });
        ASSERT_EQ(f.view->ToImage(at, nullptr).x, 30);
        ASSERT_EQ(f.view->ToImage(at, nullptr).y, 21);
        if (c.besideThePicture) {
            // Just left of the picture, a point that still maps back to its first column.
            at = f.view->ToView({ 0, 21 });
            at.x -= 1;
        }
        f.view->ClickAt(QPoint(at.x, at.y), Qt::NoModifier);
        EXPECT_EQ(f.document.GetStepCount(), c.besideThePicture ? 0 : 1) << c.zoomCommand;
        if (c.besideThePicture)
            continue;
        COLORREF picked = 0;
        f.document.GetImage()->GetPixelRGB(30, 21, picked);
        // Grey at the pixel's luminance, 0.30 x 200 + 0.59 x 60 + 0.11 x 60.
        for (int got : { platform::GetRValue(picked), platform::GetGValue(picked), platform::GetBValue(picked) })
            EXPECT_NEAR(got, 102, 1) << c.zoomCommand;
    }
}

TEST(ImageViewPicks, RedEyeSearchesASquareCutAtTheImageEdge)
{
    ViewFixture f;
    // Red dots: one from the very edge, clicked 10 pixels in, and one beyond the square.
    f.open(100, 60, 300, 300, 24, [](int x, int y) {
        const bool dot = y >= 28 && y < 33 && (x < 14 || (x >= 40 && x < 45));
        return dot ? platform::RGB(230, 20, 20) : platform::RGB(90, 90, 90);
    });
    ASSERT_TRUE(f.view->OnCommand(id::ID_RED_EYE));
    const platform::POINT at = f.view->ToView({ 10, 30 });
    f.view->ClickAt(QPoint(at.x, at.y), Qt::NoModifier);
    COLORREF edge = 0, far = 0;
    f.document.GetImage()->GetPixelRGB(0, 30, edge);
    f.document.GetImage()->GetPixelRGB(42, 30, far);
    EXPECT_LT(platform::GetRValue(edge), 100) << "the dot at the edge is put out";
    EXPECT_EQ(far, platform::RGB(230, 20, 20)) << "the dot outside the square stays";
    EXPECT_EQ(f.document.GetStepCount(), 1);
}

TEST(ImageViewLook, GrabShowsThePictureCentredInItsBackground)
{
    ViewFixture f;
    f.open(200, 100, 320, 240, 24, halves);
    const QImage shot = f.view->grab().toImage();
    grab(*f.view, "image_view.png");
    // Centred: the band above and the band to the left are the background.
    const QRgb background = f.view->palette().color(QPalette::Dark).rgb();
    EXPECT_EQ(shot.pixel(160, 10), background);
    EXPECT_EQ(shot.pixel(30, 120), background);
    EXPECT_EQ(shot.pixelColor(100, 120), QColor(220, 30, 30));
    EXPECT_EQ(shot.pixelColor(220, 120), QColor(30, 40, 200));
    f.view->OnCommand(id::ID_VIEW_ZOOM_IN_2);
    QApplication::processEvents();
    grab(*f.view, "image_view_x2.png");
}

TEST(ImageViewClicks, ZoomToolAndBackgroundPickerActAtTheClickedPoint)
{
    ViewFixture f;
    f.open(200, 100, 200, 200, 24, halves);
    // The zoom tool: a click zooms in and brings the clicked point to the centre; with Alt it
    // zooms out again.
    ASSERT_TRUE(f.view->OnCommand(id::ID_ZOOM_TOOL));
    EXPECT_TRUE(f.view->OnUpdateCommand(id::ID_ZOOM_TOOL).checked);
    struct Case {
        Qt::KeyboardModifiers keys;
        double zoom;
    };
    for (const Case& c : { Case { Qt::NoModifier, 2 }, Case { Qt::NoModifier, 3 }, Case { Qt::AltModifier, 2 } }) {
        const platform::POINT at = f.view->ToView({ 150, 60 });
        f.view->ClickAt(QPoint(at.x, at.y), c.keys);
        QApplication::processEvents();
        EXPECT_DOUBLE_EQ(f.view->GetZoom(), c.zoom);
        const platform::POINT centre = f.view->ToView({ 150, 60 });
        EXPECT_NEAR(centre.x, f.view->viewport()->width() / 2, c.zoom);
    }
    // Leaving the zoom tool goes back to the actual size.
    f.view->OnCommand(id::ID_ZOOM_TOOL);
    EXPECT_EQ(f.view->GetMode(), CImageView::kModeNone);
    EXPECT_DOUBLE_EQ(f.view->GetZoom(), 1);

    // The background-colour picker takes the colour on screen, only over the picture.
    QApplication::processEvents();
    GetCurrentColors().first = platform::RGB(1, 2, 3);
    ASSERT_TRUE(f.view->OnCommand(id::ID_BACKGROUND_PICKER));
    const platform::POINT outside = f.view->ToView({ 10, -5 });
    f.view->ClickAt(QPoint(outside.x, outside.y), Qt::NoModifier);
    EXPECT_EQ(GetCurrentColors().first, platform::RGB(1, 2, 3));
    const platform::POINT blue = f.view->ToView({ 150, 50 });
    f.view->ClickAt(QPoint(blue.x, blue.y), Qt::NoModifier);
    EXPECT_EQ(GetCurrentColors().first, platform::RGB(30, 40, 200));
}

TEST(ImageViewCommands, CropToolAndCopyFollowTheViewsState)
{
    ViewFixture f;
    f.open(60, 40, 200, 200);
    // The crop tool toggles: on, the crop window shows with its Crop button off.
    ASSERT_TRUE(f.view->OnCommand(id::ID_CROP_TOOL));
    EXPECT_EQ(f.view->GetMode(), CImageView::kModeCrop);
    EXPECT_TRUE(f.view->OnUpdateCommand(id::ID_CROP_TOOL).checked);
    ASSERT_NE(ActiveTool(), nullptr);
    EXPECT_EQ(ActiveTool()->type, kToolCrop);
    EXPECT_EQ(ActiveTool()->view, static_cast<ToolView*>(f.view.get()));
    EXPECT_TRUE(CCropDlg::Instance()->isVisible());
    ASSERT_TRUE(f.view->OnCommand(id::ID_CROP_TOOL));
    EXPECT_EQ(f.view->GetMode(), CImageView::kModeNone);
    EXPECT_EQ(ActiveTool(), nullptr);
    EXPECT_FALSE(CCropDlg::Instance()->isVisible());

    // Copy is offered with a picture and puts it on the clipboard.
    EXPECT_TRUE(f.view->OnUpdateCommand(id::ID_COPY_TO_CLIPBOARD).enabled);
    ASSERT_TRUE(f.view->OnCommand(id::ID_COPY_TO_CLIPBOARD));
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(60, 40));
    CImageDoc empty;
    CImageView nothing(&empty);
    EXPECT_FALSE(nothing.OnUpdateCommand(id::ID_COPY_TO_CLIPBOARD).enabled);
    EXPECT_TRUE(f.view->OnCommand(id::ID_FILE_SAVE)) << "the view hands the document's commands on";
}

namespace {

platform::COLORREF ramp(int x, int y)
{
    return platform::RGB(10 * x, 12 * y, 200 - 5 * x);
}

// The context menu's action of the command, as a person would find it.
QAction* menuAction(QMenu& menu, unsigned commandId)
{
    return menu.findChild<QAction*>(QString::number(commandId));
}

} // namespace

TEST(ImageViewCommands, ThePhotosOwnCommandsReachTheDocumentThroughTheView)
{
    ViewFixture f;
    f.open(20, 12, 200, 200, 24, ramp);
    TempDir dir;
    const std::string path = dir.file("photo.bmp");
    ASSERT_EQ(f.document.GetImage()->SaveFile(path, 0), 1);
    f.document.SetPathName(path, false);
    f.document.m_fileType = 201;
    const auto original = darkroomtest::dibBytes(*f.document.GetImage());
    CImageDoc reference;
    ASSERT_EQ(reference.GetImage()->LoadFile(path, 201, 0), 1);
    const auto fromFile = darkroomtest::dibBytes(*reference.GetImage());

    {
        std::unique_ptr<QMenu> menu(f.view->CreateContextMenu(f.view.get()));
        QAction* undo = menuAction(*menu, id::ID_EDIT_UNDO_PHOTO);
        ASSERT_NE(undo, nullptr);
        EXPECT_FALSE(undo->isEnabled());
        QAction* negative = menuAction(*menu, id::ID_NEGATIVE);
        ASSERT_NE(negative, nullptr);
        EXPECT_EQ(negative->text(), "&Negative");
        EXPECT_NE(menuAction(*menu, id::ID_IMAGE_ROTATE_RIGHT), nullptr);
        EXPECT_FALSE(f.view->OnUpdateCommand(id::ID_FILE_SAVE).enabled);
        negative->trigger();
    }
    EXPECT_NE(darkroomtest::dibBytes(*f.document.GetImage()), original);
    EXPECT_TRUE(f.view->OnUpdateCommand(id::ID_FILE_SAVE).enabled);
    {
        std::unique_ptr<QMenu> menu(f.view->CreateContextMenu(f.view.get()));
        QAction* undo = menuAction(*menu, id::ID_EDIT_UNDO_PHOTO);
        EXPECT_TRUE(undo->isEnabled());
        EXPECT_EQ(undo->text(), "&Undo Invert Image\tCtrl+Z");
        undo->trigger();
    }
    EXPECT_EQ(darkroomtest::dibBytes(*f.document.GetImage()), original);

    // The commands without a menu entry come by id, and the turns reach the view's own copy.
    ASSERT_TRUE(f.view->OnCommand(id::ID_IMAGE_FLIP));
    DWORD corner = 0;
    f.document.GetImage()->GetPixel(0, 0, corner);
    EXPECT_EQ(corner, ramp(0, 11));
    {
        std::unique_ptr<QMenu> menu(f.view->CreateContextMenu(f.view.get()));
        menuAction(*menu, id::ID_IMAGE_ROTATE_RIGHT)->trigger();
    }
    EXPECT_EQ(f.document.GetImage()->GetSize().cx, 12);
    ASSERT_NE(f.view->GetDisplayCopy(), nullptr);
    EXPECT_EQ(f.view->GetDisplayCopy()->GetSize().cx, 12);
    EXPECT_FALSE(f.view->OnCommand(4242)); // neither the view's nor the document's

    // Revert reloads the file and forgets the steps; a file that is gone keeps both.
    ASSERT_TRUE(f.view->OnUpdateCommand(id::ID_FILE_REVERT).enabled);
    ASSERT_TRUE(f.view->OnCommand(id::ID_FILE_REVERT));
    EXPECT_EQ(darkroomtest::dibBytes(*f.document.GetImage()), fromFile);
    EXPECT_TRUE(f.document.UndoList().empty());
    f.view->OnCommand(id::ID_NEGATIVE);
    const auto negated = darkroomtest::dibBytes(*f.document.GetImage());
    std::remove(path.c_str());
    darkroomtest::MessageRecorder messages;
    f.view->OnCommand(id::ID_FILE_REVERT);
    EXPECT_EQ(darkroomtest::dibBytes(*f.document.GetImage()), negated);
    EXPECT_EQ(f.document.UndoList().size(), 1u);
    EXPECT_EQ(messages.texts.size(), 1u);

    // Save writes the photo to its file again.
    f.view->OnCommand(id::ID_FILE_SAVE);
    EXPECT_FALSE(f.document.IsModified());
    CImageDoc saved;
    ASSERT_EQ(saved.GetImage()->LoadFile(path, 201, 0), 1);
    EXPECT_EQ(saved.GetImage()->GetSize().cx, 20);
}

TEST(ImageViewTools, TheLevelsToolOpensItsDialogAndItsSaveGivesTheUndoBack)
{
    ViewFixture f;
    f.open(30, 20, 200, 200, 24, ramp);
    const auto before = darkroomtest::dibBytes(*f.document.GetImage());
    ActiveToolNew(kToolLevels);
    ActiveToolInit(kToolLevels, f.document.GetImage());
    ASSERT_TRUE(CLevelsDlg::Exists());
    CLevelsDlg* dialog = CLevelsDlg::Instance();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->objectName(), QString::number(id::IDD_LEVELS));
    dialog->findChild<QLineEdit*>("1561")->setText("40");
    dialog->findChild<QPushButton*>("1")->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(f.document.GetUndoName(), "Level");
    f.view->OnCommand(id::ID_NEGATIVE);
    EXPECT_EQ(f.document.GetUndoName(), "Invert Image");
    EXPECT_NE(darkroomtest::dibBytes(*f.document.GetImage()), before);
    ActiveToolFree();
}

// Each case: Fit to Window or turns of the wheel in the zoom tool, then one step of the context
// menu; the step goes on from the zoom on show and leaves Fit to Window unticked.
TEST(ImageViewZoom, AStepGoesOnFromTheZoomFitOrTheWheelShows)
{
    struct Case {
        int wheelNotches; // 0: Fit to Window instead
        unsigned step;
        double zoom;
    };
    const Case cases[] = {
        { 0, id::ID_VIEW_ZOOM_IN, 4 }, // fitted at 3
        { 0, id::ID_VIEW_ZOOM_OUT, 2 },
        { 5, id::ID_VIEW_ZOOM_IN, 1.2 * 1.2 * 1.2 * 1.2 * 1.2 + 1 }, // five notches towards the user, one at a time
    };
    for (const Case& c : cases) {
        ViewFixture f;
        f.open(100, 100, 350, 350);
        if (c.wheelNotches == 0) {
            std::unique_ptr<QMenu> menu(f.view->CreateContextMenu(f.view.get()));
            menuAction(*menu, id::ID_VIEW_FIT_TO_WINDOW)->trigger();
            ASSERT_DOUBLE_EQ(f.view->GetZoom(), 3);
        } else {
            f.view->OnCommand(id::ID_ZOOM_TOOL);
            for (int i = 0; i < c.wheelNotches; ++i) {
                QWheelEvent wheel(QPointF(50, 50), f.view->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(f.view->viewport(), &wheel);
            }
        }
        std::unique_ptr<QMenu> menu(f.view->CreateContextMenu(f.view.get()));
        menuAction(*menu, c.step)->trigger();
        EXPECT_NEAR(f.view->GetZoom(), c.zoom, 1e-9) << c.wheelNotches << " " << c.step;
        std::unique_ptr<QMenu> after(f.view->CreateContextMenu(f.view.get()));
        EXPECT_FALSE(menuAction(*after, id::ID_VIEW_FIT_TO_WINDOW)->isChecked()) << c.wheelNotches << " " << c.step;
        // The window growing later keeps the zoom the user chose.
        f.view->resize(500, 500);
        QApplication::processEvents();
        EXPECT_NEAR(f.view->GetZoom(), c.zoom, 1e-9) << c.wheelNotches << " " << c.step;
    }
}

// Levels previewing in their dialog, then one of the photo's commands from the view's menu: the
// levels are kept as their own step first, so neither their Save nor their next preview puts the
// pixels from before them back over the command, and each Undo takes back one of the two.
TEST(ImageViewTools, ACommandKeepsTheLevelsPreviewingBeforeItChangesThePicture)
{
    ViewFixture f;
    f.open(30, 20, 200, 200, 24, ramp);
    const auto original = darkroomtest::dibBytes(*f.document.GetImage());
    ActiveToolNew(kToolLevels);
    ActiveToolInit(kToolLevels, f.document.GetImage());
    CLevelsDlg* dialog = CLevelsDlg::Instance();
    dialog->findChild<QLineEdit*>("1561")->setText("40");
    const auto leveled = darkroomtest::dibBytes(*f.document.GetImage());
    ASSERT_NE(leveled, original);
    auto choose = [&](unsigned id) {
        std::unique_ptr<QMenu> menu(f.view->CreateContextMenu(f.view.get()));
        QAction* action = menuAction(*menu, id);
        ASSERT_NE(action, nullptr) << id;
        ASSERT_TRUE(action->isEnabled()) << id;
        action->trigger();
    };
    choose(id::ID_NEGATIVE);
    EXPECT_FALSE(dialog->isVisible());
    const auto negative = darkroomtest::dibBytes(*f.document.GetImage());
    EXPECT_NE(negative, leveled);
    // The dialog's Save, pressed late, has nothing left to put back.
    dialog->findChild<QPushButton*>("1")->click();
    EXPECT_EQ(darkroomtest::dibBytes(*f.document.GetImage()), negative);
    choose(id::ID_EDIT_UNDO_PHOTO);
    EXPECT_EQ(darkroomtest::dibBytes(*f.document.GetImage()), leveled);
    choose(id::ID_EDIT_UNDO_PHOTO);
    EXPECT_EQ(darkroomtest::dibBytes(*f.document.GetImage()), original);
    ActiveToolFree();
}

namespace {

// The colour of the pixel at (0, 0) of a picture of one byte a pixel, through its colour table.
platform::COLORREF tableColourAtOrigin(CDibImage& image)
{
    std::uint8_t* bits = image.LockBits();
    const int index = bits ? image.RowAddress(0, bits)[0] : 0;
    if (bits)
        image.UnlockBits();
    platform::GlobalLockGuard lock(image.GetHandle());
    const auto* table = reinterpret_cast<const platform::RGBQUAD*>(lock.bytes() + 40);
    return platform::RGB(table[index].rgbRed, table[index].rgbGreen, table[index].rgbBlue);
}

} // namespace

// Old Photo from the view's menu on pictures of one byte a pixel: a grey picture's levels change;
// a picture of a colour table ages as a true-colour photo of the same colours does (its indices
// are never mapped as levels).
TEST(ImageViewCommands, OldPhotoAgesOneBytePicturesAsTrueColourPhotos)
{
    testsupport::TestApplication application;
    for (const bool grey : { true, false }) {
        CImageDoc document;
        CDibImage& image = *document.GetImage();
        ASSERT_EQ(grey ? image.CreateGray8(8, 6) : image.Create(8, 6, 8), 1);
        std::uint8_t* bits = image.LockBits();
        for (int y = 0; y < 6; ++y)
            std::fill_n(image.RowAddress(y, bits), 8, std::uint8_t(40));
        image.UnlockBits();
        const platform::COLORREF before = tableColourAtOrigin(image);
        // The same colours as a true-colour photo, aged for comparison.
        CImageDoc reference;
        ASSERT_EQ(reference.GetImage()->Create(8, 6, 24), 1);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                reference.GetImage()->SetPixelRGB(x, y, before);
        reference.OnOldPhoto();
        platform::COLORREF expected = 0;
        reference.GetImage()->GetPixelRGB(0, 0, expected);
        ASSERT_NE(expected, before);

        CImageView view(&document);
        view.resize(100, 100);
        view.show();
        std::unique_ptr<QMenu> menu(view.CreateContextMenu(&view));
        QAction* oldPhoto = menu->findChild<QAction*>(QString::number(id::ID_OLD_PHOTO));
        ASSERT_NE(oldPhoto, nullptr);
        oldPhoto->trigger();
        if (grey) {
            // A grey picture keeps its byte a pixel and its levels change.
            ASSERT_EQ(document.GetImage()->GetBitCount(), 8);
            EXPECT_NE(tableColourAtOrigin(*document.GetImage()), before);
        } else {
            platform::COLORREF shown = 0;
            ASSERT_EQ(document.GetImage()->GetPixelRGB(0, 0, shown), 1);
            EXPECT_EQ(shown, expected) << "colour table";
        }
    }
}
