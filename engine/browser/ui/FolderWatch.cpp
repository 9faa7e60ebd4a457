// Watched folders and the grouping of their change notices.
#include "engine/browser/ui/FolderWatch.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include <utility>

namespace engine {

namespace {
constexpr int kGroupingTimer = 41108;
constexpr int kGroupingDelayMs = 50;
} // namespace

FolderWatch::FolderWatch(QObject* parent) : QObject(parent)
{
    watcher_ = new QFileSystemWatcher(this);
    timer_ = new QTimer(this);
    timer_->setObjectName(QString::number(kGroupingTimer));
    timer_->setSingleShot(true);
    timer_->setInterval(kGroupingDelayMs);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this](const QString& folder) {
        if (!pending_.contains(folder))
            pending_.append(folder);
        if (!timer_->isActive())
            timer_->start();
    });
    connect(timer_, &QTimer::timeout, this, [this] { emit changed(std::exchange(pending_, {})); });
}

void FolderWatch::SetFolders(const QStringList& folders)
{
    const QStringList old = watcher_->directories();
    QStringList gone, added;
    for (const QString& folder : old)
        if (!folders.contains(folder))
            gone.append(folder);
    if (!gone.isEmpty())
        watcher_->removePaths(gone);
    for (const QString& folder : folders)
        if (!old.contains(folder) && !added.contains(folder) && QFileInfo(folder).isDir())
            added.append(folder);
    if (!added.isEmpty())
        watcher_->addPaths(added);
}

QStringList FolderWatch::Folders() const
{
    return watcher_->directories();
}

} // namespace engine
