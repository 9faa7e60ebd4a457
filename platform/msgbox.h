// Message boxes asked for by plain-C++ code go through one replaceable hook.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Button sets and icons (the Win32 values, so stored values keep their meaning).
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_RETRYCANCEL = 0x5;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_DEFBUTTON2 = 0x100;
constexpr unsigned MB_DEFBUTTON3 = 0x200;
constexpr unsigned MB_TYPEMASK = 0xF;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// text, caption, flags -> answer.
using MessageBoxHandler = std::function<int(const std::string& text, const std::string& caption, unsigned flags)>;

// Installs the handler (the GUI's Qt dialog, or a test recorder); returns the previous one.
// An empty handler restores the default, which prints to standard error and answers the default button.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// Shows a message box through the installed handler. An empty caption means the program's title.
int MessageBox(const std::string& text, const std::string& caption = {}, unsigned flags = MB_OK);

// The button a box with these flags answers when nobody is asked.
int DefaultMessageBoxAnswer(unsigned flags);

// A task dialog: a main instruction, a content line and command links, each answering with
// its own id, plus an optional Cancel button (IDCANCEL).
struct TaskDialogLink {
    int id;
    std::string text; // '&' marks the access key
};
struct TaskDialogRequest {
    std::string title;
    std::string instruction;
    std::string content;
    std::vector<TaskDialogLink> links;
    bool cancelButton = true;
    int defaultButton = IDCANCEL;
};
using TaskDialogHandler = std::function<int(const TaskDialogRequest& request)>;

// Installs the handler; returns the previous one. An empty handler restores the default.
TaskDialogHandler SetTaskDialogHandler(TaskDialogHandler handler);
// Shows the dialog through the installed handler. Without one it prints the instruction and
// answers IDCANCEL: when nobody can be asked, nothing is chosen for them.
int TaskDialog(const TaskDialogRequest& request);

} // namespace platform
