// Save As from the editor's menu, for the edited picture and for the optimized export: the
// editor's own file dialog comes up, its name follows the chosen file type, and the file is
// written where it was told.
#include "engine/browser/ui/BXFileDialog.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CMainFrame.h"
#include "platform/profile.h"
#include "tests/engine/dialogs/ui/editor_frame_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace engine {
namespace {

constexpr unsigned kSaveAs = 57604;

class SaveAsDialog : public enginetest::EditorFrameFixture {
protected:
    void SetUp() override
    {
        EditorFrameFixture::SetUp();
        // A folder of each test's own: ctest runs the tests of this file side by side.
        folder = fs::path(TESS_BUILD_DIR) / "save_as_dialog" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        fs::remove_all(folder);
        EditorFrameFixture::TearDown();
    }
    // Chooses Save As from the frame's menu; `answer` gets the file dialog as it comes up, and
    // any dialog the save asks after it is accepted as it stands.
    void SaveAsFromMenu(const std::function<void(BXFileDialog&)>& answer)
    {
        const QList<QAction*> actions = frame->ActionsOf(kSaveAs);
        ASSERT_FALSE(actions.isEmpty());
        bool answered = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!modal || !modal->isVisible())
                return;
            auto* files = qobject_cast<QFileDialog*>(modal);
            if (!files) {
                modal->accept();
                return;
            }
            if (answered) {
                files->reject();
                return;
            }
            answered = true;
            auto* own = qobject_cast<BXFileDialog*>(files);
            EXPECT_NE(own, nullptr) << "the toolkit's plain dialog came up";
            if (own)
                answer(*own);
            if (files->isVisible())
                files->reject();
        });
        poll.start();
        frame->UpdateCommandUI(kSaveAs);
        ASSERT_TRUE(actions.front()->isEnabled());
        actions.front()->trigger();
        EXPECT_TRUE(answered);
    }
    // Picks the file type by the keyboard, as a person steps through the type list.
    static void ChooseType(QFileDialog& dialog, const QString& label)
    {
        auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(types, nullptr);
        const int wanted = types->findText(label, Qt::MatchStartsWith);
        ASSERT_GE(wanted, 0) << label.toStdString();
        types->setFocus();
        for (int step = 0; step < 40 && types->currentIndex() != wanted; ++step)
            QTest::keyClick(types, types->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(types->currentIndex(), wanted);
    }
    static QLineEdit* NameEdit(QFileDialog& dialog) { return dialog.findChild<QLineEdit*>("fileNameEdit"); }
    static std::string Head(const fs::path& path, std::size_t count)
    {
        std::string bytes(count, '\0');
        std::ifstream(path, std::ios::binary).read(bytes.data(), std::streamsize(count));
        return bytes;
    }

    fs::path folder;
};

TEST_F(SaveAsDialog, TheEditedPictureIsSavedThroughTheEditorsDialogWhoseNameFollowsTheType)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    OpenView(48, 32, [](CDibImage& image) {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 48; ++x)
                image.SetPixel(x, y, platform::RGB(x * 5, y * 7, 90));
    });
    platform::WriteProfileString("save", "original folder", folder.string());
    SaveAsFromMenu([&](BXFileDialog& dialog) {
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_NE(dialog.findChild<QWidget*>("1432"), nullptr);
        ASSERT_NE(dialog.PreviewCheck(), nullptr);
        EXPECT_TRUE(dialog.isSizeGripEnabled());
        EXPECT_EQ(fs::path(dialog.directory().absolutePath().toStdString()), folder);
        QLineEdit* name = NameEdit(dialog);
        ASSERT_NE(name, nullptr);
        name->clear();
        QTest::keyClicks(name, "shot.jpg");
        ChooseType(dialog, "BMP");
        EXPECT_EQ(name->text(), "shot.bmp");
        SaveGrab(dialog, "save_as_dialog");
        QTest::keyClick(name, Qt::Key_Return);
    });
    const fs::path written = folder / "shot.bmp";
    ASSERT_TRUE(fs::exists(written));
    EXPECT_EQ(Head(written, 2), "BM");
    EXPECT_EQ(doc->GetPathName(), written.string());
}

// A person who picks one type and then types a name with the extension of another type the list
// writes gets that other type: the picture is found again by its name. An extension the list does
// not write leaves the chosen type.
TEST_F(SaveAsDialog, ATypedExtensionOfAnotherWritableTypeDecidesTheFormat)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    OpenView(36, 24, [](CDibImage& image) {
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 36; ++x)
                image.SetPixel(x, y, platform::RGB(x * 7, 200 - y * 8, (x + y) & 1 ? 30 : 220));
    });
    platform::WriteProfileString("save", "original folder", folder.string());
    struct Case {
        const char* type;
        const char* name;
        std::string head;
    } cases[] = {
        // Each row picks a type other than the one the dialog starts on, the previous row's.
        { "BMP", "typed.xyz", "BM" },
        { "PNG", "typed.jpg", "\xFF\xD8\xFF" },
        { "BMP", "typed.gif", "GIF8" },
        { "TIFF", "typed.png", "\x89PNG" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " chosen, " + c.name + " typed");
        SaveAsFromMenu([&](BXFileDialog& dialog) {
            ChooseType(dialog, c.type);
            QLineEdit* name = NameEdit(dialog);
            ASSERT_NE(name, nullptr);
            name->setText(c.name);
            QTest::keyClick(name, Qt::Key_Return);
        });
        const fs::path written = folder / c.name;
        ASSERT_TRUE(fs::exists(written));
        EXPECT_EQ(Head(written, c.head.size()), c.head);
        EXPECT_EQ(doc->GetPathName(), written.string());
    }
}

TEST_F(SaveAsDialog, TheOptimizedExportAsksThroughTheEditorsDialog)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    OpenView(40, 30, [](CDibImage& image) {
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                image.SetPixel(x, y, platform::RGB(200, x * 6, y * 8));
    });
    doc->optimize->format = kOptimizeBmp;
    ASSERT_TRUE(frame->RouteCommand(43800));
    QApplication::processEvents();
    ASSERT_EQ(doc->viewMode, kViewOptimize);
    // The person goes back to the picture, now in its optimize view.
    enginetest::ShowAndFocus(frame, doc);
    platform::WriteProfileString("save", "optimized folder", folder.string());
    std::string proposed;
    SaveAsFromMenu([&](BXFileDialog& dialog) {
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_NE(dialog.PreviewCheck(), nullptr);
        QLineEdit* name = NameEdit(dialog);
        ASSERT_NE(name, nullptr);
        proposed = name->text().toStdString();
        name->setText("export.bmp");
        QTest::keyClick(name, Qt::Key_Return);
    });
    EXPECT_FALSE(proposed.empty());
    const fs::path written = folder / "export.bmp";
    ASSERT_TRUE(fs::exists(written));
    EXPECT_EQ(Head(written, 2), "BM");
}

} // namespace
} // namespace engine
