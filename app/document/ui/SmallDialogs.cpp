// The Photo CD size dialog and the one-value parameter dialog.
#include "app/document/ui/SmallDialogs.h"

#include "app/document/CImageDoc.h"
#include "app/document/ui/DialogControls.h"
#include "app/image/ProgressCtrl.h"
#include "app/imagefiles/LoadDispatcher.h"
#include "app/res/resource.h"
#include "app/res/strings.h"
#include "app/shell/WebPages.h"
#include "platform/numbertext.h"
#include "app/shell/ui/NumEdit.h"
#include "platform/msgbox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

// Asks for a Photo CD size through a chooser installed as a callback, and runs a parameter dialog
// that works on a document's image while it stays open. In that dialog the members are filled in
// first, the first showing copies them to the controls, and OK reads them back and applies the
// effect. The title decides whether the two whole-number rows are shown and whether OK sharpens.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

} // namespace

// A progress bar that pixel operations can advance.
class ProgressBar : public QProgressBar, public CProgressCtrl {
public:
    using QProgressBar::QProgressBar;
    // Forwards to the Qt bar, so an image operation that knows only CProgressCtrl can drive a real
    // widget.
    void SetRange(int lower, int upper) override { setRange(lower, upper); }
    void SetPos(int position) override { setValue(position); }
};

CPCDDlg::CPCDDlg(QWidget* parent)
    : platform::CPCDDlg(parent, res::IDD_PCD, "Kodak PhotoCD", true)
{
}

// Returns the index chosen in the dialog, or -1 when the user cancels, so callers must tell -1
// from a size.
int ChoosePhotoCdSize()
{
    constexpr int kPreselected = 3;
    // Widgets may be used only on the application's own thread. Without a QApplication, or on
    // another thread, the answer is 3 with no dialog shown; the null test comes first because
    // thread() is called on the pointer.
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application || QThread::currentThread() != application->thread())
        return kPreselected;
    CPCDDlg dialog(QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted ? dialog.m_selectedIndex : -1;
}

void InstallPhotoCdSizeChooser()
{
    SetPhotoCdSizeChooser(ChoosePhotoCdSize);
}

COneValueFloatDlg::COneValueFloatDlg(QWidget* parent, CImageDoc* document)
    : QDialog(parent)
    , m_document(document)
    , m_progress(new ProgressBar(this))
    , m_firstEdit(new QLineEdit(this))
    , m_secondEdit(new QLineEdit(this))
    , m_valueCaption(new QLabel(this))
    , m_firstCaption(new QLabel(this))
    , m_secondCaption(new QLabel(this))
    , m_valueSpin(new CNumSpinCtrl(this))
    , m_valueEdit(new CNumEdit(this))
{
    setObjectName(QString::number(res::IDD_ONE_VALUE_FLOAT));
    // The whole-number spins are made here rather than in the initializer list because each takes
    // its edit, which must already exist.
    m_firstSpin = new CIntSpinButton(m_firstEdit, this);
    m_secondSpin = new CIntSpinButton(m_secondEdit, this);
    m_progress->setObjectName("1017");
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_firstSpin->setObjectName("1261");
    m_firstEdit->setObjectName("102");
    m_secondSpin->setObjectName("1262");
    m_secondEdit->setObjectName("103");
    m_valueCaption->setObjectName("998");
    m_firstCaption->setObjectName("1065");
    m_secondCaption->setObjectName("1066");
    m_valueSpin->setObjectName("1263");
    m_valueEdit->setObjectName("101");
    m_valueEdit->SetStep(0.1f);
    m_valueSpin->setFixedSize(16, 22);
    auto* spare = new QLabel(this);
    spare->setObjectName("1551");

    auto* ok = MakeButton("OK", kIdOk, this);
    auto* cancel = MakeButton("Cancel", kIdCancel, this);
    auto* undo = MakeButton("&Undo", res::ID_ONE_VALUE_UNDO, this);
    auto* help = MakeButton("Help", res::ID_HELP, this);
    ok->setDefault(true);

    auto* grid = new QGridLayout;
    auto addRow = [&](int row, QLabel* caption, QWidget* edit, QWidget* spin) {
        grid->addWidget(caption, row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(spin, row, 2);
    };
    addRow(0, m_valueCaption, m_valueEdit, m_valueSpin);
    addRow(1, m_firstCaption, m_firstEdit, m_firstSpin);
    addRow(2, m_secondCaption, m_secondEdit, m_secondSpin);
    grid->addWidget(spare, 3, 0, 1, 3);
    grid->addWidget(m_progress, 4, 0, 1, 3);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : { ok, cancel, undo, help })
        buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &COneValueFloatDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(undo, &QPushButton::clicked, this, &COneValueFloatDlg::OnUndo);
    connect(help, &QPushButton::clicked, this, &COneValueFloatDlg::OnHelp);
}

// Initialization waits for the first showing, so the owner can set title, labels, ranges and
// values after construction. The flag is set before OnInitDialog and stays set: hiding and showing
// again keeps what the controls hold, and members changed later are not copied to them.
void COneValueFloatDlg::setVisible(bool visible)
{
    if (visible && !m_initialized) {
        m_initialized = true;
        OnInitDialog();
    }
    QDialog::setVisible(visible);
}

bool COneValueFloatDlg::isUnsharpMask() const
{
    // The mode is held only in the title, compared with the resource text, so whoever opens the
    // dialog must set exactly that text to get sharpening.
    return m_title == ResourceText(res::IDS_UNSHARP_MASK);
}

bool COneValueFloatDlg::OnInitDialog()
{
    DoDataExchange(false);
    setWindowTitle(m_title);
    m_valueCaption->setText(m_valueLabel);
    const bool numbers = isUnsharpMask();
    // In the other mode the two rows are hidden, though DoDataExchange still fills and reads their
    // edits.
    for (QWidget* w : std::initializer_list<QWidget*> {
             m_firstSpin, m_firstEdit, m_firstCaption, m_secondSpin, m_secondEdit, m_secondCaption })
        w->setVisible(numbers);
    if (numbers) {
        m_firstSpin->SetRange(m_firstMin, m_firstMax);
        m_firstCaption->setText(m_firstLabel);
        m_secondSpin->SetRange(m_secondMin, m_secondMax);
        m_secondCaption->setText(m_secondLabel);
    }
    // The fractional value goes through the spin, here and in OnOK's GetPos, while DoDataExchange
    // carries only the two whole numbers.
    m_valueSpin->SetBuddy(m_valueEdit);
    m_valueSpin->SetRange(m_valueMin, m_valueMax);
    m_valueSpin->SetPos(m_value);
    m_valueSpin->SetStep(0.1f);
    return true;
}

bool COneValueFloatDlg::DoDataExchange(bool save)
{
    if (!save) {
        m_firstEdit->setText(QString::number(m_firstNumber));
        m_secondEdit->setText(QString::number(m_secondNumber));
        return true;
    }
    // Both numbers are read into locals first, so when the second is refused the first member is
    // not changed either.
    int first = m_firstNumber, second = m_secondNumber;
    if (!ReadIntegerEdit(m_firstEdit, m_firstMin, m_firstMax, first)
        || !ReadIntegerEdit(m_secondEdit, m_secondMin, m_secondMax, second))
        return false;
    m_firstNumber = first;
    m_secondNumber = second;
    return true;
}

// Applies the effect without ending the dialog, so the user can try other values or press Undo. A
// refused number stops it before m_value or the image is touched.
void COneValueFloatDlg::OnOK()
{
    if (!DoDataExchange(true))
        return;
    m_progress->setValue(0);
    m_value = m_valueSpin->GetPos();
    // The value has already been stored by now, so it is kept even when there is no image to work
    // on.
    CDibImage* image = m_document ? m_document->GetImage() : nullptr;
    if (!image || !image->GetHandle())
        return;
    // The second number is scaled from 0..255 to a fraction, so 51 is passed as 0.2. The views are
    // refreshed only on success; a failure shows a message instead.
    if (isUnsharpMask()) {
        if (image->UnsharpMask(m_value, 1.0, m_firstNumber, m_secondNumber / 255.0, m_progress))
            m_document->RefreshImageViews();
        else
            platform::MessageBox(ResourceText(res::IDS_SHARPEN_FAILED).toStdString(), {}, platform::MB_OK);
    }
    // The bar is emptied after success and failure alike, ready for the next OK.
    m_progress->setValue(0);
}

void COneValueFloatDlg::OnUndo()
{
    // The person's own Undo of what the dialog applied: the step waits on the redo list.
    CDibImage* image = m_document ? m_document->GetImage() : nullptr;
    if (image && image->GetHandle())
        m_document->UndoSteps(1, 1, nullptr);
}

void COneValueFloatDlg::OnHelp()
{
    ShowProgramHelp();
}

void COneValueFloatDlg::closeEvent(QCloseEvent* event)
{
    // Closing the window is the framework's plain OK: the dialog ends without applying.
    event->accept();
    // QDialog's own handler would reject; this one makes exec return Accepted, and it bypasses
    // OnOK, so edits not yet applied are dropped.
    done(QDialog::Accepted);
}

} // namespace app
