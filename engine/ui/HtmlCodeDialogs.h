// The dialogs that build one line of HTML for the user to paste: "Add Image Code" (an IMG
// element for a picture) and "Add Color Code" (a colour attribute), and "View Source", which shows
// the document's image map and saves it.
#pragma once

#include "engine/document/HtmlCode.h"
#include "platform/gdi.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace engine {

class CImageDoc;

// What both code dialogs share: the code is built only once the controls are filled, and not
// while the dialog itself fills them.
class CodeDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    // Fills the controls from the members and builds the code.
    void OnInitDialog();
    void accept() override;

protected:
    virtual void putControls() = 0;
    virtual void buildCode() = 0;
    // False while the code must not be built.
    bool mayBuild() const { return ready_ && !filling_; }
    bool filling_ = false;

private:
    bool ready_ = false;
};

class CAddImageCodeDlg : public CodeDialog {
    Q_OBJECT
public:
    explicit CAddImageCodeDlg(QWidget* parent = nullptr);
    // The code from the controls' values; the picture's size is read when its source changed.
    void BuildImageCode();
    // A file chosen with a "..." button: the source (or the low-resolution source).
    void OnFileChosen(bool lowResolution, const std::string& path);

    std::string m_strCode = "<IMG SRC=\"\" ALT=\"\">";
    std::string m_strImageSource;
    int m_nPathType;
    int m_nAlignment = 0;
    std::string m_strLowSource;
    int m_nLowPathType;
    std::string m_strAlt;
    unsigned m_nBorder = 0, m_nHSpace = 0, m_nHeight = 0, m_nVSpace = 0, m_nWidth = 0;
    bool m_bWidthPercent = false, m_bHeightPercent = false;
    std::string m_strMeasured;

    // Copy: the two path types chosen are the ones the next dialog starts with.
    void accept() override;

private:
    void takeControls();
    void putControls() override;
    void buildCode() override { BuildImageCode(); }
    void browse(bool lowResolution);
    QLineEdit *code_, *source_, *lowSource_, *alt_;
    QSpinBox *border_, *hspace_, *vspace_, *width_, *height_;
    QCheckBox *widthPercent_, *heightPercent_;
    QComboBox *pathType_, *lowPathType_, *alignment_;
};

class CAddColorCodeDlg : public CodeDialog {
    Q_OBJECT
public:
    explicit CAddColorCodeDlg(QWidget* parent = nullptr);
    void BuildColorCode();
    // The colour and its text as the Select Color sheet gave them.
    void OnColorChosen(platform::COLORREF colour, const std::string& text);

    std::string m_strCode;
    int m_nColorType = 0;
    std::string m_strColor;
    platform::COLORREF m_color = 0;

private:
    void takeControls();
    void putControls() override;
    void buildCode() override { BuildColorCode(); }
    QComboBox *names_, *types_;
    QLineEdit* code_;
    QPushButton* colourButton_;
};

class CViewSourceDlg : public QDialog {
    Q_OBJECT
public:
    CViewSourceDlg(CImageDoc& document, const std::string& source, QWidget* parent = nullptr);
    // Writes the text (and nothing else) to the path, replacing a file there; on success the
    // document's image-map path becomes it and the dialog closes. False, with the failure shown,
    // otherwise.
    bool SaveTo(const std::string& path);
    void OnSaveAs();

    std::string m_strSource;

private:
    CImageDoc& document_;
    QPlainTextEdit* text_;
};

// The image map of the document's areas in the format chosen in the options ("image map"/
// "format"), named after the document.
std::string ImageMapSourceOf(const CImageDoc& document);

} // namespace engine
