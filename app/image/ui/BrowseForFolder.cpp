// The desktop's folder picker, limited to folders of the file system.
#include "app/image/ui/BrowseForFolder.h"

#include <QFileDialog>

namespace app {

std::optional<std::string> BrowseForFolder(QWidget* owner, const std::string& title)
{
    QString folder = QFileDialog::getExistingDirectory(owner, QString::fromStdString(title), QString(),
                                                       QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return std::nullopt;
    return folder.toStdString();
}

} // namespace app
