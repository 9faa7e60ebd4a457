// The Image Information and Comment dialog: the document's size, resolution, layers and
// selection state, and its comment, which OK keeps.
#pragma once

#include "engine/dialogs/document/ImageInformation.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;

namespace engine {

constexpr unsigned IDD_IMAGE_INFO = 402;
constexpr int IDC_INFO_LAYERS = 5132;
constexpr int IDC_INFO_BUFFER = 5131;
constexpr int IDC_INFO_CHANNELS = 1390;
constexpr int IDC_INFO_COMMENT = 1355;
constexpr int IDC_INFO_DIMENSIONS = 1600;
constexpr int IDC_INFO_FLOATING = 1601;
constexpr int IDC_INFO_PATH = 5129;
constexpr int IDC_INFO_SELECTION = 1602;
constexpr int IDC_INFO_RESOLUTION = 1603;

class CImageInfoDlg : public QDialog {
public:
    CImageInfoDlg(QWidget* parent, CImageDoc& document);

    // 1 (OK, the comment stored) or 2 (Cancel, nothing changed).
    int DoModal();
    void accept() override;

    ImageInfoTexts texts;

private:
    CImageDoc& document_;
    QPlainTextEdit* comment_ = nullptr;
    // The comment as the edit showed it at first: the same text at OK is the comment untouched.
    QString shownComment_;
};

} // namespace engine
