// The custom colour page: number boxes, drags on the cube, wheel and bar, the shared colour
// and its hexadecimal text, and the pictures following the button-face colour.
#include "platform/ui/colorpicker.h"

#include "tests/app/shell/ui/qt_application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace platform;

namespace {

class ColorPicker : public ::testing::Test {
protected:
    QString box(const char* id) { return page->findChild<QLineEdit*>(id)->text(); }
    void typeInto(const char* id, const QString& text) { page->findChild<QLineEdit*>(id)->setText(text); }
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(page.get(), Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), page->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(page.get(), &move);
        QTest::mouseRelease(page.get(), Qt::LeftButton, {}, to);
    }
    void open(platform::COLORREF start)
    {
        colour = start;
        page = std::make_unique<CColorPickerDlg>(&colour, &hex);
        page->show();
    }

    testsupport::TestApplication application;
    platform::COLORREF colour = 0;
    std::string hex = "unchanged";
    std::unique_ptr<CColorPickerDlg> page;
};

} // namespace

TEST_F(ColorPicker, NumberBoxesShowBothModelsAndClampWhatIsTyped)
{
    open(platform::RGB(255, 128, 0));
    const char* ids[6] = { "1049", "1050", "1051", "1010", "1012", "1014" };
    const char* shown[6] = { "255", "128", "0", "30", "255", "255" };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(box(ids[i]), shown[i]) << ids[i];
    EXPECT_EQ(hex, "unchanged"); // nothing written before a change

    typeInto("1051", "64");
    EXPECT_EQ(page->Rgb().blue, 64);
    EXPECT_EQ(colour, platform::RGB(255, 128, 64));
    EXPECT_EQ(hex, "FF8040");
    EXPECT_EQ(box("1010"), QString::number(page->Hsv().hue));
    typeInto("1051", "0");
    EXPECT_EQ(hex, "FF8000");

    struct Case {
        const char* id;
        const char* typed;
        const char* shown;
    } cases[] = { { "1010", "400", "359" }, { "1012", "-5", "0" }, { "1049", "300", "255" }, { "1050", "abc", "0" } };
    for (const Case& c : cases) {
        typeInto(c.id, c.typed);
        EXPECT_EQ(box(c.id), c.shown) << c.id << " " << c.typed;
    }

    // A hue typed into H is the hue the colour gets.
    typeInto("1012", "255");
    typeInto("1014", "255");
    typeInto("1010", "240");
    EXPECT_EQ(colour, platform::RGB(0, 0, 255));
    EXPECT_EQ(hex, "0000FF");
}

TEST_F(ColorPicker, DragsOnTheCubeWheelAndBar)
{
    open(platform::RGB(128, 128, 128));
    EXPECT_EQ(page->Hsv().hue, 0);
    EXPECT_EQ(page->Hsv().saturation, 0);
    EXPECT_EQ(page->WheelMarker().center(), page->WheelCentre());

    // Red marker above the end of the red axis, then below the cube corner.
    drag(page->AxisMarker(0).center(), page->AxisEnd(0) - QPoint(0, 30));
    EXPECT_EQ(page->Rgb().red, 255);
    EXPECT_EQ(colour, platform::RGB(255, 128, 128));
    EXPECT_EQ(hex, "FF8080");
    drag(page->AxisMarker(0).center(), page->CubeCorner() + QPoint(0, 20));
    EXPECT_EQ(page->Rgb().red, 0);
    EXPECT_FALSE(page->RgbDragging());

    // The wheel: straight up from the centre at full radius is hue 90, full saturation.
    drag(page->WheelCentre(), page->WheelCentre() - QPoint(0, 100));
    EXPECT_EQ(page->Hsv().hue, 90);
    EXPECT_EQ(page->Hsv().saturation, 255);
    // The bar: its bottom is brightness 0, above its top 255.
    const QRect bar = page->BrightnessBar();
    drag(bar.center(), QPoint(bar.center().x(), bar.top() + bar.height()));
    EXPECT_EQ(page->Hsv().brightness, 0);
    EXPECT_EQ(colour, platform::RGB(0, 0, 0));
    drag(bar.center(), QPoint(bar.center().x(), bar.top() - 50));
    EXPECT_EQ(page->Hsv().brightness, 255);

    // Inside the HSB box but on neither the wheel nor the bar: no drag.
    const platform::COLORREF before = colour;
    QTest::mousePress(page.get(), Qt::LeftButton, {}, QPoint(bar.left() - 8, bar.top() + 2));
    EXPECT_EQ(page->DragMode(), 0);
    QTest::mouseRelease(page.get(), Qt::LeftButton, {}, QPoint(bar.left() - 8, bar.top() + 2));
    EXPECT_EQ(colour, before);
    page->grab().save(QString(TESS_BUILD_DIR) + "/colorpicker.png");
}

TEST_F(ColorPicker, ActivationTakesTheSharedColourAndPicturesFollowTheButtonFace)
{
    open(platform::RGB(10, 20, 30));
    colour = platform::RGB(0, 255, 0); // changed on another page
    page->OnSetActive();
    EXPECT_EQ(box("1049"), "0");
    EXPECT_EQ(box("1050"), "255");
    EXPECT_EQ(box("1010"), "120");
    EXPECT_EQ(box("1014"), "255");

    QPalette palette = page->palette();
    palette.setColor(QPalette::Button, QColor(200, 170, 230));
    page->setPalette(palette);
    // Outside the hexagon and the disc the pictures show the new face colour.
    EXPECT_EQ(page->CubePicture().pixelColor(0, 0), QColor(200, 170, 230));
    EXPECT_EQ(page->WheelPicture().pixelColor(0, 0), QColor(200, 170, 230));
    EXPECT_EQ(page->CubePicture().pixelColor(102, 108), QColor(0, 0, 0)); // the black corner
}

TEST_F(ColorPicker, EachProgramsMarkersKeepTheirSize)
{
    for (const auto& [style, size] : { std::pair { kProgramCustomColor, 11 }, std::pair { kEditorCustomColor, 10 } }) {
        CColorPickerDlg styled(&colour, &hex, nullptr, style);
        EXPECT_EQ(styled.WheelMarker().size(), QSize(size, size));
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(styled.AxisMarker(axis).size(), QSize(size, size));
    }
}

TEST_F(ColorPicker, BothProgramsFindTheColourBoxAsCrossingsOfLinesThroughTheAxisPoints)
{
    // Page coordinates: the cube's black corner sits at (112, 131). The points on the axes come
    // from the black corner along each axis; the other corners are crossings of lines through
    // them, so their truncations leave the far corners a pixel nearer the black corner than the
    // sums of the three axis vectors would (which put white's far corner at (112, 110)).
    const struct {
        platform::COLORREF colour;
        QPoint box[7]; // red, green, blue points; red+green, red+blue, green+blue, all three
    } cases[] = {
        { platform::RGB(255, 255, 255),
            { { 112, 32 }, { 33, 169 }, { 190, 169 }, { 33, 71 }, { 190, 70 }, { 111, 207 }, { 111, 109 } } },
        { platform::RGB(200, 100, 50),
            { { 112, 54 }, { 81, 146 }, { 127, 138 }, { 81, 69 }, { 127, 61 }, { 95, 153 }, { 95, 75 } } },
    };
    for (const CustomColorStyle style : { kProgramCustomColor, kEditorCustomColor })
        for (const auto& c : cases) {
            colour = c.colour;
            CColorPickerDlg styled(&colour, &hex, nullptr, style);
            ASSERT_EQ(styled.CubeCorner(), QPoint(112, 131));
            for (int corner = 0; corner < 7; ++corner)
                EXPECT_EQ(styled.BoxCorner(corner), c.box[corner])
                    << "marker " << style.markerSize << ", colour " << c.colour << ", corner " << corner;
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_EQ(styled.AxisMarker(axis).topLeft(), c.box[axis] - QPoint(5, 5));
        }

    // The main program's page on white, drawn: the box's far corner lies on the picture.
    colour = platform::RGB(255, 255, 255);
    page = std::make_unique<CColorPickerDlg>(&colour, &hex, nullptr, kProgramCustomColor);
    page->show();
    page->grab().save(QString(TESS_BUILD_DIR) + "/colorpicker-program-white.png");

    // The editor's page on white, drawn: the box's far corner lies on the picture.
    colour = platform::RGB(255, 255, 255);
    page = std::make_unique<CColorPickerDlg>(&colour, &hex, nullptr, kEditorCustomColor);
    page->show();
    page->grab().save(QString(TESS_BUILD_DIR) + "/colorpicker-editor-white.png");

    // A green drag right of the centre measures from the marker's own height: the marker's
    // point, not the middle of its even-sized square.
    colour = platform::RGB(0, 255, 0);
    page->OnSetActive();
    drag(page->AxisMarker(1).center(), page->CubeCorner() + QPoint(20, 0));
    EXPECT_EQ(page->Rgb().green, 110); // 38 of 88 pixels
}
