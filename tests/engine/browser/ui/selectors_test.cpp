// The brush and pattern pickers: the drop-down's size and cells, picks and what they store.
#include "engine/browser/ui/CSelectors.h"

#include "engine/document/BuiltInBrushes.h"
#include "engine/pixel/patterns.h"
#include "engine/ui/FrameFileRoads.h"
#include "platform/profile.h"
#include "tests/engine/engine_fixture.h"

#include "tests/support/picker_grid.h"
#include "tests/support/window_waits.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

namespace engine {
namespace {

int g_argc = 1;
char g_name[] = "test";
char* g_argv[] = { g_name, nullptr };

class Selectors : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        app_ = std::make_unique<QApplication>(g_argc, g_argv);
        // The engine starts from the event loop once there is an application; let it, so the
        // colours set below are those of the running engine.
        QApplication::processEvents();
        parent_ = std::make_unique<QWidget>();
        parent_->resize(300, 200);
        parent_->show();
    }
    void TearDown() override
    {
        parent_.reset();
        EngineFixture::TearDown();
        app_.reset();
    }
    // A strip of cells 28 x 28, each its own grey.
    static QImage strip(int cells)
    {
        QImage image(cells * 28, 28, QImage::Format_RGB32);
        for (int i = 0; i < cells; ++i)
            for (int y = 0; y < 28; ++y)
                for (int x = 0; x < 28; ++x)
                    image.setPixelColor(i * 28 + x, y, QColor(i * 4, i * 4, i * 4));
        return image;
    }
    static QString names(int cells)
    {
        QString text;
        for (int i = 0; i < cells; ++i)
            text += QString("pattern %1;").arg(i);
        return text;
    }

    std::unique_ptr<QApplication> app_;
    std::unique_ptr<QWidget> parent_;
};

TEST_F(Selectors, DropDownSizesAndCells)
{
    CBrushSelector brush;
    ASSERT_TRUE(brush.Create(QRect(10, 10, 40, 32), 4, 8, strip(30), 30, parent_.get(), IDC_BRUSH_SELECTOR));
    EXPECT_EQ(brush.Popup()->size(), QSize(4 * 37 + 3, 8 * 37 + 3));
    CPatternSelector pattern;
    ASSERT_TRUE(pattern.Create(QRect(60, 10, 40, 32), 7, 9, strip(63), 63, parent_.get(), IDC_PATTERN_SELECTOR, names(63)));
    EXPECT_EQ(pattern.Popup()->width(), 262);
    EXPECT_GT(pattern.Popup()->height(), 9 * 37 + 4);
    EXPECT_EQ(pattern.Popup()->Tips().size(), 63);

    // Cells are 36 pixels square from (2, 2), one pixel apart; a gap belongs to the cell after it.
    const struct {
        QPoint point;
        int brushCell, patternCell;
    } hits[] = {
        { { 2, 2 }, 0, 0 },
        { { 37, 37 }, 0, 0 },
        { { 38, 2 }, 1, 1 },
        { { 2, 38 }, 4, 7 },
        { { 111, 2 }, 2, 2 },
        { { 113, 2 }, 3, 3 },
        { { 40, 7 * 37 + 5 }, 29, 50 },
        { { 80, 7 * 37 + 5 }, -1, 51 }, // the brush grid's two spare places
        { { 115, 7 * 37 + 5 }, -1, 52 },
        { { 149, 2 }, -1, 4 }, // right of the brush grid's last column
        { { 230, 8 * 37 + 20 }, -1, 62 },
        { { -1, 5 }, -1, -1 },
    };
    for (const auto& h : hits) {
        EXPECT_EQ(brush.Popup()->HitTest(h.point), h.brushCell) << h.point.x() << "," << h.point.y();
        EXPECT_EQ(pattern.Popup()->HitTest(h.point), h.patternCell) << h.point.x() << "," << h.point.y();
    }

    // Cell counts that cannot share out a strip are refused.
    for (int count : { 0, -1 }) {
        CBrushSelector refused;
        EXPECT_FALSE(refused.Create(QRect(0, 0, 40, 32), 4, 8, strip(30), count, parent_.get(), 1));
    }
    pattern.grab().save(QString(TESS_BUILD_DIR) + "/pattern-selector.png");
    pattern.Popup()->grab().save(QString(TESS_BUILD_DIR) + "/pattern-selector-grid.png");
}

TEST_F(Selectors, BrushPicksAreStoredUnderTheControlsId)
{
    CurrentBrushIndex = 0;
    CBrushSelector brush;
    ASSERT_TRUE(brush.Create(QRect(10, 10, 40, 32), 4, 8, strip(30), 30, parent_.get(), IDC_BRUSH_SELECTOR));
    EXPECT_EQ(CurrentBrushIndex, 5); // no stored brush
    EXPECT_EQ(brush.Current(), 5);

    // The arrow drops the grid open on the current brush; a release picks the cell last under
    // the mouse, wherever the mouse then is.
    QTest::mousePress(&brush, Qt::LeftButton, {}, QPoint(33, 16));
    EXPECT_TRUE(brush.IsDropped());
    EXPECT_TRUE(brush.Popup()->isVisible());
    EXPECT_EQ(brush.Popup()->Highlight(), 5);
    QTest::mouseRelease(&brush, Qt::LeftButton, {}, QPoint(33, 16));
    platform::CSelectorPopup* popup = brush.Popup();
    QMouseEvent move(QEvent::MouseMove, QPointF(40 + 37, 40), popup->mapToGlobal(QPointF(77, 40)), Qt::NoButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(popup, &move);
    QTest::mouseRelease(popup, Qt::LeftButton, {}, QPoint(500, 500));
    EXPECT_EQ(CurrentBrushIndex, 6);
    EXPECT_EQ(platform::GetProfileInt("brush", "10873", -1), 6);
    EXPECT_EQ(platform::GetProfileInt("brushmask", "current", -1), 0);
    EXPECT_FALSE(brush.IsDropped());
    EXPECT_FALSE(popup->isVisible());

    // A new picker takes the stored brush; a press on the face applies it again.
    CurrentBrushIndex = 0;
    CBrushSelector again;
    ASSERT_TRUE(again.Create(QRect(10, 10, 40, 32), 4, 8, strip(30), 30, parent_.get(), IDC_BRUSH_SELECTOR));
    EXPECT_EQ(again.Current(), 6);
    platform::WriteProfileInt("brushmask", "current", 3);
    CurrentBrushIndex = 2;
    // The press alone ends the custom brush, for the tools as in the profile.
    CustomBrushOn = 1;
    QTest::mousePress(&again, Qt::LeftButton, {}, QPoint(8, 16));
    EXPECT_EQ(CustomBrushOn, 0);
    EXPECT_EQ(platform::GetProfileInt("brushmask", "current", -1), 0);
    QTest::mouseRelease(&again, Qt::LeftButton, {}, QPoint(8, 16));
    EXPECT_FALSE(again.IsDropped());
    EXPECT_EQ(CurrentBrushIndex, 6);
    EXPECT_EQ(platform::GetProfileInt("brushmask", "current", -1), 0);
}

TEST_F(Selectors, TheOpenGridClosesWithoutAPickWhenItLosesTheFocusAwayFromItsOwner)
{
    CBrushSelector brush;
    ASSERT_TRUE(brush.Create(QRect(10, 10, 40, 32), 4, 8, strip(30), 30, parent_.get(), IDC_BRUSH_SELECTOR));
    const int brushBefore = CurrentBrushIndex;
    platform::CSelectorPopup* popup = brush.Popup();
    QWidget other;
    other.resize(50, 50);
    other.show();
    const auto open = [&] {
        QTest::mouseClick(&brush, Qt::LeftButton, {}, QPoint(33, 16));
        ASSERT_TRUE(brush.IsDropped());
        ASSERT_TRUE(testwait::Until([&] { return popup->isActiveWindow(); }));
        EXPECT_EQ(QWidget::mouseGrabber(), popup);
    };
    const auto turnToOther = [&] {
        other.activateWindow();
        ASSERT_TRUE(testwait::Active(&other));
    };

    // Another window takes the focus while the mouse is away from the picker.
    open();
    QCursor::setPos(parent_->mapToGlobal(QPoint(250, 150)));
    turnToOther();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_FALSE(brush.IsDropped());
    EXPECT_EQ(CurrentBrushIndex, brushBefore);
    EXPECT_EQ(platform::GetProfileInt("brush", "10873", -1), -1);
    EXPECT_NE(QWidget::mouseGrabber(), popup);

    // With the mouse over the picker the grid stays open, but lets the mouse go.
    open();
    QCursor::setPos(brush.mapToGlobal(QPoint(33, 16)));
    turnToOther();
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(brush.IsDropped());
    EXPECT_NE(QWidget::mouseGrabber(), popup);
}

TEST_F(Selectors, PatternPicksAreStoredAsThePatternIndex)
{
    CurrentPatternIndex() = 2;
    CPatternSelector pattern;
    ASSERT_TRUE(pattern.Create(QRect(60, 10, 40, 32), 7, 9, strip(63), 63, parent_.get(), IDC_PATTERN_SELECTOR, names(63)));
    EXPECT_EQ(pattern.Current(), 2);
    pattern.OnCellPicked(40, 40);
    EXPECT_EQ(CurrentPatternIndex(), 40);
    EXPECT_EQ(platform::GetProfileInt("pattern", "index", -1), 40);
    // A face press picks nothing for patterns.
    platform::WriteProfileInt("pattern", "index", 1);
    QTest::mouseClick(&pattern, Qt::LeftButton, {}, QPoint(8, 16));
    EXPECT_EQ(platform::GetProfileInt("pattern", "index", -1), 1);

    // The menu's commands run for the right-clicked cell; a cancelled menu does nothing.
    std::vector<int> asked;
    auto previous = CPatternSelector::SetMenuChooser([&](QWidget*, QPoint) -> unsigned {
        asked.push_back(pattern.ContextCell());
        return 0;
    });
    emit pattern.Popup()->patternMenu(12, QPoint(0, 0));
    EXPECT_EQ(asked, std::vector<int> { 12 });
    EXPECT_EQ(CurrentPatternIndex(), 40);
    CPatternSelector::SetMenuChooser(previous);
}

// "Change Pattern..." and "Reset All Patterns" in one pattern picker reach every other picker
// made: each shows the new picture and its name at once.
TEST_F(Selectors, AChangedOrResetPatternShowsInEveryPatternPicker)
{
    class Answer : public CFileDialogProvider {
    public:
        std::optional<FileDialogAnswer> RunOpen(QWidget*, const FileDialogRequest&) override
        {
            return FileDialogAnswer { { file }, 1 };
        }
        std::optional<FileDialogAnswer> RunSave(QWidget*, const FileDialogRequest&) override { return std::nullopt; }
        std::string file;
    } answer;
    const std::filesystem::path folder
        = std::filesystem::temp_directory_path() / ("tess-pickers-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    answer.file = (folder / "sunset.png").string();
    QImage sunset(20, 20, QImage::Format_RGB32);
    sunset.fill(QColor(250, 120, 10));
    ASSERT_TRUE(sunset.save(QString::fromStdString(answer.file)));
    CFileDialogProvider* previousProvider = &GetFileDialogProvider();
    SetFileDialogProvider(&answer);
    unsigned command = ID_CHANGE_PATTERN;
    auto previous = CPatternSelector::SetMenuChooser([&command](QWidget*, QPoint) { return command; });

    LoadPatterns();
    const QString names = QString::fromStdString(JoinPatternNames(ThePatternList()));
    CPatternSelector first, second;
    ASSERT_TRUE(first.Create(QRect(10, 10, 40, 32), 7, 9, CreatePatternStripBitmap(), PatternCount(), parent_.get(),
        IDC_PATTERN_SELECTOR, names));
    ASSERT_TRUE(second.Create(QRect(60, 10, 40, 32), 7, 9, CreatePatternStripBitmap(), PatternCount(), parent_.get(),
        IDC_PATTERN_SELECTOR, names));
    const QString builtInName = second.Popup()->Tips()[12];
    const auto rightClickCell = [](CPatternSelector& picker, int cell) {
        testsupport::RightClickGridCell(&picker, picker.Popup(), cell);
    };

    rightClickCell(first, 12);
    EXPECT_EQ(first.Current(), 12);
    for (CPatternSelector* picker : { &first, &second }) {
        EXPECT_TRUE(picker->Popup()->Tips()[12].startsWith("sunset")) << picker->Popup()->Tips()[12].toStdString();
        EXPECT_EQ(picker->Strip().pixelColor(12 * 28 + 14, 14), QColor(250, 120, 10));
    }
    command = ID_RESET_ALL_PATTERNS;
    rightClickCell(second, 3);
    for (CPatternSelector* picker : { &first, &second }) {
        EXPECT_EQ(picker->Popup()->Tips()[12], builtInName);
        EXPECT_NE(picker->Strip().pixelColor(12 * 28 + 14, 14), QColor(250, 120, 10));
    }
    CPatternSelector::SetMenuChooser(previous);
    SetFileDialogProvider(previousProvider);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace engine
