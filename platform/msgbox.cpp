// The message-box hook and its console default.
#include "platform/msgbox.h"

#include <cstdio>
#include <mutex>

namespace platform {

namespace {

std::mutex& handlerMutex()
{
    static std::mutex m;
    return m;
}

MessageBoxHandler& installedHandler()
{
    static MessageBoxHandler handler;
    return handler;
}

TaskDialogHandler& installedTaskHandler()
{
    static TaskDialogHandler handler;
    return handler;
}

} // namespace

int DefaultMessageBoxAnswer(unsigned flags)
{
    int buttons[3] = {IDOK, 0, 0};
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons[0] = IDOK; buttons[1] = IDCANCEL; break;
    case MB_ABORTRETRYIGNORE: buttons[0] = IDABORT; buttons[1] = IDRETRY; buttons[2] = IDIGNORE; break;
    case MB_YESNOCANCEL: buttons[0] = IDYES; buttons[1] = IDNO; buttons[2] = IDCANCEL; break;
    case MB_YESNO: buttons[0] = IDYES; buttons[1] = IDNO; break;
    case MB_RETRYCANCEL: buttons[0] = IDRETRY; buttons[1] = IDCANCEL; break;
    default: break;
    }
    int index = 0;
    if (flags & MB_DEFBUTTON3)
        index = 2;
    else if (flags & MB_DEFBUTTON2)
        index = 1;
    return buttons[index] ? buttons[index] : buttons[0];
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard lock(handlerMutex());
    MessageBoxHandler previous = std::move(installedHandler());
    installedHandler() = std::move(handler);
    return previous;
}

int MessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    MessageBoxHandler handler;
    {
        std::lock_guard lock(handlerMutex());
        handler = installedHandler();
    }
    if (handler)
        return handler(text, caption, flags);
    std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
    return DefaultMessageBoxAnswer(flags);
}

TaskDialogHandler SetTaskDialogHandler(TaskDialogHandler handler)
{
    std::lock_guard lock(handlerMutex());
    TaskDialogHandler previous = std::move(installedTaskHandler());
    installedTaskHandler() = std::move(handler);
    return previous;
}

int TaskDialog(const TaskDialogRequest& request)
{
    TaskDialogHandler handler;
    {
        std::lock_guard lock(handlerMutex());
        handler = installedTaskHandler();
    }
    if (handler)
        return handler(request);
    std::fprintf(stderr, "%s: %s\n", request.title.c_str(), request.instruction.c_str());
    return IDCANCEL;
}

} // namespace platform
