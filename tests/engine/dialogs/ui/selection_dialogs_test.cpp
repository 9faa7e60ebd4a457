// The editing view's selection dialogs in the running editor: Select By Color's defaults, what
// its Apply selects in each mode, picking from the view, one window per view; the Feather and
// Shrink/Grow/Border dialogs reached through the view's commands.
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/dialogs/ui/EffectDialogWindows.h"
#include "engine/dialogs/ui/SelectionDialogs.h"
#include "engine/document/CImageDoc.h"
#include "engine/pixel/channel.h"
#include "engine/ui/CImageObjectView.h"
#include "platform/profile.h"
#include "tests/engine/dialogs/ui/editor_frame_fixture.h"
#include "tests/support/slider_moves.h"

#include "tests/support/window_waits.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include <functional>
#include <tuple>

namespace engine {
namespace {

using platform::RGB;
using effects::CSelectByColorDlg;

constexpr platform::COLORREF kOrange = RGB(255, 128, 0);
// Orange with red and blue swapped: a pixel of it is selected only when the bytes go the wrong way.
constexpr platform::COLORREF kAzure = RGB(0, 128, 255);

class SelectionDialogs : public enginetest::EditorFrameFixture {
protected:
    // A 40 x 20 picture: the left half orange, the right half azure.
    CImageObjectView* Open()
    {
        return OpenView(40, 20, [](CDibImage& image) {
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 40; ++x)
                    image.SetPixelRGB(x, y, x < 20 ? kOrange : kAzure);
        });
    }
    CSelectByColorDlg* ByColor(CImageObjectView* view)
    {
        EXPECT_TRUE(frame->RouteCommand(43052));
        return view->findChild<CSelectByColorDlg*>();
    }
    // A modal dialog leaves the focus where the platform puts it; the commands go to the focused view.
    void Refocus(CImageObjectView*)
    {
        // The offscreen platform hands the activation back once the closed dialog's events are in.
        QApplication::processEvents();
        enginetest::ShowAndFocus(frame, doc);
    }
    int Mask(int x, int y) { return doc->selection->Value(x, y); }
};

TEST_F(SelectionDialogs, SelectByColorOpensOnceWithItsDefaultsAndFallsBackFromBadValues)
{
    CImageObjectView* view = Open();
    CSelectByColorDlg* dialog = ByColor(view);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->m_color, 0u);
    EXPECT_TRUE(dialog->findChild<QRadioButton*>("980")->isChecked());
    EXPECT_EQ(dialog->findChild<QLineEdit*>("102")->text(), "15");
    EXPECT_EQ(dialog->findChild<QLineEdit*>("101")->text(), "0");
    EXPECT_FALSE(dialog->findChild<QCheckBox*>("1339")->isChecked());
    EXPECT_EQ(dialog->findChild<QComboBox*>("1019")->currentIndex(), -1);
    // While it is open the command is greyed: no second window.
    Refocus(view);
    EXPECT_FALSE(frame->RouteCommand(43052));
    EXPECT_EQ(view->findChildren<CSelectByColorDlg*>().size(), 1);

    // Closed, it opens afresh from the profile, where stored values out of range count as unset.
    dialog->findChild<QPushButton*>("2")->click();
    EXPECT_FALSE(dialog->isVisible());
    platform::WriteProfileInt("by color", "mode", 7);
    platform::WriteProfileInt("by color", "fuzziness", 999);
    platform::WriteProfileInt("by color", "feather", -3);
    Refocus(view);
    EXPECT_EQ(ByColor(view), dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->m_nMode, 0);
    EXPECT_EQ(dialog->m_nFuzziness, 15);
    EXPECT_EQ(dialog->m_nFeather, 0);
}

TEST_F(SelectionDialogs, ApplySelectsTheColourInEachModeAndKeepsTheValues)
{
    CImageObjectView* view = Open();
    CSelectByColorDlg* dialog = ByColor(view);
    ASSERT_NE(dialog, nullptr);
    dialog->m_color = kOrange;
    dialog->findChild<QLineEdit*>("102")->setText("0");
    struct Row {
        int mode; // 0 Replace, 1 Add, 2 Subtract, 3 Intersect
        const char* radio;
        // The selection before: columns 10..29 of every row; after, what columns 5, 15 and 25 hold.
        int at5, at15, at25;
    };
    const Row rows[] = {
        { 0, "980", 255, 255, 0 },
        { 1, "981", 255, 255, 255 },
        { 2, "982", 0, 0, 255 },
        { 3, "8759", 0, 255, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        view->SelectRectangle(10, 0, 20, 20, kChannelReplace);
        dialog->findChild<QRadioButton*>(row.radio)->setChecked(true);
        dialog->findChild<QPushButton*>("1")->click();
        EXPECT_EQ(Mask(5, 7), row.at5);
        EXPECT_EQ(Mask(15, 7), row.at15);
        EXPECT_EQ(Mask(25, 7), row.at25);
        EXPECT_TRUE(dialog->isVisible()) << "Apply leaves the dialog open";
        EXPECT_EQ(platform::GetProfileInt("by color", "mode", -1), row.mode);
    }
    EXPECT_EQ(platform::GetProfileInt("by color", "color", -1), static_cast<int>(kOrange));
    EXPECT_EQ(platform::GetProfileInt("by color", "fuzziness", -1), 0);

    // A feather softens the edge of what is added; without one the edge is hard.
    dialog->findChild<QRadioButton*>("980")->setChecked(true);
    dialog->findChild<QLineEdit*>("101")->setText("4");
    dialog->findChild<QPushButton*>("1")->click();
    EXPECT_GT(Mask(20, 7), 0);
    EXPECT_LT(Mask(19, 7), 255);
    EXPECT_EQ(platform::GetProfileInt("by color", "feather", -1), 4);

    // A feather out of range is refused with the range message and nothing changes.
    const std::vector<int> before { Mask(5, 7), Mask(19, 7), Mask(25, 7) };
    dialog->findChild<QLineEdit*>("101")->setText("101");
    dialog->findChild<QPushButton*>("1")->click();
    EXPECT_EQ((std::vector<int> { Mask(5, 7), Mask(19, 7), Mask(25, 7) }), before);
    EXPECT_EQ(platform::GetProfileInt("by color", "feather", -1), 4);
}

TEST_F(SelectionDialogs, PickingTakesThePixelOfTheViewUnderThePress)
{
    CImageObjectView* view = Open();
    CSelectByColorDlg* dialog = ByColor(view);
    ASSERT_NE(dialog, nullptr);
    auto* source = dialog->findChild<QComboBox*>("1019");
    source->setCurrentIndex(0);
    emit source->activated(0);
    EXPECT_TRUE(dialog->m_bPicking);
    // A press over the azure half of the picture.
    const QPoint at = view->mapToGlobal(view->CanvasToClient(30, 10));
    dialog->PickAt(at);
    EXPECT_FALSE(dialog->m_bPicking);
    EXPECT_EQ(dialog->m_color, kAzure);

    GetEngineSettings().backgroundColor = RGB(1, 2, 3);
    source->setCurrentIndex(2);
    emit source->activated(2);
    EXPECT_EQ(dialog->m_color, RGB(1, 2, 3));
}

TEST_F(SelectionDialogs, PixelCountDialogsAnswerTheViewsCommands)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageObjectView* view = Open();
    view->SelectRectangle(10, 5, 20, 10, kChannelReplace);
    struct Row {
        unsigned command;
        const char* title;
        bool edgeShown;
        const char* typed;
    };
    const Row rows[] = {
        { 43050, "Shrink Selection", true, "2" },
        { 43051, "Grow Selection", false, "3" },
        { 8654, "Border Selection", false, "1" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        Refocus(view);
        bool edgeVisible = !row.edgeShown;
        QString title;
        QPoint placed;
        Answer([&](QDialog& dialog) {
            title = dialog.windowTitle();
            edgeVisible = dialog.findChild<QCheckBox*>("1339")->isVisible();
            dialog.move(40, 50);
            placed = dialog.pos();
            dialog.findChild<QLineEdit*>("101")->setText(row.typed);
            dialog.accept();
        });
        const int steps = doc->undoStepCount();
        ASSERT_TRUE(frame->RouteCommand(row.command));
        EXPECT_EQ(title, row.title);
        EXPECT_EQ(edgeVisible, row.edgeShown);
        EXPECT_EQ(doc->undoStepCount(), steps + 1);
        // All three keep their place under "shrink".
        EXPECT_EQ(platform::GetProfileInt("shrink", "x", 0), placed.x());
        EXPECT_EQ(platform::GetProfileInt("shrink", "y", 0), placed.y());
    }
    EXPECT_EQ(platform::GetProfileInt("grow", "pixel", 0), 3);

    // A count of 0 is refused and keeps the dialog open; Cancel then changes nothing.
    const int steps = doc->undoStepCount();
    Refocus(view);
    bool stayed = false;
    Answer([&](QDialog& dialog) {
        dialog.findChild<QLineEdit*>("101")->setText("0");
        dialog.accept();
        stayed = dialog.isVisible();
        dialog.reject();
    });
    frame->RouteCommand(43051);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(doc->undoStepCount(), steps);

    // Feather starts at the process's radius and keeps what OK gave it.
    Refocus(view);
    int shown = -1;
    Answer([&](QDialog& dialog) {
        shown = dialog.findChild<QLineEdit*>("101")->text().toInt();
        dialog.findChild<QLineEdit*>("101")->setText("7");
        dialog.accept();
    });
    CImageObjectView::FeatherRadius = 5;
    ASSERT_TRUE(frame->RouteCommand(43049));
    EXPECT_EQ(shown, 5);
    EXPECT_EQ(CImageObjectView::FeatherRadius, 7u);
    EXPECT_EQ(doc->GetUndoText(), "Select Feather");
}

// However a slider of these dialogs moves (a key, a click in its groove, the wheel or a drag),
// its edit shows the position and Apply or OK uses it.
TEST_F(SelectionDialogs, EveryMoveOfASliderReachesItsEditAndWhatTheDialogApplies)
{
    CImageObjectView* view = Open();
    for (testsupport::SliderMove how : testsupport::kSliderMoves) {
        SCOPED_TRACE(testsupport::SliderMoveName(how));
        Refocus(view);
        ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Select", "By &Color..." }));
        auto* dialog = view->findChild<CSelectByColorDlg*>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(testwait::Exposed(dialog));
        for (const auto& [sliderId, editId, key] :
            { std::tuple { "1461", "102", "fuzziness" }, std::tuple { "1460", "101", "feather" } }) {
            SCOPED_TRACE(key);
            auto* slider = dialog->findChild<QSlider*>(sliderId);
            auto* edit = dialog->findChild<QLineEdit*>(editId);
            edit->setText("10");
            testsupport::MoveSlider(slider, how);
            ASSERT_GT(slider->value(), 10);
            EXPECT_EQ(edit->text(), QString::number(slider->value()));
            dialog->findChild<QPushButton*>("1")->click();
            EXPECT_EQ(platform::GetProfileInt("by color", key, -1), slider->value());
        }
        dialog->findChild<QPushButton*>("2")->click();
    }

    // The pixel-count dialogs keep what OK took.
    struct Row {
        QStringList menu;
        std::function<int()> kept;
    };
    const Row rows[] = {
        { { "&Select", "&Feather..." }, [] { return static_cast<int>(CImageObjectView::FeatherRadius); } },
        { { "&Select", "&Grow..." }, [] { return platform::GetProfileInt("grow", "pixel", -1); } },
    };
    for (const Row& row : rows)
        for (testsupport::SliderMove how : testsupport::kSliderMoves) {
            SCOPED_TRACE(row.menu.back().toStdString() + ", " + testsupport::SliderMoveName(how));
            view->SelectRectangle(10, 5, 20, 10, kChannelReplace);
            Refocus(view);
            int moved = -1;
            QString shown;
            enginetest::AnswerWhenModal(frame, [&](QDialog& dialog) {
                EXPECT_TRUE(testwait::Exposed(&dialog));
                auto* slider = dialog.findChild<QSlider*>("1460");
                auto* edit = dialog.findChild<QLineEdit*>("101");
                edit->setText("3");
                testsupport::MoveSlider(slider, how);
                moved = slider->value();
                shown = edit->text();
                dialog.findChild<QPushButton*>("1")->click();
            });
            ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, row.menu));
            EXPECT_GT(moved, 3);
            EXPECT_EQ(shown, QString::number(moved));
            EXPECT_EQ(row.kept(), moved);
        }
}

} // namespace
} // namespace engine
