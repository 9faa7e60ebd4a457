// The colour field offscreen: coordinates of every axis against the reference script, the axis
// resets, who is told of a change and in what order, keys, drags, the rendered field, and fields
// too small to hold a ramp.
#include "engine/dialogs/ui/CPainterPaletteWnd.h"

#include "engine/pixel/colorspace.h"
#include "tests/engine/pixel/hsv_reference.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTest>

#include <memory>
#include <vector>

namespace engine {
namespace {

// Drives the colour field as a real widget with no person at the screen and checks what it
// reports, how it answers keys and drags, and which pixels it draws. The fixture builds an
// application and a parent widget for each test, makes fields on that parent, and records their
// change signals in one shared list. Tests therefore clear the list before the step whose notices
// they count. Two global arguments feed the application, which keeps referring to them while it
// lives. A last test, outside the fixture, draws triangles straight into images.
int g_argc = 1;
char g_name[] = "test";
char* g_argv[] = { g_name, nullptr };

// One recorded change signal. The defaulted comparison lets a whole list be matched at once, which
// checks receivers, ids, colours and order together.
struct Notice {
    QObject* receiver;
    platform::UINT id;
    platform::COLORREF colour;
    bool operator==(const Notice&) const = default;
};

// Builds the application before any widget and takes it down after the parent, because a QWidget
// cannot exist without a QApplication.
class ColourField : public ::testing::Test {
protected:
    void SetUp() override
    {
        app_ = std::make_unique<QApplication>(g_argc, g_argv);
        parent_ = std::make_unique<QWidget>();
        parent_->resize(300, 200);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the widget has to go while the application still lives.
        parent_.reset();
        app_.reset();
    }
    // A field of w x h at (10, 10) with control id 1002, its notices recorded.
    CPainterPaletteWnd* make(int w, int h, platform::UINT id = 1002)
    {
        auto* field = new CPainterPaletteWnd;
        // The rectangle holds edges rather than a size, hence 10 + w and 10 + h. EXPECT is used
        // because an ASSERT cannot return from a function that has a result.
        EXPECT_TRUE(field->Create(0x10000000 | 0x0200, { 10, 10, 10 + w, 10 + h }, parent_.get(), id));
        // The field is also the context object of the connection, so deleting the field drops the
        // lambda with it.
        QObject::connect(field, &CPainterPaletteWnd::PainterPaletteChanged, field,
            [this](QObject* to, platform::UINT from, const PAINTERPALETTENOTIFY& n) {
                // The id arrives twice, as an argument and inside the structure. They must agree,
                // and one copy is kept.
                EXPECT_EQ(n.idFrom, from);
                notices_.push_back({ to, from, n.colour });
            });
        return field;
    }
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<QWidget> parent_;
    std::vector<Notice> notices_;
};

TEST_F(ColourField, CoordinatesAndColoursOfEveryAxisFollowTheReference)
{
    // Each row is text: c[1] the axis, c[2] to c[4] the colour given, c[5] to c[7] the expected x,
    // y and third coordinate, c[8] the colour read back.
    const auto& cases = testsupport::HsvReference("field");
    if (cases.empty())
        GTEST_SKIP() << "python3 is not installed";
    CPainterPaletteWnd* field = make(100, 80);
    for (const auto& c : cases) {
        const int axis = std::stoi(c[1]);
        const platform::COLORREF colour = platform::RGB(std::stoi(c[2]), std::stoi(c[3]), std::stoi(c[4]));
        SCOPED_TRACE("axis " + c[1] + " colour " + c[2] + " " + c[3] + " " + c[4]);
        // The 0x80 bit forces a reset even when the axis stays the same, so a case does not start
        // from the coordinates the previous one left.
        field->SetAxis(axis | 0x80);
        ASSERT_EQ(field->Axis(), axis);
        // Worked out before SetColor, since a notice is due just when a coordinate differs from
        // the expected one. A colour whose coordinates equal those after the reset is set
        // silently.
        const bool moves = field->X() != std::stoi(c[5]) || field->Y() != std::stoi(c[6])
            || field->Third() != std::stoi(c[7]);
        notices_.clear();
        field->SetColor(colour);
        EXPECT_EQ(field->X(), std::stoi(c[5]));
        EXPECT_EQ(field->Y(), std::stoi(c[6]));
        EXPECT_EQ(field->Third(), std::stoi(c[7]));
        EXPECT_EQ(field->GetColor(), std::stoul(c[8]));
        // The notice carries the colour read back, not the one given.
        if (moves)
            EXPECT_EQ(notices_, (std::vector<Notice> { { parent_.get(), 1002, field->GetColor() } }));
        else
            EXPECT_TRUE(notices_.empty());
        notices_.clear();
        field->SetColor(colour);
        EXPECT_TRUE(notices_.empty()) << "the shown colour set again";
    }
}

TEST_F(ColourField, AxisChangesOnlyForANewOrForcedAxis)
{
    CPainterPaletteWnd* field = make(100, 80);
    ASSERT_EQ(field->Axis(), 0); // Create resets to the first axis
    // From axis `from` showing `colour`, SetAxis(value) leaves the axis, x and third coordinate.
    struct Transition {
        // The starting state is an axis and a colour; the colour matters because nonzero
        // coordinates are what tell a reset from coordinates that were kept.
        int from;
        platform::COLORREF colour;
        int value;
        int axis, x, third;
    };
    // The low seven bits name the axis and 0x80 forces the reset. With red 77 and blue 20 on axis
    // 0, third is 77 and x is 20; value 0 keeps both, 0x80 zeroes both. Values 6, 127 and 0xFF
    // name no axis and change nothing, even with the force bit.
    const Transition transitions[] = {
        { 0, platform::RGB(77, 10, 20), 0, 0, 20, 77 },
        { 0, platform::RGB(77, 10, 20), 0x80, 0, 0, 0 },
        { 0, platform::RGB(77, 10, 20), 6, 0, 20, 77 },
        { 0, platform::RGB(77, 10, 20), 127, 0, 20, 77 },
        { 0, platform::RGB(77, 10, 20), 0xFF, 0, 20, 77 },
        { 0, platform::RGB(77, 10, 20), 2, 2, 0, 0 },
        { 5, platform::RGB(255, 0, 0), 5, 5, 0, 1000 },
        { 5, platform::RGB(0, 255, 0), 0x85, 5, 0, 0 },
        { 5, platform::RGB(0, 255, 0), 0x84, 4, 0, 0 },
    };
    for (const Transition& t : transitions) {
        // Forced, so that the row begins on its own axis whatever the row before it left behind.
        field->SetAxis(t.from | 0x80);
        field->SetColor(t.colour);
        notices_.clear();
        field->SetAxis(t.value);
        EXPECT_EQ(field->Axis(), t.axis) << t.value;
        EXPECT_EQ(field->X(), t.x) << t.value;
        EXPECT_EQ(field->Third(), t.third) << t.value;
        // A reset sends no notice, even where it moves x from 20 to 0.
        EXPECT_TRUE(notices_.empty());
    }
}

TEST_F(ColourField, ChangesGoToThePartnersThenTheParent)
{
    // Plain objects will do as partners, because the test reads them as the receiver named in the
    // signal.
    QObject first, second;
    CPainterPaletteWnd* field = make(100, 80);
    field->SetPartners(&first, &second);
    field->SetColor(platform::RGB(1, 2, 3));
    const platform::COLORREF c = platform::RGB(1, 2, 3);
    EXPECT_EQ(notices_, (std::vector<Notice> { { &first, 1002, c }, { &second, 1002, c }, { parent_.get(), 1002, c } }));
    // The answer is 0 when the field has both an id and a parent; the cases below give -1 when
    // either is lacking.
    EXPECT_EQ(field->NotifyColorChanged(c), 0);

    notices_.clear();
    // An empty partner slot is skipped, which leaves two notices, the remaining partner's first.
    field->SetPartners(nullptr, &second);
    field->SetColor(platform::RGB(4, 5, 6));
    EXPECT_EQ(notices_.size(), 2u);
    EXPECT_EQ(notices_.front().receiver, &second);

    // Control id 0 tells no one.
    notices_.clear();
    CPainterPaletteWnd* silent = make(100, 80, 0);
    silent->SetPartners(&first, nullptr);
    silent->SetColor(platform::RGB(9, 9, 9));
    EXPECT_EQ(silent->GetColor(), platform::RGB(9, 9, 9));
    EXPECT_TRUE(notices_.empty());
    EXPECT_EQ(silent->NotifyColorChanged(0), -1);

    // Without a parent only the partners hear, and the answer is -1.
    notices_.clear();
    // Made by hand because make() always passes the parent, so it needs its own connection to the
    // list.
    CPainterPaletteWnd orphan;
    orphan.Create(0, { 0, 0, 50, 50 }, nullptr, 7);
    QObject::connect(&orphan, &CPainterPaletteWnd::PainterPaletteChanged, &orphan,
        [this](QObject* to, platform::UINT id, const PAINTERPALETTENOTIFY& n) { notices_.push_back({ to, id, n.colour }); });
    orphan.SetPartners(&first, nullptr);
    // The colour handed in is passed on as it is: the notice carries 5 although the field was
    // never set to it.
    EXPECT_EQ(orphan.NotifyColorChanged(5), -1);
    EXPECT_EQ(notices_, (std::vector<Notice> { { &first, 7, 5 } }));
}

TEST_F(ColourField, KeysMoveTheMarkerWithinTheField)
{
    CPainterPaletteWnd* field = make(100, 80);
    field->SetAxis(5);
    field->SetColor(platform::RGB(255, 255, 255)); // third 1000, x 0, y 0
    // The notice count is a running total, so a press that changes nothing repeats the number of
    // the row before.
    struct Press {
        Qt::Key key;
        int x, y;
        size_t notices; // in total so far
    };
    // Page Up, Page Down, Home and End jump to the top right, bottom right, top left and bottom
    // left corners. Arrows move by one and stop at the limits 0..3599 and 0..1000, with y growing
    // upwards.
    const Press presses[] = {
        { Qt::Key_PageUp, 3599, 1000, 1 }, { Qt::Key_PageUp, 3599, 1000, 1 }, { Qt::Key_Right, 3599, 1000, 1 },
        { Qt::Key_Up, 3599, 1000, 1 }, { Qt::Key_Left, 3598, 1000, 2 }, { Qt::Key_Down, 3598, 999, 3 },
        { Qt::Key_PageDown, 3599, 0, 4 }, { Qt::Key_Down, 3599, 0, 4 }, { Qt::Key_Home, 0, 1000, 5 },
        { Qt::Key_Left, 0, 1000, 5 }, { Qt::Key_End, 0, 0, 6 }, { Qt::Key_A, 0, 0, 6 }, { Qt::Key_Up, 0, 1, 7 },
    };
    // Setting white moved the third coordinate to 1000 and was reported, so the totals have to
    // start again from zero.
    notices_.clear();
    for (const Press& p : presses) {
        QTest::keyClick(field, p.key);
        EXPECT_EQ(field->X(), p.x) << p.key;
        EXPECT_EQ(field->Y(), p.y) << p.key;
        EXPECT_EQ(notices_.size(), p.notices) << p.key;
    }
    // The last press leaves x 0 and y 1 with third 1000: hue 0, saturation 1/1000 and full value.
    EXPECT_EQ(notices_.back().colour, HsvToColorRef(0, 0.001, 1.0));
}

TEST_F(ColourField, DraggingClampsToTheFieldEdges)
{
    parent_->show();
    CPainterPaletteWnd* field = make(103, 53); // field 3..100 by 3..50
    field->SetAxis(4);
    struct Drag {
        QPoint at;
        int x, y;
    };
    // Points beyond the edges clamp to the nearest one, and y is measured up from the bottom edge
    // at 50. Fractions round up: one pixel in from the bottom left gives 3599 / 97 = 37.1, so 38,
    // and 1000 / 47 = 21.3, so 22.
    const Drag drags[] = {
        { { 3, 50 }, 0, 0 }, { { -40, 90 }, 0, 0 }, { { 100, 3 }, 3599, 1000 }, { { 200, -5 }, 3599, 1000 },
        { { 52, 27 }, 1819, 490 }, { { 4, 49 }, 38, 22 }, // ceil(49 × 3599 / 97), ceil(23 × 1000 / 47)
    };
    for (const Drag& d : drags) {
        // Each drag starts from the same point inside the field, so the result depends on where
        // the pointer goes.
        QTest::mousePress(field, Qt::LeftButton, {}, QPoint(50, 25));
        QTest::mouseMove(field, d.at);
        EXPECT_EQ(field->X(), d.x) << d.at.x() << "," << d.at.y();
        EXPECT_EQ(field->Y(), d.y) << d.at.x() << "," << d.at.y();
        // Drops whatever the press and the move reported, so the count covers the release alone.
        notices_.clear();
        QTest::mouseRelease(field, Qt::LeftButton, {}, d.at);
        EXPECT_EQ(notices_.size(), 1u) << "the release tells the colour once";
    }
    // A press outside the field starts no drag.
    field->SetAxis(0x84);
    // The field begins at 3, so (1, 1) lies in the border. The forced reset put x at 0, and a drag
    // to (50, 25) would have changed it.
    QTest::mousePress(field, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseMove(field, QPoint(50, 25));
    EXPECT_EQ(field->X(), 0);
    QTest::mouseRelease(field, Qt::LeftButton, {}, QPoint(50, 25));
    // Keys are ignored during a drag.
    QTest::mousePress(field, Qt::LeftButton, {}, QPoint(3, 50));
    // Page Up would take x to 3599 if it were heard; the press at the left edge left it at 0.
    QTest::keyClick(field, Qt::Key_PageUp);
    EXPECT_EQ(field->X(), 0);
    QTest::mouseRelease(field, Qt::LeftButton, {}, QPoint(3, 50));
}

TEST_F(ColourField, RendersTheHueRampOnAxesFourAndFive)
{
    CPainterPaletteWnd* field = make(130, 70); // field 3..127 by 3..67: 125 x 65
    field->SetAxis(5);
    field->SetColor(platform::RGB(255, 255, 255)); // value 1000
    ASSERT_EQ(field->Third(), 1000);
    // Grabbing makes the widget paint without being shown, so the picture read next holds the
    // current state.
    field->grab().save(QString(TESS_BUILD_DIR) + "/colourfield_axis5.png");
    const QImage& dib = field->Dib();
    // Three bytes for each of the 125 columns, the same layout as a row of the picture, so the two
    // compare byte by byte.
    std::vector<unsigned char> ramp(3 * 125);
    FillHueRamp(ramp.data(), 125, 1.0, 1.0);
    const int markerColumns[] = { 3, 4, 5, 6, 7, 8, 9 }; // the marker sits at the bottom left
    for (int x = 0; x < 125; ++x) {
        // Row 3 is the top of the field, where saturation is full, so it must equal the pure hue
        // ramp.
        const uchar* top = dib.constScanLine(3) + 3 * (3 + x);
        EXPECT_TRUE(std::equal(top, top + 3, ramp.data() + 3 * x)) << "top row, column " << x;
        if (std::find(std::begin(markerColumns), std::end(markerColumns), 3 + x) != std::end(markerColumns))
            continue;
        const uchar* bottom = dib.constScanLine(67) + 3 * (3 + x);
        // The AND of the three bytes is 255 just when each of them is 255, which means white:
        // saturation 0 at full value.
        EXPECT_EQ(bottom[0] & bottom[1] & bottom[2], 255) << "bottom row, column " << x;
    }
    // The marker over white is black.
    const QRgb marker = dib.pixel(3, 62);
    EXPECT_EQ(qRed(marker) | qGreen(marker) | qBlue(marker), 0);

    // Axis 4: brightness rises upwards, so the bottom row is black and the marker over it white.
    field->SetAxis(4);
    field->SetColor(platform::RGB(255, 0, 0)); // saturation 1000, hue 0, value 1000: top left
    field->grab().save(QString(TESS_BUILD_DIR) + "/colourfield_axis4.png");
    // Starting at 20 keeps the samples clear of the marker in the top left corner.
    for (int x = 20; x < 125; x += 13) {
        const uchar* bottom = field->Dib().constScanLine(67) + 3 * (3 + x);
        EXPECT_EQ(bottom[0] | bottom[1] | bottom[2], 0) << x;
        const uchar* top = field->Dib().constScanLine(3) + 3 * (3 + x);
        EXPECT_TRUE(std::equal(top, top + 3, ramp.data() + 3 * x)) << x;
    }
    field->SetColor(platform::RGB(0, 0, 0)); // value 0: bottom left, over black
    field->grab();
    const QRgb light = field->Dib().pixel(3, 62);
    EXPECT_EQ(qRed(light) & qGreen(light) & qBlue(light), 255);

    // Axes 0 to 3 show the button face inside the frame.
    field->SetAxis(3);
    field->grab();
    EXPECT_EQ(field->Dib().pixelColor(60, 20), field->palette().color(QPalette::Button));
}

TEST_F(ColourField, TinyFieldsDrawAndMapWithoutDividingByZero)
{
    parent_->show();
    // The field runs from 3 to the size less 3. A size of 6 gives 3..3, with no extent to divide
    // by, and 5 gives 3..2, where the far edge lies before the near one.
    const QSize sizes[] = { { 16, 40 }, { 12, 40 }, { 8, 8 }, { 6, 6 }, { 5, 5 }, { 1, 1 }, { 40, 6 }, { 40, 5 }, { 0, 0 } };
    for (QSize size : sizes) {
        for (int axis : { 4, 5 }) {
            CPainterPaletteWnd* field = make(size.width(), size.height());
            field->SetAxis(axis);
            field->SetColor(platform::RGB(0, 255, 0)); // hue 120, full saturation and value
            field->grab();
            QTest::mousePress(field, Qt::LeftButton, {}, QPoint(3, 3));
            QTest::mouseMove(field, QPoint(size.width(), size.height()));
            QTest::mouseRelease(field, Qt::LeftButton, {}, QPoint(size.width(), size.height()));
            // A field of no extent (6 pixels: left = right = 3) maps every point to 0.
            if (size == QSize(6, 6)) {
                EXPECT_EQ(field->X(), 0);
                EXPECT_EQ(field->Y(), 0);
            }
            // Sent after the release, because keys are ignored while a drag lasts.
            QTest::keyClick(field, Qt::Key_PageUp);
            field->grab();
            delete field;
        }
    }
    // One row high: the row is the bottom row, hue ramp at brightness 0 on axis 4.
    CPainterPaletteWnd* row = make(40, 6);
    // On axis 5 the bottom row has saturation 0, so white shows there; a top row would show a pure
    // hue. Column 30 is well away from the marker at the left.
    row->SetAxis(5);
    row->SetColor(platform::RGB(255, 255, 255));
    row->grab();
    EXPECT_EQ(row->Dib().pixelColor(30, 3), QColor(255, 255, 255));
}

TEST(EdgePainter, TrianglesPointWhereTheirDirectionSays)
{
    // At (20, 20) with size 6 (c = 5): the two corners besides the apex, and a point of the
    // opposite side's middle or corner that must stay clear.
    struct Case {
        // The corners are absolute image points, with the apex at (20, 20) in each case.
        int direction;
        QPoint second, third, clear;
    };
    // Directions 1 to 4 point left, up, right and down, with the base 5 pixels behind the apex.
    // Directions 5 to 8 put the right angle at the apex and point up-left, down-left, up-right and
    // down-right.
    const Case cases[] = {
        { 1, { 25, 25 }, { 25, 15 }, { 19, 20 } }, { 2, { 25, 25 }, { 15, 25 }, { 20, 19 } },
        { 3, { 15, 15 }, { 15, 25 }, { 21, 20 } }, { 4, { 15, 15 }, { 25, 15 }, { 20, 21 } },
        { 5, { 25, 20 }, { 20, 25 }, { 25, 25 } }, { 6, { 25, 20 }, { 20, 15 }, { 25, 15 } },
        { 7, { 15, 20 }, { 20, 25 }, { 15, 25 } }, { 8, { 15, 20 }, { 20, 15 }, { 15, 15 } },
    };
    CEdgePainter edges;
    for (const Case& c : cases) {
        QImage image(40, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the image is read.
            QPainter painter(&image);
            edges.DrawTriangle(painter, 20, 20, c.direction, 6, platform::RGB(0, 0, 0), platform::RGB(255, 0, 0));
        }
        // The outline reaches each corner, give or take the rasteriser's last pixel.
        auto nearCorner = [&image](QPoint p) {
            // Searches the 3 x 3 pixels around the corner for the outline colour.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (image.pixelColor(p + QPoint(dx, dy)) == QColor(Qt::black))
                        return true;
            return false;
        };
        for (QPoint p : { QPoint(20, 20), c.second, c.third })
            EXPECT_TRUE(nearCorner(p)) << c.direction << " at " << p.x() << "," << p.y();
        // The average of the three corners lies inside the triangle and must have the fill colour.
        // For direction 1 it is (70 / 3, 60 / 3), rounded to (23, 20).
        EXPECT_EQ(image.pixelColor((QPoint(20, 20) + c.second + c.third) / 3), QColor(Qt::red)) << c.direction;
        EXPECT_EQ(image.pixelColor(c.clear), QColor(Qt::white)) << c.direction;
    }
    // Directions outside 1 to 8 draw nothing. Both colours are black, so a drawn apex would show
    // on the white image.
    for (int direction : { 0, 9, -1 }) {
        QImage image(40, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            edges.DrawTriangle(painter, 20, 20, direction, 6, 0, 0);
        }
        EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::white)) << direction;
    }
}

} // namespace
} // namespace engine
