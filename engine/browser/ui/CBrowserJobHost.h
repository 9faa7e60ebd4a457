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

// The message that names the items a job could not handle and why.
std::string FileOperationFailureText(const FileOperationResult& result);

class CBrowserJobHost : public QObject {
    Q_OBJECT
public:
    // The dialogs and questions belong to the view.
    explicit CBrowserJobHost(QWidget* view, BrowserJobs::StartThread startThread = {});
    ~CBrowserJobHost() override;

    // The jobs as they run; jobs start only through the calls below.
    const BrowserJobs& Jobs() const { return jobs_; }
    // Where the next jobs' threads come from; null: a new system thread each.
    void SetStartThread(BrowserJobs::StartThread startThread) { jobs_.SetStartThread(std::move(startThread)); }
    // Start a job (one made by the caller, a drop's or a paste's copy or move of the sources into
    // the target, a Send To copy, the item menu's command); when no thread can be had, each says
    // so to the user and returns false.
    bool StartJob(std::unique_ptr<FileOperationJob> job);
    bool StartMenuDropJob(const std::vector<std::string>& sources, const std::string& target, FileOperation operation);
    bool StartDropJob(const std::vector<std::string>& sources, const std::string& target, FileOperation operation);
    bool StartSendToJob(const std::vector<std::string>& sources, const std::string& target);
    bool StartShellCommandJob(const std::vector<std::string>& items, int command);
    // Returns once every job is done, handling events (paint, done calls) meanwhile.
    void WaitForBrowserJobs();
    // The question about a taken name (on the view's thread).
    virtual CollisionAnswer AskCollision(const std::string& target);

signals:
    void jobDone(bool outcome);

private:
    void OnJobStarted(FileOperationJob& job);
    void OnJobDone(const FileOperationJob& job);
    // Every start passes here: a refused job's progress dialog goes and the user is told.
    bool Started(const std::function<bool()>& start);

    QPointer<QWidget> view_;
    BrowserJobs jobs_;
    std::map<const JobControl*, QProgressDialog*> dialogs_;
    const JobControl* lastStarted_ = nullptr;
    QTimer* progressTimer_ = nullptr;
};

} // namespace engine
