// The warning sound goes to Qt unless a handler stands in for it.
#include "engine/ui/Beep.h"

#include <QApplication>

namespace engine {

static std::function<void()> g_beep = [] { QApplication::beep(); };

void MessageBeep()
{
    if (g_beep)
        g_beep();
}

std::function<void()> SetBeepHandler(std::function<void()> handler)
{
    return std::exchange(g_beep, std::move(handler));
}

} // namespace engine
