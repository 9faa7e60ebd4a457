// The New Image dialog: name, size, resolution and contents of a new image document, or size
// and contents of a new layer.
#pragma once

#include "engine/dialogs/document/SizeUnits.h"

#include <QDialog>

#include <string>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;

namespace engine {

class CImageDoc;

// Template and control ids.
constexpr unsigned IDD_NEW_IMAGE = 327;
constexpr int IDC_NEW_NAME = 1306;
constexpr int IDC_NEW_WIDTH = 1386;
constexpr int IDC_NEW_HEIGHT = 1307;
constexpr int IDC_NEW_RESOLUTION = 1389;
constexpr int IDC_NEW_RESOLUTION_LABEL = 1334;
constexpr int IDC_NEW_WIDTH_UNIT = 33031;
constexpr int IDC_NEW_HEIGHT_UNIT = 33030;
constexpr int IDC_NEW_RESOLUTION_UNIT = 33032;
constexpr int IDC_NEW_WHITE = 1322;
constexpr int IDC_NEW_FOREGROUND = 981;
constexpr int IDC_NEW_BACKGROUND = 982;
constexpr int IDC_NEW_TRANSPARENT = 980;

// The index of the contents radio group.
enum NewImageContents : int {
    kContentsWhite = 0,
    kContentsForeground = 1,
    kContentsBackground = 2,
    kContentsTransparent = 3
};

inline constexpr const char* kNewImageSection = "image";

class CNewImageDlg : public QDialog {
public:
    // In layer mode the width and height (the canvas size) and the document are used; in
    // document mode a given size (the clipboard picture's) or else the profile's is shown, and
    // the name counts the untitled documents.
    CNewImageDlg(QWidget* parent, bool layerMode, int width, int height, CImageDoc* document);

    // Runs the dialog; 1 (OK) or 2 (Cancel).
    int DoModal();

    // The results: read by the caller after OK.
    int contents = kContentsWhite;
    std::string name;
    SizeUnit widthUnit = kSizePixels;
    SizeUnit heightUnit = kSizePixels;
    ResolutionUnit resolutionUnit = kResolutionPerInch;
    DimensionMeasure widthMeasure;
    DimensionMeasure heightMeasure;
    Resolution resolution;
    bool layerMode = false;
    CImageDoc* document = nullptr;

protected:
    void accept() override;

private:
    void buildControls();
    void OnInitDialog();
    // Data exchange: controls into members.
    void readControls();
    void OnSizeTyped(bool width);
    void OnUnitChanged(bool width);
    void OnResolutionTyped();
    void OnResolutionUnitChanged();

    bool bound_ = false;
    QLineEdit* nameEdit_ = nullptr;
    QLineEdit* widthEdit_ = nullptr;
    QLineEdit* heightEdit_ = nullptr;
    QLineEdit* resolutionEdit_ = nullptr;
    QLabel* resolutionLabel_ = nullptr;
    QComboBox* widthUnitCombo_ = nullptr;
    QComboBox* heightUnitCombo_ = nullptr;
    QComboBox* resolutionUnitCombo_ = nullptr;
    QButtonGroup* contentsGroup_ = nullptr;
};

} // namespace engine
