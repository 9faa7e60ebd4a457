// The installed folder picker.
#include "engine/ui/FolderPicker.h"

#include <QFileDialog>

namespace engine {

namespace {

// Keeps one process-wide folder picker function and asks it for a folder. SetFolderPicker replaces
// the stored pointer, and PickFolder calls it when set; while it is null, Qt's own directory
// dialog answers and showCreateButton has no effect.
FolderPickerFn& installed()
{
    static FolderPickerFn picker = nullptr;
    return picker;
}

} // namespace

void SetFolderPicker(FolderPickerFn picker) { installed() = picker; }

std::string PickFolder(QWidget* parent, const std::string& title, const std::string& start, bool showCreateButton)
{
    if (FolderPickerFn picker = installed())
        return picker(parent, title, start, showCreateButton);
    return QFileDialog::getExistingDirectory(parent, QString::fromStdString(title), QString::fromStdString(start))
        .toStdString();
}

} // namespace engine
