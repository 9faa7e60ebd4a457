// The style page's two small dialogs: naming the style to save, and choosing a saved one.
#include "app/wizard/ui/StyleFileDialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

// Runs two modal dialogs that hand their result back through reference parameters, written only
// when the user confirms. Each dialog lives on the stack and owns its widgets through its layout,
// so the results are read from the widgets before the function returns. The lambdas hold
// references to the caller's arguments, which is sound because exec() returns before those go
// away. In both, OK is enabled only while there is something to accept.
bool AskStyleName(QWidget* owner, std::string& name, std::string& text, const StyleNameCheck& check)
{
    QDialog dialog(owner);
    dialog.setWindowTitle("Save Style");
    auto* nameEdit = new QLineEdit(QString::fromStdString(name));
    nameEdit->setObjectName("name");
    auto* textEdit = new QPlainTextEdit(QString::fromStdString(text));
    textEdit->setObjectName("text");
    // Tab moves on to the buttons instead of typing a tab into the description.
    textEdit->setTabChangesFocus(true);
    textEdit->setFixedHeight(80);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* form = new QFormLayout;
    form->addRow("Style &name:", nameEdit);
    form->addRow("&Description:", textEdit);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);

    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    const auto offerOk = [nameEdit, ok] { ok->setEnabled(!nameEdit->text().trimmed().isEmpty()); };
    // Called once by hand, since textChanged does not fire for the name the field starts with. A
    // name of blanks alone counts as empty.
    offerOk();
    QObject::connect(nameEdit, &QLineEdit::textChanged, &dialog, offerOk);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog, nameEdit, textEdit, &check] {
        // The check sees the trimmed name, the same form that is returned later. An empty check
        // accepts every name.
        if (check && !check(nameEdit->text().trimmed().toStdString(), textEdit->toPlainText().toStdString())) {
            nameEdit->setFocus();
            nameEdit->selectAll();
            return;
        }
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    nameEdit->selectAll();
    // The name is tested again after the dialog closes, so a blank one counts as a cancel and
    // leaves the caller's strings as they were.
    if (dialog.exec() != QDialog::Accepted || nameEdit->text().trimmed().isEmpty())
        return false;
    name = nameEdit->text().trimmed().toStdString();
    text = textEdit->toPlainText().toStdString();
    return true;
}

bool ChooseStyleFile(QWidget* owner, const std::vector<StyleFileEntry>& styles, std::string& chosen)
{
    QDialog dialog(owner);
    dialog.setWindowTitle("Load Style");
    auto* list = new QListWidget;
    list->setObjectName("styles");
    // Items are added in the order of the vector and the list is not sorted, so a row number is
    // also the index into styles.
    for (const StyleFileEntry& style : styles)
        list->addItem(QString::fromStdString(style.name));
    auto* text = new QLabel;
    text->setObjectName("text");
    text->setWordWrap(true);
    text->setMinimumHeight(48);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(&dialog);
    auto* caption = new QLabel(styles.empty() ? "No style has been saved yet." : "&Styles:");
    caption->setBuddy(list);
    layout->addWidget(caption);
    layout->addWidget(list);
    layout->addWidget(text);
    layout->addWidget(buttons);

    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    // OK starts disabled and is switched by the row handler below, so with no saved styles it
    // stays disabled.
    ok->setEnabled(false);
    QObject::connect(list, &QListWidget::currentRowChanged, &dialog, [&styles, text, ok](int row) {
        const bool valid = row >= 0 && row < static_cast<int>(styles.size());
        ok->setEnabled(valid);
        text->setText(valid ? QString::fromStdString(styles[row].text) : QString());
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Selecting the first row must come after the handler is connected; that is what fills in the
    // description and enables OK.
    if (!styles.empty())
        list->setCurrentRow(0);
    // A cancel becomes row -1, so the one range test below covers both a cancel and no selection,
    // and chosen is left alone.
    const int row = dialog.exec() == QDialog::Accepted ? list->currentRow() : -1;
    if (row < 0 || row >= static_cast<int>(styles.size()))
        return false;
    chosen = styles[row].name;
    return true;
}

} // namespace app
