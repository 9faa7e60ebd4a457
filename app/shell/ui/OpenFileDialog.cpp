// The open-file dialog.
#include "app/shell/ui/OpenFileDialog.h"

#include "app/image/resstring.h"
#include "app/res/resource.h"

#include <QFileDialog>

namespace app {

namespace {

// The 1-based place of the filter the dialog names; with the patterns hidden it names a filter
// by its text without the last parenthesised part.
int chosenFilterIndex(const QStringList& filters, const QString& chosen)
{
    for (int i = 0; i < filters.size(); ++i) {
        QString shown = filters[i];
        if (shown != chosen && shown.endsWith(')') && shown.lastIndexOf('(') > 0)
            shown = shown.left(shown.lastIndexOf('(')).trimmed();
        if (filters[i] == chosen || shown == chosen)
            return i + 1;
    }
    return 0;
}

} // namespace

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
    filterIndex = chosenFilterIndex(filters, dialog.selectedNameFilter());
    for (const QString& file : dialog.selectedFiles())
        files.push_back(QFile::encodeName(file).toStdString());
    return true;
}

QStringList OpenImageFilters()
{
    const QStringList parts = QString::fromStdString(LoadResString(res::IDS_OPEN_IMAGE_FILTER)).split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        // The dialog reads its patterns from the last parentheses; the shown text is kept whole.
        filters << parts[i] + " (" + patterns + ")";
    }
    return filters;
}

} // namespace app
