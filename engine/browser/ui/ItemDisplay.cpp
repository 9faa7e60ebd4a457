// Icons, type names and drives through Qt's file services.
#include "engine/browser/ui/ItemDisplay.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStorageInfo>

namespace engine {

namespace {

QString localPath(const std::string& path)
{
    return QString::fromLocal8Bit(path.data(), qsizetype(path.size()));
}

} // namespace

QIcon GetItemIcon(const ShellListItem& item)
{
    static QFileIconProvider provider;
    return provider.icon(QFileInfo(localPath(item.path)));
}

std::string GetItemTypeName(const std::string& path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(localPath(path));
    if (!type.isValid() || type.isDefault())
        return {};
    return type.comment().toStdString();
}

std::string GetFileColumnTextShown(ShellListItem& item, int column)
{
    return GetFileColumnText(item, column, column == kColumnType ? GetItemTypeName(item.path) : std::string());
}

std::vector<DriveItem> ListDriveItems()
{
    std::vector<DriveItem> drives;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        QString name = volume.displayName();
        if (name.isEmpty())
            name = volume.rootPath();
        drives.push_back({ name.toStdString(), volume.rootPath().toStdString(), volume.fileSystemType().toStdString() });
    }
    return drives;
}

} // namespace engine
