// Pieces the effect dialogs share: the remembered window position, the validated reading of a
// whole-number edit, the colour swatch button and the live preview frame.
#pragma once

#include "engine/dialogs/document/FilterPreview.h"
#include "platform/gdi.h"

#include <QDialog>
#include <QImage>
#include <QPushButton>

#include <string>

class QAbstractSlider;
class QLineEdit;
class QSlider;

namespace platform {
class CRoundSliderCtrl;
}

namespace engine {

class CImageDoc;

namespace effects {

// Template and control ids the effect dialogs share.
constexpr int IDC_PREVIEW_FRAME = 1551;
constexpr int IDC_PROGRESS = 1017;
constexpr int IDC_UNDO_BUTTON = 1298;
constexpr int IDC_COLOR_SWATCH = 1403;
constexpr int IDC_SHADING = 1339;
constexpr int IDC_HELP = 57670;

// The framework's prompts for a refused whole number.
constexpr unsigned IDS_PARSE_INT = 61712;
constexpr unsigned IDS_PARSE_REAL = 61713;
constexpr unsigned IDS_PARSE_INT_RANGE = 61715;

// The widget with its control id as its object name, as tests and people find it.
template <typename W> W* WithControlId(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

// Reads a whole number within [low, high] from the edit. With prompt set a refused text shows
// the range prompt and takes the focus; the value is left alone whenever the text is refused.
bool ReadIntField(QLineEdit* edit, int low, int high, int* value, bool prompt);

// A whole number typed or spun into the edit, within the slider's range, moves the slider to it,
// so the slider always shows the value that OK reads from the edit.
void SliderFollowsEdit(QLineEdit* edit, QAbstractSlider* slider);

// A dialog that keeps its screen position in its own profile section ("x", "y"): restored
// when it lies on the screen, remembered on every move away from the screen's edges.
class CPositionedDialog : public QDialog {
public:
    CPositionedDialog(QWidget* parent, std::string section);
    // 1 for OK, 2 for Cancel.
    int DoModal();
    const std::string& PositionSection() const { return section_; }

protected:
    void RestorePosition();
    void moveEvent(QMoveEvent* event) override;
    // F1 asks for help as the Help button does.
    void keyPressEvent(QKeyEvent* event) override;
    QLineEdit* AddIntEdit(int id, QWidget* parent = nullptr);
    QSlider* AddSlider(int id, int low, int high);
    // OK, Cancel and a Help button that shows the help (or says it is not installed), in a row.
    QWidget* ButtonRow(bool withHelp = true);
    // For a dialog without a Help button that still answers the help key.
    void AnswerHelpKey() { answersHelpKey_ = true; }

private:
    std::string section_;
    bool placed_ = false;
    QPushButton* help_ = nullptr;
    bool answersHelpKey_ = false;
};

// The owner-drawn swatch of the colour dialogs: filled with its colour; a click opens the
// "Select Color" sheet on it.
class CColorButton : public QPushButton {
    Q_OBJECT
public:
    explicit CColorButton(QWidget* parent = nullptr);
    platform::COLORREF Colour() const { return colour_; }
    void SetColour(platform::COLORREF colour);
signals:
    void colourChosen(platform::COLORREF colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    platform::COLORREF colour_ = 0;
};

// A positioned dialog with a live filter preview in its frame 1551.
class CFilterPreviewDlg : public CPositionedDialog {
public:
    CFilterPreviewDlg(QWidget* parent, std::string section, CImageDoc& document);

    const FilterPreview& Preview() const { return preview_; }
    // How many times the preview was filtered since the dialog opened.
    int PreviewRuns() const { return previewRuns_; }
    // The preview frame's client rectangle in dialog coordinates.
    QRect PreviewFrameRect() const;

protected:
    // Runs once, when the dialog is first shown.
    virtual void OnInitDialog() = 0;
    // The controls into the values; a refused text leaves its value as it was, and with prompt
    // set says why. False when any text was refused.
    virtual bool ReadValues(bool prompt) = 0;
    void showEvent(QShowEvent* event) override;
    // OK: the values read back and validated first; a refused one keeps the dialog open.
    void accept() override;
    bool Initialised() const { return initialised_; }

    // A round dial over an angle: each position is read back into the values and shown while
    // it is dragged (take), the preview recomputed only for the final one.
    void FollowDial(platform::CRoundSliderCtrl* dial, std::function<void(int)> take, std::function<void()> recompute);
    // A typed angle turns the dial to the same direction (whole turns dropped), so the dial
    // never points elsewhere than the angle the preview uses.
    static void ShowAngleOnDial(platform::CRoundSliderCtrl* dial, double angle);
    QWidget* AddPreviewFrame(int width = 180, int height = 180);
    // Crops the preview; on failure shows the message and ends the dialog with Cancel as soon
    // as it runs. False then.
    bool SetUpPreview();
    // Filters the preview afresh; on failure shows the message (0: none). Repaints.
    bool RunPreview(const std::function<bool(CDibImage&)>& filter, unsigned failure);
    bool RunPreview(const FilterCall& call, unsigned failure);
    void paintEvent(QPaintEvent* event) override;

    CImageDoc& document_;

private:
    FilterPreview preview_;
    QWidget* frame_ = nullptr;
    QImage painted_;
    int previewRuns_ = 0;
    bool initialised_ = false;
};

} // namespace effects
} // namespace engine
