// The editing view: its zoom steps and commands, its coordinate conversions, the document's
// change notices, the off-screen copy with the checkerboard under transparent pixels, and the
// Process road, on which the view is made, told of changes and destroyed without a paint.
#include "engine/core/DibImage.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/Sprite.h"
#include "engine/document/Process.h"
#include "engine/res/resource.h"
#include "engine/core/Dib.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/tools.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/COffScreenDIBViewIndex.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CRulerView.h"
#include "engine/ui/CSelection.h"
#include "engine/ui/EngineWindows.h"
#include "engine/ui/PrintServices.h"
#include "platform/process_params.h"
#include "tests/engine/document/layer_test_util.h"
#include "tests/engine/engine_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QEvent>
#include <QLabel>
#include <QPointingDevice>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabletEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace engine {
namespace {

int g_argc = 1;
char g_name[] = "test";
char* g_argv[] = { g_name, nullptr };

class EditingViewTest : public enginetest::EngineFixture {
public:
    void SetUp() override
    {
        EngineFixture::SetUp();
        saved_ = GetEngineSettings();
        app_ = std::make_unique<QApplication>(g_argc, g_argv);
    }
    void TearDown() override
    {
        doc_.reset();
        app_.reset();
        EngineSettings& s = GetEngineSettings();
        s.newDocumentSource = saved_.newDocumentSource, s.displayType = saved_.displayType;
        EngineFixture::TearDown();
    }
    CImageDoc& document(int w, int h)
    {
        EngineSettings& s = GetEngineSettings();
        s.newDocumentSource = 2;
        s.backgroundColor = platform::RGB(30, 60, 90);
        s.newCanvasWidth = w, s.newCanvasHeight = h;
        doc_ = std::make_unique<CImageDoc>();
        EXPECT_TRUE(doc_->OnNewDocument());
        return *doc_;
    }
    EngineSettings saved_;
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<CImageDoc> doc_;
};

TEST_F(EditingViewTest, ZoomStepsAndTheirCheckMarks)
{
    CImageObjectView view(document(1000, 500));
    view.OnInitialUpdate();
    EXPECT_EQ(view.m_fScale, 1.0f);
    struct Step {
        const char* from;
        std::vector<unsigned> commands;
        float scale;
    };
    using namespace res;
    const Step steps[] = {
        { "1:1 in", { ID_VIEW_ZOOM_IN }, 2.0f },
        { "16 in", { ID_VIEW_MAGNIFY_LAST, ID_VIEW_ZOOM_IN }, 16.0f },
        { "1:1 out", { ID_VIEW_ACTUAL_PIXEL, ID_VIEW_ZOOM_OUT }, 0.5f },
        { "1:16 out", { ID_VIEW_REDUCE_LAST, ID_VIEW_ZOOM_OUT }, 1.0f / 16 },
        { "1:3 in", { ID_VIEW_REDUCE_FIRST + 1, ID_VIEW_ZOOM_IN }, 0.5f },
        { "1:3 in in", { ID_VIEW_REDUCE_FIRST + 1, ID_VIEW_ZOOM_IN, ID_VIEW_ZOOM_IN }, 1.0f },
        { "1:3 in in in", { ID_VIEW_REDUCE_FIRST + 1, ID_VIEW_ZOOM_IN, ID_VIEW_ZOOM_IN, ID_VIEW_ZOOM_IN }, 2.0f },
        { "2 out", { ID_VIEW_MAGNIFY_FIRST, ID_VIEW_ZOOM_OUT }, 1.0f },
        { "2 out out", { ID_VIEW_MAGNIFY_FIRST, ID_VIEW_ZOOM_OUT, ID_VIEW_ZOOM_OUT }, 0.5f },
        { "large size", { ID_VIEW_LARGE_SIZE }, 4.0f },
        { "large size twice", { ID_VIEW_LARGE_SIZE, ID_VIEW_LARGE_SIZE }, 1.0f },
    };
    for (const Step& step : steps) {
        view.OnZoomCommand(ID_VIEW_ACTUAL_PIXEL);
        for (unsigned id : step.commands)
            ASSERT_TRUE(view.OnZoomCommand(id));
        EXPECT_FLOAT_EQ(view.m_fScale, step.scale) << step.from;
    }
    EXPECT_FALSE(view.OnZoomCommand(1));

    // Fit: 1000 x 500 into 300 x 300 gives 0.3, a reduction by 3.33; check marks follow the
    // mode and the truncated factor.
    view.resize(300, 300);
    view.OnZoomCommand(ID_VIEW_ACTUAL_PIXEL);
    view.OnZoomCommand(ID_VIEW_FIT_TO_WINDOW);
    EXPECT_FLOAT_EQ(view.m_fScale, 0.3f);
    EXPECT_NEAR(view.m_fReduce, 3.3333, 1e-3);
    // Actual Pixel left the view in reduction mode: trunc(1 / 0.3) + 42884 is checked.
    EXPECT_TRUE(view.IsZoomCommandChecked(42887));
    EXPECT_FALSE(view.IsZoomCommandChecked(42886));
    EXPECT_FALSE(view.IsZoomCommandChecked(ID_VIEW_ACTUAL_PIXEL));
    EXPECT_FALSE(view.IsZoomCommandChecked(ID_VIEW_MAGNIFY_FIRST));
    // In magnification mode the same zoom checks no reduction entry.
    view.OnZoomCommand(ID_VIEW_MAGNIFY_FIRST + 1);
    EXPECT_TRUE(view.IsZoomCommandChecked(42806));
    view.SetZoom(0.3f);
    EXPECT_FALSE(view.IsZoomCommandChecked(42887));
    EXPECT_TRUE(view.IsZoomCommandChecked(42806));
    const float before = view.m_fScale;
    view.SetZoom(0); // changes nothing
    EXPECT_EQ(view.m_fScale, before);

    CImageObjectView small(document(100, 50));
    small.resize(350, 300);
    small.OnInitialUpdate();
    small.OnZoomCommand(ID_VIEW_FIT_TO_WINDOW);
    EXPECT_FLOAT_EQ(small.m_fScale, 3.0f); // 3.5 truncated
    EXPECT_EQ(small.GetTotalSize(), QSize(300, 150));
}

TEST_F(EditingViewTest, CoordinateConversions)
{
    CImageObjectView view(document(200, 100));
    view.OnInitialUpdate();
    CDibImage layer;
    layer.offsetX = 10, layer.offsetY = 20;
    struct Case {
        float scale;
        int x, y;
        int canvasX, canvasY;
    };
    const Case cases[] = { { 2.0f, 5, 5, 2, 2 }, { 0.5f, 5, 5, 10, 10 }, { 2.0f, -1, -1, 0, 0 }, { 3.0f, -7, 8, -2, 2 } };
    for (const Case& c : cases) {
        view.m_fScale = c.scale;
        const platform::POINT p = view.ClientToCanvas(c.x, c.y);
        EXPECT_EQ(p.x, c.canvasX) << c.scale << " " << c.x;
        EXPECT_EQ(p.y, c.canvasY) << c.scale << " " << c.y;
    }
    // With scroll and origin: client = trunc(canvas * s) - scroll + origin, and back.
    view.m_fScale = 1.5f;
    view.m_ptScroll = { 30, 12 };
    view.m_ptOrigin = { 4, 6 };
    EXPECT_EQ(view.CanvasToClient(7, 9), QPoint(10 - 30 + 4, 13 - 12 + 6));
    const platform::POINT back = view.ClientToCanvas(-16, 7);
    EXPECT_EQ(back.x, 6); // (-16 + 30 - 4) / 1.5 = 6.67
    EXPECT_EQ(back.y, 8); // (7 + 12 - 6) / 1.5 = 8.67
    const platform::POINT inLayer = view.ClientToLayer(-16, 7, &layer);
    EXPECT_EQ(inLayer.x, -4);
    EXPECT_EQ(inLayer.y, -12);
    double fx = 0, fy = 0;
    view.ClientToLayerF(-16, 7, &layer, &fx, &fy);
    EXPECT_NEAR(fx, 10 / 1.5 - 10, 1e-9);
    EXPECT_NEAR(fy, 13 / 1.5 - 20, 1e-9);
    const platform::POINT onScreen = view.LayerToClient(1, 1, &layer);
    EXPECT_EQ(onScreen.x, 16 + 4 - 30);
    EXPECT_EQ(onScreen.y, 31 + 6 - 12);
    const platform::POINT fine = view.LayerToClientF(1.5, 0.5, &layer);
    EXPECT_EQ(fine.x, static_cast<int>(11.5 * 1.5 - 30 + 4)); // -8.75 truncates to -8
    EXPECT_EQ(fine.y, static_cast<int>(20.5 * 1.5 - 12 + 6));
    // A layer's conversions are its image's: the layer's position is where its image lies.
    CSprite sprite;
    sprite.kind = kLayerImage;
    sprite.image = new CDibImage;
    sprite.SetPosition(10, 20);
    const platform::POINT inSprite = view.ClientToSprite(-16, 7, &sprite);
    EXPECT_EQ(inSprite.x, inLayer.x);
    EXPECT_EQ(inSprite.y, inLayer.y);
    const platform::RECT r = view.CanvasRectToClient({ 1, 2, 11, 12 });
    EXPECT_EQ(r.left, 1 - 30 + 4);
    EXPECT_EQ(r.right, 16 - 30 + 4);
    const platform::RECT sorted = view.ClientRectToCanvasSorted(50, 40, -10, 0);
    EXPECT_EQ(sorted.left, 10);
    EXPECT_EQ(sorted.top, 4);
    EXPECT_EQ(sorted.right, 50);
    EXPECT_EQ(sorted.bottom, 30);
    const platform::RECT up = view.ScaleRectUp({ 1, 1, 3, 3 });
    EXPECT_EQ(up.left, 1);
    EXPECT_EQ(up.right, 4);
    const platform::RECT down = view.ScaleRectDown({ 1, 1, 3, 3 });
    EXPECT_EQ(down.left, 0);
    EXPECT_EQ(down.right, 2);
    const platform::RECT clamped = view.ClampToCanvas({ -5, -5, 500, 50 });
    EXPECT_EQ(clamped.left, 0);
    EXPECT_EQ(clamped.right, 200);
    EXPECT_EQ(clamped.bottom, 50);
}

TEST_F(EditingViewTest, ChangeNoticesAndTheOffScreenCopy)
{
    CImageDoc& doc = document(60, 40);
    CImageObjectView view(doc);
    view.OnInitialUpdate();
    view.OnUpdate(2, nullptr);
    view.OnUpdate(6, nullptr);
    EXPECT_TRUE(view.m_dirtyRects.IsEmpty());
    CDibImage layerImage;
    layerImage.offsetX = 10, layerImage.offsetY = 20, layerImage.width = 30, layerImage.height = 40;
    view.OnUpdate(kHintRefreshActiveImage, &layerImage);
    ASSERT_EQ(view.m_dirtyRects.rects.size(), 1u);
    const platform::RECT added = view.m_dirtyRects.rects.front();
    EXPECT_EQ(added.left, 10);
    EXPECT_EQ(added.top, 20);
    EXPECT_EQ(added.right, 40);
    EXPECT_EQ(added.bottom, 60);
    platform::RECT overlapping { 35, 50, 45, 70 }, apart { 0, 0, 2, 2 };
    view.OnUpdate(kHintInvalidateArea, &overlapping);
    view.OnUpdate(kHintInvalidateArea, &apart);
    EXPECT_EQ(view.m_dirtyRects.rects.size(), 2u);
    EXPECT_EQ(view.m_dirtyRects.rects.back().right, 45); // united with the head
    EXPECT_EQ(view.offScreen(), nullptr);

    // Hint 1 takes the whole canvas; a canvas without alpha gets no checkerboard.
    view.OnUpdate(kHintRefreshImage, nullptr);
    EXPECT_TRUE(view.m_dirtyRects.IsEmpty());
    ASSERT_TRUE(view.offScreen());
    ASSERT_TRUE(view.checkerTile());
    EXPECT_EQ(view.checkerTile()->width, 20);
    COLORREF c = 0;
    view.offScreen()->GetPixelRGB(5, 5, &c);
    EXPECT_EQ(c, platform::RGB(30, 60, 90));

    // A transparent layer: clear pixels show the tile, half-clear ones a blend; an empty
    // rectangle changes nothing.
    CSprite* background = doc.layers.layers.front();
    background->image->CreateAlpha(255);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 30; ++x)
            background->image->SetAlpha(x, y, x < 20 ? 0 : 128);
    platform::RECT empty { 5, 5, 5, 30 };
    view.UpdateOffScreen(&empty);
    view.offScreen()->GetPixelRGB(5, 5, &c);
    EXPECT_EQ(c, platform::RGB(30, 60, 90));
    view.UpdateOffScreen(nullptr);
    COLORREF tileA = 0, tileB = 0, blend = 0;
    view.offScreen()->GetPixelRGB(5, 5, &tileA);
    view.offScreen()->GetPixelRGB(15, 5, &tileB);
    view.offScreen()->GetPixelRGB(25, 5, &blend);
    EXPECT_EQ(tileA, platform::RGB(255, 255, 255));
    EXPECT_EQ(tileB, platform::RGB(192, 192, 192));
    EXPECT_NEAR(platform::GetRValue(blend), (30 * 128 + 255 * 127) / 255, 1);
    view.offScreen()->GetPixelRGB(45, 5, &c);
    EXPECT_EQ(c, platform::RGB(30, 60, 90));

    // What a person sees, at 2x: the checkerboard left, the blend, then the colour.
    view.OnZoomCommand(res::ID_VIEW_MAGNIFY_FIRST);
    view.resize(140, 90);
    const QImage shot = view.grab().toImage();
    const QString path = QDir::temp().filePath("tess_editing_view_checkerboard.png");
    shot.save(path);
    EXPECT_EQ(shot.pixel(10, 10), qRgb(255, 255, 255));
    EXPECT_EQ(shot.pixel(30, 10), qRgb(192, 192, 192));
    EXPECT_EQ(shot.pixel(100, 10), qRgb(30, 60, 90));
    EXPECT_EQ(shot.pixel(130, 10), qRgb(128, 128, 128)); // the margin right of the canvas
}

TEST_F(EditingViewTest, AShownChannelTintsThePictureInItsColour)
{
    CImageDoc& doc = document(60, 40);
    const std::uint8_t red[3] { 255, 0, 0 };
    CChannel* channel = NewChannel(60, 40, "Eyes", 128, red, &doc);
    channel->showMasked = 0;
    channel->CombineRect(kChannelAdd, 10, 10, 20, 20);
    doc.SetActiveChannel(channel);
    SetImageVisible(*channel->mask, true);
    CImageObjectView view(doc);
    view.OnInitialUpdate();
    view.OnUpdate(kHintRefreshImage, nullptr);
    view.resize(60, 40);
    const QImage shot = view.grab().toImage();
    shot.save(QDir::temp().filePath("tess_editing_view_shown_channel.png"));
    // Half of the channel's red over the picture inside its selection, the picture elsewhere.
    const QRgb inside = shot.pixel(20, 20);
    EXPECT_NEAR(qRed(inside), (30 + 255) / 2, 2);
    EXPECT_NEAR(qGreen(inside), 60 / 2, 2);
    EXPECT_NEAR(qBlue(inside), 90 / 2, 2);
    EXPECT_EQ(shot.pixel(45, 20), qRgb(30, 60, 90));
}

// The optimize view's JPEG preview is what cjpeg and djpeg make of the picture at the same
// quality; with alpha, the checkerboard shows under the clear pixels.
TEST_F(EditingViewTest, JpegPreviewMatchesCjpegAndDjpeg)
{
    CImageDoc& doc = document(40, 30);
    doc.optimize->format = kOptimizeJpg;
    doc.optimize->quality = 75;
    COffScreenDIBViewIndex view(doc);
    std::unique_ptr<CDibImage> picture(layertest::ReadNetpbm("composite/bottom.ppm"));
    std::unique_ptr<CDibImage> reference(layertest::ReadNetpbm("composite/bottom_q75.ppm"));
    ASSERT_TRUE(view.ConvertPreview(*picture));
    ASSERT_TRUE(view.preview() && view.preview()->dib);
    EXPECT_EQ(view.GetTotalSize(), QSize(40, 30));
    EXPECT_EQ(view.preview24(), nullptr);
    int worst = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            COLORREF a = 0, b = 0;
            view.preview()->GetPixelRGB(x, y, &a);
            reference->GetPixelRGB(x, y, &b);
            for (int shift : { 0, 8, 16 })
                worst = std::max(worst, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
        }
    EXPECT_LE(worst, 1);

    picture->CreateAlpha(255);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 10; ++x)
            picture->SetAlpha(x, y, 0);
    ASSERT_TRUE(view.ConvertPreview(*picture));
    COLORREF c = 0;
    view.preview()->GetPixelRGB(2, 2, &c);
    EXPECT_EQ(c, platform::RGB(255, 255, 255));
    view.preview()->GetPixelRGB(2, 12, &c);
    EXPECT_EQ(c, platform::RGB(192, 192, 192));

    // A packed DIB handed over without alpha is drawn as it is.
    view.SetImage(DuplicateDib(reference->dib));
    EXPECT_EQ(view.preview()->alpha, nullptr);
    view.OnInitialUpdate();
    EXPECT_EQ(view.GetTotalSize(), QSize(40, 30));
}

// Process documents get a view in a hidden frame: it is made, gets its initial update and
// the document's notices, and goes with the document, and nothing paints it.
TEST_F(EditingViewTest, TheProcessRoadNeverPaints)
{
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && qobject_cast<CImageObjectView*>(watched))
                ++paints;
            return false;
        }
    } counter;
    app_->installEventFilter(&counter);
    QApplication::processEvents();
    CEngineApp* app = TheEngineApp();
    ASSERT_TRUE(app && EngineWindows());

    // The road by hand: the view exists, took its initial update and the notices.
    EngineSettings& s = GetEngineSettings();
    s.newDocumentSource = 2, s.newCanvasWidth = 40, s.newCanvasHeight = 30;
    CImageDoc* doc = app->NewImageDocument();
    ASSERT_TRUE(doc && doc->frame);
    CImageObjectView* view = static_cast<CDockChildWnd*>(doc->frame)->view();
    EXPECT_TRUE(view->initialUpdateDone());
    EXPECT_FLOAT_EQ(view->m_fScale, 1.0f);
    CSprite* layer = CreateLayer(NewLayerImage(10, 10, 24, true).release(), "L", 100, 0, doc);
    layer->SetPosition(3, 4);
    doc->AddLayer(layer, -1);
    ASSERT_TRUE(doc->MergeAll());
    EXPECT_FALSE(view->m_dirtyRects.IsEmpty());
    EXPECT_EQ(view->offScreen(), nullptr);
    app->CloseDocument(doc);
    EXPECT_EQ(DocumentFrameCount, 0);

    // The road itself.
    platform::ProcessParams p {};
    p.Op = 7;
    p.CanvasWidth = 50, p.CanvasHeight = 40;
    p.BackColor = platform::RGB(1, 2, 3);
    CDibImage photo;
    ASSERT_TRUE(photo.Create(16, 9, 24));
    photo.FillColor(platform::RGB(9, 99, 199));
    p.Image = photo.Detach();
    platform::HGLOBAL params = platform::GlobalAlloc(platform::GMEM_MOVEABLE, sizeof p);
    std::memcpy(platform::GlobalLock(params), &p, sizeof p);
    platform::GlobalUnlock(params);
    platform::HGLOBAL result = Process(params);
    platform::GlobalFree(params);
    ASSERT_NE(result, nullptr);
    platform::GlobalFree(result);
    QApplication::processEvents();
    EXPECT_EQ(DocumentFrameCount, 0);
    EXPECT_EQ(counter.paints, 0);
    app_->removeEventFilter(&counter);
}

TEST_F(EditingViewTest, GridSpacingFollowsUnitAndResolution)
{
    CImageDoc& doc = document(40, 30);
    CImageObjectView view(doc);
    EngineSettings& s = GetEngineSettings();
    struct Case {
        int unit;
        double size;
        int resolution;
        double spacing;
    };
    const Case cases[] = {
        { 0, 10.0, 300, 10.0 },
        { 1, 10.0, 300, 3000.0 },
        { 2, 10.0, 300, 1181.1 },
        { 1, 0.0, 0, 10.0 }, // no size counts as 10, no resolution as a factor of 1
    };
    for (const Case& c : cases) {
        s.gridUnit = c.unit, s.gridSize = c.size;
        doc.resolutionX = c.resolution;
        EXPECT_NEAR(view.GridSpacing(), c.spacing, 0.01) << c.unit << " " << c.resolution;
    }
}

// The grid over a 40 x 30 canvas at zoom 2, every 10 canvas pixels: plain lines, dashed lines
// (one pixel on, one off) and dots, never on the canvas's left or top border but for the dots.
TEST_F(EditingViewTest, GridStylesAsDrawn)
{
    CImageDoc& doc = document(40, 30);
    EngineSettings& s = GetEngineSettings();
    s.gridUnit = 0, s.gridSize = 10.0, s.gridColor = platform::RGB(255, 0, 0);
    s.showGrid = 1;
    CImageObjectView view(doc);
    view.OnInitialUpdate();
    view.OnZoomCommand(res::ID_VIEW_MAGNIFY_FIRST);
    view.resize(100, 70);
    const QRgb grid = qRgb(255, 0, 0), canvas = qRgb(30, 60, 90), margin = qRgb(128, 128, 128);
    struct Probe {
        int x, y;
        QRgb colour;
    };
    struct Style {
        int style;
        std::vector<Probe> probes;
    };
    const Style styles[] = {
        { 0,
            { { 20, 5, grid }, { 20, 59, grid }, { 60, 33, grid }, { 7, 40, grid }, { 0, 5, canvas }, { 5, 0, canvas },
                { 21, 5, canvas }, { 80, 5, margin } } },
        { 1, { { 20, 0, grid }, { 20, 1, canvas }, { 20, 2, grid }, { 0, 20, grid }, { 1, 20, canvas } } },
        { 2,
            { { 0, 0, grid }, { 20, 20, grid }, { 60, 40, grid }, { 20, 21, canvas }, { 21, 20, canvas },
                { 20, 5, canvas }, { 80, 20, margin } } },
    };
    for (const Style& style : styles) {
        s.gridStyle = style.style;
        const QImage shot = view.grab().toImage();
        shot.save(QDir::temp().filePath(QString("tess_editing_view_grid_style%1.png").arg(style.style)));
        for (const Probe& p : style.probes)
            EXPECT_EQ(shot.pixel(p.x, p.y), p.colour) << "style " << style.style << " at " << p.x << "," << p.y;
    }
    // Grid off: only the picture.
    view.m_bShowGrid = 0;
    EXPECT_EQ(view.grab().toImage().pixel(20, 20), canvas);
}

// The frame's status panes, and the rulers that follow the zoom, as a person sees them.
TEST_F(EditingViewTest, StatusPanesAndRulers)
{
    CImageDoc& doc = document(60, 40);
    doc.fileSize = 1500;
    doc.toolId = 7;
    EngineSettings& s = GetEngineSettings();
    s.showGrid = 1, s.gridStyle = 1, s.gridSize = 10.0, s.gridColor = platform::RGB(255, 255, 0);
    CDockChildWnd frame(doc);
    frame.resize(320, 260);
    CImageObjectView* view = frame.view();
    view->OnInitialUpdate();
    EXPECT_EQ(view->m_nTool, 7);
    view->OnZoomCommand(res::ID_VIEW_MAGNIFY_FIRST);
    view->UpdateStatusPanes(0);
    auto pane = [&](unsigned id) {
        auto* label = frame.statusBar()->findChild<QLabel*>(QString::number(id));
        return label ? label->text().toStdString() : std::string("(none)");
    };
    EXPECT_EQ(pane(res::ID_INDICATOR_PANE0), "Image");
    EXPECT_EQ(pane(res::ID_INDICATOR_PANE1), "200.00%");
    EXPECT_EQ(pane(res::ID_INDICATOR_PANE2), "(60, 40)");
    EXPECT_EQ(pane(res::ID_INDICATOR_PANE3), "Original Size: 1.46KB");
    const QImage shot = frame.grab().toImage();
    shot.save(QDir::temp().filePath("tess_editing_view_frame.png"));

    // Zoom 2 in pixels: labels 200 apart, ticks every 20; the short ticks take the last fifth
    // of the ruler, the middle one the last third; white only over the zoomed canvas.
    CRulerView* ruler = frame.rulerSplitter()->horizontalRuler();
    ASSERT_EQ(ruler->height(), 16);
    EXPECT_DOUBLE_EQ(ruler->m_fZoom, 2.0);
    EXPECT_EQ(ruler->m_nCanvasWidth, 6000);
    const QImage top = ruler->grab().toImage();
    top.save(QDir::temp().filePath("tess_editing_view_ruler.png"));
    EXPECT_EQ(top.pixel(0, 2), qRgb(0, 0, 0));
    EXPECT_EQ(top.pixel(20, 13), qRgb(0, 0, 0));
    EXPECT_EQ(top.pixel(20, 12), qRgb(255, 255, 255));
    EXPECT_EQ(top.pixel(100, 11), qRgb(0, 0, 0));
    EXPECT_EQ(top.pixel(100, 10), qRgb(255, 255, 255));
    EXPECT_EQ(top.pixel(140, 14), qRgb(0, 0, 0)); // the ticks go on past the canvas, the white does not
    EXPECT_NE(top.pixel(130, 5), qRgb(255, 255, 255));

    view->UpdateStatusPanes(12.5);
    EXPECT_EQ(pane(res::ID_INDICATOR_PANE1), "12.50%");
    doc.fileSize = 0;
    view->UpdateStatusPanes(0);
    EXPECT_EQ(pane(res::ID_INDICATOR_PANE3), "");

    // Centimetres at 300 dpi: a label every 118.11 pixels at zoom 1, counting 0, 1, 2 ...
    GetEngineSettings().rulerUnit = 2;
    doc.resolutionX = 300;
    view->OnZoomCommand(res::ID_VIEW_ACTUAL_PIXEL);
    EXPECT_NEAR(ruler->pixelsPerLabel(), 118.11, 0.01);
    EXPECT_EQ(ruler->labelStep(), 1);
    int ticks[10];
    CRulerView::TickOffsets(118, ticks);
    EXPECT_EQ(std::vector<int>(ticks, ticks + 10), (std::vector<int> { 12, 24, 36, 48, 60, 72, 84, 95, 107, 118 }));

    // Rulers switched off: none on the frame, and the view's updates do not reach them.
    frame.ShowRulers(false);
    view->OnZoomCommand(res::ID_VIEW_MAGNIFY_FIRST + 2);
    EXPECT_EQ(ruler->height(), 0);
    EXPECT_DOUBLE_EQ(ruler->m_fZoom, 1.0);
}

// The picture prints as one page, fitted to the page with its proportions kept.
TEST_F(EditingViewTest, PrintsThePictureOnOnePage)
{
    const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    if (pdftoppm.isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    CImageDoc& doc = document(80, 40);
    CImageObjectView view(doc);
    view.OnInitialUpdate();
    const QString pdf = QDir::temp().filePath("tess_editing_view_print.pdf");
    QFile::remove(pdf);
    // The default printer writes a PDF file; Print Direct asks nothing.
    const PrintServices saved = GetPrintServices();
    PrintServices services = saved;
    services.createPrinter = [] {
        auto printer = std::make_unique<QPrinter>();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QDir::temp().filePath("tess_editing_view_print.pdf"));
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setPageOrientation(QPageLayout::Portrait);
        return printer;
    };
    SetPrintServices(services);
    const bool handled = view.OnCommand(res::ID_FILE_PRINT_DIRECT);
    SetPrintServices(saved);
    ASSERT_TRUE(handled);
    EXPECT_EQ(view.m_bPrinting, 1);
    const QString base = QDir::temp().filePath("tess_editing_view_print");
    ASSERT_EQ(QProcess::execute(pdftoppm, { "-r", "20", "-png", "-singlefile", pdf, base }), 0);
    const QImage page(base + ".png");
    ASSERT_FALSE(page.isNull());
    // A4 at 20 dpi is 165 x 234: the 2:1 picture fills the width and half as much height.
    const QRgb middle = page.pixel(page.width() / 2, page.height() / 2);
    EXPECT_NEAR(qRed(middle), 30, 3);
    EXPECT_NEAR(qGreen(middle), 60, 3);
    EXPECT_NEAR(qBlue(middle), 90, 3);
    EXPECT_EQ(page.pixel(page.width() / 2, page.height() / 5), qRgb(255, 255, 255));
    EXPECT_EQ(page.pixel(page.width() / 2, page.height() * 4 / 5), qRgb(255, 255, 255));
}

// Printer changes reach the application's listeners unless the view has printed.
TEST_F(EditingViewTest, SettingChangesTellOfPrinterChanges)
{
    QApplication::processEvents();
    QtEngineWindowHost* host = EngineWindows();
    ASSERT_TRUE(host);
    int broadcasts = 0;
    QObject::connect(host, &QtEngineWindowHost::printerChanged, [&] { ++broadcasts; });
    CImageObjectView view(document(10, 10));
    view.OnSettingChange("intl");
    view.OnSettingChange(nullptr);
    EXPECT_EQ(broadcasts, 0);
    view.OnSettingChange("Windows");
    EXPECT_EQ(broadcasts, 1);
    view.m_bPrinting = 1;
    view.OnSettingChange("windows");
    EXPECT_EQ(broadcasts, 1);
}

// The pen's pressure reaches the next tool event only with tablets on and the view active;
// otherwise every event carries 0.5.
TEST_F(EditingViewTest, TabletPressure)
{
    QPointingDevice pen("pen", 7, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    auto press = [&](QWidget& target, double pressure) {
        QTabletEvent event(QEvent::TabletPress, &pen, QPointF(5, 5), QPointF(5, 5), pressure, 0, 0, 0, 0, 0,
            Qt::NoModifier, Qt::LeftButton, Qt::LeftButton);
        QApplication::sendEvent(&target, &event);
    };
    CImageDoc& doc = document(20, 20);
    {
        CImageObjectView off(doc);
        press(off, 0.8);
        EXPECT_FALSE(off.tabletContextOpen());
        EXPECT_FLOAT_EQ(off.ReadTabletPacket(), 0.5f);
    }
    TabletEnabled = 1;
    CImageObjectView view(doc);
    TabletEnabled = 0;
    ASSERT_TRUE(view.tabletContextOpen());
    press(view, 0.8);
    EXPECT_NEAR(view.ReadTabletPacket(), 0.8, 1e-3);
    EXPECT_FLOAT_EQ(view.ReadTabletPacket(), 0.5f); // that report was taken
    press(view, 0.25);
    view.OnActivateView(false);
    EXPECT_FLOAT_EQ(view.ReadTabletPacket(), 0.5f);
    press(view, 0.3);
    EXPECT_FLOAT_EQ(view.ReadTabletPacket(), 0.5f);
    view.OnActivateView(true);
    press(view, 0.3);
    EXPECT_NEAR(view.ReadTabletPacket(), 0.3, 1e-3);
}

// The view pauses its tool around each paint and frees it when it goes; another view's tool
// stays.
TEST_F(EditingViewTest, TheViewsToolAroundPaintAndDestruction)
{
    CImageDoc& doc = document(20, 20);
    static std::vector<int> calls;
    calls.clear();
    auto view = std::make_unique<CImageObjectView>(doc);
    CImageObjectView other(doc);
    view->resize(30, 30);
    ToolRecord* tool = ActiveToolNew(8);
    tool->view = view.get();
    tool->state = kToolActive;
    tool->control = [](ToolRecord*, int action, CImageObjectView*) { calls.push_back(action); };
    view->grab();
    EXPECT_EQ(calls, (std::vector<int> { kToolPause, kToolResume }));
    EXPECT_EQ(tool->state, kToolActive);

    other.OnDestroy();
    EXPECT_EQ(ActiveTool(), tool);
    EXPECT_EQ(other.m_nTool, 1);
    view->OnDestroy();
    EXPECT_EQ(ActiveTool(), nullptr);
    EXPECT_EQ(view->m_nTool, 0);
}

// The view's timers drive its ants: the start timer draws them, the step timer moves the dash;
// without ants, or for another id, nothing happens.
TEST_F(EditingViewTest, TimersDriveTheAnts)
{
    CImageDoc& doc = document(40, 30);
    CImageObjectView view(doc);
    view.resize(40, 30);
    view.OnTimer(CSelection::kWaitTimer);
    view.OnTimer(CSelection::kMarchTimer);
    doc.selection->PushUndo(0); // as every selection command does before it changes the mask
    doc.selection->CombineRect(kChannelAdd, 5, 6, 12, 8);
    view.ShowMarchingAnts();
    view.OnTimer(CSelection::kWaitTimer);
    EXPECT_EQ(qAlpha(view.AntsOverlay().pixel(5, 6)), 255);
    view.OnTimer(CSelection::kMarchTimer);
    view.OnTimer(CSelection::kMarchTimer);
    EXPECT_EQ(view.Selection()->phase(), 2);
    view.OnTimer(1);
    EXPECT_EQ(view.Selection()->phase(), 2);
}

// The zoom cursors are magnifying glasses with a plus and a minus, pointing at the lens's middle.
TEST_F(EditingViewTest, ZoomCursors)
{
    CImageObjectView view(document(10, 10));
    const QCursor& in = view.cursorFor(kCursorZoomIn);
    const QCursor& out = view.cursorFor(kCursorZoomOut);
    EXPECT_EQ(in.hotSpot(), QPoint(12, 12));
    const QImage plus = in.pixmap().toImage(), minus = out.pixmap().toImage();
    plus.save(QDir::temp().filePath("tess_editing_view_zoom_in_cursor.png"));
    minus.save(QDir::temp().filePath("tess_editing_view_zoom_out_cursor.png"));
    EXPECT_EQ(qAlpha(plus.pixel(12, 12)), 255);
    EXPECT_EQ(qAlpha(minus.pixel(12, 12)), 255);
    EXPECT_NE(plus.pixel(12, 9), minus.pixel(12, 9)); // the plus's upright bar
    EXPECT_EQ(view.cursorFor(kCursorText).shape(), Qt::IBeamCursor);
}

// The colour under the mouse comes from the picture shown, and not from a clear pixel.
TEST_F(EditingViewTest, ColourUnderTheCursor)
{
    CImageDoc& doc = document(40, 30);
    CSprite* background = doc.layers.layers.front();
    background->image->CreateAlpha(255);
    for (int y = 0; y < 30; ++y)
        background->image->SetAlpha(0, y, 0);
    CImageObjectView view(doc);
    view.OnInitialUpdate();
    view.OnZoomCommand(res::ID_VIEW_MAGNIFY_FIRST);
    view.resize(100, 80);
    view.grab();
    COLORREF colour = 0;
    int x = -1, y = -1;
    QCursor::setPos(view.mapToGlobal(QPoint(25, 15)));
    ASSERT_TRUE(view.GetColorUnderCursor(&colour, &x, &y));
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 7);
    EXPECT_EQ(colour, platform::RGB(30, 60, 90));
    QCursor::setPos(view.mapToGlobal(QPoint(1, 15)));
    EXPECT_FALSE(view.GetColorUnderCursor(&colour, &x, &y));
    EXPECT_EQ(x, 0);
    QCursor::setPos(view.mapToGlobal(QPoint(95, 15)));
    EXPECT_FALSE(view.GetColorUnderCursor(&colour, &x, &y));
}

} // namespace
} // namespace engine

namespace engine {
namespace {

TEST_F(EditingViewTest, AutoSaveTimerRunsOnlyWithTheSwitchOnAndWritesTheDocumentsFile)
{
    EngineSettings& s = GetEngineSettings();
    const std::int32_t wasOn = s.autoSave, wasMinutes = s.autoSaveMinutes;
    // The auto-save folder lies under the user's documents: a private home keeps it out of the
    // real one.
    const std::string keptHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* keptConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string keptConfigText = keptConfig ? keptConfig : "";
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "tess-autosave-view";
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    CImageDoc& doc = document(6, 4);
    s.autoSave = 0;
    {
        CImageObjectView view(doc);
        EXPECT_FALSE(view.autoSaveTimer().isActive());
    }
    s.autoSave = 1;
    s.autoSaveMinutes = 5;
    CImageObjectView view(doc);
    EXPECT_TRUE(view.autoSaveTimer().isActive());
    EXPECT_EQ(view.autoSaveTimer().interval(), 5 * 60 * 1000);
    view.OnTimer(CImageObjectView::kAutoSaveTimer);
    EXPECT_TRUE(std::filesystem::exists(doc.AutoSavePath()));
    doc.OnCloseDocument();
    EXPECT_FALSE(std::filesystem::exists(doc.AutoSavePath()));
    s.autoSave = wasOn, s.autoSaveMinutes = wasMinutes;
    setenv("HOME", keptHome.c_str(), 1);
    if (keptConfig)
        setenv("XDG_CONFIG_HOME", keptConfigText.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(home);
}

} // namespace
} // namespace engine
