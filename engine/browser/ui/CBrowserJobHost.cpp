// Progress dialogs, collision questions and done calls of a view's file-operation jobs.
#include "engine/browser/ui/CBrowserJobHost.h"

#include "platform/msgbox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace engine {

namespace {

// Runs the call on the application's thread, or drops it when there is no application; a
// dropped call frees what it holds (the job) and touches nothing else.
void postToApplication(std::function<void()> call)
{
    // Queued delivery returns to the caller at once and runs the call later from the application's
    // event loop, even when the caller is already on that thread.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
}

QString fromBytes(const std::string& text)
{
    // The explicit length keeps any null bytes inside the text instead of ending at the first one.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

std::string FileOperationFailureText(const FileOperationResult& result)
{
    // Any operation other than a move or a trash is worded as a copy.
    const char* verb = result.operation == FileOperation::Move ? "moved"
        : result.operation == FileOperation::Trash             ? "moved to the Trash"
                                                               : "copied";
    std::string text = (result.failures.size() == 1 ? std::string("This item could not be ")
                                                    : std::string("These items could not be "))
        + verb + ":\n";
    // A long list is cut, so that the message still fits on the screen.
    constexpr std::size_t kShown = 10;
    // With 12 failures the loop lists the first 10 and the line after it adds "... and 2 more.";
    // with exactly 10 nothing is added.
    for (std::size_t i = 0; i < result.failures.size() && i < kShown; ++i)
        text += "\n" + result.failures[i];
    if (result.failures.size() > kShown)
        text += "\n... and " + std::to_string(result.failures.size() - kShown) + " more.";
    text += "\n\nThey are where they were. Check that they exist and that the folder can be written to, then try "
            "again.";
    return text;
}

CBrowserJobHost::CBrowserJobHost(QWidget* view, BrowserJobs::StartThread startThread)
    : QObject(view), view_(view), jobs_(postToApplication, std::move(startThread))
{
    jobs_.onJobStarted = [this](FileOperationJob& job) { OnJobStarted(job); };
    jobs_.onJobDone = [this](const FileOperationJob& job) { OnJobDone(job); };
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(100);
    // Progress is shown in thousandths to match the dialog's range: 512 of 2048 gives 250.
    // Multiplying before dividing keeps the fraction, and a total of zero, as before anything is
    // counted, shows 0.
    connect(progressTimer_, &QTimer::timeout, this, [this] {
        for (auto& [control, dialog] : dialogs_) {
            const JobControl::Snapshot now = control->Progress();
            dialog->setLabelText(fromBytes(now.file));
            dialog->setValue(now.total ? int(now.done * 1000 / now.total) : 0);
        }
    });
}

CBrowserJobHost::~CBrowserJobHost()
{
    // Jobs still running go on; their done calls find no view and free their jobs.
    for (auto& [control, dialog] : dialogs_)
        delete dialog;
}

bool CBrowserJobHost::StartJob(std::unique_ptr<FileOperationJob> job)
{
    return Started([&] { return jobs_.StartJob(std::move(job)); });
}

bool CBrowserJobHost::StartMenuDropJob(
    const std::vector<std::string>& sources, const std::string& target, FileOperation operation)
{
    return Started([&] { return jobs_.StartMenuDropJob(sources, target, operation); });
}

bool CBrowserJobHost::StartDropJob(
    const std::vector<std::string>& sources, const std::string& target, FileOperation operation)
{
    return Started([&] { return jobs_.StartDropJob(sources, target, operation); });
}

bool CBrowserJobHost::StartSendToJob(const std::vector<std::string>& sources, const std::string& target)
{
    return Started([&] { return jobs_.StartSendToJob(sources, target); });
}

bool CBrowserJobHost::StartShellCommandJob(const std::vector<std::string>& items, int command)
{
    return Started([&] { return jobs_.StartShellCommandJob(items, command); });
}

bool CBrowserJobHost::Started(const std::function<bool()>& start)
{
    // Cleared before each attempt, so that after a failure it names only a dialog made by this
    // attempt and not one of an earlier job still running. It serves as a map key and is never
    // dereferenced, so the job may already be freed by then.
    lastStarted_ = nullptr;
    if (start())
        return true;
    if (const auto it = dialogs_.find(lastStarted_); lastStarted_ && it != dialogs_.end()) {
        delete it->second;
        dialogs_.erase(it);
    }
    platform::MessageBox("The file operation could not be started. Close some programs and try again.", {},
        platform::MB_OK | platform::MB_ICONWARNING);
    return false;
}

void CBrowserJobHost::OnJobStarted(FileOperationJob& job)
{
    auto* dialog = new QProgressDialog(view_);
    dialog->setRange(0, 1000);
    dialog->setMinimumDuration(500);
    // Without these two settings the dialog would reset and hide itself on reaching 1000, while
    // the job may still be finishing; OnJobDone takes it down instead.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    // A weak reference, so the dialog does not keep the control alive and a late Cancel does
    // nothing.
    std::weak_ptr<JobControl> control = job.control;
    connect(dialog, &QProgressDialog::canceled, this, [control] {
        if (const auto alive = control.lock())
            alive->Cancel();
    });
    // The timer calls through this raw key, so the entry must be erased before the control is
    // freed.
    dialogs_[job.control.get()] = dialog;
    lastStarted_ = job.control.get();
    progressTimer_->start();
    // Asked on the worker's thread; answered on this one, or skipped once the view is gone.
    QPointer<CBrowserJobHost> guard(this);
    // The worker blocks until the question is answered, which is why the answer can be captured by
    // reference. Calling this on the application's thread would deadlock. Skip stands when there
    // is no application.
    job.control->asker = [guard](const std::string& target) {
        CollisionAnswer answer = CollisionAnswer::Skip;
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [&answer, guard, target] {
                    if (guard)
                        answer = guard->AskCollision(target);
                },
                Qt::BlockingQueuedConnection);
        return answer;
    };
}

void CBrowserJobHost::OnJobDone(const FileOperationJob& job)
{
    // The dialog and its entry go before the failure message, so no finished job's progress stays
    // up behind it and the timer cannot reach its control.
    if (const auto it = dialogs_.find(job.control.get()); it != dialogs_.end()) {
        delete it->second;
        dialogs_.erase(it);
    }
    if (dialogs_.empty())
        progressTimer_->stop();
    if (!job.result.failures.empty())
        platform::MessageBox(FileOperationFailureText(job.result), {}, platform::MB_OK | platform::MB_ICONWARNING);
    emit jobDone(job.outcome);
}

void CBrowserJobHost::WaitForBrowserJobs()
{
    // Events must be handled here: a worker asking about a taken name waits for this thread, so
    // blocking it would hang both. The loop sleeps until an event arrives, and a queued done call
    // is one.
    while (!jobs_.Idle())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

CollisionAnswer CBrowserJobHost::AskCollision(const std::string& target)
{
    QMessageBox box(QMessageBox::Question, QString(),
        QString("\"%1\" already exists. Replace it, skip it, or copy it under a new name?").arg(fromBytes(target)),
        QMessageBox::NoButton, view_);
    QPushButton* replace = box.addButton("Replace", QMessageBox::AcceptRole);
    QPushButton* skip = box.addButton("Skip", QMessageBox::RejectRole);
    QPushButton* rename = box.addButton("Keep Both", QMessageBox::ActionRole);
    box.addButton(QMessageBox::Cancel);
    // Enter picks Skip, so a hasty key press replaces nothing.
    box.setDefaultButton(skip);
    box.exec();
    if (box.clickedButton() == replace)
        return CollisionAnswer::Replace;
    if (box.clickedButton() == skip)
        return CollisionAnswer::Skip;
    if (box.clickedButton() == rename)
        return CollisionAnswer::Rename;
    // Reached by the Cancel button, and by Escape or closing the box, which Qt treats as Cancel.
    return CollisionAnswer::Cancel;
}

} // namespace engine
