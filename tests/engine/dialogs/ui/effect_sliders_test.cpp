// The effect dialogs' sliders reached from the editor's menus: however a slider moves (a key, a
// click in its groove, the wheel or a drag), its edit shows the position, and OK keeps it, so
// the dialog opens on it the next time; a value typed into the edit turns its slider or dial.
#include "engine/core/DibImage.h"
#include "engine/ui/CImageObjectView.h"
#include "tests/engine/dialogs/ui/editor_frame_fixture.h"
#include "tests/support/slider_moves.h"

#include "tests/support/window_waits.h"

#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStringList>
#include <QTest>
#include <QToolButton>

#include <string>

namespace engine {
namespace {

// Drives real effect dialogs from the frame's menu bar and compares their sliders, dials and
// edits. Both tests open a small painted document, then walk a table whose rows name a menu path
// and the object names of the controls. For each dialog a script is first handed to
// AnswerWhenModal, and only then does ChooseFromMenuBar run the command, because the script has to
// act while the dialog is modal. The scripts copy what they read into locals of the test, which
// are checked after the dialog has closed.
class EffectSliders : public enginetest::EditorFrameFixture {};

TEST_F(EffectSliders, EveryMoveOfASliderReachesItsEditAndIsWhatOkKeeps)
{
    OpenView(60, 40, [](CDibImage& image) {
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                image.SetPixelRGB(x, y, platform::RGB(x * 4, y * 6, (x + y) % 256));
    });
    // The names are looked up per dialog, so the same one can pair differently: 101 goes with
    // slider 1460 in Emboss but with 1461 in Motion Blur.
    struct Row {
        QStringList menu;
        const char* slider;
        const char* edit;
    };
    const Row rows[] = {
        { { "Filte&rs", "St&ylize", "&Emboss..." }, "1460", "101" },
        { { "Filte&rs", "St&ylize", "&Emboss..." }, "1461", "102" },
        { { "Filte&rs", "&Noise", "Add &Noise..." }, "1460", "5126" },
        { { "Filte&rs", "&Blur", "&Motion Blur..." }, "1461", "101" },
        { { "Filte&rs", "St&ylize", "Tri&m..." }, "1460", "101" },
    };
    for (const Row& row : rows)
        for (testsupport::SliderMove how : testsupport::kSliderMoves) {
            SCOPED_TRACE(row.menu.back().toStdString() + " " + row.slider + ", " + testsupport::SliderMoveName(how));
            QApplication::processEvents();
            enginetest::ShowAndFocus(frame, doc);
            // Stays -1 if the script never runs or stops at its ASSERT, which leaves only the
            // lambda; the check for more than 5 then fails.
            int moved = -1;
            QString shown;
            enginetest::AnswerWhenModal(frame, [&](QDialog& dialog) {
                EXPECT_TRUE(testwait::Exposed(&dialog));
                auto* slider = dialog.findChild<QSlider*>(row.slider);
                auto* edit = dialog.findChild<QLineEdit*>(row.edit);
                ASSERT_TRUE(slider && edit);
                // Slider and edit both start at 5, whatever an earlier pass stored, so a move that
                // does nothing leaves 5 and is caught below.
                slider->setValue(5);
                edit->setText("5");
                testsupport::MoveSlider(slider, how);
                moved = slider->value();
                shown = edit->text();
                QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
                // A dialog still open after the click would keep its modal loop running, and the
                // menu call would not return.
                if (dialog.isVisible())
                    dialog.reject();
            });
            ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, row.menu));
            EXPECT_GT(moved, 5);
            EXPECT_EQ(shown, QString::number(moved));

            QApplication::processEvents();

            // The second opening only reads the edit and cancels; its text has to come from what
            // OK kept in the first.
            enginetest::ShowAndFocus(frame, doc);
            QString reopened;
            enginetest::AnswerWhenModal(frame, [&](QDialog& dialog) {
                reopened = dialog.findChild<QLineEdit*>(row.edit)->text();
                dialog.reject();
            });
            ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, row.menu));
            EXPECT_EQ(reopened, QString::number(moved));
        }
}

TEST_F(EffectSliders, ATypedValueTurnsItsSliderOrDialToTheSameValue)
{
    OpenView(60, 40, [](CDibImage& image) { image.SetPixelRGB(1, 1, platform::RGB(200, 10, 10)); });
    struct Row {
        QStringList menu;
        const char* edit;
        const char* control;
        const char* typed;
        int shown;
    };
    // Dial rows expect a whole turn added or removed: 300 - 360 gives -60, and -200.5 + 360 gives
    // 159.5, shown as 160.
    const Row rows[] = {
        { { "Filte&rs", "St&ylize", "&Emboss..." }, "101", "1460", "33", 33 },
        // The angle dials show the typed direction, whole turns dropped.
        { { "Filte&rs", "St&ylize", "&Emboss..." }, "118", "1462", "300", -60 },
        { { "Filte&rs", "&Noise", "Add &Noise..." }, "5126", "1460", "42", 42 },
        { { "Filte&rs", "&Blur", "&Motion Blur..." }, "118", "1460", "-200.5", 160 },
        { { "Filte&rs", "&Blur", "&Motion Blur..." }, "101", "1461", "42", 42 },
        { { "&Layers", "&Style Layer", "&Drop Shadow..." }, "1426", "1460", "42", 42 },
        { { "Filte&rs", "St&ylize", "Tri&m..." }, "101", "1460", "42", 42 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.menu.back().toStdString() + " " + row.edit);
        QApplication::processEvents();
        enginetest::ShowAndFocus(frame, doc);
        // Lies outside every expected value, the lowest being -60, so a script that did not run
        // cannot pass.
        int shown = -1000;
        enginetest::AnswerWhenModal(frame, [&](QDialog& dialog) {
            auto* edit = dialog.findChild<QLineEdit*>(row.edit);
            // Looked up as the common base class, since the control may be a slider or a dial.
            auto* control = dialog.findChild<QAbstractSlider*>(row.control);
            ASSERT_TRUE(edit && control);
            // With the old text selected, the first key replaces it; otherwise the digits would
            // join the value already there.
            edit->selectAll();
            QTest::keyClicks(edit, row.typed);
            shown = control->value();
            dialog.reject();
        });
        ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, row.menu));
        EXPECT_EQ(shown, row.shown);
    }

    // Trim's spin arrows step the edit, and the slider follows them too.
    QApplication::processEvents();
    enginetest::ShowAndFocus(frame, doc);
    QString before, stepped;
    int slid = -1;
    enginetest::AnswerWhenModal(frame, [&](QDialog& dialog) {
        auto* edit = dialog.findChild<QLineEdit*>("101");
        auto* slider = dialog.findChild<QAbstractSlider*>("1460");
        QWidget* spin = dialog.findChild<QWidget*>("1260");
        ASSERT_TRUE(edit && slider && spin);
        const QList<QToolButton*> arrows = spin->findChildren<QToolButton*>();
        ASSERT_FALSE(arrows.isEmpty());
        // Read before the clicks, as the check needs only a changed value and assumes neither the
        // arrow's direction nor its step.
        before = edit->text();
        QTest::mouseClick(arrows.front(), Qt::LeftButton);
        QTest::mouseClick(arrows.front(), Qt::LeftButton);
        stepped = edit->text();
        slid = slider->value();
        dialog.reject();
    });
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "Filte&rs", "St&ylize", "Tri&m..." }));
    EXPECT_NE(stepped, before) << "the arrows did not step the edit";
    // Compared as text, so the edit must show the slider's position as a plain whole number.
    EXPECT_EQ(QString::number(slid), stepped);
}

} // namespace
} // namespace engine
