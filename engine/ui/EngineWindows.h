// The engine's windows on the application's side: the window host the application object
// uses, and the engine's start with the main program's QApplication.
#pragma once

#include "engine/document/CEngineApp.h"
#include "engine/ui/ServiceWindowsQt.h"

#include <QObject>

#include <functional>

class QSessionManager;

namespace engine {

class CMainFrame;

class QtEngineWindowHost : public QObject, public EngineWindowHost {
    Q_OBJECT
public:
    ~QtEngineWindowHost() override
    {
        if (GetServiceWindows() == &serviceWindows_)
            SetServiceWindows(nullptr);
    }
    void ScreenResolution(int& x, int& y) override;
    bool CreateMainFrame() override;
    void DestroyMainFrame() override;
    void BroadcastPrinterChanged() override;
    bool CreateDocumentFrame(CImageDoc& document) override;
    void InitialUpdateFrame(CImageDoc& document, bool makeVisible) override;
    void DestroyDocumentFrame(CImageDoc& document) override;
    void UpdateViews(CImageDoc& document, int hint, void* hintObject) override;
    bool CreateViewOfClass(CImageDoc& document, int mode) override;
    void SaveViewState(CImageDoc& document) override;
    void RestoreViewState(CImageDoc& document) override;
    void Beep() override;
    void UpdateViewModeButtons() override;
    void DocumentTitleChanged(CImageDoc& document) override;
    void WatchDocumentFile(CImageDoc& document) override;
    void LookAtFileAgain(CImageDoc& document) override;
    void FlashUntilFocused() override;
    int EditingViewTool(CImageDoc& document) override;

    CMainFrame* mainFrame() const { return mainFrame_; }
    // While the application object is still being constructed no widget may be made: the main
    // frame is then made as soon as the event loop turns, or earlier when a document needs it.
    void DeferMainFrame(bool defer) { deferMainFrame_ = defer; }
    CMainFrame* EnsureMainFrame();

    // The application's commitDataRequest: the desktop ends the session.
    void OnCommitDataRequest(QSessionManager& manager);

signals:
    // The printer choice changed; listeners connect here.
    void printerChanged();

private:
    CMainFrame* mainFrame_ = nullptr;
    QtServiceWindows serviceWindows_;
    bool deferMainFrame_ = false;
    bool mainFrameWanted_ = false;
};

// The host of the running engine's windows; null without windows.
QtEngineWindowHost* EngineWindows();
// Starts the engine with its windows (a QApplication must exist) and stops it. While the
// application object is being constructed the main frame follows when it is complete.
bool StartEngineWithWindows(bool applicationComplete = true);
void StopEngineWithWindows();

// The "save it first?" question of closing a modified document, asked with the document's frame
// made the active one, so that the user sees which picture it is about, and only once the
// adjustment in progress has ended. False when the user cancels.
bool SaveModifiedInItsFrame(CImageDoc& document);
// Closes the document after that question; false, with the document kept, when the user cancels.
bool CloseDocumentAsking(CImageDoc& document);
// Asks about every document in turn, as closing them all does; false, with the questions ended,
// when the user cancels one.
bool AskAboutEveryDocument();
// Asks about every document in turn and, unless the user cancels one of the questions, closes
// them all; after a Cancel every document stays open.
bool CloseAllDocumentsAsking();

// The desktop's session manager as the end of a session needs it: whether the user may be asked
// now, the end of the asking, and the logout called off.
struct SessionEndManager {
    std::function<bool()> allowsInteraction;
    std::function<void()> release;
    std::function<void()> cancel;
};
// The session ends: when the manager lets the program ask, every modified document gets the
// question that Exit asks, and Cancel calls the logout off. Nothing closes here: another program
// may still call the logout off, and the documents stay as the answers left them.
void AnswerSessionEnd(const SessionEndManager& manager);

} // namespace engine
