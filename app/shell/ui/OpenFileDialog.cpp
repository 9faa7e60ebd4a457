// The open-file dialog.
#include "app/shell/ui/OpenFileDialog.h"

#include <QFileDialog>

namespace app {

bool ChooseFilesToOpen(QWidget* owner, const QString& title, const std::string& folder, const QStringList& filters,
                       bool multiple, bool hideDetails, int& filterIndex, std::vector<std::string>& files)
{
    QFileDialog dialog(owner, title, QString::fromStdString(folder));
    dialog.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails, hideDetails);
    dialog.setNameFilters(filters);
    if (filterIndex >= 1 && filterIndex <= filters.size())
        dialog.selectNameFilter(filters[filterIndex - 1]);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    for (const QString& file : dialog.selectedFiles())
        files.push_back(QFile::encodeName(file).toStdString());
    return true;
}

} // namespace app
