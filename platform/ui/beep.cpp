// The desktop's warning sound behind MessageBeep.
#include "platform/ui/beep.h"

#include <QApplication>

namespace platform {

void InstallQtBeep()
{
    // A sound put in before (a test's) stays.
    std::function<void()> previous = SetBeepHandler([] { QApplication::beep(); });
    if (previous)
        SetBeepHandler(std::move(previous));
}

} // namespace platform
