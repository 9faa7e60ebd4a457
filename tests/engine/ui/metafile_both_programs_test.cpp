// One metafile renderer for both programs: the main program loads an enhanced metafile file with
// the pixels the engine draws the same picture with, and both read a Windows metafile alike.
#include "engine/ui/MetafilePlayer.h"

#include "engine/core/DibImage.h"

#include "app/image/CDibImage.h"
#include "app/imagefiles/ThumbnailLoader.h"
#include "app/imagefiles/ui/QtPictureReader.h"
#include "platform/files.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

TEST(MetafileInBothPrograms, TheMainProgramLoadsAnEnhancedMetafileAsTheEngineDrawsIt)
{
    int argc = 1;
    char name[] = "test_engine_ui";
    char* argv[] = { name, nullptr };
    QApplication application(argc, argv);
    const std::string path = std::string(TESS_TEST_DATA) + "/metafile/rect.emf";
    const auto bytes = platform::ReadFileBytes(path);
    ASSERT_TRUE(bytes);
    const std::span<const std::uint8_t> picture(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());

    // The engine draws the picture onto white at the size its frame gives (100 x 50).
    QImage engineDrawing(100, 50, QImage::Format_RGB32);
    engineDrawing.fill(Qt::white);
    {
        QPainter painter(&engineDrawing);
        engine::PainterMetafileDevice device(painter);
        device.PlayEnhMetaFile(picture, platform::RECT { 0, 0, 100, 50 });
    }

    app::CDibImage loaded;
    EXPECT_EQ(loaded.LoadFile(path, 22, 0), 0); // nothing installed: no reader of metafiles
    app::InstallQtPictureReader();
    ASSERT_EQ(loaded.LoadFile(path, 22, 0), 1);
    ASSERT_EQ(loaded.GetSize().cx, 100);
    ASSERT_EQ(loaded.GetSize().cy, 50);
    EXPECT_EQ(loaded.GetDepth(), 24);
    if (const char* shots = std::getenv("TESS_SCREENSHOTS"))
        engineDrawing.save(QString(shots) + "/metafile_engine.png");
    int differing = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) {
            platform::COLORREF ours = 0;
            ASSERT_TRUE(loaded.GetPixelRGB(x, y, ours));
            const QRgb theirs = engineDrawing.pixel(x, y);
            differing += platform::GetRValue(ours) != qRed(theirs) || platform::GetGValue(ours) != qGreen(theirs)
                || platform::GetBValue(ours) != qBlue(theirs);
        }
    EXPECT_EQ(differing, 0);
    // The picture itself: a red rectangle (25..75 by 12..38) on a blue ground.
    platform::COLORREF middle = 0, corner = 0;
    loaded.GetPixelRGB(50, 25, middle);
    loaded.GetPixelRGB(3, 3, corner);
    EXPECT_EQ(middle, platform::RGB(255, 0, 0));
    EXPECT_EQ(corner, platform::RGB(0, 0, 255));

    // Its thumbnail is the picture at its own size.
    platform::SIZE full {}, thumb {};
    platform::HGLOBAL thumbnail = app::CreateThumbnailImage(path, nullptr, 22, &full, &thumb);
    ASSERT_NE(thumbnail, nullptr);
    platform::GlobalFree(thumbnail);
    EXPECT_EQ(full.cx, 100);
    EXPECT_EQ(thumb.cy, 50);

    // A Windows metafile: both programs read it through the one reader, to the same pixels, and
    // the main program's thumbnail is the picture at its own size.
    const std::string wmfPath = std::string(TESS_TEST_DATA) + "/metafile/rect.wmf";
    app::CDibImage mainProgram;
    ASSERT_EQ(mainProgram.LoadFile(wmfPath, 21, 0), 1);
    engine::CDibImage editor;
    ASSERT_EQ(editor.LoadFile(wmfPath, 21), 1);
    ASSERT_EQ(mainProgram.GetSize().cx, 100);
    ASSERT_EQ(mainProgram.GetSize().cy, 50);
    ASSERT_EQ(editor.width, 100);
    ASSERT_EQ(editor.height, 50);
    int wmfDiffering = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) {
            platform::COLORREF ours = 0, theirs = 0;
            ASSERT_TRUE(mainProgram.GetPixelRGB(x, y, ours));
            ASSERT_TRUE(editor.GetPixelRGB(x, y, &theirs));
            wmfDiffering += ours != theirs;
        }
    EXPECT_EQ(wmfDiffering, 0);
    platform::COLORREF wmfMiddle = 0;
    mainProgram.GetPixelRGB(50, 25, wmfMiddle);
    EXPECT_EQ(wmfMiddle, platform::RGB(255, 0, 0));
    platform::HGLOBAL wmfThumbnail = app::CreateThumbnailImage(wmfPath, nullptr, 21, &full, &thumb);
    ASSERT_NE(wmfThumbnail, nullptr);
    platform::GlobalFree(wmfThumbnail);
    EXPECT_EQ(full.cx, 100);
    EXPECT_EQ(thumb.cy, 50);

    // Files whose sizes and offsets lie, which once made the converter read past them.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TESS_TEST_DATA) + "/emf/crashers")) {
        app::CDibImage lying;
        EXPECT_EQ(lying.LoadFile(entry.path().string(), 22, 0), 0) << entry.path();
    }
    app::SetForeignPictureReader(nullptr);
    app::SetMetafilePictureReader(nullptr);
}
