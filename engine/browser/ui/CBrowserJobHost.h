// A view's side of its background file operations: starts the jobs, shows each one's progress
// (file, bytes, Cancel) in a dialog it owns, asks about taken names, takes the done calls on
// its own thread, and waits for the jobs while the windows keep painting.
#pragma once

#include "engine/browser/FileOperations.h"

#include <QObject>
#include <QPointer>

#include <map>
#include <memory>

class QProgressDialog;
class QTimer;
class QWidget;

namespace engine {

class CBrowserJobHost : public QObject {
    Q_OBJECT
public:
    // The dialogs and questions belong to the view.
    explicit CBrowserJobHost(QWidget* view, BrowserJobs::StartThread startThread = {});
    ~CBrowserJobHost() override;

    BrowserJobs& Jobs() { return jobs_; }
    // Starts the job; when no thread can be had, says so to the user and returns false.
    bool StartJob(std::unique_ptr<FileOperationJob> job);
    // Returns once every job is done, handling events (paint, done calls) meanwhile.
    void WaitForBrowserJobs();
    // The question about a taken name (on the view's thread).
    virtual CollisionAnswer AskCollision(const std::string& target);

signals:
    void jobDone(bool outcome);

private:
    void OnJobStarted(FileOperationJob& job);
    void OnJobDone(const FileOperationJob& job);

    QPointer<QWidget> view_;
    BrowserJobs jobs_;
    std::map<const JobControl*, QProgressDialog*> dialogs_;
    QTimer* progressTimer_ = nullptr;
};

} // namespace engine
