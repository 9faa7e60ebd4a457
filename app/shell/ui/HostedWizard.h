// The wizard sheet as the main frame hosts it.
#pragma once

#include <QPixmap>
#include <QWizard>

namespace app {

class CMainFrame;

// Buttons of the sheet that a press request can name.
constexpr int PSBTN_CANCEL = 5;

// The frame sits below the wizard: it makes, places, drives and deletes the sheet through this
// class, which the wizard's sheet implements.
class HostedWizard : public QWizard {
    Q_OBJECT
public:
    using QWizard::QWizard;

    virtual void SetHeaderBitmap(const QPixmap& bitmap) = 0;
    virtual void SetCaptionId(unsigned captionId) = 0;
    virtual void MarkEmbedded() = 0;
    virtual int projectType() const = 0;
    virtual void AddPagesForType(int type) = 0;
    virtual void SetProjectType(int type) = 0;
    virtual bool ActivateWelcomePage() = 0;
    virtual void PressButton(int button) = 0;
    // True while a page of the sheet is at work on the current project (the output written on a
    // thread of its own, the photos framed): until it ends, the project record and its temporary
    // folders must stay as they are.
    virtual bool RunUnderWay() const = 0;
    // Asks the run under way to stop as the user's own stop does: after the photo or file at
    // hand, keeping what is done. runStateChanged tells when it has ended.
    virtual void StopRun() = 0;
    // Puts what the active page shows and has not given the project yet into the project
    // record, before the project is saved or replaced; false, after telling the user, when the
    // page refuses a value.
    virtual bool KeepShownValues() { return true; }

signals:
    // A page's run has started or ended.
    void runStateChanged();
    // The sheet took another project type by itself (a project opened as its own type).
    void projectTypeChanged(int type);
};

// Makes the frame's sheet, its help requests going to the frame's help. The wizard installs
// it at start-up; without one the frame shows no wizard.
using WizardFactory = HostedWizard* (*)(CMainFrame& frame);
WizardFactory GetWizardFactory();
void SetWizardFactory(WizardFactory factory);

} // namespace app
