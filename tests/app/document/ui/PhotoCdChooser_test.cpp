// Opening a Photo CD picture asks for its size on the window's thread: the chosen size is read,
// Cancel stops the load, and a load on a worker thread reads the preselected size unasked.
#include "app/document/ui/SmallDialogs.h"

#include "../../../platform/tempdir.h"
#include "../../shell/ui/qt_application.h"
#include "app/base/AppGlobals.h"
#include "app/document/CImageDoc.h"
#include "app/imagefiles/LoadDispatcher.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

using namespace app;

namespace {

// Waits for the size dialog, picks the size and presses the button (1 OK, 2 Cancel).
class Answer {
public:
    Answer(int index, int button)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this, index, button] {
            auto* dialog = qobject_cast<CPCDDlg*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            timer_.stop();
            shown = true;
            title = dialog->windowTitle();
            if (const char* folder = std::getenv("TESS_SCREENSHOTS"))
                dialog->grab().save(QString(folder) + "/photocd_on_open.png");
            dialog->findChild<QComboBox*>("1019")->setCurrentIndex(index);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QString::number(button)), Qt::LeftButton);
        });
        timer_.start(10);
    }
    bool shown = false;
    QString title;

private:
    QTimer timer_;
};

} // namespace

TEST(PhotoCdChooser, OpeningAPhotoCdAsksForTheSizeAndCancelStopsTheLoad)
{
    testsupport::TestApplication application;
    if (std::system("command -v convert >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick is not installed (scripts/deps installs it)";
    TempDir dir;
    const std::string pack = dir.file("picture.pcd");
    ASSERT_EQ(std::system(("convert -size 768x512 gradient:red-blue '" + pack + "'").c_str()), 0);
    InstallPhotoCdSizeChooser();
    SetCurrentFileType(204);

    {
        Answer answer(2, 1);
        CImageDoc document;
        ASSERT_TRUE(document.OnOpenDocument(pack));
        EXPECT_TRUE(answer.shown);
        EXPECT_EQ(answer.title, "Kodak PhotoCD");
        EXPECT_EQ(document.GetImage()->GetSize().cx, 384);
        EXPECT_EQ(document.GetImage()->GetSize().cy, 256);
    }
    {
        Answer answer(5, 2);
        CImageDoc document;
        EXPECT_FALSE(document.OnOpenDocument(pack));
        EXPECT_TRUE(answer.shown);
        EXPECT_EQ(document.GetImage()->GetHandle(), nullptr);
    }
    // 16Base, from a pack that holds its residuals.
    {
        Answer answer(5, 1);
        CImageDoc document;
        ASSERT_TRUE(document.OnOpenDocument(std::string(TESS_TEST_DATA) + "/photocd/residuals.pcd"));
        EXPECT_TRUE(answer.shown);
        EXPECT_EQ(document.GetImage()->GetSize().cx, 3072);
        EXPECT_EQ(document.GetImage()->GetSize().cy, 2048);
    }
    // Off the window's thread no window is made: the preselected Base size is read.
    auto worker = std::async(std::launch::async, [&pack] {
        CDibImage image;
        return image.LoadFile(pack, 204, 0) ? image.GetSize().cx : 0;
    });
    EXPECT_EQ(worker.get(), 768);
    SetPhotoCdSizeChooser(nullptr);
}
