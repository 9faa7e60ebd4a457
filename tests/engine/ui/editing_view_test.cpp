// The editing view: its zoom steps and commands, its coordinate conversions, the document's
// change notices, the off-screen copy with the checkerboard under transparent pixels, and the
// Process road, on which the view is made, told of changes and destroyed without a paint.
#include "engine/core/DibImage.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/Process.h"
#include "engine/res/resource.h"
#include "engine/core/Dib.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/COffScreenDIBViewIndex.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/EngineWindows.h"
#include "platform/process_params.h"
#include "tests/engine/document/layer_test_util.h"
#include "tests/engine/engine_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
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

} // namespace
} // namespace engine
