// The Photo CD size dialog as the picture loader asks it: OK untouched reads the middle size,
// Cancel fails the open, and 64Base, which no image pack holds, is refused with a message.
#include "engine/dialogs/ui/CPCDDlg.h"

#include "engine/core/DibImage.h"
#include "engine/core/ImageLoad.h"
#include "tests/engine/engine_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

using namespace engine;

namespace {

class PhotoCdSize : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override
    {
        app_.reset();
        EngineFixture::TearDown();
    }
    // Runs the step on the dialog once it is shown.
    static void OnDialog(std::function<void(CPCDDlg&)> step)
    {
        QTimer::singleShot(0, [step] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<CPCDDlg*>(w); dialog && dialog->isVisible())
                    step(*dialog);
        });
    }
    static void Click(CPCDDlg& dialog, const char* id) { dialog.findChild<QPushButton*>(id)->click(); }

private:
    int argc_ = 1;
    char name_[5] = "test";
    char* argv_[2] = { name_, nullptr };
    std::unique_ptr<QApplication> app_;
};

TEST_F(PhotoCdSize, OkUntouchedReadsTheMiddleSizeAndCancelFails)
{
    OnDialog([](CPCDDlg& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Kodak Photo CD");
        ASSERT_EQ(dialog.list()->count(), 7);
        EXPECT_EQ(dialog.list()->itemText(0), " 64 x 96");
        EXPECT_EQ(dialog.list()->itemText(6), " 4096 x 6144");
        EXPECT_EQ(dialog.list()->currentText(), " 512 x 768");
        Click(dialog, "1");
    });
    EXPECT_EQ(AskPhotoCdSize(), 3);
    OnDialog([](CPCDDlg& dialog) {
        dialog.list()->setCurrentIndex(1);
        Click(dialog, "2");
    });
    EXPECT_EQ(AskPhotoCdSize(), -1);
    // Nothing is remembered: the next question starts at the middle size again.
    OnDialog([](CPCDDlg& dialog) {
        EXPECT_EQ(dialog.list()->currentIndex(), 3);
        dialog.list()->setCurrentIndex(0);
        Click(dialog, "1");
    });
    EXPECT_EQ(AskPhotoCdSize(), 0);
}

TEST_F(PhotoCdSize, SixtyFourBaseIsRefusedWithAMessage)
{
    OnDialog([this](CPCDDlg& dialog) {
        dialog.list()->setCurrentIndex(6);
        Click(dialog, "1");
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(messages_.size(), 1u);
        dialog.list()->setCurrentIndex(5);
        Click(dialog, "1");
    });
    EXPECT_EQ(AskPhotoCdSize(), 5);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("4096 x 6144"), std::string::npos);
}

TEST_F(PhotoCdSize, TheLoaderOpensAtTheChosenSizeOrNotAtAll)
{
    // By its installed path: a stand-in of the same name may come first on PATH.
    if (!std::filesystem::exists("/usr/bin/convert"))
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    const std::string pack = std::string(TESS_BUILD_DIR) + "/photocd_size.pcd";
    ASSERT_EQ(std::system(("/usr/bin/convert -size 768x512 gradient:white-teal '" + pack + "'").c_str()), 0);
    OnDialog([](CPCDDlg& dialog) { Click(dialog, "1"); });
    CDibImage image;
    EXPECT_EQ(image.LoadFile(pack, 204, 0), 1);
    EXPECT_EQ(image.width, 768);
    // 4Base from a pack that holds its residuals.
    OnDialog([](CPCDDlg& dialog) {
        dialog.list()->setCurrentIndex(4);
        Click(dialog, "1");
    });
    CDibImage larger;
    EXPECT_EQ(larger.LoadFile(std::string(TESS_TEST_DATA) + "/photocd/residuals.pcd", 204, 0), 1);
    EXPECT_EQ(larger.width, 1536);
    EXPECT_EQ(larger.height, 1024);
    OnDialog([](CPCDDlg& dialog) { Click(dialog, "2"); });
    CDibImage cancelled;
    EXPECT_EQ(cancelled.LoadFile(pack, 204, 0), 0);
    EXPECT_TRUE(messages_.empty()) << "Cancel fails the open without a message";
    std::filesystem::remove(pack);
}

// A load on another thread (the framing run's engine thread reaching a Photo CD mat pattern)
// asks nothing: no window may be made there, and the middle size is read.
TEST_F(PhotoCdSize, OffTheWindowsThreadTheMiddleSizeIsReadWithoutAQuestion)
{
    bool asked = false;
    OnDialog([&asked](CPCDDlg& dialog) {
        asked = true;
        Click(dialog, "2");
    });
    CDibImage image;
    int loaded = -1;
    std::thread loader([&] { loaded = image.LoadFile(std::string(TESS_TEST_DATA) + "/photocd/residuals.pcd", 204, 0); });
    loader.join();
    QCoreApplication::processEvents();
    EXPECT_FALSE(asked);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(image.width, 768);
    EXPECT_EQ(image.height, 512);
}

} // namespace
