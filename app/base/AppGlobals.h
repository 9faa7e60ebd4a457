// The main program's settings block and the values every part of the program shares.
#pragma once

#include "platform/memory.h"
#include "platform/messages.h"
#include "platform/threads.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace app {

// Code of a file's type, found from its extension; 0 when no pattern matched.
using FileTypeCode = std::uint16_t;

// The module whose resources the program reads (its string table and bitmaps are compiled in,
// so the handle only tells "this program" apart from "no program").
using HINSTANCE = const void*;

#pragma pack(push, 1)

// What the photo document takes when it makes a new picture.
struct ImageInfoArea {
    platform::HGLOBAL dib; // packed DIB a new document takes (source 99); it then owns it
    std::int32_t bitCount; // depth of that DIB
    std::int32_t transparent; // transparency flag handed to the new document
    std::int32_t transparentIndex; // its transparent palette index
    std::int32_t fileSize; // size of the file the DIB came from
    // The facts of the JPEG last examined are not kept here: they belong to the thread that
    // examined it (LastJpegInfo below); these bytes stay reserved.
    std::int32_t reservedJpeg[4];
    const void* writerSource; // source image of the marker-keeping JPEG writer
    std::int32_t writerNextRow; // next row that writer feeds
    std::int32_t resolution; // dots per inch, both ways, of a new document made from the settings
    std::uint8_t reserved[88];
};

// The settings block: 1645 zero-filled bytes, allocated and locked once at start-up.
// Only the named fields are used; every other byte is reserved and stays zero.
struct AppGlobalBlock {
    std::int32_t newImageWidth;
    std::int32_t newImageHeight;
    std::int32_t defaultResolutionX;
    std::int32_t defaultResolutionY;
    HINSTANCE resourceInstance;
    const void* savePaletteOption; // custom palette of every save; null
    std::int32_t displayPaletteOption; // non-zero: deep pictures also get a display palette
    std::uint16_t newDocumentSource; // NewDocumentSource: 99 takes the DIB of imageInfo
    // The current file type is not kept here: it belongs to the thread that looked it up
    // (GetCurrentFileType below); these two bytes stay reserved.
    std::uint16_t reservedFileType;
    std::int32_t saveAsTypeIndex;
    std::uint8_t reservedAlign[4]; // keeps the handles of imageInfo on 8-byte boundaries
    ImageInfoArea imageInfo;
    std::uint8_t reserved[1645 - 48 - sizeof(ImageInfoArea)];
};

#pragma pack(pop)

static_assert(sizeof(ImageInfoArea) == 144);
static_assert(sizeof(AppGlobalBlock) == 1645);
static_assert(offsetof(AppGlobalBlock, newImageWidth) == 0);
static_assert(offsetof(AppGlobalBlock, newImageHeight) == 4);
static_assert(offsetof(AppGlobalBlock, defaultResolutionX) == 8);
static_assert(offsetof(AppGlobalBlock, defaultResolutionY) == 12);
static_assert(offsetof(AppGlobalBlock, resourceInstance) == 16);
static_assert(offsetof(AppGlobalBlock, savePaletteOption) == 24);
static_assert(offsetof(AppGlobalBlock, displayPaletteOption) == 32);
static_assert(offsetof(AppGlobalBlock, newDocumentSource) == 36);
static_assert(offsetof(AppGlobalBlock, saveAsTypeIndex) == 40);
static_assert(offsetof(AppGlobalBlock, imageInfo) == 48);
static_assert(offsetof(ImageInfoArea, bitCount) == 8);
static_assert(offsetof(ImageInfoArea, reservedJpeg) == 24);
static_assert(offsetof(ImageInfoArea, writerSource) == 40);
static_assert(offsetof(ImageInfoArea, writerNextRow) == 48);
static_assert(offsetof(ImageInfoArea, resolution) == 52);

constexpr std::size_t kAppGlobalBlockBytes = sizeof(AppGlobalBlock);
constexpr std::uint16_t kNewDocumentFromDib = 99;

// Allocates the zero-filled block, locks it for the whole run and stores the instance in it.
// False (and nothing kept) when the memory cannot be had. A second call keeps the first block.
bool AllocAppGlobalBlock(HINSTANCE instance);
// Unlocks and frees the block; the handle is forgotten, so a second call frees nothing.
void FreeAppGlobalBlock();
// The locked block, or null outside start-up and shut-down.
AppGlobalBlock* GetAppGlobalBlock();
platform::HGLOBAL GetAppGlobalBlockHandle();
// For readers that also run without the application (tests, tools): before start-up a
// zero-filled block stands in, which holds exactly what a fresh block holds.
const AppGlobalBlock& ReadAppGlobalBlock();

// The type code that the extension lookup left for the load that follows, kept per thread so
// that thumbnail workers and the user-interface thread never see each other's value.
FileTypeCode GetCurrentFileType();
void SetCurrentFileType(FileTypeCode code);

// What the JPEG functions (header and marker reading, decoding from memory) leave about the
// picture they looked at last, cleared by a document that opens a file. Kept per thread: framing
// workers decode while the user-interface thread turns photos, and each reads back what its own
// look found, never another thread's.
struct JpegInfo {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t components = 0;
    std::int32_t progressive = 0;
    std::int32_t orientation = 1; // the Exif orientation, 1 to 8
};
JpegInfo& LastJpegInfo();

// Serialises the image loader's general picture decoders (the tries after the JPEG decoder)
// with the decoding of JPEG thumbnails inside camera raw files.
extern platform::CriticalSection DecoderLock;

// Operating-system code: 0 unknown, 1 Windows 95, 2 98/Me, 3 2000, 4 XP, 5 Server 2003, 6 Vista
// and later. Every behaviour it gates wants the modern branch here, so this system reports 6.
int GetOsVersionCode();
// The code of an explicit version record (platform id 0 Win32s, 1 Windows 9x, 2 NT).
int OsVersionCodeFor(bool versionKnown, unsigned platformId, unsigned major, unsigned minor);
extern int g_osVersionCode;

// First character of the user's monetary decimal separator, '.' when the locale gives none.
extern char g_decimalSeparator;
char ReadLocaleDecimalSeparator();
char DecimalSeparatorFrom(const char* separator);

// Visual-style command id of the main window (215..218).
extern int g_applicationLook;
constexpr int kDefaultApplicationLook = 216;

// The main frame, for code that posts messages to it; null before it exists.
extern platform::MessageTarget* g_mainWindow;

// Output writer's collections: the file names written (the array handed to e-mail sending)
// and the temporary files and folders to delete.
extern std::vector<std::string> g_outputFileArray;
extern std::list<std::string> g_tempPathList;

} // namespace app
