// The help key of every window: F1 pressed anywhere in a program's windows gives that program's
// one help answer, as its Help buttons do.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace platform {

// The control id of a window's Help button.
constexpr int kHelpButtonId = 57670;

// From now on, for as long as the application object lives, F1 (without modifiers) in a window
// of the program clicks that window's own Help button when it shows one, and otherwise runs
// showHelp. A window is the program's when it, or a window it belongs to, is of a class in the
// program's namespace (classNamespace, say "engine::"). A window of no program's class (a
// message box with no owner) goes to the program installed with fallback set, or, while none
// is, to the first program installed. Installing again for the same namespace replaces the
// answer.
void AnswerHelpKeyInEveryWindow(const std::string& classNamespace, std::function<void()> showHelp, bool fallback);

// The namespace of the program a window belongs to, among the programs that answer the key ("" when
// none is known): the first such namespace of the window's class, or of a window it belongs to.
std::string ProgramOfWindow(const QWidget* window);

} // namespace platform
