// The size of the primary screen through a replaceable provider.
#include "platform/screen.h"

#include <mutex>

namespace platform {

namespace {
// Built on first use, so a provider can be installed even during static initialisation.
std::mutex& providerMutex()
{
    static std::mutex m;
    return m;
}
std::function<ScreenSize()>& installedProvider()
{
    static std::function<ScreenSize()> provider;
    return provider;
}
} // namespace

void SetScreenSizeProvider(std::function<ScreenSize()> provider)
{
    std::lock_guard lock(providerMutex());
    installedProvider() = std::move(provider);
}

ScreenSize GetScreenSize()
{
    std::function<ScreenSize()> provider;
    {
        // Only the copy happens under the lock; the provider runs after its release, so it may
        // itself call SetScreenSizeProvider without deadlocking.
        std::lock_guard lock(providerMutex());
        provider = installedProvider();
    }
    return provider ? provider() : ScreenSize{};
}

bool IsPointOnScreen(int x, int y)
{
    const ScreenSize screen = GetScreenSize();
    // The far edges are excluded: width 800 accepts x from 0 to 799.
    return x >= 0 && y >= 0 && x < screen.width && y < screen.height;
}

} // namespace platform
