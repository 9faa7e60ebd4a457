// The one-line name dialog.
#include "engine/ui/CGetNameDlg.h"

#include "engine/core/Utilities.h"
#include "engine/ui/ServiceWindowsQt.h"
#include "platform/msgbox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace engine {

namespace {

// Asks for one line of text in a modal dialog and hands it back through the public name field. The
// caller sets caption, label and name after construction, DoModal copies them into the widgets,
// and accept writes name back once something was typed. AskLayerName wraps these steps and turns a
// cancel into an empty optional.
constexpr unsigned kEnterNameMessage = 47955;
constexpr unsigned kGetLayerNameTitle = 47954;

} // namespace

CGetNameDlg::CGetNameDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Get Folder Name"));
    auto* layout = new QVBoxLayout(this);
    label_ = new QLabel(QStringLiteral("Name:"), this);
    label_->setObjectName("1334");
    edit_ = new QLineEdit(this);
    edit_->setObjectName("1306");
    edit_->setMaxLength(kMaxNameLength);
    label_->setBuddy(edit_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    connect(buttons, &QDialogButtonBox::accepted, this, &CGetNameDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(label_);
    layout->addWidget(edit_);
    layout->addWidget(buttons);
    setMinimumWidth(320);
}

void CGetNameDlg::OnInitDialog()
{
    // An empty caption or label keeps the text the constructor set.
    if (!caption.empty())
        setWindowTitle(QString::fromStdString(caption));
    if (!label.empty())
        label_->setText(QString::fromStdString(label));
    edit_->setText(QString::fromStdString(name));
    // With the old name selected whole, the first key typed replaces it.
    edit_->selectAll();
    edit_->setFocus();
}

int CGetNameDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

void CGetNameDlg::accept()
{
    const std::string typed = edit_->text().toStdString();
    // A zero-length text is refused, but a single space passes. name keeps its old value until a
    // text is taken.
    if (typed.empty()) {
        platform::MessageBox(LoadResCString(kEnterNameMessage));
        edit_->setFocus();
        return;
    }
    name = typed;
    QDialog::accept();
}

std::optional<std::string> QtServiceWindows::AskLayerName(const std::string& current)
{
    CGetNameDlg dialog(QApplication::activeWindow());
    dialog.caption = LoadResCString(kGetLayerNameTitle);
    dialog.name = current;
    // After a cancel name still holds current, so the result of DoModal decides what is returned.
    if (dialog.DoModal() != QDialog::Accepted)
        return std::nullopt;
    return dialog.name;
}

} // namespace engine
