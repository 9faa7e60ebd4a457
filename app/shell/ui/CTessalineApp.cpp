// Start-up and shut-down of the main program, in the order the rest of the program relies on.
#include "app/shell/ui/CTessalineApp.h"

#include "app/base/AppGlobals.h"
#include "app/image/FileTypeTable.h"
#include "app/imagefiles/Patterns.h"
#include "app/shell/MailSender.h"
#include "app/shell/WebPages.h"
#include "app/shell/ui/CAboutDlg.h"
#include "app/shell/ui/CMainFrame.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/screen.h"
#include "platform/ui/helpkey.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QThread>

namespace app {

namespace {

// The message's text for its label. A label wraps only between words, so a word longer than a
// line (a long project name or path) would run out of the box; a zero-width break opportunity
// every few characters of such a word lets it wrap there, and shows nothing.
QString wrappableText(const std::string& text)
{
    constexpr int kLongestUnbroken = 24;
    const QString plain = QString::fromStdString(text);
    QString out;
    out.reserve(plain.size() + plain.size() / kLongestUnbroken);
    int run = 0;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const QChar c = plain[i];
        run = c.isSpace() ? 0 : run + 1;
        // Never between the two halves of a character outside the basic plane.
        if (run > kLongestUnbroken && !c.isLowSurrogate()) {
            out += QChar(0x200B);
            run = 1;
        }
        out += c;
    }
    return out;
}

// A box whose question has no way out but its buttons: Escape and the window's close do
// nothing, so that they never count as the answer No (the framework takes No for Escape).
class AnswerRequiredBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    bool answerRequired = false;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (answerRequired && event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override
    {
        if (answerRequired) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }
};

// The window a box is centred on: the one the user is in, else the main window. With none of
// the program's windows active (files dropped from the file manager) a box without an owner
// would open in the middle of the screen, partly outside the main window.
QWidget* messageOwner()
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<CMainFrame*>(window) && window->isVisible())
            return window;
    return nullptr;
}

// Message boxes asked for by plain code, shown over the main window.
int showMessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    AnswerRequiredBox box(messageOwner());
    // Yes/No and Abort/Retry/Ignore offer no Cancel: one of their buttons must be chosen.
    box.answerRequired = (flags & platform::MB_TYPEMASK) == platform::MB_YESNO ||
                         (flags & platform::MB_TYPEMASK) == platform::MB_ABORTRETRYIGNORE;
    box.setText(wrappableText(text));
    box.setWindowTitle(caption.empty() ? QStringLiteral("Tessaline") : QString::fromStdString(caption));
    switch (flags & 0xF0) {
    case platform::MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case platform::MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case platform::MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case platform::MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct Button {
        int answer;
        QMessageBox::StandardButton button;
    };
    std::vector<Button> buttons;
    switch (flags & platform::MB_TYPEMASK) {
    case platform::MB_OKCANCEL: buttons = {{platform::IDOK, QMessageBox::Ok}, {platform::IDCANCEL, QMessageBox::Cancel}}; break;
    case platform::MB_ABORTRETRYIGNORE:
        buttons = {{platform::IDABORT, QMessageBox::Abort}, {platform::IDRETRY, QMessageBox::Retry},
                   {platform::IDIGNORE, QMessageBox::Ignore}};
        break;
    case platform::MB_YESNOCANCEL:
        buttons = {{platform::IDYES, QMessageBox::Yes}, {platform::IDNO, QMessageBox::No},
                   {platform::IDCANCEL, QMessageBox::Cancel}};
        break;
    case platform::MB_YESNO: buttons = {{platform::IDYES, QMessageBox::Yes}, {platform::IDNO, QMessageBox::No}}; break;
    case platform::MB_RETRYCANCEL:
        buttons = {{platform::IDRETRY, QMessageBox::Retry}, {platform::IDCANCEL, QMessageBox::Cancel}};
        break;
    default: buttons = {{platform::IDOK, QMessageBox::Ok}}; break;
    }
    int defaultAnswer = platform::DefaultMessageBoxAnswer(flags);
    for (const Button& b : buttons) {
        box.addButton(b.button);
        if (b.answer == defaultAnswer)
            box.setDefaultButton(b.button);
    }
    auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const Button& b : buttons)
        if (b.button == pressed)
            return b.answer;
    return defaultAnswer;
}

// Task dialogs asked for by plain code: each command link is a button that answers its id.
int showTaskDialog(const platform::TaskDialogRequest& request)
{
    QMessageBox box(messageOwner());
    box.setWindowTitle(QString::fromStdString(request.title));
    box.setText(wrappableText(request.instruction));
    box.setInformativeText(wrappableText(request.content));
    std::vector<std::pair<QAbstractButton*, int>> answers;
    for (const platform::TaskDialogLink& link : request.links) {
        QPushButton* button = box.addButton(QString::fromStdString(link.text), QMessageBox::AcceptRole);
        answers.emplace_back(button, link.id);
        if (link.id == request.defaultButton)
            box.setDefaultButton(button);
    }
    if (request.cancelButton) {
        QPushButton* cancel = box.addButton(QMessageBox::Cancel);
        answers.emplace_back(cancel, platform::IDCANCEL);
        if (request.defaultButton == platform::IDCANCEL)
            box.setDefaultButton(cancel);
    }
    box.exec();
    for (const auto& [button, answer] : answers)
        if (box.clickedButton() == button)
            return answer;
    return platform::IDCANCEL;
}

platform::ScreenSize primaryScreenSize()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    QRect geometry = screen->geometry();
    return {geometry.width(), geometry.height()};
}

// Plain code may ask from a worker thread (the output writer does); windows live on the
// user-interface thread, so the question is put there and the asking thread waits for it.
template <class Request> int askOnUiThread(int (*show)(const Request&), const Request& request)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread())
        return show(request);
    int answer = 0;
    QMetaObject::invokeMethod(application, [&] { answer = show(request); }, Qt::BlockingQueuedConnection);
    return answer;
}

struct MessageBoxRequest {
    std::string text;
    std::string caption;
    unsigned flags;
};

int showMessageBoxRequest(const MessageBoxRequest& request)
{
    return showMessageBox(request.text, request.caption, request.flags);
}

// This program's own marker for "the module whose resources are read".
const char kResourceInstance = 0;

} // namespace

void AnswerHelpKeyInProgramWindows()
{
    platform::AnswerHelpKeyInEveryWindow("app::", [] { ShowProgramHelp(); }, true);
}

CTessalineApp::CTessalineApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName("Tessaline");
    setOrganizationName("Korvelline");
}

CTessalineApp::~CTessalineApp()
{
    delete mainFrame_;
}

bool CTessalineApp::InitInstance()
{
    // Qt's widgets need no registration and no object-linking layer, so the control and OLE
    // set-up has nothing to do here; the GUI's own services are installed instead.
    platform::SetMessageBoxHandler([](const std::string& text, const std::string& caption, unsigned flags) {
        return askOnUiThread(showMessageBoxRequest, MessageBoxRequest {text, caption, flags});
    });
    platform::SetTaskDialogHandler(
        [](const platform::TaskDialogRequest& request) { return askOnUiThread(showTaskDialog, request); });
    platform::SetScreenSizeProvider(primaryScreenSize);
    AnswerHelpKeyInProgramWindows();

    platform::SetRegistryKey("Korvelline");
    platform::SetProfileName("Tessaline");
    g_osVersionCode = GetOsVersionCode();
    if (!AllocAppGlobalBlock(&kResourceInstance))
        return false;
    g_decimalSeparator = ReadLocaleDecimalSeparator();
    g_applicationLook = platform::GetProfileInt("Program", "ApplicationLook", kDefaultApplicationLook);

    BuildFileTypeTable();
    LoadPatterns();
    // Mails handed over in an earlier run have long been sent or dropped.
    DeleteOldMailFolders();

    mainFrame_ = new CMainFrame;
    if (!mainFrame_->LoadFrame())
        return false;
    mainFrame_->show();
    return true;
}

int CTessalineApp::ExitInstance(int exitCode)
{
    FreePatternList();
    FreeAppGlobalBlock();
    for (int group = 0; group < 6; ++group)
        FreeFileTypeGroup(group);
    FreeFileTypeTable();
    platform::SetMessageBoxHandler({});
    platform::SetTaskDialogHandler({});
    platform::SetScreenSizeProvider({});
    return exitCode;
}

int CTessalineApp::Run()
{
    int code = InitInstance() ? exec() : 0;
    return ExitInstance(code);
}

void CTessalineApp::OnAppAbout(QWidget* owner)
{
    CAboutDlg about(owner);
    about.exec();
}

void CTessalineApp::OnSupportPage()
{
    OpenWebPage(SupportPageAddress());
}

void CTessalineApp::OnCheckUpdate()
{
    OpenWebPage(UpdateCheckAddress());
}

void CTessalineApp::OnHomePage()
{
    OpenWebPage(HomePageAddress());
}

} // namespace app
