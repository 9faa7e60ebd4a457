// The application object: start-up and shut-down of the main program.
#pragma once

#include <QApplication>

namespace app {

class CMainFrame;

// F1 in any window of the program, and in a window of no program's own, shows the program's help
// (or clicks the window's Help button, which does the same). Part of the start-up.
void AnswerHelpKeyInProgramWindows();

class CTessalineApp : public QApplication {
    Q_OBJECT
public:
    CTessalineApp(int& argc, char** argv);
    ~CTessalineApp() override;

    // Prepares the process-wide services, then makes and shows the main frame. False ends the
    // program before the event loop.
    bool InitInstance();
    // Releases what start-up made; returns the exit code it is given.
    int ExitInstance(int exitCode);
    // InitInstance, the event loop, ExitInstance.
    int Run();

    CMainFrame* mainFrame() const { return mainFrame_; }

    // The Help menu's commands of the application: the about box, run modally over the owner,
    // and the maker's pages in the default browser (nothing is reported when none opens).
    static void OnAppAbout(QWidget* owner);
    static void OnSupportPage();
    static void OnCheckUpdate();
    static void OnHomePage();

private:
    CMainFrame* mainFrame_ = nullptr;
};

} // namespace app
