// The option panels of the crop, rotate, scale, skew and measure tools, and the Object Location
// and Size dialog. The crop, rotate and scale panels show the tool's frame in numbers and hand
// typed numbers straight to the running tool; the tools push their state back while dragging.
#pragma once

#include "engine/dialogs/document/SizeUnits.h"
#include "engine/dialogs/document/TransformPanelValues.h"
#include "engine/dialogs/ui/ToolPanel.h"
#include "engine/document/CropTool.h"
#include "engine/pixel/measure_tool.h"

#include <QDialog>
#include <QPointer>

class QLineEdit;
class QPushButton;
class QSlider;

namespace platform {
class CIntSpinButton;
}

namespace engine {

class CImageDoc;
class CImageObjectView;
class TransformPanelHost;
struct ToolRecord;

constexpr unsigned IDD_CROP_OPTIONS = 379;
constexpr unsigned IDD_ROTATE_OPTIONS = 127;
constexpr unsigned IDD_SCALE_OPTIONS = 30285;
constexpr unsigned IDD_SKEW_OPTIONS = 154;
constexpr unsigned IDD_MEASURE_OPTIONS = 30294;
constexpr unsigned IDD_OBJECT_SIZE = 30237;
constexpr unsigned IDC_APPLY_BUTTON = 1; // Crop, Rotate, Scale, Skew
constexpr unsigned IDC_CLOSE_BUTTON = 2;
constexpr unsigned IDC_UNIT_COMBO = 33031;
constexpr unsigned IDC_SECOND_UNIT_COMBO = 33030;
constexpr unsigned IDC_CROP_X = 1389;
constexpr unsigned IDC_CROP_Y = 1308;
constexpr unsigned IDC_CROP_WIDTH = 1390;
constexpr unsigned IDC_CROP_HEIGHT = 1309;
constexpr unsigned IDC_CROP_LAYER_ONLY = 1724;
constexpr unsigned IDC_ANGLE_EDIT = 118;
constexpr unsigned IDC_ROTATE_TRACKBAR = 1460;
constexpr unsigned IDC_CENTER_X = 1561;
constexpr unsigned IDC_CENTER_Y = 1562;
constexpr unsigned IDC_CENTER_X_SPIN = 1266;
constexpr unsigned IDC_CENTER_Y_SPIN = 1267;
constexpr unsigned IDC_TRANSFORM_ANTIALIAS = 1417;
constexpr unsigned IDC_TRANSFORM_SAME_SIZE = 1567;
constexpr unsigned IDC_SCALE_NEW_WIDTH = 1386;
constexpr unsigned IDC_SCALE_NEW_HEIGHT = 1307;
constexpr unsigned IDC_SCALE_FRAME_WIDTH = 1381;
constexpr unsigned IDC_SCALE_FRAME_HEIGHT = 1382;
constexpr unsigned IDC_MEASURE_DISTANCE = 1561;
constexpr unsigned IDC_MEASURE_ANGLE = 118;
constexpr unsigned IDC_OBJECT_WIDTH = 1307;
constexpr unsigned IDC_OBJECT_HEIGHT = 1386;
constexpr unsigned IDC_OBJECT_CONSTRAINT = 1384;
constexpr unsigned IDC_OBJECT_QUALITY = 1388;

// The tool functions the panels call; tests put recorders in their place.
struct TransformToolCalls {
    void (*cropOrigin)(int x, int y);
    void (*cropSize)(int width, int height);
    void (*rotateAngle)(double degrees, ToolRecord* tool);
    void (*rotateCenter)(int x, int y, ToolRecord* tool);
    void (*scaleSize)(int width, int height, ToolRecord* tool);
    void (*measureUnit)(ToolRecord* tool);
    void (*transformCommit)(ToolRecord* tool, CImageObjectView* view);
};
// Null restores the tools' own functions; returns the previous set.
TransformToolCalls SetTransformToolCalls(const TransformToolCalls* calls);

class CCropOptions : public CToolPanel, public CropPanel {
    Q_OBJECT
public:
    explicit CCropOptions(QWidget* parent = nullptr);

    void SetFromImage(CImageDoc* document) override;
    void SetCropRect(int x, int y, int width, int height) override;
    void SetTool(ToolRecord* tool) override { tool_ = tool; }
    ToolRecord* RunningTool() const { return tool_; }

    // 0 x, 1 y, 2 width, 3 height.
    const DimensionMeasure& Value(int index) const { return rect_[std::size_t(index)]; }
    int Unit() const { return unit_; }
    std::int32_t Resolution() const { return res_; }
    PanelPositionMemory& Position() { return position_; }

protected:
    void BuildControls() override;
    void InitControls() override;
    bool OnResetToolOptions() override;

private:
    void OnEdited(int index);
    void OnUnitChanged();
    void ShowValues();

    std::array<DimensionMeasure, 4> rect_ {};
    std::int32_t res_ = 72;
    int unit_ = kSizePixels;
    int layerOnly_ = 0;
    ToolRecord* tool_ = nullptr;
    std::array<QLineEdit*, 4> edits_ {};
    QComboBox* units_ = nullptr;
    QCheckBox* layerOnlyBox_ = nullptr;
    QPushButton* apply_ = nullptr;
    PanelPositionMemory position_ { "crop" };
};

// What the rotate, scale and skew panels share: the antialias and same-size switches of the
// tool's section and the apply lock.
class CTransformPanel : public CToolPanel {
    Q_OBJECT
public:
    CTransformPanel(unsigned dialogId, std::string section, unsigned tipId, const QString& applyText, QWidget* parent);

    void LockApply(int flag);
    int ApplyLocked() const { return lock_; }
    // The running tool and its view, which the typed values and the apply button act on; null
    // for none.
    void SetTool(ToolRecord* tool, CImageObjectView* view = nullptr);
    ToolRecord* RunningTool() const { return tool_; }
    CImageObjectView* RunningView() const;
    PanelPositionMemory& Position() { return position_; }
    // The apply button: the running tool's frame is applied to the image.
    void OnApply();
    // The Close button: the running tool's frame is dropped, the image left as it was.
    void OnClose();

protected:
    // The switches and the two buttons, after the panel's own controls.
    void AddSwitchesAndButtons();
    void InitSwitches();
    virtual void OnLockChanged() { }

    ToolRecord* tool_ = nullptr;
    QPointer<CImageObjectView> view_;
    int lock_ = 0;
    QPushButton* apply_ = nullptr;

private:
    void OnSwitch(unsigned id);

    QString applyText_;
    QCheckBox* antialias_ = nullptr;
    QCheckBox* sameSize_ = nullptr;
    PanelPositionMemory position_ { "transform" };
};

class CRotateOptions : public CTransformPanel {
    Q_OBJECT
public:
    explicit CRotateOptions(QWidget* parent = nullptr);

    void SetParams(int x, int y, double angle, int xMaximum, int yMaximum);
    int Angle() const { return angle_; }

protected:
    void BuildControls() override;
    void InitControls() override;
    bool OnResetToolOptions() override;

private:
    void OnCenterEdited();
    void OnAngleEdited();
    void OnTrackbar(int position);
    void ToControls();

    int x_ = 0, y_ = 0, angle_ = 0;
    QLineEdit* angleEdit_ = nullptr;
    QSlider* trackbar_ = nullptr;
    QLineEdit* xEdit_ = nullptr;
    QLineEdit* yEdit_ = nullptr;
    platform::CIntSpinButton* xSpin_ = nullptr;
    platform::CIntSpinButton* ySpin_ = nullptr;
};

class CScaleOptions : public CTransformPanel {
    Q_OBJECT
public:
    explicit CScaleOptions(QWidget* parent = nullptr);

    void SetParams(double frameLeft, double frameTop, double frameRight, double frameBottom, double newLeft,
        double newTop, double newRight, double newBottom, const CImageDoc* document);
    const ScaleSide& Width() const { return width_; }
    const ScaleSide& Height() const { return height_; }
    // A new width or height typed and the edit left.
    void OnSideEdited(bool width);

protected:
    void BuildControls() override;
    void InitControls() override;
    void OnLockChanged() override;

private:
    void OnUnitChanged(bool width);
    void ToControls();

    ScaleSide width_, height_;
    std::int32_t res_ = 72;
    int widthUnit_ = kScaleUnitPixels, heightUnit_ = kScaleUnitPixels;
    QLineEdit* widthEdit_ = nullptr;
    QLineEdit* heightEdit_ = nullptr;
    QComboBox* widthUnits_ = nullptr;
    QComboBox* heightUnits_ = nullptr;
    QLabel* frameWidth_ = nullptr;
    QLabel* frameHeight_ = nullptr;
};

class CSkewOptions : public CTransformPanel {
    Q_OBJECT
public:
    explicit CSkewOptions(QWidget* parent = nullptr);

protected:
    void BuildControls() override { AddSwitchesAndButtons(); }
    void InitControls() override { InitSwitches(); }
};

// Where the rotate, scale and skew tools' reports land: the panel of the running kind in the
// tool-options window. The window's host hands the tools' reports on to it.
TransformPanelHost& TransformPanelReports();

class CMeasureOptions : public CToolPanel, public MeasurePanel {
    Q_OBJECT
public:
    explicit CMeasureOptions(QWidget* parent = nullptr);

    void ShowMeasure(ToolRecord* tool, const std::string& distance, const std::string& angle) override;
    void ForgetMeasure(ToolRecord* tool) override;
    void SetTexts(const std::string& distance, const std::string& angle);
    const std::string& Distance() const { return distance_; }
    PanelPositionMemory& Position() { return position_; }

protected:
    void BuildControls() override;
    void InitControls() override;
    bool OnResetToolOptions() override;

private:
    void OnUnitChanged();

    std::string distance_, angle_;
    ToolRecord* tool_ = nullptr;
    QLabel* distanceText_ = nullptr;
    QLabel* angleText_ = nullptr;
    QComboBox* units_ = nullptr;
    PanelPositionMemory position_ { "transform" };
};

class CObjectSizeDlg : public QDialog {
    Q_OBJECT
public:
    CObjectSizeDlg(QWidget* parent, int initialWidth, int initialHeight);

    const ObjectSize& Size() const { return size_; }
    bool WidthEdited() const { return widthEdited_; }
    int Constraint() const { return constraint_; }
    PanelPositionMemory& Position() { return position_; }

    void OnSideEdited(bool width);
    void OnConstraintChanged(int constraint);
    void OnUnitChanged(bool width, int unit);

private:
    void ToControls();

    ObjectSize size_;
    int constraint_ = 0;
    bool widthEdited_ = false;
    bool heightEdited_ = false;
    bool updating_ = false;
    QLineEdit* widthEdit_ = nullptr;
    QLineEdit* heightEdit_ = nullptr;
    QComboBox* constraintBox_ = nullptr;
    PanelPositionMemory position_ { "object szie", "x", "y", "object size" };
};

} // namespace engine
