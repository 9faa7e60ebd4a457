// The engine's percentage bar: stops, drags and their signals, label colours and formats, and
// bars with nothing in them.
#include "engine/core/ui/Controls.h"

#include "widget_test.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

using namespace engine;
using platform::RGB;

namespace {

// Drives the engine's percentage bar with made-up mouse events and checks values, shares, signals,
// label texts and painted pixels. The fixture's helpers vary only x; y stays at 10, inside the 20
// pixel high bars they are used on. A drag test adds items, reads the stops from
// BoundaryPositions, presses on one, moves and releases, in that order, because the drop signal
// comes only with the release. The label and painting tests need no mouse: they ask for a text or
// colour, or grab the widget into an image.
class PercentageBar : public enginetest::WidgetTest {
protected:
    void press(CPercentageCtrl& bar, int x) { QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(x, 10)); }
    void move(CPercentageCtrl& bar, int x)
    {
        // The event is built by hand to carry the left button as held, and is sent straight to the
        // bar. So it also arrives for x = -20 or 250 on a bar 200 pixels wide.
        QMouseEvent event(QEvent::MouseMove, QPointF(x, 10), bar.mapToGlobal(QPointF(x, 10)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&bar, &event);
    }
    void release(CPercentageCtrl& bar, int x) { QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(x, 10)); }
};

} // namespace

// The bar is 200 pixels wide and the values sum to 100, so two pixels make one unit: a move to 130
// gives 65 and leaves 35. Positions past an end are cut to it, so 250 gives 100 and 0.
TEST_F(PercentageBar, DraggingAStopMovesValueBetweenItsNeighbours)
{
    struct Case {
        unsigned left, right;
        std::vector<int> moves;
        unsigned first, second;
        double share;
    } cases[] = {
        { 50, 50, { 120, 150 }, 75, 25, 0.75 },
        { 45, 55, { 130 }, 65, 35, 0.65 },
        { 45, 55, { 60 }, 30, 70, 0.30 },
        { 45, 55, { 250 }, 100, 0, 1.0 },
        { 45, 55, { -20 }, 0, 100, 0.0 },
        { 45, 55, { 250, 90 }, 45, 55, 0.45 }, // back from the end, in proportion
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + "/" + std::to_string(c.right));
        QWidget parent;
        // Declared after its parent so that it is destroyed first; a QWidget deletes the children
        // it still has, and this one is on the stack.
        CPercentageCtrl bar(&parent);
        bar.setGeometry(0, 0, 200, 20);
        bar.AddItem(c.left, "", RGB(0, 0, 255));
        bar.AddItem(c.right, "", RGB(255, 255, 0));
        parent.show();
        const int stop = bar.BoundaryPositions().at(0);
        // The spies attach after the items are in, so their counts cover the drag alone.
        QSignalSpy changed(&bar, &CPercentageCtrl::percentageChanged);
        QSignalSpy dropped(&bar, &CPercentageCtrl::percentageDrop);
        press(bar, stop);
        ASSERT_TRUE(bar.dragging());
        for (int x : c.moves)
            move(bar, x);
        EXPECT_EQ(bar.GetItemValue(0), c.first);
        EXPECT_EQ(bar.GetItemValue(1), c.second);
        EXPECT_NEAR(bar.item(0).fraction, c.share, 1e-9);
        EXPECT_NEAR(bar.item(1).fraction, 1.0 - c.share, 1e-9);
        // One signal for each move, also for a move cut off at an end. Its argument is the index
        // of the item left of the stop.
        ASSERT_EQ(changed.count(), int(c.moves.size()));
        for (const QList<QVariant>& signal : changed)
            EXPECT_EQ(signal.at(0).toInt(), 0);
        EXPECT_EQ(dropped.count(), 0);
        release(bar, c.moves.back());
        ASSERT_EQ(dropped.count(), 1);
        EXPECT_EQ(dropped.first().at(0).toInt(), 0);
        EXPECT_FALSE(bar.dragging());
    }
}

// With the stop at 90, presses from 87 to 93 start a drag; 86 and 94 do not.
TEST_F(PercentageBar, StopsAreHitWithinThreePixels)
{
    CPercentageCtrl bar;
    bar.resize(200, 20);
    bar.AddItem(45, "", RGB(0, 0, 255));
    bar.AddItem(55, "", RGB(255, 255, 0));
    EXPECT_EQ(bar.BoundaryPositions(), std::vector<int> { 90 });
    struct Case {
        int x;
        bool drags;
    } cases[] = { { 86, false }, { 87, true }, { 90, true }, { 93, true }, { 94, false } };
    for (const Case& c : cases) {
        press(bar, c.x);
        EXPECT_EQ(bar.dragging(), c.drags) << c.x;
        // Ends the drag before the next case. Without a move in between the stop is still at 90.
        release(bar, c.x);
    }
    bar.SetStyle(platform::kPercentReadOnly);
    press(bar, 90);
    EXPECT_FALSE(bar.dragging());
    release(bar, 90);

    // The second stop of three items: index 1 in the signals.
    CPercentageCtrl three;
    // As wide as the sum of the values, 64 + 64 + 128 = 256, so one pixel is one unit. Moving the
    // stop from 128 to 192 gives the middle item 192 - 64 = 128, takes 64 from the last and leaves
    // the first alone.
    three.resize(256, 20);
    for (unsigned value : { 64u, 64u, 128u })
        three.AddItem(value, "", RGB(90, 90, 90));
    EXPECT_EQ(three.BoundaryPositions(), (std::vector<int> { 64, 128 }));
    QSignalSpy changed(&three, &CPercentageCtrl::percentageChanged);
    press(three, 128);
    move(three, 192);
    release(three, 192);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().at(0).toInt(), 1);
    EXPECT_EQ(three.GetItemValue(0), 64u);
    EXPECT_EQ(three.GetItemValue(1), 128u);
    EXPECT_EQ(three.GetItemValue(2), 64u);
}

TEST_F(PercentageBar, EmptyBarsAndSumsOfZeroNeitherCrashNorDivideByZero)
{
    // A sum of 0 shares the bar equally; a drag then has no value to move.
    CPercentageCtrl bar;
    bar.resize(200, 20);
    bar.AddItem(0, "%.0f", RGB(0, 0, 255));
    bar.AddItem(0, "%.0f", RGB(255, 255, 0));
    EXPECT_DOUBLE_EQ(bar.item(0).fraction, 0.5);
    EXPECT_EQ(bar.BoundaryPositions(), std::vector<int> { 100 });
    press(bar, 100);
    move(bar, 150);
    release(bar, 150);
    EXPECT_EQ(bar.GetItemValue(0), 0u);
    EXPECT_EQ(bar.GetItemValue(1), 0u);
    // Grabbing renders the bar at once, so the paint code meets the sum of 0 although the bar was
    // never shown.
    bar.grab();

    // A bar without width or without items.
    CPercentageCtrl flat;
    // With a width of 0 there are no pixels to turn a move into a value, so the first item must
    // keep its 3.
    flat.resize(0, 20);
    flat.AddItem(3, "%.0f", RGB(0, 0, 255));
    flat.AddItem(0, "%.0f", RGB(0, 0, 255));
    flat.AddItem(0, "%.0f", RGB(0, 0, 255));
    press(flat, 0);
    move(flat, 5);
    release(flat, 5);
    EXPECT_EQ(flat.GetItemValue(0), 3u);
    flat.grab();
    CPercentageCtrl none;
    none.resize(100, 20);
    press(none, 0);
    move(none, 5);
    release(none, 5);
    none.grab();
    // An index without an item reads as 0, and below both calls report 0 on the empty bar.
    EXPECT_EQ(none.GetItemValue(0), 0u);
    EXPECT_EQ(none.InsertItem(1, "", 1, 0), 0);
    EXPECT_EQ(none.SetItem(1, "", 0, 0), 0);
}

TEST_F(PercentageBar, LabelsTakeOneNumberOrShowAsTheyStand)
{
    // Dark fills take white text and bright ones black. The last two checks pin the switch between
    // a brightness of 127.8 and 128.4.
    EXPECT_EQ(PercentageTextColour(RGB(0, 0, 255)), RGB(255, 255, 255));
    EXPECT_EQ(PercentageTextColour(RGB(255, 255, 0)), RGB(0, 0, 0));
    EXPECT_EQ(PercentageTextColour(RGB(0, 214, 0)), RGB(0, 0, 0));       // 128.4 with green at 0.6
    EXPECT_EQ(PercentageTextColour(RGB(0, 213, 0)), RGB(255, 255, 255)); // 127.8

    // The label sees the value times the scale, not the share: 50 with 2.5 gives 125.0, and the
    // lone item shows 50% though it fills the bar. Only a single conversion that fits a double is
    // filled in. Other conversions, a second one or a stray percent sign leave the label as
    // written, since printf with mismatched arguments is undefined.
    struct Case {
        const char* label;
        double scale;
        const char* text;
    } cases[] = {
        { "%.0f%%", 1, "50%" },      { "%.1f", 2.5, "125.0" },  { "%g MB", 1, "50 MB" },    { "100%%", 1, "100%" },
        { "%d", 1, "%d" },           { "%s", 1, "%s" },         { "%n", 1, "%n" },          { "%*f", 1, "%*f" },
        { "%Lf", 1, "%Lf" },         { "%f %f", 1, "%f %f" },   { "50%", 1, "50%" },        { "", 1, "" },
    };
    for (const Case& c : cases) {
        CPercentageCtrl bar;
        bar.resize(300, 20);
        bar.AddItem(50, c.label, RGB(0, 0, 255));
        bar.SetScale(c.scale);
        EXPECT_EQ(bar.LabelText(0, 300).toStdString(), c.text) << c.label;
    }

    CPercentageCtrl narrow;
    narrow.AddItem(1234567, "%.0f bytes", RGB(0, 0, 255));
    narrow.SetStyle(platform::kPercentShortenLabels);
    const QString shortened = narrow.LabelText(0, 40);
    EXPECT_TRUE(shortened.endsWith("...")) << shortened.toStdString();
    // The full text, "1234567 bytes", has 13 characters, so fewer than 12 with the dots means that
    // characters were really dropped.
    EXPECT_LT(shortened.size(), 12);
    // However narrow the segment, the first character stays.
    for (int length : { 1, 5, 12 })
        EXPECT_EQ(narrow.LabelText(0, length).toStdString(), "1...") << length;
}

TEST_F(PercentageBar, GrabsHorizontalAndVertical)
{
    QWidget panel;
    panel.resize(330, 140);
    auto* bar = new CPercentageCtrl(&panel);
    bar->setGeometry(4, 4, 300, 24);
    bar->AddItem(60, "%.0f%%", RGB(0, 0, 255));
    bar->AddItem(30, "%.0f%%", RGB(255, 255, 0));
    bar->AddItem(10, "%.0f%%", RGB(161, 77, 87));
    auto* red = new CPercentageCtrl(&panel);
    red->setGeometry(4, 34, 300, 18);
    red->AddItem(200, "%.0f", RGB(255, 0, 0));
    red->AddItem(55, "", RGB(255, 255, 255));
    auto* brightness = new CPercentageCtrl(&panel);
    brightness->SetStyle(platform::kPercentVertical | platform::kPercentVerticalText | platform::kPercentClipLabels);
    brightness->setGeometry(310, 4, 16, 130);
    brightness->AddItem(70, "%.0f", RGB(40, 40, 40));
    brightness->AddItem(30, "", RGB(230, 230, 230));
    panel.show();
    QApplication::processEvents();
    const QImage image = panel.grab().toImage();
    save(panel, "engine-percentage.png");
    // The last segment reaches the end of the bar.
    EXPECT_EQ(image.pixelColor(4 + 297, 4 + 12), QColor(161, 77, 87));
    // Item 0 takes 70 of 100, the upper 91 of 130 pixels, so row 127 belongs to item 1: a vertical
    // bar fills from the top down.
    EXPECT_EQ(image.pixelColor(310 + 8, 4 + 127), QColor(230, 230, 230));
}
