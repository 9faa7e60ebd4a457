// The editor's dialog commands reached as a person reaches them: each menu item opens its own
// dialog, and Cancel leaves the picture as it was.
#include "engine/core/DibImage.h"
#include "tests/engine/dialogs/ui/editor_frame_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QStringList>

#include <string>
#include <vector>

namespace engine {
namespace {

class MenuDialogs : public enginetest::EditorFrameFixture {
protected:
    std::vector<platform::COLORREF> pixels() const
    {
        std::vector<platform::COLORREF> all;
        if (CDibImage* image = doc->GetActiveImage())
            for (int y = 0; y < image->height; ++y)
                for (int x = 0; x < image->width; ++x)
                {
                    platform::COLORREF colour = 0;
                    image->GetPixel(x, y, &colour);
                    all.push_back(colour);
                }
        return all;
    }
};

TEST_F(MenuDialogs, EachItemOpensItsDialogAndCancelChangesNothing)
{
    OpenView(40, 30, [](CDibImage& image) {
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                image.SetPixelRGB(x, y, platform::RGB(x * 6, y * 8, 90));
    });
    const std::vector<platform::COLORREF> before = pixels();
    struct Row {
        QStringList menu;
        const char* caption;
    };
    const Row rows[] = {
        { { "&File", "&New...\tCtrl+N" }, "New Image" },
        { { "&File", "P&references", "P&references..." }, "Preferences" },
        { { "&Image", "&Resize Canvas...\tCtrl+Shift+R" }, "Resize" },
        { { "&Image", "Canvas &Size..." }, "Canvas Size" },
        { { "&Image", "Canvas & Information..." }, "Image Information and Comment" },
        { { "&Layers", "&New" }, "New Layer" },
        { { "&Layers", "&Location..." }, "Layer Location" },
        { { "&Layers", "&Style Layer", "&Fuzzy Frame..." }, "Fuzzy Border" },
        { { "&Layers", "&Style Layer", "&Neon..." }, "Neon Layer" },
        { { "&Layers", "&Create Transparency", "To&lerance..." }, "Tolerance" },
        { { "&Adjust/Enhance", "&Brightness/Contrast", "Adjust &Backlighting..." }, "Adjust Backlighting" },
        { { "&Adjust/Enhance", "&Brightness/Contrast", "&Fill Flash..." }, "Fill Flash" },
        { { "Filte&rs", "&Smooth", "&Median..." }, "Median Cut Filter" },
        { { "Filte&rs", "&Blur", "&Gaussian Blur..." }, "Gaussian Blur" },
        { { "Filte&rs", "St&ylize", "&Bump Map..." }, "Bump Map" },
        { { "Filte&rs", "St&ylize", "&Round Corners..." }, "Round Corners" },
        { { "Filte&rs", "E&ffects", "&Lighting..." }, "Lighting" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.menu.back().toStdString());
        QString shown;
        // The offscreen platform now and then loses the first click into a freshly shown menu;
        // a missing or wrong item fails both tries.
        for (int attempt = 0; attempt < 2 && shown.isEmpty(); ++attempt) {
            QApplication::processEvents();
            enginetest::ShowAndFocus(frame, doc);
            QObject waiting;
            enginetest::AnswerWhenModal(&waiting, [&shown](QDialog& dialog) {
                shown = dialog.windowTitle();
                dialog.reject();
            });
            ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, row.menu));
            for (int wait = 0; wait < 200 && shown.isEmpty(); ++wait)
                QApplication::processEvents();
        }
        EXPECT_EQ(shown.toStdString(), row.caption);
        EXPECT_TRUE(pixels() == before);
    }
}

TEST_F(MenuDialogs, PhotoPrintOpensOnceForTheOpenDocuments)
{
    OpenView(40, 30);
    const auto shownPrintWindows = [] {
        int count = 0;
        for (QWidget* each : QApplication::topLevelWidgets())
            count += each->objectName() == "386" && each->isVisible() ? 1 : 0;
        return count;
    };
    for (int time = 0; time < 2; ++time) {
        enginetest::ShowAndFocus(frame, doc);
        ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&File", "P&hoto Print..." }));
        QApplication::processEvents();
        EXPECT_EQ(shownPrintWindows(), 1) << "a second choice opens no second window";
    }
    for (QWidget* each : QApplication::topLevelWidgets())
        if (each->objectName() == "386") {
            EXPECT_EQ(each->windowTitle(), "Photo Print");
            EXPECT_EQ(each->findChild<QLabel*>("1511")->text(), "Page 1 of 1");
            each->close();
        }
}

} // namespace
} // namespace engine
