// The matte chosen in the Convert and Optimize window is what a saved file holds where the picture
// is transparent, for every format whose writer keeps no transparency, and the window's preview
// shows the file's pixels.
#include "engine/core/Dib.h"
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/ui/DibPaint.h"
#include "engine/dialogs/ui/CConvertOptimizeDlg.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageViewIndex.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/FrameFileRoads.h"
#include "platform/saveformats.h"
#include "tests/engine/dialogs/ui/editor_frame_fixture.h"
#include "tests/support/command_output.h"
#include "tests/support/list_choice.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 48, kHeight = 32;
// Where the picture is transparent: a frame 8 pixels wide around it, over lime that never shows.
bool transparentAt(int x, int y)
{
    return x < 8 || y < 8 || x >= kWidth - 8 || y >= kHeight - 8;
}

// The save dialog answered with the name it proposes, in the test's folder.
class SaveInFolder : public CFileDialogProvider {
public:
    explicit SaveInFolder(fs::path folder)
        : folder_(std::move(folder))
    {
    }
    std::optional<FileDialogAnswer> RunOpen(QWidget*, const FileDialogRequest&) override { return std::nullopt; }
    std::optional<FileDialogAnswer> RunSave(QWidget*, const FileDialogRequest& request) override
    {
        FileDialogAnswer answer;
        answer.paths.push_back((folder_ / fs::path(request.fileName).filename()).string());
        chosen = answer.paths.front();
        return answer;
    }
    std::string chosen;

private:
    fs::path folder_;
};

// A file's pixels as an outside reader (ImageMagick) gives them: red, green, blue, top row first.
struct Pixels {
    int width = 0, height = 0;
    std::string rgb;
    std::array<int, 3> At(int x, int y) const
    {
        const std::size_t i = 3 * (std::size_t(y) * std::size_t(width) + std::size_t(x));
        return { std::uint8_t(rgb[i]), std::uint8_t(rgb[i + 1]), std::uint8_t(rgb[i + 2]) };
    }
};

Pixels readBack(const std::string& path)
{
    Pixels p;
    std::istringstream size(testsupport::CommandOutput("identify -format '%w %h' '" + path + "' 2>/dev/null"));
    size >> p.width >> p.height;
    p.rgb = testsupport::CommandOutput("convert '" + path + "' -depth 8 rgb:- 2>/dev/null");
    if (p.rgb.size() != 3u * std::size_t(p.width) * std::size_t(p.height))
        p.width = p.height = 0;
    return p;
}

int largestDifference(const std::array<int, 3>& a, const std::array<int, 3>& b)
{
    int most = 0;
    for (int c = 0; c < 3; ++c)
        most = std::max(most, std::abs(a[c] - b[c]));
    return most;
}

class ConvertOptimizeMatte : public enginetest::EditorFrameFixture {
protected:
    void SetUp() override
    {
        EditorFrameFixture::SetUp();
        folder_ = fs::temp_directory_path() / ("tess-matte-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        files_ = std::make_unique<SaveInFolder>(folder_);
        previousFiles_ = &GetFileDialogProvider();
        SetFileDialogProvider(files_.get());
        // A gradient inside, lime under the transparent frame, and a half-transparent row.
        OpenView(kWidth, kHeight, [](CDibImage& image) {
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    image.SetPixel(x, y,
                        transparentAt(x, y) ? platform::RGB(0, 255, 0) : platform::RGB(40 + x * 4, 60 + y * 5, 150));
            ASSERT_TRUE(image.CreateAlpha(255));
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    image.alpha[std::size_t(y) * kWidth + x] = transparentAt(x, y) ? 0 : y == kHeight / 2 ? 128 : 255;
        });
    }
    void TearDown() override
    {
        if (doc && doc->optimize)
            doc->optimize->window.reset();
        SetFileDialogProvider(previousFiles_);
        EditorFrameFixture::TearDown();
        fs::remove_all(folder_);
    }

    // The window as the editor's Optimize command opens it.
    CConvertOptimizeDlg* open()
    {
        if (!frame->RouteCommand(43800))
            return nullptr;
        QApplication::processEvents();
        return dynamic_cast<CConvertOptimizeDlg*>(doc->optimize->window.get());
    }
    template <typename T> T* at(int id) { return window()->findChild<T*>(QString::number(id)); }
    CConvertOptimizeDlg* window() { return dynamic_cast<CConvertOptimizeDlg*>(doc->optimize->window.get()); }
    void click(int id) { QTest::mouseClick(at<QAbstractButton>(id), Qt::LeftButton); }

    // The matte chosen with the ">" button's menu, as a person picks its item.
    void chooseMatteFromMenu(const QString& item)
    {
        QTimer::singleShot(0, [item] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            for (QAction* action : menu ? menu->actions() : QList<QAction*>())
                if (action->text() == item)
                    return QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            if (menu)
                menu->close();
        });
        click(1002);
    }

    // "Save...": the file's options dialog, when the format has one, is taken as it comes. The
    // name is asked for once a file type is chosen; later saves go to the same file.
    std::string save()
    {
        files_->chosen.clear();
        QTimer accept;
        accept.setInterval(20);
        QObject::connect(&accept, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->accept();
        });
        accept.start();
        click(1456);
        accept.stop();
        return files_->chosen.empty() ? doc->optimizedPath : files_->chosen;
    }

    const CDibImage* preview() const
    {
        CImageViewIndex* view = static_cast<CDockChildWnd*>(doc->frame)->imageViewIndex();
        return view ? view->preview() : nullptr;
    }

    // The saved file against the matte and the preview. A lossless file holds the matte in every
    // transparent pixel and the preview's pixels exactly. A JPEG moves the colours of its blocks
    // that straddle the frame's edge: the mean of the transparent pixels is held to the matte
    // within jpegTolerance levels, and the preview, the window's own encoding at the file's
    // quality decoded by the engine, to the file decoded by ImageMagick within 2 levels, the
    // rounding by which two decoders of the same coefficients may differ.
    void expectFileHoldsTheMatte(const std::string& path, platform::COLORREF matte, bool jpeg)
    {
        constexpr int jpegTolerance = 6;
        const Pixels file = readBack(path);
        ASSERT_EQ(file.width, kWidth) << path;
        ASSERT_EQ(file.height, kHeight);
        const std::array<int, 3> wanted { platform::GetRValue(matte), platform::GetGValue(matte),
            platform::GetBValue(matte) };
        const CDibImage* shown = preview();
        ASSERT_TRUE(shown && shown->dib);
        const QImage picture = DibToImage(shown->dib);
        ASSERT_EQ(picture.width(), kWidth);
        ASSERT_EQ(picture.height(), kHeight);
        int off = 0, unlike = 0, worst = 0, transparent = 0;
        std::array<long, 3> sum {};
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const std::array<int, 3> held = file.At(x, y);
                if (transparentAt(x, y)) {
                    ++transparent;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += held[c];
                    off += !jpeg && held != wanted;
                }
                const QRgb c = picture.pixel(x, y);
                const int d = largestDifference(held, { qRed(c), qGreen(c), qBlue(c) });
                worst = std::max(worst, d);
                unlike += d > (jpeg ? 2 : 0);
            }
        EXPECT_EQ(off, 0) << "transparent pixels of the file not on the matte";
        const std::array<int, 3> mean { int(sum[0] / transparent), int(sum[1] / transparent),
            int(sum[2] / transparent) };
        EXPECT_LE(largestDifference(mean, wanted), jpeg ? jpegTolerance : 0)
            << "the transparent parts hold " << mean[0] << ", " << mean[1] << ", " << mean[2] << " on average";
        EXPECT_EQ(unlike, 0) << "pixels where the preview and the file differ; largest difference " << worst;
    }

    // A file that keeps transparency, as ImageMagick reads its alpha: the frame is transparent.
    // A true-colour file keeps every pixel's alpha as it was; a palette file marks one colour, so
    // inside the frame only its opaque pixels can be counted on.
    void expectFrameTransparent(const std::string& path, bool trueColour)
    {
        const std::string alpha
            = testsupport::CommandOutput("convert '" + path + "' -alpha extract -depth 8 gray:- 2>/dev/null");
        ASSERT_EQ(alpha.size(), std::size_t(kWidth) * kHeight) << path;
        const CDibImage* image = doc->GetActiveImage();
        int frameShown = 0, insideLost = 0, insideOpaque = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const int held = std::uint8_t(alpha[std::size_t(y) * kWidth + x]);
                const int wanted = image->alpha[std::size_t(y) * kWidth + x];
                if (transparentAt(x, y))
                    frameShown += held != 0;
                else if (trueColour)
                    insideLost += held != wanted;
                else
                    insideOpaque += held == 255;
            }
        EXPECT_EQ(frameShown, 0) << "pixels of the transparent frame that the file shows";
        EXPECT_EQ(insideLost, 0) << "pixels inside whose alpha the file does not keep";
        if (!trueColour)
            EXPECT_GT(insideOpaque, 0) << "the picture itself is transparent";
    }

    fs::path folder_;
    std::unique_ptr<SaveInFolder> files_;
    CFileDialogProvider* previousFiles_ = nullptr;
};

// Every file type at every depth the window offers, each chosen as a person chooses it, with
// "Transparency" ticked and cleared where the type has the box. A file keeps transparency only
// where it was asked for and its type can hold it (PNG and GIF, and TIFF in true colour): there
// the frame reads back transparent. Every other file has no alpha at all and holds the matte
// chosen from the ">" menu where the picture is transparent, as the preview shows it.
TEST_F(ConvertOptimizeMatte, EveryTypeAtEveryDepthKeepsTransparencyOnlyWhereAskedAndElseHoldsTheMatte)
{
    const platform::COLORREF matte = platform::RGB(200, 40, 90);
    GetEngineSettings().backgroundColor = matte;
    CConvertOptimizeDlg* dialog = open();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(doc->GetActiveImage() && doc->GetActiveImage()->alpha) << "the picture keeps its transparency";
    chooseMatteFromMenu("Use Background Color");
    ASSERT_EQ(doc->optimize->matteColor, static_cast<std::int32_t>(matte));
    auto* types = at<QComboBox>(1304);
    auto* indexMode = at<QCheckBox>(1568);
    auto* transparency = at<QCheckBox>(1425);
    // True colour, then the colour counts "256", "16" and "2" of the list.
    struct Depth {
        int bits, colorsRow;
    };
    constexpr Depth kDepths[] = { { 24, -1 }, { 8, 8 }, { 4, 4 }, { 1, 1 } };
    int kept = 0, matted = 0;
    for (int type = 0; type < types->count(); ++type) {
        testsupport::ChooseRow(types, type);
        for (const Depth& depth : kDepths) {
            // Index mode is hidden where the type fixes it: JPEG is true colour, GIF indexed.
            const bool indexed = depth.bits != 24;
            if (indexMode->isVisible() && indexMode->isChecked() != indexed)
                click(1568);
            if (indexMode->isChecked() != indexed)
                continue;
            if (indexed)
                testsupport::ChooseRow(at<QComboBox>(1379), depth.colorsRow);
            for (const bool ticked : { true, false }) {
                const bool hasBox = transparency->isVisible() && transparency->isEnabled();
                if (ticked && !hasBox)
                    continue;
                if (hasBox && transparency->isChecked() != ticked)
                    click(1425);
                SCOPED_TRACE(types->itemText(type).toStdString() + " at " + std::to_string(depth.bits) + " bits, "
                    + (ticked ? "Transparency ticked" : "Transparency cleared"));
                ASSERT_EQ(doc->optimize->bitDepth, depth.bits);
                ASSERT_EQ(doc->optimize->transparency, ticked ? 1 : 0);
                const std::string path = save();
                ASSERT_TRUE(!path.empty() && fs::is_regular_file(path));
                const bool keeps = ticked && (type != kOptimizeTiff || !indexed);
                const std::string alpha
                    = testsupport::CommandOutput("identify -format '%A' '" + path + "' 2>/dev/null");
                if (keeps) {
                    ++kept;
                    EXPECT_EQ(alpha, "True");
                    expectFrameTransparent(path, !indexed);
                } else {
                    ++matted;
                    EXPECT_NE(alpha, "True") << "a file that was to keep no transparency has an alpha channel";
                    expectFileHoldsTheMatte(path, matte, type == kOptimizeJpg);
                }
                fs::remove(path);
            }
        }
    }
    // Kept: PNG at four depths, GIF at three, TIFF in true colour. Matted: every type and depth
    // with the box cleared (PNG, TIFF, BMP, PCX and TGA at four, GIF at three, JPEG at one), and
    // an indexed TIFF with it ticked.
    EXPECT_EQ(kept, 4 + 3 + 1);
    EXPECT_EQ(matted, 5 * 4 + 3 + 1 + 3);
}

// A TIFF of 8 bits with "Transparency" ticked cannot keep transparency either: it is matted once,
// onto the chosen matte, and the preview shows that.
TEST_F(ConvertOptimizeMatte, AnIndexedTiffWithTransparencyTickedHoldsTheMatte)
{
    const platform::COLORREF matte = platform::RGB(30, 90, 220);
    GetEngineSettings().backgroundColor = matte;
    ASSERT_TRUE(open());
    at<QComboBox>(1304)->setCurrentIndex(kOptimizeTiff);
    chooseMatteFromMenu("Use Background Color");
    if (!at<QCheckBox>(1568)->isChecked())
        click(1568);
    if (!at<QCheckBox>(1425)->isChecked())
        click(1425);
    ASSERT_EQ(doc->optimize->transparency, 1);
    const std::string path = save();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(GetEngineSettings().targetColorDepth, 8);
    expectFileHoldsTheMatte(path, matte, false);
}

} // namespace
} // namespace engine
