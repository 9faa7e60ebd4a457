// The Fill and Trim dialogs: how to fill the selected area, and which sides of the image to
// trim of which corner's colour.
#pragma once

#include "engine/dialogs/ui/EffectDialogKit.h"
#include "engine/document/SizeDialogCommands.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QSlider;

namespace engine {

class CImageDoc;

constexpr unsigned IDD_FILL = 30254;
constexpr int IDC_FILL_WHITE = 980;
constexpr int IDC_FILL_BLACK = 982;
constexpr int IDC_FILL_SELECT_COLOR = 1541;
constexpr int IDC_FILL_FOREGROUND = 8759;
constexpr int IDC_FILL_BACKGROUND = 8760;
constexpr int IDC_FILL_PATTERN = 981;
constexpr int IDC_FILL_TRANSPARENT = 983;
constexpr int IDC_FILL_OPENED_IMAGE = 8761;
constexpr int IDC_FILL_OPACITY = 1426;
constexpr int IDC_FILL_OPACITY_SPIN = 1264;
constexpr int IDC_FILL_PRESERVE = 1425;
constexpr int IDC_FILL_BLEND = 1019;
constexpr int IDC_FILL_PATTERN_PICKER = 10897;
inline constexpr const char* kFillSection = "fill";

class CFillDlg : public effects::CPositionedDialog {
public:
    // Reads its values from the profile; the document is the one to be filled.
    CFillDlg(CImageDoc& document, FillDialogValues& values);
    // The pattern picker, null when there is no strip of patterns.
    QWidget* PatternPicker() const { return picker_; }

protected:
    void accept() override;

private:
    FillDialogValues& values_;
    QButtonGroup* content_ = nullptr;
    QLineEdit* opacity_ = nullptr;
    QCheckBox* preserve_ = nullptr;
    effects::CColorButton* swatch_ = nullptr;
    QComboBox* blend_ = nullptr;
    QWidget* picker_ = nullptr;
};

constexpr unsigned IDD_TRIM = 320;
constexpr int IDC_TRIM_TOP = 1339;
constexpr int IDC_TRIM_BOTTOM = 1396;
constexpr int IDC_TRIM_LEFT = 1369;
constexpr int IDC_TRIM_RIGHT = 1400;
constexpr int IDC_TRIM_TOP_LEFT = 1398;
constexpr int IDC_TRIM_BOTTOM_RIGHT = 1399;
constexpr int IDC_TRIM_TOP_RIGHT = 982;
constexpr int IDC_TRIM_BOTTOM_LEFT = 983;
constexpr int IDC_TRIM_FUZZ = 101;
constexpr int IDC_TRIM_FUZZ_SPIN = 1260;
constexpr int IDC_TRIM_FUZZ_SLIDER = 1460;
inline constexpr const char* kTrimSection = "trim";

class CTrimDlg : public effects::CPositionedDialog {
public:
    explicit CTrimDlg(TrimDialogValues& values);

protected:
    void accept() override;

private:
    TrimDialogValues& values_;
    QCheckBox* sides_[4] = {};
    QButtonGroup* corner_ = nullptr;
    QLineEdit* fuzz_ = nullptr;
    QSlider* slider_ = nullptr;
};

} // namespace engine
