// The Backlighting and Fill Flash dialog over the adjustment its command opened.
#include "engine/dialogs/ui/CBacklightingDlg.h"

#include "engine/dialogs/document/AdjustmentDialogRules.h"
#include "engine/document/PhotoCommands.h"
#include "engine/ui/ServiceWindowsQt.h"
#include "platform/msgbox.h"
#include "platform/ui/percentagectrl.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace engine {

namespace {

// Runs a modal dialog that turns one whole number from 0 to 100 into a live preview on the
// adjustment it was given. The edit and the bar both end in TakeAmount, which redraws the bar and
// hands the amount on; showing_ keeps the bar's write into the edit from coming back as typing.
// The adjustment is held by reference, so it must outlive the dialog. runBacklighting is what the
// service window calls to open it.
constexpr platform::COLORREF kAmountColour = 0xEFCEC6;
constexpr platform::COLORREF kRemainderColour = 0xC0C0C0;
constexpr int kMaximum = 100;

} // namespace

CBacklightingDlg::CBacklightingDlg(QWidget* parent, BacklightingAdjustment& adjustment)
    : QDialog(parent)
    , adjustment_(adjustment)
{
    setObjectName(QString::number(IDD_BACKLIGHTING));
    setWindowTitle(adjustment.title.empty() ? QStringLiteral("Adjust Backlighting") : QString::fromStdString(adjustment.title));
    auto* layout = new QGridLayout(this);
    prompt = new QLabel(QString::fromStdString(adjustment.prompt), this);
    prompt->setObjectName("1334");
    amountEdit = new QLineEdit("0", this);
    amountEdit->setObjectName("1306");
    amountEdit->setMaximumWidth(48);
    amountBar = new platform::CPercentageCtrl(this);
    amountBar->setObjectName("1715");
    amountBar->setFixedSize(200, 16);
    amountBar->SetStyle(0);
    amountBar->AddItem(0, {}, kAmountColour);
    // The two items share the range: 0 for the amount and 100 for the rest match the edit's first
    // text.
    amountBar->AddItem(kMaximum, {}, kRemainderColour);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    layout->addWidget(prompt, 0, 0);
    layout->addWidget(amountEdit, 0, 1);
    layout->addWidget(amountBar, 1, 0, 1, 2);
    layout->addWidget(buttons, 2, 0, 1, 2);

    connect(buttons, &QDialogButtonBox::accepted, this, &CBacklightingDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CBacklightingDlg::reject);
    // A refused text leaves the last amount previewed.
    connect(amountEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (showing_)
            return;
        if (const std::optional<int> typed = ReadWholeNumber(text.toStdString(), 0, kMaximum))
            TakeAmount(static_cast<unsigned>(*typed));
    });
    connect(amountBar, &platform::CPercentageCtrl::percentageChanged, this, [this](int boundary) {
        if (boundary != 0)
            return;
        const unsigned dragged = std::min<unsigned>(amountBar->GetItemValue(0), kMaximum);
        showing_ = true;
        amountEdit->setText(QString::number(dragged));
        showing_ = false;
        TakeAmount(dragged);
    });
}

int CBacklightingDlg::DoModal()
{
    return exec() == QDialog::Accepted ? 1 : 2;
}

void CBacklightingDlg::TakeAmount(unsigned value)
{
    amount = value;
    // The items are kept at a sum of 100, so an amount of 30 leaves 70. Both callers limit the
    // value to 100, which keeps the unsigned subtraction from wrapping.
    amountBar->SetItem(value, {}, 0, kAmountColour);
    amountBar->SetItem(kMaximum - value, {}, 1, kRemainderColour);
    amountBar->RecalcFractions();
    amountBar->update();
    adjustment_.SetAmount(static_cast<int>(value));
}

void CBacklightingDlg::accept()
{
    // The text is read again because amount holds the last valid number: after 50 and then 150 the
    // preview is still at 50 while the edit shows 150, and OK must not close on that.
    if (!ReadWholeNumber(amountEdit->text().toStdString(), 0, kMaximum)) {
        platform::MessageBox(WholeNumberRangeMessage(0, kMaximum));
        amountEdit->setFocus();
        return;
    }
    QDialog::accept();
}

void CBacklightingDlg::reject()
{
    // Cancelled before the base class ends exec, so the layer is already restored when DoModal
    // returns.
    adjustment_.Cancel();
    QDialog::reject();
}

namespace {

bool runBacklighting(BacklightingAdjustment& adjustment)
{
    CBacklightingDlg dialog(QApplication::activeWindow(), adjustment);
    return dialog.DoModal() == 1;
}

// The assignment runs during static initialisation; the comma expression only gives the constant
// its value.
[[maybe_unused]] const bool kInstalled = (QtServiceWindows::BacklightingDialog() = runBacklighting, true);

} // namespace

} // namespace engine
