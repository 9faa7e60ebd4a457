// The option dialogs asked just before the document writes a GIF, JPEG, PNG or TIFF file: each
// edits the values it is given and leaves the choice in them on OK.
#pragma once

#include "engine/document/ServiceWindows.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSlider;
class QSpinBox;

namespace engine {

constexpr unsigned IDD_GIF_OPTIONS = 403;
constexpr unsigned IDD_TIFF_OPTIONS = 30297;
constexpr unsigned IDD_JPEG_OPTIONS = 30298;
constexpr unsigned IDD_PNG_OPTIONS = 30299;
constexpr int IDC_OPTIONS_INTERLACE = 1437; // "Interlace", or "Progressive" for JPEG
constexpr int IDC_OPTIONS_COMMENT = 1306;
constexpr int IDC_JPEG_QUALITY = 1433;
constexpr int IDC_JPEG_QUALITY_SPIN = 1262;
constexpr int IDC_JPEG_QUALITY_SLIDER = 1460;
constexpr int IDC_JPEG_SAVE_SOUND = 1692;
// "None", "LZW", "Pack Bits", "Deflate", "JPEG".
constexpr int IDC_TIFF_COMPRESSION[] = { 980, 981, 982, 8759, 8760 };

// What the four dialogs share: the format in the values picks the caption and the controls.
class SaveOptionsDialog : public QDialog {
public:
    // 1 for OK (values updated), 2 for Cancel (values untouched).
    int DoModal();
    void accept() override;

protected:
    SaveOptionsDialog(QWidget* parent, SaveOptionValues& values, int format);

private:
    SaveOptionValues& values_;
    QCheckBox* interlace_ = nullptr;
    QPlainTextEdit* comment_ = nullptr;
    QLineEdit* quality_ = nullptr;
    QSpinBox* qualitySpin_ = nullptr;
    QSlider* qualitySlider_ = nullptr;
    QCheckBox* saveSound_ = nullptr;
    QRadioButton* compression_[5] = {};
};

class CGifOptionsDlg : public SaveOptionsDialog {
public:
    CGifOptionsDlg(QWidget* parent, SaveOptionValues& values);
};
class CJpegOptionsDlg : public SaveOptionsDialog {
public:
    CJpegOptionsDlg(QWidget* parent, SaveOptionValues& values);
};
class CPngOptionsDlg : public SaveOptionsDialog {
public:
    CPngOptionsDlg(QWidget* parent, SaveOptionValues& values);
};
class CTiffOptionsDlg : public SaveOptionsDialog {
public:
    CTiffOptionsDlg(QWidget* parent, SaveOptionValues& values);
};

} // namespace engine
