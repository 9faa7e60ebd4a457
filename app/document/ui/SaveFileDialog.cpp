// A QFileDialog behind the photo document's Save As chooser.
#include "app/document/ui/SaveFileDialog.h"

#include "app/document/CImageDoc.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

namespace app {

// Runs a modal Save As dialog and hands the path and filter back through the two out parameters.
// The filter text is cut into the names the list shows, and filter numbers count from 1 both ways.
// On cancel both out parameters keep their old values. InstallSaveFileDialog registers it with the
// document code.
bool ChooseSaveFile(QWidget* owner, const std::string& title, const std::string& filter, const std::string& path,
    int filterIndex, std::string& chosen, int& chosenFilter)
{
    // "Name (*.ext)|*.ext|" pairs: the first of each pair is what the list shows.
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList names;
    // "A (*.a)|*.a||" splits into four parts: index 0 is taken, index 2 is empty and skipped.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        if (!parts[i].isEmpty())
            names << parts[i];
    QFileDialog dialog(owner, QString::fromStdString(title), QString::fromStdString(path));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(names);
    if (filterIndex >= 1 && filterIndex <= names.size())
        dialog.selectNameFilter(names[filterIndex - 1]);
    if (!path.empty())
        dialog.selectFile(QString::fromStdString(path));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    chosen = dialog.selectedFiles().first().toStdString();
    // A filter missing from the list gives -1 + 1 = 0.
    chosenFilter = int(names.indexOf(dialog.selectedNameFilter())) + 1;
    return true;
}

void InstallSaveFileDialog()
{
    SetSaveFileChooser([](const std::string& title, const std::string& filter, const std::string& path, int filterIndex,
                           std::string& chosen, int& chosenFilter) {
        // The active window is looked up at each call, not at installation.
        return ChooseSaveFile(QApplication::activeWindow(), title, filter, path, filterIndex, chosen, chosenFilter);
    });
}

} // namespace app
