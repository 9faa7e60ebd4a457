// What the four final pages of the wizard share: the renaming controls, the output folder, the
// progress of a run, Finish, Cancel as a stop request, and what happens when a run ends.
#pragma once

#include "app/shell/projectsettings.h"
#include "platform/messages.h"
#include "app/wizard/ui/CMyPage.h"

#include <memory>
#include <string>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace app {

class CHistoryCombo;
class RunTarget;

class COutputPage : public CMyPage {
    Q_OBJECT
public:
    enum RunState : int { kIdle = 0, kRunning = 1, kStopRequested = 3 };

    // What tells the pages apart.
    struct Design {
        unsigned dialogId;
        unsigned titleId;
        unsigned subtitleId;
        const char* finishText;         // the sheet's Finish button while the page is shown
        const char* folderPrompt;       // null: the page writes into no folder of the user's
        const char* emptyFolderMessage; // shown by Finish when no folder is given
        bool preview;                   // the page offers a Preview run
        bool cancelDisabledWhileRunning;
        int kind; // what the writer makes: 0 renamed files, 1 slideshow, 2 photo browser
        const char* noPhotosMessage; // shown by Finish and Preview when the project holds no photo
    };

    explicit COutputPage(const Design& design);
    ~COutputPage() override;

    int renameFlag = 0;
    std::string renameMask;
    std::string outputFolder;
    int runState = kIdle;
    int previewFlag = 0;

    void OnInitDialog() override;
    void OnSetActive() override;
    bool OnWizardBack() override;
    void OnWizardFinish() override;
    bool OnQueryCancel() override;
    bool KeepShownValues() override;
    bool RunUnderWay() const override { return runState != kIdle; }
    // A stop request, as Cancel makes: the writer stops before its next photo. A preview ends
    // when its program is closed.
    void StopRun() override;

    // "Browse...": the folder picker.
    void OnBrowse();
    // "Preview": the result built in a temporary folder and started there.
    void OnPreview();
    // The writer asks before each file: 1 asks it to stop.
    platform::LRESULT OnOutputFile() const;
    // The writer has ended; completed is false for a failed or stopped run.
    void OnOutputDone(bool completed);

    QProgressBar* progressBar() const { return progress_; }

protected:
    // The page's own members from the record and back, and its own profile keys.
    virtual void LoadPageMembers(const ProjectSettings&) {}
    virtual void SavePageMembers(ProjectSettings&) {}
    // Members to controls (save false) or controls to members (save true); false, after
    // telling the user, when a value is refused.
    virtual bool DoPageDataExchange(bool /*save*/) { return true; }
    // Checks before Finish or Preview start a run; false, after telling the user, stops them.
    virtual bool CheckBeforeRun() { return true; }
    // Set-up on activation after the members are loaded, before the controls are filled.
    virtual void PageSetActive() {}
    // A completed Finish run: the page tells the user and offers what comes next.
    virtual void OnRunCompleted() = 0;

    // A check box named by its control id.
    static QCheckBox* NewCheckBox(const char* text, unsigned controlId);
    // Where a page puts its own controls, between the renaming controls and the progress bar.
    QVBoxLayout* body() const { return body_; }

    // Controls to members and back for everything on the page.
    bool DoDataExchange(bool save);
    // The members into the record and the profile (section "To").
    void SaveSettings();
    // Stores the value in the record's field, marking the record changed when it differs.
    template <class T, class V> static void Store(ProjectSettings& record, T& field, const V& value)
    {
        if (field != value) {
            field = value;
            record.unchanged = 0;
        }
    }

    // Runs the what-next task dialog: 0 for the first link, 1 for "Start another project",
    // 2 for Cancel or when it cannot be shown.
    int AskWhatNext(const std::string& instruction, const std::string& firstLink) const;
    // The what-next choice after a slideshow or photo browser: "&Play it now" starts the
    // program in the output folder and closes, the others restart or close.
    void OfferToPlay(const std::string& instruction, const std::string& program);
    // Saves the project file, then returns the wizard to its welcome page.
    void SaveProjectAndRestart();
    // Saves the project file, then closes the program without asking again.
    void SaveProjectAndClose();
    // The sheet's Cancel button.
    QAbstractButton* FindCancelButton() const;

    // The sheet's buttons (and Preview) while a run is under way, or Back and Finish again.
    void SetRunButtons(bool running);

private:
    // False, after saying so, when the project holds no photo to write: a run would make an
    // empty folder, or a mail without attachments, and call it done.
    bool HasPhotosToWrite() const;
    void StartRun(int runAfterWriting);
    platform::LRESULT OnProgressMessage(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam);

    Design design_;
    QCheckBox* renameCheck_;
    QLineEdit* maskEdit_;
    CHistoryCombo* folderCombo_ = nullptr;
    QPushButton* browseButton_ = nullptr;
    QPushButton* previewButton_ = nullptr;
    QProgressBar* progress_;
    QVBoxLayout* body_;
    std::unique_ptr<RunTarget> pageTarget_;
    std::unique_ptr<RunTarget> progressTarget_;
};

} // namespace app
