// The Canvas Size, Rotate Canvas and Resize dialogs.
#pragma once

#include "engine/dialogs/document/ResizeValues.h"
#include "engine/dialogs/ui/EffectDialogKit.h"
#include "engine/document/SizeDialogCommands.h"

#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace engine {

constexpr unsigned IDD_CANVAS_SIZE = 30227;
constexpr int IDC_SIZE_WIDTH = 1386;
constexpr int IDC_SIZE_HEIGHT = 1307;
constexpr int IDC_SIZE_WIDTH_UNIT = 33031;
constexpr int IDC_SIZE_HEIGHT_UNIT = 33030;
constexpr int IDC_CANVAS_WHITE = 1322;
constexpr int IDC_CANVAS_BACKGROUND = 981;
constexpr int IDC_CANVAS_POSITION = 1423;
inline constexpr const char* kCanvasSection = "canvas";

class CCanvasSizeDlg : public effects::CPositionedDialog {
public:
    // The canvas size and the horizontal resolution; the new size is left in the values on OK.
    CCanvasSizeDlg(QWidget* parent, CanvasSizeValues& values);

    DimensionMeasure widthMeasure;
    DimensionMeasure heightMeasure;

protected:
    void accept() override;

private:
    void readControls();
    void OnSizeTyped(bool width);
    void OnUnitChanged(bool width);

    CanvasSizeValues& values_;
    SizeUnit widthUnit_ = kSizePixels;
    SizeUnit heightUnit_ = kSizePixels;
    bool bound_ = false;
    QLineEdit* widthEdit_ = nullptr;
    QLineEdit* heightEdit_ = nullptr;
    QComboBox* widthUnitCombo_ = nullptr;
    QComboBox* heightUnitCombo_ = nullptr;
    QComboBox* anchorCombo_ = nullptr;
    QButtonGroup* contents_ = nullptr;
};

constexpr unsigned IDD_ROTATE_CANVAS = 30284;
constexpr int IDC_ROTATE_ANGLE = 118;
constexpr int IDC_ROTATE_SLIDER = 1460;
constexpr int IDC_ROTATE_ANTIALIAS = 1417;

// An angle and whether to smooth the turned edges. No command turns the canvas by an angle yet,
// so nothing opens it.
class CRotateCanvasDlg : public effects::CPositionedDialog {
public:
    explicit CRotateCanvasDlg(QWidget* parent);
    double angle = 0.0;
    bool antialias = true;

protected:
    void accept() override;

private:
    QLineEdit* angleEdit_ = nullptr;
    QSlider* slider_ = nullptr;
    QCheckBox* antialias_ = nullptr;
};

constexpr unsigned IDD_RESIZE = 318;
constexpr int IDC_RESIZE_QUALITY = 1388;
constexpr int IDC_RESIZE_CONSTRAINT = 1384;
constexpr int IDC_RESIZE_RESOLUTION = 1389;
constexpr int IDC_RESIZE_RESOLUTION_UNIT = 33032;
constexpr int IDC_RESIZE_PRESENT_WIDTH = 1381;
constexpr int IDC_RESIZE_PRESENT_HEIGHT = 1382;
constexpr int IDC_RESIZE_FILE_SIZE = 1383;
constexpr int IDC_RESIZE_ESTIMATE = 1385;
inline constexpr const char* kResizeSection = "image size";

class CResizeDlg : public effects::CPositionedDialog {
public:
    // The canvas size, the file's size and the resolution; the new size, resolution and
    // quality are left in the values on OK.
    CResizeDlg(QWidget* parent, ResizeDialogValues& values);

    const ResizeValues& Values() const { return sizes_; }

protected:
    void accept() override;

private:
    void readControls();
    ResizeConstraint constraint() const;
    // A typed size; refused ones beep and put the text back as it stood.
    void OnSizeTyped(bool width);
    void OnConstraintChanged();
    void OnUnitChanged(bool width);
    void OnResolutionTyped();
    void OnResolutionUnitChanged();
    void showEstimate();
    void showSide(bool width);

    ResizeDialogValues& values_;
    ResizeValues sizes_;
    bool bound_ = false;
    QString widthText_;
    QString heightText_;
    QLineEdit* widthEdit_ = nullptr;
    QLineEdit* heightEdit_ = nullptr;
    QLineEdit* resolutionEdit_ = nullptr;
    QComboBox* widthUnitCombo_ = nullptr;
    QComboBox* heightUnitCombo_ = nullptr;
    QComboBox* resolutionUnitCombo_ = nullptr;
    QComboBox* constraintCombo_ = nullptr;
    QComboBox* qualityCombo_ = nullptr;
    QLabel* estimate_ = nullptr;
};

} // namespace engine
