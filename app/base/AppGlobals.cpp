// The settings block and the process-wide values of the main program.
#include "app/base/AppGlobals.h"

#include <langinfo.h>
#include <locale.h>

namespace app {

namespace {
// Handle and pointer are set together only after allocation and locking both succeed, and are
// cleared together, so either both are null or both are usable.
platform::HGLOBAL g_blockHandle = nullptr;
AppGlobalBlock* g_block = nullptr;
thread_local FileTypeCode t_currentFileType = 0;
thread_local JpegInfo t_lastJpegInfo;
} // namespace

platform::CriticalSection DecoderLock;
int g_osVersionCode = GetOsVersionCode();
char g_decimalSeparator = '.';
int g_applicationLook = kDefaultApplicationLook;
platform::MessageTarget* g_mainWindow = nullptr;
std::vector<std::string> g_outputFileArray;
std::list<std::string> g_tempPathList;

bool AllocAppGlobalBlock(HINSTANCE instance)
{
    // A repeat call reports success but ignores its argument; the instance stored first stays in
    // the block.
    if (g_block)
        return true;
    platform::HGLOBAL handle = platform::GlobalAlloc(platform::GHND, kAppGlobalBlockBytes);
    if (!handle)
        return false;
    auto* block = static_cast<AppGlobalBlock*>(platform::GlobalLock(handle));
    if (!block) {
        // The handle has not reached g_blockHandle yet, so FreeAppGlobalBlock could not find it
        // later; it has to be freed here.
        platform::GlobalFree(handle);
        return false;
    }
    block->resourceInstance = instance;
    g_blockHandle = handle;
    g_block = block;
    return true;
}

void FreeAppGlobalBlock()
{
    if (!g_blockHandle)
        return;
    // The lock is given up before the memory goes, and pointers taken from GetAppGlobalBlock
    // earlier dangle from here on.
    platform::GlobalUnlock(g_blockHandle);
    platform::GlobalFree(g_blockHandle);
    g_blockHandle = nullptr;
    g_block = nullptr;
}

AppGlobalBlock* GetAppGlobalBlock()
{
    return g_block;
}

platform::HGLOBAL GetAppGlobalBlockHandle()
{
    return g_blockHandle;
}

const AppGlobalBlock& ReadAppGlobalBlock()
{
    // Built once and const, so the reference outlives the call; it does not turn into the real
    // block when that is allocated later.
    static const AppGlobalBlock fresh {};
    return g_block ? *g_block : fresh;
}

FileTypeCode GetCurrentFileType()
{
    return t_currentFileType;
}

void SetCurrentFileType(FileTypeCode code)
{
    t_currentFileType = code;
}

JpegInfo& LastJpegInfo()
{
    // The reference is to the calling thread's own object, so another thread must call this itself
    // rather than be handed the result.
    return t_lastJpegInfo;
}

int OsVersionCodeFor(bool versionKnown, unsigned platformId, unsigned major, unsigned minor)
{
    constexpr unsigned kWin32Windows = 1;
    constexpr unsigned kWin32Nt = 2;
    if (!versionKnown)
        return 0;
    if (platformId == kWin32Windows)
        return minor == 0 ? 1 : 2;
    if (platformId != kWin32Nt)
        return 0;
    // The minor number no longer counts here: 6.0 and 10.0 both give 6, while 5.1 goes on to the
    // switch and gives 4.
    if (major > 5)
        return 6;
    if (major < 5)
        return 0;
    switch (minor) {
    case 0:
        return 3;
    case 1:
        return 4;
    case 2:
        return 5;
    default:
        return 0;
    }
}

int GetOsVersionCode()
{
    // A current desktop system: every feature the code gates (halftone stretching, the modern
    // shortcut form) is available, as on the newest systems the table knows.
    return OsVersionCodeFor(true, 2, 6, 0);
}

char DecimalSeparatorFrom(const char* separator)
{
    return separator && separator[0] ? separator[0] : '.';
}

char ReadLocaleDecimalSeparator()
{
    // The user's locale from the environment, read without changing the process locale.
    locale_t user = newlocale(LC_MONETARY_MASK, "", static_cast<locale_t>(0));
    if (user == static_cast<locale_t>(0))
        return '.';
    // The text belongs to the locale object, so its first character is copied out before
    // freelocale.
    char result = DecimalSeparatorFrom(nl_langinfo_l(MON_DECIMAL_POINT, user));
    freelocale(user);
    return result;
}

} // namespace app
