// Two details of the editor's frame a person meets while working: Photo Print opened from the menu
// bar or from the tray's Print button does the same to an open adjustment (it leaves it), and a
// Space let go while another window has the keyboard is let go for the picture's view too.
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/dialogs/document/DarkRoomAdjustments.h"
#include "engine/dialogs/ui/CImageTrayBar.h"
#include "engine/dialogs/ui/CPhotoPrintDlg.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/DocTemplate.h"
#include "engine/pixel/tools.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "tests/engine/dialogs/ui/editor_frame_fixture.h"
#include "tests/engine/document/layer_test_util.h"
#include "tests/engine/ui/adjustments_in_progress.h"
#include "tests/engine/ui/command_effects.h"
#include "tests/support/keyboard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <string>

namespace engine {
namespace {

class FrameDetails : public enginetest::EditorFrameFixture {
protected:
    void TearDown() override
    {
        delete PhotoPrintDialog();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TheDarkRoom().Undo();
        ActiveToolFree();
        EditorFrameFixture::TearDown();
    }
    CImageObjectView* openRamps()
    {
        CImageObjectView* view = OpenView(40, 30, [](CDibImage& image) {
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x)
                    image.SetPixelRGB(x, y, platform::RGB(x * 6, y * 8, 90 + (x + y) % 60));
        });
        (void)view->grab();
        enginetest::ShowAndFocus(frame, doc);
        return view;
    }
    void closeAll()
    {
        TheDarkRoom().Undo();
        while (!TheEngineApp()->docTemplate()->documents().empty()) {
            CImageDoc* each = TheEngineApp()->docTemplate()->documents().front().get();
            each->SetModifiedFlag(false);
            TheEngineApp()->CloseDocument(each);
        }
        QApplication::processEvents();
    }
};

// Under an open, previewing Levels, Photo Print opened from the menu bar and from the tray's
// Print button (the picture's row clicked first): Levels stays open with its preview and its
// record, and Photo Print lists the picture.
TEST_F(FrameDetails, PhotoPrintFromTheMenuOrTheTrayLeavesAnOpenAdjustment)
{
    struct Road {
        const char* name;
        std::function<void()> open;
    };
    const Road roads[] = {
        { "File > Photo Print",
            [this] { EXPECT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&File", "P&hoto Print..." })); } },
        { "the tray's Print",
            [this] {
                if (!frame->PanelWindow(kPanelTray) || !frame->PanelWindow(kPanelTray)->isVisible())
                    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Window", "S&election Tray" }));
                auto* tray = dynamic_cast<CImageTrayBar*>(frame->PanelWindow(kPanelTray));
                ASSERT_NE(tray, nullptr);
                tray->Rebuild();
                QListWidget* list = tray->list();
                ASSERT_EQ(list->count(), 1);
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
                ASSERT_TRUE(list->item(0)->isSelected());
                auto* print = tray->findChild<QPushButton*>("1709");
                ASSERT_NE(print, nullptr);
                QTest::mouseClick(print, Qt::LeftButton);
            } },
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        openRamps();
        QDialog* levels = enginetest::OpenLevelsPreviewing(frame);
        ASSERT_NE(levels, nullptr);
        enginetest::ShowAndFocus(frame, doc);
        const std::string previewed = layertest::Snapshot(*doc);
        road.open();
        QApplication::processEvents();
        ASSERT_NE(PhotoPrintDialog(), nullptr);
        EXPECT_EQ(PhotoPrintDialog()->documents(), std::vector<CImageDoc*> { doc });
        EXPECT_TRUE(levels->isVisible()) << "Levels stays open";
        EXPECT_TRUE(doc->AdjustmentHoldsRecord());
        EXPECT_EQ(layertest::FirstDifference(layertest::Snapshot(*doc), previewed), "") << "with its preview";
        delete PhotoPrintDialog();
        closeAll();
    }
}

// Space pressed on the picture, the keyboard then taken by another window with a click and Space
// let go there: back on the picture, Ctrl+click with the pencil does not zoom.
TEST_F(FrameDetails, SpaceLetGoInAnotherWindowIsLetGoForThePicture)
{
    CImageObjectView* view = openRamps();
    std::string road;
    const std::function<void()> pencil = enginetest::PersonsRoad(*frame, 43638, &road);
    ASSERT_TRUE(pencil);
    pencil();
    enginetest::ShowAndFocus(frame, doc);
    ASSERT_EQ(view->m_nTool, 8);
    ASSERT_EQ(QApplication::focusWidget(), view);
    testkeys::Press(Qt::Key_Space);

    QWidget other;
    auto* edit = new QLineEdit(&other);
    (new QVBoxLayout(&other))->addWidget(edit);
    testkeys::BringForward(&other);
    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), edit);
    testkeys::Release(Qt::Key_Space);
    other.hide();

    enginetest::ShowAndFocus(frame, doc);
    ASSERT_EQ(QApplication::focusWidget(), view);
    const float zoom = view->m_fScale;
    testkeys::Press(Qt::Key_Control, Qt::ControlModifier);
    QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, view->CanvasToClient(10, 10));
    testkeys::Release(Qt::Key_Control, {});
    QApplication::processEvents();
    EXPECT_EQ(view->m_fScale, zoom) << "a Ctrl+click with the pencil is no zoom";
}

} // namespace
} // namespace engine
