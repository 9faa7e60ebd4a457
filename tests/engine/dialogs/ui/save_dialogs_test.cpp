// The Save Image dialog and the save option dialogs on a real save: what each offers, what the
// file then holds, and that a cancel writes nothing.
#include "engine/core/Dib.h"
#include "engine/core/DibImage.h"
#include "engine/core/SaveImage.h"
#include "engine/core/Utilities.h"
#include "engine/core/ui/DibPaint.h"
#include "engine/dialogs/ui/CSaveImageDlg.h"
#include "engine/ui/CBitmapPreviewWnd.h"
#include "engine/dialogs/ui/SaveOptionDialogs.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/document/SaveFormats.h"
#include "engine/document/Sprite.h"
#include "engine/res/resource.h"
#include "platform/saveformats.h"
#include "tests/engine/dialogs/ui/effect_test_support.h"
#include "tests/support/command_output.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <array>
#include <filesystem>
#include <vector>
#include <unistd.h>

namespace engine {
namespace {

// Each test gets a 20 x 20 true-colour picture with one clear pixel and an empty directory of its
// own. save() runs a real save on it while a timer answers the modal dialogs, and the scripts copy
// the preview's pixels out with rgbOf() while the dialog still exists. decoded() then reads the
// file back through ImageMagick in the same byte order, so preview and file compare as plain
// strings.
class SaveDialogs : public effecttest::EffectDialogFixture {
protected:
    void SetUp() override
    {
        EffectDialogFixture::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // directory. Clearing it first matters to the cancel test, which takes the absence of a
        // file as proof that nothing was written.
        dir_ = std::filesystem::temp_directory_path() / ("tess-savedlg-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        // Many colours, pixel (1, 0) clear.
        CSprite* layer = newCanvas(20, 20, platform::RGB(255, 255, 255));
        auto* image = new CDibImage;
        image->Create(20, 20, 24);
        // Red and green alone tell all 400 pixels apart, more colours than an 8-bit palette holds,
        // so a GIF has to reduce them. 12 * 19 = 228 fits a byte, while x * y reaches 361 and
        // needs the modulus.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                image->SetPixel(x, y, platform::RGB(x * 12, y * 12, (x * y) % 256));
        image->CreateAlpha(255);
        // The clear pixel's hidden colour is RGB(12, 0, 0), unlike the mattes the tests use, so a
        // matte that was not applied shows.
        image->SetAlpha(1, 0, 0);
        layer->SetImage(image);
    }
    void TearDown() override
    {
        // save() and the JPEG test overwrite this shared setting, so it goes back before the next
        // test.
        GetEngineSettings().saveFormat = saved_.saveFormat;
        std::filesystem::remove_all(dir_);
        EffectDialogFixture::TearDown();
    }
    // Saves to the name in the format; each modal dialog that comes up gets its script (the
    // option dialogs are accepted unless told otherwise).
    bool save(const std::string& name, int format, const std::function<void(CSaveImageDlg&)>& onImage,
        const std::function<void(QDialog&)>& onOptions = {})
    {
        GetEngineSettings().saveFormat = format;
        QTimer poll;
        poll.setInterval(0);
        // SaveWithPreparation blocks while its dialogs run their own event loops, so the scripts
        // have to run from inside those loops. A zero-interval timer fires on their passes, and it
        // keeps polling after the first dialog because the options dialog can follow. The lambda
        // borrows the arguments by reference, which holds because poll dies when save() returns.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!modal || !modal->isVisible())
                return;
            if (auto* dialog = dynamic_cast<CSaveImageDlg*>(modal)) {
                onImage(*dialog);
                // A script that leaves the dialog open, for instance because an ASSERT inside it
                // returned early, would hang the save. Rejecting it lets the save end, and the
                // caller's ASSERT_TRUE then reports the failure.
                if (dialog->isVisible())
                    dialog->reject();
            } else if (dynamic_cast<SaveOptionsDialog*>(modal)) {
                if (onOptions)
                    onOptions(*modal);
                if (modal->isVisible())
                    modal->accept();
            }
        });
        poll.start();
        return doc.SaveWithPreparation(SaveCapabilities(format, doc.bitsPerPixel), (dir_ / name).string(), true);
    }
    static void ok(QWidget& dialog) { QTest::mouseClick(control<QPushButton>(dialog, 1), Qt::LeftButton); }
    void grab(QWidget& dialog, const std::string& name)
    {
        dialog.grab().save(QString::fromStdString((std::filesystem::temp_directory_path() / name).string()));
    }
    // The file's pixels, red, green, blue from the top row, as ImageMagick decodes them.
    std::string decoded(const std::string& name)
    {
        // rgb:- is headerless, three bytes a pixel, so a 20 x 20 file gives 1200 bytes. Errors are
        // discarded and a file that can't be read gives a short or empty string, so a comparison
        // needs a size check beside it.
        return testsupport::CommandOutput("convert '" + (dir_ / name).string() + "' -depth 8 rgb:- 2>/dev/null");
    }
    // The picture as the screen gets it, whatever its depth.
    static COLORREF colourAt(const CDibImage& image, int x, int y)
    {
        // Going through QImage turns a palette index into its colour, so 8-bit and 24-bit pictures
        // can be compared with the same RGB values.
        const QRgb rgb = DibToImage(image.dib).pixel(x, y);
        return platform::RGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
    }
    static std::string rgbOf(const CDibImage& image)
    {
        const QImage shown = DibToImage(image.dib);
        std::string bytes;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb rgb = shown.pixel(x, y);
                bytes += { static_cast<char>(qRed(rgb)), static_cast<char>(qGreen(rgb)), static_cast<char>(qBlue(rgb)) };
            }
        return bytes;
    }

    std::filesystem::path dir_;
};

TEST_F(SaveDialogs, GifOfATrueColourPictureSavesThe8BitPreviewWithTheMatte)
{
    const COLORREF matte = platform::RGB(0, 200, 0);
    // Starts off, so the click below turns it on and the 1 found after the save comes from the
    // dialog.
    doc.optimize->transparency = 0;
    std::string previewed;
    ASSERT_TRUE(save("out.gif", platform::kSaveGif, [&](CSaveImageDlg& dialog) {
        EXPECT_TRUE(control<QCheckBox>(dialog, IDC_SAVE_TRANSPARENCY)->isEnabled());
        EXPECT_FALSE(control<QCheckBox>(dialog, IDC_SAVE_TRANSPARENCY)->isChecked());
        EXPECT_EQ(control<QLabel>(dialog, IDC_SAVE_MESSAGE)->text().toStdString(),
            LoadResCString(res::IDS_SAVE_IMAGE_PROMPT));
        GetEngineSettings().foregroundColor = matte;
        dialog.ChooseMatte(kMatteForeground);
        control<QCheckBox>(dialog, IDC_SAVE_TRANSPARENCY)->click();
        ASSERT_TRUE(dialog.Image());
        EXPECT_EQ(dialog.Image()->GetBitCount(), 8);
        EXPECT_EQ(colourAt(*dialog.Image(), 1, 0), matte);
        previewed = rgbOf(*dialog.Image());
        // The engine's bitmap preview shows the picture at its own size from the top left.
        auto* preview = dynamic_cast<CBitmapPreviewWnd*>(dialog.findChild<QWidget*>("1431"));
        ASSERT_TRUE(preview);
        ASSERT_TRUE(dialog.ShownImage());
        const QImage shown = DibToImage(dialog.ShownImage()->dib);
        for (const QPoint at : { QPoint(0, 0), QPoint(1, 0), QPoint(5, 7) })
            EXPECT_EQ(preview->OffScreen().pixel(at), shown.pixel(at)) << at.x() << ", " << at.y();
        grab(dialog, "tess-save-image-gif.png");
        ok(dialog);
    }));
    EXPECT_EQ(doc.optimize->matteColor, static_cast<std::int32_t>(matte));
    EXPECT_EQ(doc.optimize->transparency, 1);
    // 1200 bytes, checked first because two empty strings would also compare equal. The comparison
    // sits in EXPECT_TRUE so that a failure doesn't print raw pixel bytes.
    ASSERT_EQ(previewed.size(), 20u * 20 * 3);
    EXPECT_TRUE(decoded("out.gif") == previewed) << "the file holds the picture previewed";
}

// A TIFF of a palette picture keeps no transparency even with "Transparency" ticked: the file
// holds the picture matted once onto the matte chosen with the ">" menu (an entry of the
// picture's own palette), as the dialog shows it, and not flattened a second time.
TEST_F(SaveDialogs, APalettePictureSavedAsTiffWithTransparencyTickedHoldsThePreviewOnTheMatte)
{
    const COLORREF matte = platform::RGB(200, 40, 90);
    // 200 colours and the matte, each an entry of the palette.
    std::vector<platform::PALETTEENTRY> entries;
    // Red runs 0 to 228 in steps of 12 and blue 0 to 216 in steps of 24, which makes 200 distinct
    // colours. All have green 100, so the matte, added last as index 200 with green 40, duplicates
    // none of them.
    for (int i = 0; i < 200; ++i)
        entries.push_back({ static_cast<std::uint8_t>(i % 20 * 12), 100, static_cast<std::uint8_t>(i / 20 * 24), 0 });
    entries.push_back({ 200, 40, 90, 0 });
    auto* image = new CDibImage;
    HPALETTE palette = PaletteFromEntries(entries.data(), static_cast<unsigned>(entries.size()));
    const int created = image->Create(20, 20, 8, palette);
    platform::DeletePalette(palette); // the picture keeps its own copy
    ASSERT_TRUE(created);
    image->CreateAlpha(255);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            // An 8-bit picture takes a palette index here, not a colour. The indices run from 0 to
            // 9 * 20 + 19 = 199, so no pixel uses the matte's entry before matting.
            image->SetPixel(x, y, static_cast<COLORREF>(y / 2 * 20 + x));
            // A transparent band at the left, a half-transparent row.
            image->SetAlpha(x, y, x < 4 ? 0 : y == 10 ? 128 : 255);
        }
    doc.activeLayer->SetImage(image);
    doc.bitsPerPixel = 8;
    doc.optimize->transparency = 1;
    std::string previewed, shown;
    bool dialogRan = false;
    ASSERT_TRUE(save("palette.tif", platform::kSaveTiff, [&](CSaveImageDlg& dialog) {
        dialogRan = true;
        auto* transparency = control<QCheckBox>(dialog, IDC_SAVE_TRANSPARENCY);
        if (!transparency->isChecked())
            transparency->click();
        ASSERT_TRUE(dialog.Transparency());
        GetEngineSettings().backgroundColor = matte;
        // Queued before the click because the click opens the menu and does not return until the
        // menu closes; the shot fires inside the menu's loop. With no matching entry it closes the
        // menu, since otherwise the click would hang the test.
        QTimer::singleShot(0, [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            for (QAction* action : menu ? menu->actions() : QList<QAction*>())
                if (action->text() == "Use Background Color")
                    return QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            if (menu)
                menu->close();
        });
        QTest::mouseClick(control<QPushButton>(dialog, IDC_SAVE_MATTE_MENU), Qt::LeftButton);
        ASSERT_TRUE(dialog.Image() && dialog.ShownImage());
        EXPECT_EQ(colourAt(*dialog.Image(), 1, 5), matte);
        previewed = rgbOf(*dialog.Image());
        shown = rgbOf(*dialog.ShownImage());
        ok(dialog);
    }));
    ASSERT_TRUE(dialogRan);
    EXPECT_EQ(doc.optimize->matteColor, static_cast<std::int32_t>(matte));
    const std::string file = decoded("palette.tif");
    ASSERT_EQ(file.size(), 20u * 20 * 3);
    // Byte 3 * 21 starts pixel (1, 1), inside the clear band. The cast to uint8_t is needed
    // because char may be signed, which would turn 200 into -56.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(std::uint8_t(file[3 * 21 + c]), (std::array<int, 3> { 200, 40, 90 })[c])
            << "a transparent pixel holds the matte";
    // The half-transparent row is what exposes a second flattening: at (10, 10) the colour (120,
    // 100, 120) blended once with the matte is about (160, 70, 105), but twice about (180, 55,
    // 98).
    EXPECT_TRUE(file == previewed) << "the file holds the picture previewed";
    EXPECT_TRUE(file == shown) << "the dialog shows what the file holds";
}

TEST_F(SaveDialogs, JpegOffersNoTransparencyAndFlattensOntoTheMatte)
{
    // A picture with a clear pixel, as a JPEG save would hand it on.
    const CDibImage& source = *doc.activeLayer->image;
    doc.optimize->transparency = 1;
    doc.optimize->matteColor = platform::RGB(0, 0, 255);
    // The constructor isn't told the format, so the shared setting has to name JPEG before the
    // dialog is built.
    GetEngineSettings().saveFormat = platform::kSaveJpeg;
    CSaveImageDlg dialog(nullptr, doc, source, false);
    EXPECT_FALSE(control<QCheckBox>(dialog, IDC_SAVE_TRANSPARENCY)->isEnabled());
    EXPECT_FALSE(dialog.Transparency());
    ASSERT_TRUE(dialog.Image());
    EXPECT_EQ(colourAt(*dialog.Image(), 1, 0), platform::RGB(0, 0, 255));
    EXPECT_FALSE(dialog.Image()->alpha);
    dialog.ChooseMatte(kMatteNone);
    EXPECT_EQ(colourAt(*dialog.Image(), 1, 0), platform::RGB(255, 255, 255)) << "no matte flattens onto white";
    EXPECT_EQ(colourAt(*dialog.Image(), 2, 0), colourAt(source, 2, 0));
    dialog.show();
    grab(dialog, "tess-save-image-jpeg.png");
}

TEST_F(SaveDialogs, CancelInEitherDialogWritesNothing)
{
    EXPECT_FALSE(save("a.gif", platform::kSaveGif, [](CSaveImageDlg& dialog) { dialog.reject(); }));
    EXPECT_FALSE(save("b.gif", platform::kSaveGif, [](CSaveImageDlg& dialog) { ok(dialog); },
        [](QDialog& options) { options.reject(); }));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "a.gif"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "b.gif"));
}

TEST_F(SaveDialogs, OptionDialogsShowTheirValuesAndRefuseABadQuality)
{
    SaveOptionValues values;
    values.quality = 40;
    values.progressive = true;
    values.comment = "old";
    {
        CJpegOptionsDlg dialog(nullptr, values);
        EXPECT_EQ(dialog.windowTitle(), "JPEG Save Options");
        EXPECT_TRUE(control<QCheckBox>(dialog, IDC_OPTIONS_INTERLACE)->isChecked());
        EXPECT_EQ(control<QLineEdit>(dialog, IDC_JPEG_QUALITY)->text(), "40");
        // isHidden() reports an explicit hide even before the dialog is shown, when isVisible()
        // would be false for every child.
        EXPECT_TRUE(control<QCheckBox>(dialog, IDC_JPEG_SAVE_SOUND)->isHidden()) << "no sound to keep";
        dialog.show();
        grab(dialog, "tess-jpeg-options.png");
        // The message count and the unchanged 40 show that a refused accept() reports once and
        // writes nothing back to values.
        control<QLineEdit>(dialog, IDC_JPEG_QUALITY)->setText("150");
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible()) << "a quality past 100 keeps the dialog open";
        EXPECT_EQ(messages_.size(), 1u);
        EXPECT_EQ(values.quality, 40);
        control<QLineEdit>(dialog, IDC_JPEG_QUALITY)->setText("55");
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(values.quality, 55);
    }
    values.compressionIndex = 0;
    CTiffOptionsDlg tiff(nullptr, values);
    EXPECT_TRUE(control<QRadioButton>(tiff, 980)->isChecked());
    tiff.show();
    grab(tiff, "tess-tiff-options.png");
    CPngOptionsDlg png(nullptr, values);
    EXPECT_FALSE(control<QWidget>(png, IDC_OPTIONS_COMMENT)) << "PNG keeps no comment";
}

TEST_F(SaveDialogs, JpegQualityShowsTheSameValueInItsEditSpinAndSlider)
{
    // The script stores its readings here and the checks run after the save; -1 is not a quality,
    // so a reading that was not taken fails.
    int slider = -1, spin = -1, stepped = -1;
    QString shown;
    ASSERT_TRUE(save("q.jpg", platform::kSaveJpeg, [](CSaveImageDlg& dialog) { ok(dialog); },
        [&](QDialog& options) {
            auto* edit = control<QLineEdit>(options, IDC_JPEG_QUALITY);
            edit->selectAll();
            QTest::keyClicks(edit, "8");
            slider = control<QSlider>(options, IDC_JPEG_QUALITY_SLIDER)->value();
            spin = control<QSpinBox>(options, IDC_JPEG_QUALITY_SPIN)->value();
            // Stepping the spin from 8 to 9 tests the other direction: now the edit and the slider
            // have to follow the spin.
            control<QSpinBox>(options, IDC_JPEG_QUALITY_SPIN)->stepUp();
            shown = edit->text();
            stepped = control<QSlider>(options, IDC_JPEG_QUALITY_SLIDER)->value();
            ok(options);
        }));
    EXPECT_EQ(slider, 8);
    EXPECT_EQ(spin, 8);
    EXPECT_EQ(shown, "9");
    EXPECT_EQ(stepped, 9);
    EXPECT_EQ(doc.optimize->quality, 9);
}

} // namespace
} // namespace engine
