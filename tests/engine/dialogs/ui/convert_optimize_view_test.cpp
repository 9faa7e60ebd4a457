// The Convert and Optimize window over a running editor: the frame's command opens it on the
// document's optimize view, and a JPEG preview of a picture that is not 24-bit reaches the view.
#include "engine/core/Dib.h"
#include "engine/core/DibImage.h"
#include "engine/core/SaveImage.h"
#include "engine/dialogs/ui/CConvertOptimizeDlg.h"
#include "engine/document/CImageDoc.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageViewIndex.h"
#include "engine/ui/CMainFrame.h"
#include "tests/engine/dialogs/ui/editor_frame_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace engine {
namespace {

class ConvertOptimizeView : public enginetest::EditorFrameFixture { };

TEST_F(ConvertOptimizeView, AnIndexedPictureGetsItsJpegPreviewInTheOptimizeView)
{
    OpenView(48, 32, [](CDibImage& image) {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 48; ++x)
                image.SetPixel(x, y, platform::RGB(x * 5, y * 7, 90));
    });
    doc->optimize->format = kOptimizeJpg;
    ASSERT_TRUE(frame->RouteCommand(43800));
    QApplication::processEvents();
    auto* dialog = dynamic_cast<CConvertOptimizeDlg*>(doc->optimize->window.get());
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(doc->viewMode, kViewOptimize);
    CImageViewIndex* view = static_cast<CDockChildWnd*>(doc->frame)->imageViewIndex();
    ASSERT_TRUE(view);
    // The optimize image made indexed: the JPEG encoder would refuse it as it is.
    HGLOBAL indexed = ConvertDibDepth(doc->optimizeImage->dib, platform::BI_RGB, 8, 0, kPaletteOptimized, 0, nullptr);
    ASSERT_TRUE(indexed);
    doc->optimizeImage->Attach(indexed);
    QTest::mouseClick(dialog->findChild<QPushButton*>("1"), Qt::LeftButton);
    const CDibImage* shown = view->preview();
    ASSERT_TRUE(shown && shown->dib);
    EXPECT_EQ(GetDibBitCount(shown->dib), 24u);
    EXPECT_EQ(shown->width, 48);
    EXPECT_EQ(shown->height, 32);
    EXPECT_GT(doc->optimizedFileSize, 0u);
}

} // namespace
} // namespace engine
