// The final pages' shared behaviour: settings, runs of the output writer and their ends.
#include "app/wizard/ui/COutputPage.h"

#include "app/base/AppGlobals.h"
#include "app/image/paths.h"
#include "app/image/resstring.h"
#include "app/image/ui/BrowseForFolder.h"
#include "app/res/resource.h"
#include "app/shell/messages.h"
#include "app/shell/projectsession.h"
#include "app/shell/ui/CHistoryCombo.h"
#include "app/wizard/MessageText.h"
#include "app/wizard/OutputWriter.h"
#include "app/wizard/projectfiles.h"
#include "app/wizard/ui/CMySheet.h"
#include "platform/msgbox.h"
#include "platform/profile.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <atomic>
#include <functional>

namespace app {

namespace {

QString id(unsigned controlId)
{
    return QString::number(controlId);
}

// How the played program's window is shown: normally.
constexpr int kShowNormal = 5;


} // namespace

// What the writer's thread reports to. Messages reach their handler on the receiver's thread,
// posted ones in the order they were posted. Once the page is gone in the middle of a run, the
// writer is asked to stop and everything else goes nowhere.
class RunTarget : public platform::MessageTarget {
public:
    using Handler = std::function<platform::LRESULT(platform::UINT, platform::WPARAM, platform::LPARAM)>;
    RunTarget(QObject* receiver, Handler handler) : receiver_(receiver), handler_(std::move(handler)) {}
    void Orphan() { orphaned_ = true; }
    bool post(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) override
    {
        if (orphaned_)
            return false;
        return QMetaObject::invokeMethod(
            receiver_, [this, message, wParam, lParam] { handler_(message, wParam, lParam); }, Qt::QueuedConnection);
    }
    platform::LRESULT send(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) override
    {
        if (orphaned_)
            return message == UM_OUTPUT_FILE ? 1 : 0;
        if (QThread::currentThread() == receiver_->thread())
            return handler_(message, wParam, lParam);
        platform::LRESULT result = 0;
        QMetaObject::invokeMethod(
            receiver_, [&] { result = handler_(message, wParam, lParam); }, Qt::BlockingQueuedConnection);
        return result;
    }

private:
    QObject* receiver_;
    Handler handler_;
    std::atomic<bool> orphaned_ {false};
};

COutputPage::COutputPage(const Design& design)
    : CMyPage(design.dialogId, design.titleId, design.subtitleId), design_(design)
{
    auto* layout = new QVBoxLayout(this);
    if (design_.folderPrompt) {
        folderCombo_ = new CHistoryCombo;
        folderCombo_->setObjectName(id(res::IDC_OUTPUT_FOLDER));
        folderCombo_->setEditable(true);
        browseButton_ = new QPushButton("Browse...");
        browseButton_->setObjectName(id(res::IDC_BROWSE_FOLDER));
        connect(browseButton_, &QPushButton::clicked, this, [this] { OnBrowse(); });
        auto* prompt = new QLabel(design_.folderPrompt);
        prompt->setBuddy(folderCombo_);
        layout->addWidget(prompt);
        auto* folderRow = new QHBoxLayout;
        folderRow->addWidget(folderCombo_, 1);
        folderRow->addWidget(browseButton_);
        layout->addLayout(folderRow);
    }
    renameCheck_ = NewCheckBox("Rename files", res::IDC_RENAME_FILES);
    maskEdit_ = new QLineEdit;
    maskEdit_->setObjectName(id(res::IDC_RENAME_MASK));
    auto* renameRow = new QHBoxLayout;
    renameRow->addWidget(renameCheck_);
    renameRow->addWidget(maskEdit_, 1);
    layout->addLayout(renameRow);
    body_ = new QVBoxLayout;
    layout->addLayout(body_);
    layout->addStretch(1);
    if (design_.preview) {
        previewButton_ = new QPushButton("Preview");
        previewButton_->setObjectName(id(res::IDC_PREVIEW));
        connect(previewButton_, &QPushButton::clicked, this, [this] { OnPreview(); });
        auto* previewRow = new QHBoxLayout;
        previewRow->addStretch(1);
        previewRow->addWidget(previewButton_);
        layout->addLayout(previewRow);
    }
    progress_ = new QProgressBar;
    progress_->setObjectName(id(res::IDC_OUTPUT_PROGRESS));
    progress_->setTextVisible(false);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    layout->addWidget(progress_);

    pageTarget_ = std::make_unique<RunTarget>(this, [this](platform::UINT message, platform::WPARAM wParam,
                                                                 platform::LPARAM) -> platform::LRESULT {
        if (message == UM_OUTPUT_FILE)
            return OnOutputFile();
        if (message == UM_OUTPUT_DONE)
            OnOutputDone(wParam == 1);
        return 0;
    });
    progressTarget_ = std::make_unique<RunTarget>(
        progress_, [this](platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) {
            return OnProgressMessage(message, wParam, lParam);
        });
}

COutputPage::~COutputPage()
{
    // A writer still at work holds on to both targets: they stay, told that the page is gone.
    if (runState != kIdle) {
        pageTarget_->Orphan();
        progressTarget_->Orphan();
        (void)pageTarget_.release();
        (void)progressTarget_.release();
    }
}

QCheckBox* COutputPage::NewCheckBox(const char* text, unsigned controlId)
{
    auto* box = new QCheckBox(text);
    box->setObjectName(id(controlId));
    return box;
}

void COutputPage::OnInitDialog()
{
    if (folderCombo_)
        folderCombo_->LoadHistory("Settings", "To");
}

bool COutputPage::DoDataExchange(bool save)
{
    if (save) {
        renameFlag = renameCheck_->isChecked() ? 1 : 0;
        renameMask = maskEdit_->text().toStdString();
        if (folderCombo_)
            outputFolder = folderCombo_->currentText().trimmed().toStdString();
        return DoPageDataExchange(true);
    }
    renameCheck_->setChecked(renameFlag != 0);
    maskEdit_->setText(QString::fromStdString(renameMask));
    if (folderCombo_)
        folderCombo_->setEditText(QString::fromStdString(outputFolder));
    return DoPageDataExchange(false);
}

void COutputPage::OnSetActive()
{
    if (CMySheet* owner = sheet())
        owner->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    setButtonText(QWizard::FinishButton, design_.finishText);
    if (const ProjectSettings* record = CurrentProject()) {
        renameFlag = record->toRename;
        // With no mask of its own the photos are named after the project.
        renameMask = record->renameMask.empty() ? record->projectName : record->renameMask;
        outputFolder = record->outputFolder;
        LoadPageMembers(*record);
    }
    PageSetActive();
    DoDataExchange(false);
    // What an earlier run wrote is no news on entering the page.
    progress_->setValue(progress_->minimum());
}

void COutputPage::SaveSettings()
{
    ProjectSettings* record = CurrentProject();
    if (!record)
        return;
    if (folderCombo_) {
        Store(*record, record->outputFolder, outputFolder);
        platform::WriteProfileString("To", "to", outputFolder);
    }
    Store(*record, record->toRename, renameFlag);
    platform::WriteProfileInt("To", "rename", renameFlag);
    // The mask is kept as it was while renaming is off. A mask that is the project's own name
    // is the default, stored empty: the next project then shows its own name, not this one's.
    if (renameFlag) {
        const std::string mask = renameMask == record->projectName ? std::string() : renameMask;
        Store(*record, record->renameMask, mask);
        platform::WriteProfileString("To", "rename mask", mask);
    }
    SavePageMembers(*record);
}

bool COutputPage::OnWizardBack()
{
    // A value the page refuses keeps the user on the page to put it right.
    if (!DoDataExchange(true))
        return false;
    SaveSettings();
    return true;
}

void COutputPage::OnWizardFinish()
{
    if (runState != kIdle) {
        ProjectClosedFlag = 1;
        if (CMySheet* owner = sheet())
            owner->CloseMainWindow();
        return;
    }
    if (!DoDataExchange(true))
        return;
    if (folderCombo_ && outputFolder.empty()) {
        platform::MessageBox(design_.emptyFolderMessage, {}, platform::MB_OK);
        return;
    }
    // A folder named relative to nothing the user sees would land wherever the program happens
    // to run: the folder is asked for in full.
    if (folderCombo_ && outputFolder.front() != '/') {
        platform::MessageBox(FormatMessageText("\"%s\" is not a full folder path. Enter the whole path of the "
                                               "folder, beginning with \"/\", or choose it with Browse.",
                                               outputFolder),
                             {}, platform::MB_OK | platform::MB_ICONWARNING);
        folderCombo_->setFocus();
        return;
    }
    if (!CheckBeforeRun() || !HasPhotosToWrite())
        return;
    if (folderCombo_)
        folderCombo_->SaveHistory();
    SaveSettings();
    previewFlag = 0;
    StartRun(0);
}

void COutputPage::OnPreview()
{
    if (runState != kIdle || !DoDataExchange(true) || !CheckBeforeRun() || !HasPhotosToWrite())
        return;
    SaveSettings();
    previewFlag = 1;
    StartRun(1);
}

void COutputPage::SetRunButtons(bool running)
{
    if (CMySheet* owner = sheet())
        owner->SetWizardButtons(running ? PSWIZB_DISABLEDFINISH : PSWIZB_BACK | PSWIZB_FINISH);
    // One run at a time: Preview waits for the end of any run, not only of its own.
    if (previewButton_)
        previewButton_->setEnabled(!running);
}

bool COutputPage::HasPhotosToWrite() const
{
    const ProjectSettings* record = CurrentProject();
    if (record && !record->photos.empty())
        return true;
    platform::MessageBox(design_.noPhotosMessage, {}, platform::MB_OK | platform::MB_ICONINFORMATION);
    return false;
}

void COutputPage::StartRun(int runAfterWriting)
{
    auto job = std::make_unique<OutputJob>();
    job->page = pageTarget_.get();
    job->progressBar = progressTarget_.get();
    job->runAfterWriting = runAfterWriting;
    job->toFolder = design_.folderPrompt ? 1 : 0;
    job->kind = design_.kind;
    // Files in the folder that are not this project's own are replaced only when the user says so.
    if (!ConfirmReplacingFiles(*job)) {
        // Nothing was written: a bar left full by an earlier run would say otherwise.
        progress_->setValue(progress_->minimum());
        return;
    }
    runState = kRunning;
    TellRunState();
    SetRunButtons(true);
    if (design_.cancelDisabledWhileRunning && !runAfterWriting)
        if (QAbstractButton* cancel = FindCancelButton())
            cancel->setEnabled(false);
    if (!StartOutputThread(job.release()))
        OnOutputDone(false);
}

bool COutputPage::OnQueryCancel()
{
    if (runState == kRunning) {
        runState = kStopRequested;
        return false;
    }
    if (runState != kIdle)
        return false;
    // Closing keeps what the page shows, as Back does, before the project is offered for saving.
    return KeepShownValues();
}

bool COutputPage::KeepShownValues()
{
    // A run works from the settings it started with.
    if (runState != kIdle)
        return true;
    if (!DoDataExchange(true))
        return false;
    SaveSettings();
    return true;
}

void COutputPage::StopRun()
{
    if (runState == kRunning)
        runState = kStopRequested;
}

platform::LRESULT COutputPage::OnOutputFile() const
{
    return runState == kStopRequested ? 1 : 0;
}

void COutputPage::OnOutputDone(bool completed)
{
    if (design_.cancelDisabledWhileRunning || design_.kind == 2)
        if (QAbstractButton* cancel = FindCancelButton())
            cancel->setEnabled(true);
    if (previewButton_)
        previewButton_->setEnabled(true);
    if (runState == kStopRequested) {
        progress_->setValue(progress_->minimum());
        progress_->update();
        runState = kIdle;
        TellRunState();
        SetRunButtons(false);
        return;
    }
    runState = kIdle;
    TellRunState();
    if (!completed || previewFlag) {
        // A failed run is not shown as a full bar.
        if (!completed)
            progress_->setValue(progress_->minimum());
        SetRunButtons(false);
        return;
    }
    OnRunCompleted();
}

platform::LRESULT COutputPage::OnProgressMessage(platform::UINT message, platform::WPARAM wParam,
                                                 platform::LPARAM lParam)
{
    if (message == PBM_SETRANGE32) {
        progress_->setRange(int(wParam), int(lParam));
        return 1;
    }
    if (message == PBM_SETPOS) {
        const int previous = progress_->value();
        progress_->setValue(int(wParam));
        return previous;
    }
    return 0;
}

int COutputPage::AskWhatNext(const std::string& instruction, const std::string& firstLink) const
{
    platform::TaskDialogRequest request;
    request.title = LoadResString(res::AFX_IDS_APP_TITLE);
    request.instruction = instruction;
    request.content = "Please click one of the options or click Cancel to exit.";
    request.links = {{100, firstLink}, {101, "&Start another project"}};
    request.cancelButton = true;
    request.defaultButton = 100;
    switch (platform::TaskDialog(request)) {
    case 100: return 0;
    case 101: return 1;
    default: return 2;
    }
}

void COutputPage::OfferToPlay(const std::string& instruction, const std::string& program)
{
    switch (AskWhatNext(instruction, "&Play it now")) {
    case 0:
        // The program finds its files beside itself; it is started with no arguments.
        RunCommand(JoinPath(outputFolder, program), false, kShowNormal, outputFolder);
        SaveProjectAndClose();
        break;
    case 1: SaveProjectAndRestart(); break;
    default: SaveProjectAndClose(); break;
    }
}

void COutputPage::SaveProjectAndRestart()
{
    if (const ProjectSettings* record = CurrentProject())
        SaveProjectFile(record->projectName, 0);
    if (g_mainWindow)
        g_mainWindow->post(UM_RESTART_WIZARD, 0, 0);
    else if (CMySheet* owner = sheet())
        owner->ActivateWelcomePage();
}

void COutputPage::SaveProjectAndClose()
{
    if (const ProjectSettings* record = CurrentProject())
        SaveProjectFile(record->projectName, 0);
    ProjectClosedFlag = 1;
    if (CMySheet* owner = sheet())
        owner->CloseMainWindow();
}

QAbstractButton* COutputPage::FindCancelButton() const
{
    CMySheet* owner = sheet();
    return owner ? owner->button(QWizard::CancelButton) : nullptr;
}

void COutputPage::OnBrowse()
{
    const std::optional<std::string> chosen = BrowseForFolder(this, "Get Folder");
    if (!chosen || chosen->empty())
        return;
    outputFolder = *chosen;
    folderCombo_->AddToHistory(QString::fromStdString(outputFolder));
    folderCombo_->setEditText(QString::fromStdString(outputFolder));
}

} // namespace app
