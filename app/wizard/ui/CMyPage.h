// The base of every page of the wizard sheet.
#pragma once

#include <QWizardPage>

namespace app {

class CMySheet;

class CMyPage : public QWizardPage {
    Q_OBJECT
public:
    // The page's dialog template id (also its help context) and its header texts, as string ids.
    CMyPage(unsigned dialogId, unsigned headerTitleId, unsigned headerSubtitleId);

    unsigned dialogId() const { return dialogId_; }
    CMySheet* sheet() const;

    // Once, when the page is first shown.
    virtual void OnInitDialog() {}
    // Each time the page becomes the active one.
    virtual void OnSetActive() {}
    // Next: false keeps the wizard on the page.
    virtual bool OnWizardNext() { return true; }
    // Back: false keeps the wizard on the page.
    virtual bool OnWizardBack() { return true; }
    // Finish: the sheet never closes on it; the final pages start their work here.
    virtual void OnWizardFinish() {}
    // Cancel: false refuses it (a page at work says so itself); the sheet then leaves the program.
    virtual bool OnQueryCancel() { return true; }
    // The values the page shows and keeps to itself until it is left go into the project now
    // (Save Project, another project type); false, after telling the user, when one is refused.
    virtual bool KeepShownValues() { return true; }
    // True while the page's run is under way.
    virtual bool RunUnderWay() const { return false; }
    // A project was opened or created: the page lets go of all it kept of the project before.
    virtual void OnProjectOpened() {}
    // Asks the page's run to stop as the page's own stop button or Cancel does.
    virtual void StopRun() {}

    void initializePage() override;
    bool validatePage() override;
    // Finish (and Next) are usable unless the sheet's buttons say Finish is disabled.
    bool isComplete() const override;

protected:
    // Tells the sheet that the page's run has started or ended.
    void TellRunState();

private:
    unsigned dialogId_;
    bool initialized_ = false;
};

} // namespace app
