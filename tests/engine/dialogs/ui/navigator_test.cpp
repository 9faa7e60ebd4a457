// The navigator bar over a real editing view: presets read at construction, preset buttons,
// the thumbnail and the view's rectangle, and dragging the rectangle to scroll the view.
#include "engine/dialogs/ui/CNavigatorBar.h"

#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/DocTemplate.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/EngineWindows.h"
#include "platform/profile.h"
#include "tests/engine/ui/ui_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

using namespace engine;

namespace {

class Navigator : public enginetest::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        StopEngine();
        ASSERT_TRUE(StartEngineWithWindows());
        frame_ = EngineWindows()->EnsureMainFrame();
        ASSERT_NE(frame_, nullptr);
    }
    void TearDown() override
    {
        bar_.reset();
        StopEngineWithWindows();
        UiFixture::TearDown();
    }
    void MakeBar()
    {
        bar_ = std::make_unique<CNavigatorBar>();
        bar_->OnInitDialogBar();
        bar_->show();
    }
    CImageObjectView* OpenView(int width, int height)
    {
        EngineSettings& s = GetEngineSettings();
        s.newDocumentSource = 0;
        s.newCanvasWidth = width, s.newCanvasHeight = height;
        CImageDoc* document = TheEngineApp()->NewImageDocument();
        EXPECT_NE(document, nullptr);
        frame_->resize(900, 700);
        frame_->show();
        auto* child = static_cast<CDockChildWnd*>(document->frame);
        child->showMaximized();
        QApplication::processEvents();
        return child->view();
    }

    CMainFrame* frame_ = nullptr;
    std::unique_ptr<CNavigatorBar> bar_;
};

TEST_F(Navigator, PresetsAreReadAtConstructionAndBadOnesIgnored)
{
    const char* stored[5] = { "1.50", "abc", "1e309", "-3", "nan" };
    for (int k = 0; k < 5; ++k)
        platform::WriteProfileString("Default", "navigator " + std::to_string(k + 1), stored[k]);
    CNavigatorBar bar;
    EXPECT_FLOAT_EQ(bar.presets[0], 1.5f);
    for (int k = 1; k < 5; ++k)
        EXPECT_EQ(bar.presets[k], 0.0f) << stored[k];
}

TEST_F(Navigator, PresetButtonsSetAndTakeTheZoom)
{
    platform::WriteProfileString("Default", "navigator 1", "1.50");
    MakeBar();
    EXPECT_EQ(bar_->findChild<QPushButton*>("1620")->text(), "1.50");
    // Without a document nothing is set; Shift with no zoom writes nothing.
    bar_->OnPreset(2, true);
    EXPECT_EQ(platform::GetProfileString("Default", "navigator 2", "none"), "none");

    CImageObjectView* view = OpenView(400, 300);
    bar_->FollowView(view);
    bar_->OnPreset(1, false);
    EXPECT_FLOAT_EQ(view->m_fScale, 1.5f);
    bar_->OnRefreshToolOptions();
    bar_->FollowView(view);
    EXPECT_EQ(bar_->findChild<QSpinBox*>("1678")->value(), 16);
    EXPECT_EQ(bar_->findChild<QLabel*>("1334")->text(), "1.50");
    bar_->OnPreset(3, false);
    EXPECT_FLOAT_EQ(view->m_fScale, 1.5f) << "a preset never set changes nothing";
    bar_->OnPreset(3, true);
    EXPECT_EQ(platform::GetProfileString("Default", "navigator 3", ""), "1.50  ");
    EXPECT_FLOAT_EQ(bar_->presets[2], 1.5f);
    // The spin sets the zoom of its position.
    bar_->findChild<QSpinBox*>("1678")->setValue(7);
    EXPECT_FLOAT_EQ(view->m_fScale, 0.5f);
}

// The navigator drawn again for another document (wide, then tall) is the navigator a new bar
// draws for it: nothing of the thumbnail before stays beside the narrower one.
TEST_F(Navigator, DrawnAgainForAnotherDocumentEqualsOneDrawnFresh)
{
    MakeBar();
    CImageObjectView* wide = OpenView(400, 100);
    bar_->FollowView(wide);
    bar_->grab();
    CImageObjectView* tall = OpenView(100, 400);
    bar_->FollowView(tall);
    const QImage again = bar_->grab().toImage();
    bar_.reset();
    MakeBar();
    bar_->FollowView(tall);
    EXPECT_EQ(again, bar_->grab().toImage());
}

TEST_F(Navigator, ThumbnailAndRectangleFollowTheViewAndADragScrollsIt)
{
    MakeBar();
    CImageObjectView* view = OpenView(400, 300);
    bar_->FollowView(view);
    EXPECT_EQ(bar_->shownDocument(), &view->GetDocument());
    // The 160 x 120 box: scale 0.4.
    EXPECT_EQ(bar_->thumbnail().width, 160);
    EXPECT_EQ(bar_->thumbnail().height, 120);
    EXPECT_EQ(bar_->thumbnailImage().size(), QSize(160, 120));
    EXPECT_EQ(bar_->viewRect().width, 160) << "the whole canvas shows at zoom 1";

    bar_->SetZoom(4.0f);
    bar_->OnRefreshToolOptions();
    bar_->FollowView(view);
    const NavigatorRect before = bar_->viewRect();
    ASSERT_LT(before.width, 160);
    const QPoint inside(before.x + before.width / 2, before.y + before.height / 2);
    bar_->PressAt(inside);
    bar_->DragTo(inside + QPoint(1000, 0));
    bar_->Release();
    EXPECT_EQ(bar_->viewRect().x + bar_->viewRect().width, 160) << "the right side stops at the edge";
    EXPECT_EQ(view->m_ptScroll.x, view->GetScrollLimit().x) << "the view scrolls to its end";
    bar_->grab().save(QString(TESS_BUILD_DIR) + "/navigator.png");

    // A closing document is forgotten.
    TheEngineApp()->docTemplate()->CloseDocument(&view->GetDocument());
    EXPECT_EQ(bar_->shownDocument(), nullptr);
}

// The thumbnail's frame takes the thumbnail's size and sits centred across the 160 x 120 box at
// its top: the picture fills it, with no white beside or below it, and the bar shows all of it,
// whatever the canvas's shape.
TEST_F(Navigator, TheFrameTakesTheThumbnailsSizeCentredInTheBox)
{
    MakeBar();
    const struct {
        int width, height;
        QRect frame;
    } cases[] = {
        { 400, 100, QRect(0, 0, 160, 40) },
        { 100, 400, QRect(65, 0, 30, 120) },
        { 400, 300, QRect(0, 0, 160, 120) },
        // A little less wide than the box: fitted by the height, not cut off at the bottom.
        { 1280, 1024, QRect(5, 0, 150, 120) },
        { 1000, 999, QRect(20, 0, 120, 120) },
        { 300, 7, QRect(0, 0, 160, 4) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width * 1000 + c.height);
        CImageObjectView* view = OpenView(c.width, c.height);
        view->GetDocument().GetActiveImage()->FillColor(platform::RGB(30, 60, 90));
        bar_->FollowView(view);
        EXPECT_EQ(bar_->frame()->geometry(), c.frame);
        const QImage shown = bar_->frame()->grab().toImage();
        ASSERT_EQ(shown.size(), c.frame.size());
        // The picture reaches every side of the frame.
        for (const QPoint corner : { QPoint(0, 0), QPoint(shown.width() - 1, shown.height() - 1) })
            EXPECT_NE(shown.pixelColor(corner.x() + (corner.x() ? -2 : 2), corner.y() + (corner.y() ? -2 : 2)),
                QColor(Qt::white));
        // What the bar shows: the picture's last row and column, inside the rectangle's ink.
        const QImage seen = bar_->grab().toImage();
        const QPoint lastPixel = bar_->frame()->mapTo(bar_.get(), QPoint(shown.width() - 1, shown.height() - 1));
        EXPECT_EQ(seen.pixelColor(lastPixel), shown.pixelColor(shown.width() - 1, shown.height() - 1))
            << "the picture's far corner is cut off";
    }
    bar_->grab().save(QString(TESS_BUILD_DIR) + "/navigator_tall.png");
}

} // namespace
