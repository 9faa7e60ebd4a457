// Folder change notices for a browser pane: inotify watches through QFileSystemWatcher, the
// changed folders of a burst handed on together 50 ms after the first change (timer 41108).
#pragma once

#include <QObject>
#include <QStringList>

class QFileSystemWatcher;
class QTimer;

namespace engine {

class FolderWatch : public QObject {
    Q_OBJECT
public:
    explicit FolderWatch(QObject* parent = nullptr);
    // Watches exactly these folders from now on (missing ones are left out).
    void SetFolders(const QStringList& folders);
    QStringList Folders() const;

signals:
    // Each changed folder once.
    void changed(const QStringList& folders);

private:
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer* timer_ = nullptr;
    QStringList pending_;
};

} // namespace engine
