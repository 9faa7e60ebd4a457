// The wizard sheet that lives inside the main frame's view for the whole run.
#pragma once

#include "app/shell/ui/HostedWizard.h"

#include <QPixmap>

namespace app {

class CBrowsePage;
class CFromPage;
class CMyPage;
class CResizePage;
class CSendPage;
class CSequencePage;
class CSlidePage;
class CStylePage;
class CToPage;
class CWelcomePage;
class CWelcomePage1;

// Where each page stands in the sheet: the six common pages, then the final page of the type.
enum WizardPageId : int {
    kWelcomePageId = 0,
    kOutputRequirementsPageId = 1,
    kAddPhotosPageId = 2,
    kStylePageId = 3,
    kCreateAndFixPageId = 4,
    kSequencePageId = 5,
    kFinalPageId = 6,
};

// The project types (also the outlook bar's commands); a stored value that is none of them
// falls back to sending photos.
bool IsProjectType(int type);
constexpr int kDefaultProjectType = 19871;

// The sheet's buttons a page asks for: any mix of Back, Next and Finish, or a Finish shown
// disabled.
constexpr int PSWIZB_BACK = 0x1;
constexpr int PSWIZB_NEXT = 0x2;
constexpr int PSWIZB_FINISH = 0x4;
constexpr int PSWIZB_DISABLEDFINISH = 0x8;

class CMySheet : public HostedWizard {
    Q_OBJECT
public:
    // The caption is a string resource id (the application title); the pages are made here
    // and join the sheet when a project type is chosen.
    CMySheet(unsigned captionId, QWidget* parent, int firstPage);
    ~CMySheet() override;

    // The header picture of every page.
    void SetHeaderBitmap(const QPixmap& bitmap) override;
    // The caption from a string resource id.
    void SetCaptionId(unsigned captionId) override;
    // Marks the sheet as living inside another window rather than as a dialog of its own.
    void MarkEmbedded() override;
    int embedded() const { return embedded_; }

    // The project type (19871..19874) that chose the final page; 0 before pages are added.
    int projectType() const override { return projectType_; }
    // Only while no type is set: adds the common pages and the type's final page and remembers
    // the type under "Program"/"start". A value that is no project type stands for the default.
    void AddPagesForType(int type) override;
    // With a type set and a different project type given: remembers it, swaps the final page
    // and returns to the welcome page. Nothing happens otherwise.
    void SetProjectType(int type) override;
    // The project just opened on the welcome page is of that type: with a type set and a
    // different project type given, remembers it, swaps the final page and says so
    // (projectTypeChanged), staying where it is.
    void TakeProjectType(int type);
    // Makes the first page the active one; false when the sheet has no pages.
    bool ActivateWelcomePage() override;
    // Tells every page that a project was opened or created, so that nothing of the project
    // before reaches it.
    void ProjectOpened();
    // Presses one of the sheet's buttons one event later, as a user would.
    void PressButton(int button) override;
    // True while any of the sheet's pages runs.
    bool RunUnderWay() const override;
    void StopRun() override;
    bool KeepShownValues() override;
    // The buttons the active page offers; a new page starts with all of them until it asks.
    void SetWizardButtons(int flags);
    int wizardButtons() const { return wizardButtons_; }
    // Closes the window the sheet lives in one event later (the sheet itself, at once, when it
    // stands alone); the caller has settled the project first.
    void CloseMainWindow();

    CWelcomePage* welcomePage() const { return welcomePage_; }
    CWelcomePage1* outputRequirementsPage() const { return outputRequirementsPage_; }
    CFromPage* addPhotosPage() const { return addPhotosPage_; }
    CStylePage* stylePage() const { return stylePage_; }
    CResizePage* createAndFixPage() const { return createAndFixPage_; }
    CSequencePage* sequencePage() const { return sequencePage_; }
    CMyPage* activePage() const;
    // The final page of the project type, null while the type has none.
    CMyPage* finalPage() const { return finalPage_; }

signals:
    // Help on the active page: its dialog id is the help context.
    void helpRequestedFor(unsigned context);

public slots:
    // Cancel leaves the program once the active page allows it: the project is offered for
    // saving, then the main window is asked to close again.
    void reject() override;
    // Finish is the final pages' to handle; the sheet itself never closes on it.
    void accept() override;

private:
    CMyPage* commonPage(int id) const;
    // The page just made current starts: its buttons, then its own set-up.
    void setActivePage();
    void addFinalPage(int type);
    // Remembers the type and puts its final page in place of the current one; false when the
    // type is no other project type or the sheet has none yet.
    bool swapFinalPage(int type);

    int projectType_ = 0;
    int embedded_ = 0;
    int wizardButtons_ = PSWIZB_BACK | PSWIZB_NEXT | PSWIZB_FINISH;
    bool passingThrough_ = false; // going back to the welcome page past the pages between
    CWelcomePage* welcomePage_ = nullptr;
    CWelcomePage1* outputRequirementsPage_ = nullptr;
    CFromPage* addPhotosPage_ = nullptr;
    CStylePage* stylePage_ = nullptr;
    CResizePage* createAndFixPage_ = nullptr;
    CSequencePage* sequencePage_ = nullptr;
    CMyPage* finalPage_ = nullptr; // the page in the final slot, while one is there
};

} // namespace app
