// Two small modal dialogs of the photo document: the Photo CD size choice and the one-value
// parameter dialog that applies Unsharp Mask.
#pragma once

#include "app/shell/ui/NumEdit.h"
#include "platform/ui/pcddlg.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class CIntSpinButton;
}

namespace app {

using platform::CIntSpinButton;

class CImageDoc;
class ProgressBar;

// Dialog 138 "Kodak PhotoCD": the shared Photo CD size dialog under the main program's number
// and caption. After Accepted the chosen index (0 smallest .. 6 largest) is in m_selectedIndex;
// Rejected means the user gave up. Every size may be chosen: one the reader cannot give makes
// the open fail.
class CPCDDlg : public platform::CPCDDlg {
    Q_OBJECT
public:
    explicit CPCDDlg(QWidget* parent = nullptr);
};

// The loader's Photo CD size choice: the dialog run modally over the active window, giving the
// chosen index, or -1 for Cancel. Off the window's thread (thumbnails, the framing run) no window
// may be made, and the preselected index 3 is read without asking.
int ChoosePhotoCdSize();
// Makes ChoosePhotoCdSize the loader's size chooser.
void InstallPhotoCdSizeChooser();

// Dialog 3101: one real value with two optional whole numbers, applied to the document's
// picture. Only the title "Unsharp Mask" shows the numbers and applies anything. OK applies
// and keeps the dialog open; Undo takes the newest step back; closing the window ends with
// Accepted and applies nothing.
class COneValueFloatDlg : public QDialog {
    Q_OBJECT
public:
    COneValueFloatDlg(QWidget* parent, CImageDoc* document);

    bool OnInitDialog();
    // Controls to members (save: false, with the range message shown, when a whole number is
    // refused) or members to controls.
    bool DoDataExchange(bool save);
    void OnOK();
    void OnUndo();
    void OnHelp();

    void setVisible(bool visible) override;

    float m_value = 1.0f;
    int m_firstNumber = 100;
    int m_secondNumber = 100;
    QString m_title;
    QString m_valueLabel;
    float m_valueMin = 0.0f;
    float m_valueMax = 10.0f;
    CImageDoc* m_document = nullptr;
    QString m_firstLabel;
    int m_firstMin = 0, m_firstMax = 500;
    QString m_secondLabel;
    int m_secondMin = 0, m_secondMax = 500;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool isUnsharpMask() const;

    ProgressBar* m_progress;
    CIntSpinButton* m_firstSpin;
    QLineEdit* m_firstEdit;
    CIntSpinButton* m_secondSpin;
    QLineEdit* m_secondEdit;
    QLabel* m_valueCaption;
    QLabel* m_firstCaption;
    QLabel* m_secondCaption;
    CNumSpinCtrl* m_valueSpin;
    CNumEdit* m_valueEdit;
    bool m_initialized = false;
};

} // namespace app
