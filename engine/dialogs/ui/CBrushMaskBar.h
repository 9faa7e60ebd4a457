// The editor's brush and mask bar: quick-paint mode and opacity, the custom brush with its
// preview, hardness and angle, the preset-brush picker, the pressure switches and the colour
// mask. Made with the editor frame, where only its values are read; its controls exist once
// its window is set up.
#pragma once

#include "engine/dialogs/document/BrushMask.h"
#include "engine/ui/DialogBars.h"

#include <QPoint>
#include <QString>

#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

namespace platform {
class CIntSpinButton;
class CPercentageCtrl;
} // namespace platform

namespace engine {

constexpr unsigned IDD_BRUSH_MASK_BAR = 30325;
constexpr unsigned IDC_BMB_PRESET_LABEL = 1578;
constexpr unsigned IDC_BMB_OPACITY_LABEL = 5138;
constexpr unsigned IDC_BMB_OPACITY_EDIT = 1643;
constexpr unsigned IDC_BMB_OPACITY_SPIN = 1679;
constexpr unsigned IDC_BMB_OPACITY_BAR = 1426;
constexpr unsigned IDC_BMB_PAINT_MODE = 1607;
constexpr unsigned IDC_BMB_PREVIEW = 8665;
constexpr unsigned IDC_BMB_MENU_BUTTON = 1013;
constexpr unsigned IDC_BMB_HARDNESS_BAR = 1645;
constexpr unsigned IDC_BMB_ANGLE_BAR = 1646;
constexpr unsigned IDC_BMB_SIZE = 1438;
constexpr unsigned IDC_BMB_PRESSURE_OPACITY = 1726;
constexpr unsigned IDC_BMB_PRESSURE = 1542;
constexpr unsigned IDC_BMB_NO_MASK = 1006;
constexpr unsigned IDC_BMB_PROTECT_MASK = 1011;
constexpr unsigned IDC_BMB_PAINT_ON_MASK = 1018;
constexpr unsigned IDC_BMB_MASK_COLOR = 1019;
constexpr unsigned IDC_BMB_MASK_ANTIALIAS = 1339;
constexpr unsigned IDC_BMB_TOLERANCE_LABEL = 5139;
constexpr unsigned IDC_BMB_TOLERANCE_EDIT = 1644;
constexpr unsigned IDC_BMB_TOLERANCE_SPIN = 1680;
constexpr unsigned IDC_BMB_TOLERANCE_BAR = 1595;
constexpr unsigned ID_BRUSH_SELECT = 8820;
constexpr unsigned ID_BRUSH_SAVE = 8819;
constexpr unsigned ID_BRUSH_SAVE_AS = 8822;
constexpr unsigned IDS_BRUSH_FILTER = 47973;
constexpr unsigned IDS_BRUSH_SAVE_TITLE = 575;
constexpr unsigned IDS_OPACITY_LABEL = 48089;
constexpr unsigned IDS_TOLERANCE_LABEL = 48106;
constexpr unsigned IDS_RADIUS_FORMAT = 48124;

class CBrushMaskBar : public CInitDialogBar {
    Q_OBJECT
public:
    // Reads the values and makes the custom brush when there is none; builds no control.
    explicit CBrushMaskBar(QWidget* parent = nullptr);
    ~CBrushMaskBar() override;

    bool OnInitDialogBar() override;

    const BrushMaskValues& values() const { return values_; }
    QWidget* control(unsigned id) const;
    platform::CPercentageCtrl* Bar(unsigned id) const;
    QWidget* presetPicker() const { return picker_; }
    const QString& opacityLabel() const { return opacityLabel_; }
    const QString& toleranceLabel() const { return toleranceLabel_; }

    // The controls' handlers.
    void OnMaskType(int type);
    void OnMaskColor();
    void OnCheck(unsigned id);
    void OnPaintMode(int index);
    void OnOpacityEdited();
    void OnToleranceEdited();
    // A drag on one of the four percentage bars moved the stop.
    void OnPercentageChanged(platform::CPercentageCtrl* bar, int stop);
    // Presses, moves and the release on the preview, in the preview's coordinates.
    void PreviewPress(QPoint point);
    void PreviewMove(QPoint point, bool shift);
    void PreviewRelease(QPoint point, bool shift);
    bool dragging() const { return dragging_; }
    // The custom-brush menu and its commands; which of them are enabled.
    void OnBrushMenu();
    bool CommandEnabled(unsigned id) const;
    void OnSelect();
    void OnSave();
    void OnSaveAs();

    // How the bar asks for the custom-brush menu's choice (tests answer for it): the command or 0.
    using MenuChooser = unsigned (*)(QMenu& menu, QPoint screen);
    static MenuChooser SetMenuChooser(MenuChooser chooser);

private:
    void setMaskButtons();
    void showOpacity();
    void showTolerance();
    void setBar(platform::CPercentageCtrl* bar, unsigned value, unsigned scale);
    bool shapeFromPoint(QPoint point, bool shift);
    void refreshPreview();
    void toControls();
    // Writes the custom brush there; a failure is told, and false.
    bool saveBrushTo(const std::string& path);

    BrushMaskValues values_;
    QString opacityLabel_;
    QString toleranceLabel_;
    QPoint pressPoint_;
    bool dragging_ = false;
    bool ready_ = false; // the controls exist
    bool exchanging_ = false; // values are being put into the controls

    QWidget* content_ = nullptr;
    QWidget* picker_ = nullptr;
    QLabel* opacityText_ = nullptr;
    QLabel* toleranceText_ = nullptr;
    QLineEdit* opacityEdit_ = nullptr;
    QLineEdit* toleranceEdit_ = nullptr;
    platform::CIntSpinButton* opacitySpin_ = nullptr;
    platform::CIntSpinButton* toleranceSpin_ = nullptr;
    QComboBox* paintMode_ = nullptr;
    QWidget* preview_ = nullptr;
    QToolButton* maskButtons_[3] = {};
    QCheckBox* checks_[4] = {}; // antialias, size, pressure opacity, pressure
    platform::CPercentageCtrl* bars_[4] = {}; // opacity, tolerance, hardness, angle
};

} // namespace engine
