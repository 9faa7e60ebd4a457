// The custom colour page of the "Select Color" sheet: an RGB cube and a hue-saturation wheel
// with a brightness bar, six number boxes, and the old and new colours side by side.
#pragma once

#include "platform/colorgeometry.h"
#include "platform/gdi.h"
#include "platform/ui/numedit.h"
#include "platform/webcolors.h"

#include <QImage>
#include <QLineEdit>
#include <QWidget>

#include <string>

class QToolButton;

namespace platform {

// Where the two programs' custom colour pages differ: the size of the square markers and how HSB
// turns into RGB. Both find the colour box over the cube alike.
struct CustomColorStyle {
    int markerSize;
    ColorArithmetic arithmetic;
};
constexpr CustomColorStyle kProgramCustomColor { 11, ColorArithmetic::Quotient };
constexpr CustomColorStyle kEditorCustomColor { 10, ColorArithmetic::Reciprocal };

class CColorPickerDlg : public QWidget {
    Q_OBJECT
public:
    // Edits the shared colour and its six-digit hexadecimal text; the caller owns both.
    CColorPickerDlg(COLORREF* color, std::string* hexText, QWidget* parent = nullptr,
        CustomColorStyle style = kProgramCustomColor);

    // Takes the shared colour again (another page may have changed it) and shows it.
    void OnSetActive();
    // Rebuilds the cube and wheel pictures in the current button-face colour.
    void OnSysColorChange();

    RgbTriple Rgb() const { return { m_red, m_green, m_blue }; }
    HsvTriple Hsv() const { return { m_hue, m_saturation, m_brightness }; }
    int DragMode() const { return m_hsvDrag; }
    bool RgbDragging() const { return m_rgbDrag; }

    // Where things are, in this page's coordinates (for tests and people who look).
    QPoint WheelCentre() const { return m_wheelCentre; }
    QRect BrightnessBar() const { return m_bar; }
    QRect WheelMarker() const { return m_wheelMarker; }
    QRect AxisMarker(int axis) const { return m_axisMarker[axis]; }
    QPoint CubeCorner() const { return m_corner; }
    QPoint AxisEnd(int axis) const { return m_axisEnd[axis]; }
    // The colour box: 0 to 2 the points on the red, green and blue axes, 3 red+green, 4 red+blue,
    // 5 green+blue, 6 all three, 7 the black corner.
    QPoint BoxCorner(int corner) const { return m_box[corner]; }
    const QImage& CubePicture() const { return m_cube; }
    const QImage& WheelPicture() const { return m_wheel; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildPictures();
    void computeMarkers();
    void computeBox();
    void setSpinPositions();
    void writeResult();
    void refresh();
    void applyHsvPoint(QPoint point);
    void applyRgbPoint(QPoint point);
    void onNumberChanged(int box, const QString& text);

    CustomColorStyle m_style;
    COLORREF* m_color;
    std::string* m_hex;
    QImage m_cube;
    QImage m_wheel;
    QPoint m_cubeOrigin;
    QPoint m_wheelOrigin;
    QPoint m_wheelCentre;
    QRect m_bar;
    QRect m_wheelMarker;
    QRect m_barMarker;
    int m_hsvDrag = 0;
    bool m_rgbDrag = false;
    int m_dragAxis = 0;
    int m_hue = 0, m_saturation = 0, m_brightness = 0;
    int m_red = 0, m_green = 0, m_blue = 0;
    int m_oldRed = 0, m_oldGreen = 0, m_oldBlue = 0;
    QPoint m_corner;
    QPoint m_axisEnd[3];
    int m_axisLength[3] = {};
    QPoint m_axisPoint[3];
    QRect m_axisMarker[3];
    QPoint m_box[8];
    QRect m_rgbArea, m_hsbArea, m_oldSwatch, m_newSwatch;
    QLineEdit* m_edits[6] = {};
    CIntSpinButton* m_spins[6] = {};
    bool m_initialised = false;
    bool m_updating = false;
};

} // namespace platform
