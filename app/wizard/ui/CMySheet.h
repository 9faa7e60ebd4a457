// The wizard sheet that lives inside the main frame's view for the whole run.
#pragma once

#include <QPixmap>
#include <QWizard>

namespace app {

// Buttons of the sheet that a press request can name.
constexpr int PSBTN_CANCEL = 5;

class CMySheet : public QWizard {
    Q_OBJECT
public:
    // The caption is a string resource id (the application title); the sheet has no pages
    // of its own until a project type is chosen.
    CMySheet(unsigned captionId, QWidget* parent, int firstPage);

    // The header picture of every page.
    void SetHeaderBitmap(const QPixmap& bitmap);
    // The caption from a string resource id.
    void SetCaptionId(unsigned captionId);
    // Marks the sheet as living inside another window rather than as a dialog of its own.
    void MarkEmbedded();
    int embedded() const { return embedded_; }

    // The project type (19871..19874) that chose the final page; 0 before pages are added.
    int projectType() const { return projectType_; }
    // Only while no type is set: takes the type and remembers it under "Program"/"start".
    void AddPagesForType(int type);
    // With a type set and a different one given: remembers it, takes it and returns to the
    // welcome page. Nothing happens otherwise.
    void SetProjectType(int type);
    // Makes the first page the active one; false when the sheet has no pages.
    bool ActivateWelcomePage();
    // Presses one of the sheet's buttons one event later, as a user would.
    void PressButton(int button);

public slots:
    // Cancel leaves the program: the project is offered for saving, then the main window is
    // asked to close again.
    void reject() override;

private:
    int projectType_ = 0;
    int embedded_ = 0;
};

} // namespace app
