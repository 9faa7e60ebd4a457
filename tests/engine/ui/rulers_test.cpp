// The rulers around the editing view: where their labels and ticks fall, how thick they are
// shown, when they redraw, and that the focus stays with the view.
#include "engine/core/EngineSettings.h"
#include "engine/document/CImageDoc.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CRulerView.h"
#include "tests/engine/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <QGridLayout>
#include <QPaintEvent>
#include "tests/support/window_waits.h"

#include <QTest>

namespace engine {
namespace {

TEST(RulerLabels, PixelsInchesAndCentimetres)
{
    // Zoom 2 in pixels on a 450-pixel ruler: a label every 200 pixels, counting by 100.
    EXPECT_EQ(RulerLabels(450, 0, 0, 2.0, 100.0, 100),
        (std::vector<RulerLabel> { { 0, 0 }, { 200, 100 }, { 400, 200 } }));
    // Scrolled far past the ruler's own length: the labels of the part shown.
    EXPECT_EQ(RulerLabels(475, 0, 1025, 1.0, 100.0, 100),
        (std::vector<RulerLabel> {
            { -25, 1000 }, { 75, 1100 }, { 175, 1200 }, { 275, 1300 }, { 375, 1400 }, { 475, 1500 } }));
    // Centimetres at 300 dpi and zoom 1: 118 pixels apart, counting by 1; scrolled by 20, from 10.
    const double perCm = 300 * 0.39370078740157477;
    EXPECT_EQ(
        RulerLabels(250, 10, 20, 1.0, perCm, 1), (std::vector<RulerLabel> { { -10, 0 }, { 108, 1 }, { 226, 2 } }));
    // The image starts beyond the ruler's end: nothing.
    EXPECT_TRUE(RulerLabels(100, 200, 0, 1.0, 100.0, 100).empty());
    EXPECT_TRUE(RulerLabels(100, 0, 0, 1.0, 0.0, 100).empty());
    int ticks[10];
    CRulerView::TickOffsets(200, ticks);
    EXPECT_EQ(std::vector<int>(ticks, ticks + 10), (std::vector<int> { 20, 40, 60, 80, 100, 120, 140, 160, 180, 200 }));
}

class Rulers : public enginetest::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        saved_ = GetEngineSettings();
        EngineSettings& s = GetEngineSettings();
        s.newDocumentSource = 2;
        s.newCanvasWidth = 300, s.newCanvasHeight = 200;
        s.rulerUnit = 0;
        doc_ = std::make_unique<CImageDoc>();
        ASSERT_TRUE(doc_->OnNewDocument());
        frame_ = std::make_unique<CDockChildWnd>(*doc_);
        frame_->resize(360, 280);
        frame_->show();
        frame_->view()->OnInitialUpdate();
    }
    void TearDown() override
    {
        frame_.reset();
        doc_.reset();
        EngineSettings& s = GetEngineSettings();
        s.newDocumentSource = saved_.newDocumentSource, s.rulerUnit = saved_.rulerUnit;
        UiFixture::TearDown();
    }
    EngineSettings saved_;
    std::unique_ptr<CImageDoc> doc_;
    std::unique_ptr<CDockChildWnd> frame_;
};

class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

TEST_F(Rulers, ShownSixteenPixelsWithGapsOfThreeHiddenWithNothing)
{
    CRulerSplitterWnd* splitter = frame_->rulerSplitter();
    auto* grid = splitter->findChild<QGridLayout*>();
    ASSERT_NE(grid, nullptr);
    frame_->ShowRulers(true);
    QApplication::processEvents();
    EXPECT_EQ(splitter->horizontalRuler()->height(), 16);
    EXPECT_EQ(splitter->verticalRuler()->width(), 16);
    EXPECT_EQ(grid->spacing(), 3);
    EXPECT_EQ(splitter->rulersShown(), 1);
    SaveGrab(*frame_, "rulers_around_view");
    splitter->ShowRulers(false, false); // not remembered
    EXPECT_EQ(splitter->horizontalRuler()->height(), 0);
    EXPECT_EQ(grid->spacing(), 1);
    EXPECT_EQ(splitter->rulersShown(), 1);
    // A remembered "shown" comes back with the next update.
    splitter->UpdateRulers(RulerUpdate {});
    EXPECT_EQ(splitter->horizontalRuler()->height(), 16);
}

TEST_F(Rulers, AScrollAlongTheRulerRedrawsAtOnceAnyOtherLater)
{
    frame_->ShowRulers(true);
    QApplication::processEvents();
    CRulerView* ruler = frame_->rulerSplitter()->horizontalRuler();
    PaintCounter counter;
    ruler->installEventFilter(&counter);
    RulerUpdate update;
    update.canvasWidth100 = 30000, update.canvasHeight100 = 20000;
    update.reason = 1; // vertical scroll: the horizontal ruler only waits for a repaint
    ruler->Update(update);
    EXPECT_EQ(counter.paints, 0);
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
    update.reason = 2; // its own direction: at once
    update.scrollX = 40;
    ruler->Update(update);
    EXPECT_EQ(counter.paints, 2);
}

TEST_F(Rulers, NothingIsDrawnWhileTheViewHoldsTheMouseAndTheFocusStaysWithTheView)
{
    frame_->ShowRulers(true);
    QApplication::processEvents();
    CRulerView* ruler = frame_->rulerSplitter()->horizontalRuler();
    RulerUpdate update;
    update.canvasWidth100 = 30000, update.canvasHeight100 = 20000;
    ruler->Update(update);
    EXPECT_EQ(ruler->grab().toImage().pixel(50, 5), qRgb(255, 255, 255));
    frame_->view()->grabMouse();
    EXPECT_NE(ruler->grab().toImage().pixel(50, 5), qRgb(255, 255, 255));
    frame_->view()->releaseMouse();

    // A click on the ruler, which takes no keyboard itself, gives it to the picture.
    testwait::Active(frame_.get());
    QTest::mouseClick(ruler, Qt::LeftButton, {}, QPoint(50, 5));
    QApplication::processEvents();
    EXPECT_TRUE(frame_->view()->hasFocus());
}

} // namespace
} // namespace engine
