// The warning sound, through Qt unless a handler replaced it.
#include "platform/ui/beep.h"

#include <QApplication>

namespace platform {
namespace {

std::function<void()>& handler()
{
    static std::function<void()> current = [] { QApplication::beep(); };
    return current;
}

} // namespace

void MessageBeep()
{
    if (handler())
        handler()();
}

std::function<void()> SetBeepHandler(std::function<void()> next)
{
    std::function<void()> previous = std::move(handler());
    handler() = std::move(next);
    return previous;
}

} // namespace platform
