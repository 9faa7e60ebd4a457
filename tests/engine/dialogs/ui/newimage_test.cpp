// The New Image dialog offscreen: what it proposes in either mode, how typed sizes convert,
// what OK writes to the profile, and the refusal of a size no picture can have.
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/dialogs/ui/CNewImageDlg.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/Sprite.h"
#include "engine/ui/ApplicationCommands.h"
#include "platform/profile.h"
#include "tests/engine/engine_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace engine {
namespace {

// QApplication keeps a reference to argc and uses the argv strings for its whole life, so these
// stand at namespace scope and outlast each test's application.
int g_argc = 1;
char g_name[] = "test";
char* g_argv[] = { g_name, nullptr };

// Gives each test an application and an engine of its own. Controls are found by their numbers and
// worked with simulated keys and clicks, so the dialog's own handlers do the converting, checking
// and writing that the tests then read back from its fields, its members and the profile.
class NewImageDialog : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        app_ = std::make_unique<QApplication>(g_argc, g_argv);
        ASSERT_TRUE(StartEngine());
        // Pins the resolution, so that the 96 the dialog proposes does not hang on the screen of
        // the machine running the test.
        GetEngineSettings().screenResolution = 96;
    }
    void TearDown() override
    {
        // The engine is torn down while the application still exists, since no widget may outlive
        // its QApplication.
        EngineFixture::TearDown();
        app_.reset();
    }
    // The dialogs name each control by its number in decimal. The result is null unless both the
    // number and the type T match a child.
    template <typename T> static T* control(QWidget& dialog, int id)
    {
        return dialog.findChild<T*>(QString::number(id));
    }
    // Types into an edit as a person does, replacing its text.
    static void type(QLineEdit* edit, const QString& text)
    {
        // With everything selected the first key replaces the old text. The keys arrive one at a
        // time, so the dialog reacts to each as to a person's typing, which setText would not
        // bring about.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Clicks button 1 instead of calling accept(), so the dialog's own check of the sizes runs and
    // may refuse.
    static void clickOk(QWidget& dialog) { QTest::mouseClick(control<QPushButton>(dialog, 1), Qt::LeftButton); }

    std::unique_ptr<QApplication> app_;
};

TEST_F(NewImageDialog, DocumentModeProposesDefaultsAndWritesItsKeys)
{
    // False asks for a document. With 0 x 0 passed and no size stored yet, the dialog falls back
    // to 400 x 300.
    CNewImageDlg dialog(nullptr, false, 0, 0, nullptr);
    // A child of a window not yet shown reports isVisible() as false, so the dialog must be shown
    // before the visibility check below.
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "New Image");
    EXPECT_EQ(control<QLineEdit>(dialog, 1306)->text(), "Untitled-1");
    EXPECT_EQ(control<QLineEdit>(dialog, 1386)->text(), "400");
    EXPECT_EQ(control<QLineEdit>(dialog, 1307)->text(), "300");
    EXPECT_EQ(control<QLineEdit>(dialog, 1389)->text(), "96");
    EXPECT_TRUE(control<QLineEdit>(dialog, 1389)->isVisible());
    EXPECT_TRUE(control<QRadioButton>(dialog, 1322)->isChecked());
    auto* widthUnit = control<QComboBox>(dialog, 33031);
    ASSERT_EQ(widthUnit->count(), 3);
    EXPECT_EQ(widthUnit->itemText(2), "cm");
    EXPECT_EQ(control<QComboBox>(dialog, 33032)->itemText(1), "pixels/cm");
    dialog.grab().save(QString(TESS_BUILD_DIR) + "/newimage.png");

    // 5 cm at 72 pixels per inch: 141 pixels, shown as 1.97 inches; units switch without drift.
    type(control<QLineEdit>(dialog, 1389), "72");
    // The unit changes before the number is typed, so that the 5 counts as centimetres.
    widthUnit->setCurrentIndex(kSizeCm);
    type(control<QLineEdit>(dialog, 1386), "5");
    // 5 / 2.54 * 72 = 141.73, and the fraction is dropped.
    EXPECT_EQ(dialog.widthMeasure.pixels, 141);
    widthUnit->setCurrentIndex(kSizeInches);
    // Worked from the 5 cm typed: 5 / 2.54 = 1.97. The 141 whole pixels would give 141 / 72 =
    // 1.96.
    EXPECT_EQ(control<QLineEdit>(dialog, 1386)->text(), "1.97");
    widthUnit->setCurrentIndex(kSizePixels);
    EXPECT_EQ(control<QLineEdit>(dialog, 1386)->text(), "141");
    widthUnit->setCurrentIndex(kSizeCm);
    // Still the typed length. A conversion back from 141 pixels would show 4.97.
    EXPECT_EQ(control<QLineEdit>(dialog, 1386)->text(), "5.00");
    QTest::mouseClick(control<QRadioButton>(dialog, 982), Qt::LeftButton);

    clickOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.contents, kContentsBackground);
    // The size is stored in pixels whatever unit the field shows, here centimetres.
    EXPECT_EQ(platform::GetProfileInt("image", "new w", 0), 141);
    EXPECT_EQ(platform::GetProfileInt("image", "new h", 0), 300);
    EXPECT_EQ(platform::GetProfileInt("image", "new content", 0), 2);
    EXPECT_EQ(platform::GetProfileInt("image", "resolution", 0), 72);
    // The fallback of -1 tells a key that was never written from one that holds 0.
    EXPECT_EQ(platform::GetProfileInt("image", "runit", -1), 0);
    EXPECT_EQ(platform::GetProfileInt("image", "wunit", -1), kSizeCm);
    EXPECT_EQ(platform::GetProfileInt("image", "hunit", -1), 0);
    // This key belongs to the layer mode, and a document's OK leaves it unwritten.
    EXPECT_EQ(platform::GetProfileInt("image", "object new content", -1), -1);

    // The next dialog counts on and starts from what was written.
    CNewImageDlg next(nullptr, false, 0, 0, nullptr);
    next.show();
    EXPECT_EQ(control<QLineEdit>(next, 1306)->text(), "Untitled-2");
    // Only the pixels were stored, so the typed 5 cm is lost: 141 / 72 * 2.54 = 4.97.
    EXPECT_EQ(control<QLineEdit>(next, 1386)->text(), "4.97"); // 141 pixels at 72 dpi in cm
    EXPECT_TRUE(control<QRadioButton>(next, 982)->isChecked());
    next.reject();
    CNewImageDlg third(nullptr, false, 0, 0, nullptr);
    // This dialog is never shown: the number is taken in the constructor.
    EXPECT_EQ(third.name, "Untitled-3"); // a cancelled dialog still took its number
}

TEST_F(NewImageDialog, TheNewCommandMakesTheDocumentTheDialogChose)
{
    // The person fills the dialog the New command opens: 50 x 20, transparent.
    QTimer::singleShot(0, [] {
        // OnFileNewImage does not return until its dialog closes, so the answers are queued before
        // the call. The timer fires inside the dialog's event loop, when the dialog is the active
        // modal widget.
        auto* dialog = dynamic_cast<CNewImageDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        type(control<QLineEdit>(*dialog, 1386), "50");
        type(control<QLineEdit>(*dialog, 1307), "20");
        control<QRadioButton>(*dialog, 980)->click();
        clickOk(*dialog);
    });
    CImageDoc* doc = TheEngineApp()->OnFileNewImage();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->canvasWidth, 50);
    EXPECT_EQ(doc->canvasHeight, 20);
    ASSERT_NE(doc->activeLayer->image->alpha, nullptr);
    // Alpha 0 is fully transparent, which is what radio button 980 asks for. The pixel lies inside
    // the 50 x 20 canvas.
    EXPECT_EQ(doc->activeLayer->image->GetAlpha(7, 7), 0);
    // Cancelled: no document.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    // Closing the dialog counts as a cancel, and the command then returns null.
    EXPECT_EQ(TheEngineApp()->OnFileNewImage(), nullptr);
    // The one document left is that of the first half of the test.
    EXPECT_EQ(TheEngineApp()->docTemplate()->GetDocumentCount(), 1u);
}

TEST_F(NewImageDialog, TheNewCommandProposesTheSizeOfThePictureOnTheClipboard)
{
    ApplicationCommands commands(nullptr);
    struct Case {
        bool picture;
        QString width, height;
    };
    // The case without a picture must come first. Its OK stores 400 x 300, so the 123 x 45 of the
    // second case can only come from the clipboard; the other way round, the stored 123 x 45 would
    // be proposed to the empty clipboard.
    for (const Case& c : { Case { false, "400", "300" }, Case { true, "123", "45" } }) {
        SCOPED_TRACE(c.width.toStdString());
        if (c.picture) {
            QImage picture(123, 45, QImage::Format_RGB32);
            picture.fill(Qt::red);
            QGuiApplication::clipboard()->setImage(picture);
        } else {
            QGuiApplication::clipboard()->clear();
        }
        QString shownWidth, shownHeight;
        // Capturing by reference works because the command below blocks until the dialog closes,
        // so the strings are still alive when the timer fires. They are copied out here because
        // the fields are to be compared after the dialog has gone.
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<CNewImageDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            shownWidth = control<QLineEdit>(*dialog, 1386)->text();
            shownHeight = control<QLineEdit>(*dialog, 1307)->text();
            clickOk(*dialog);
        });
        commands.OnCommand(43787);
        EXPECT_EQ(shownWidth, c.width);
        EXPECT_EQ(shownHeight, c.height);
    }
    QGuiApplication::clipboard()->clear();
}

TEST_F(NewImageDialog, LayerModeNamesTheLayerAndWritesOnlyItsKeys)
{
    CImageDoc doc;
    // The dialog takes the document's resolution even though its resolution field is hidden in
    // this mode; it is checked below as 150.
    doc.resolutionX = 150;
    for (int i = 0; i < 3; ++i)
        doc.AddLayer(CreateLayer(nullptr, doc.MakeNewLayerName(), 100, 0, &doc), -1);
    // A marker with two uses: the dialog must show the 640 passed in and not this stored width,
    // and its OK must leave the 777 as it is.
    platform::WriteProfileInt("image", "new w", 777);
    CNewImageDlg dialog(nullptr, true, 640, 480, &doc);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "New Layer");
    EXPECT_EQ(control<QLineEdit>(dialog, 1306)->text(), "Layer#3");
    EXPECT_EQ(control<QLineEdit>(dialog, 1386)->text(), "640");
    EXPECT_EQ(control<QLineEdit>(dialog, 1307)->text(), "480");
    EXPECT_TRUE(control<QRadioButton>(dialog, 980)->isChecked());
    // The dialog itself is shown, so a false here means that this control was hidden on purpose.
    EXPECT_FALSE(control<QLineEdit>(dialog, 1389)->isVisible());
    EXPECT_FALSE(control<QComboBox>(dialog, 33032)->isVisible());
    EXPECT_FALSE(control<QLabel>(dialog, 1334)->isVisible());
    EXPECT_EQ(dialog.resolution.res, 150);
    dialog.grab().save(QString(TESS_BUILD_DIR) + "/newlayer.png");

    QTest::mouseClick(control<QRadioButton>(dialog, 981), Qt::LeftButton);
    control<QComboBox>(dialog, 33030)->setCurrentIndex(kSizeInches);
    clickOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(platform::GetProfileInt("image", "object new content", -1), 1);
    // The two unit keys are shared by both modes, while the size, content and resolution keys
    // checked below are written for documents only.
    EXPECT_EQ(platform::GetProfileInt("image", "hunit", -1), kSizeInches);
    EXPECT_EQ(platform::GetProfileInt("image", "wunit", -1), 0);
    EXPECT_EQ(platform::GetProfileInt("image", "new w", 0), 777);
    EXPECT_EQ(platform::GetProfileInt("image", "new content", -1), -1);
    EXPECT_EQ(platform::GetProfileInt("image", "resolution", -1), -1);
}

TEST_F(NewImageDialog, ZeroOrNegativeSizesKeepTheDialogOpen)
{
    // Past the largest picture the engine can hold counts as no size too.
    for (const char* width : { "0", "abc", "-5", "100000" }) {
        // Emptied on each pass, so that the count of one below belongs to this width alone.
        messages_.clear();
        CNewImageDlg dialog(nullptr, false, 0, 0, nullptr);
        dialog.show();
        type(control<QLineEdit>(dialog, 1386), width);
        clickOk(dialog);
        EXPECT_TRUE(dialog.isVisible()) << width;
        EXPECT_NE(dialog.result(), QDialog::Accepted) << width;
        ASSERT_EQ(messages_.size(), 1u) << width;
        EXPECT_EQ(messages_[0], "No zero width or height");
        // A refused OK writes nothing: the key still gives the fallback.
        EXPECT_EQ(platform::GetProfileInt("image", "new w", -1), -1) << width;
    }
    // A resolution with no number is used as 1, and so is one below 1, in either unit: the
    // document made takes it.
    const struct {
        const char* typed;
        int unit;
    } resolutions[] = { { "x", 0 }, { "0", 0 }, { "-72", 0 }, { "-5", 1 } };
    for (const auto& r : resolutions) {
        SCOPED_TRACE(r.typed);
        CNewImageDlg dialog(nullptr, false, 0, 0, nullptr);
        dialog.show();
        control<QComboBox>(dialog, 33032)->setCurrentIndex(r.unit);
        type(control<QLineEdit>(dialog, 1389), r.typed);
        // Checked before OK is clicked: the value is already brought up to 1 as the text is typed.
        EXPECT_EQ(dialog.resolution.res, 1);
        clickOk(dialog);
        EXPECT_EQ(platform::GetProfileInt("image", "resolution", 0), 1);
    }
}

} // namespace
} // namespace engine
