// The file browser's start-up values (slide-show speed, print and find options) and the names
// of the context-menu commands in the user's language. Both are set when the engine starts,
// also on the road without windows, which is why they live below the browser.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace engine {

struct BrowserSettings {
    int noPreview = 0;
    int slideShowSpeed = 8;
    int useActiveXPrint = 0;
    int paperSize = 0;
    int printOutput = 0;
    int printOutline = 1;
    int printHeader = 1;
    int printLayout = 0;
    int printFontIndex = 0;
    int printTab = 4;
    std::uint16_t printOption = 3701;
    float printXScale = 1.0f;
    float printYScale = 1.0f;
    float printTop = 0.0f;
    float printBottom = 0.0f;
    float printLeft = 0.0f;
    float printRight = 0.0f;
    int searchSpreadsheet = 0;
    int wholeWord = 0;
    int findCase = 0;
};

BrowserSettings& GetBrowserSettings();

// Reads the browser's keys of section "Default" and fills ShellVerbTable for GetShellLanguage.
void LoadBrowserSettings();

// The slots of ShellVerbTable.
enum ShellVerb : int {
    kVerbProperties,
    kVerbDelete,
    kVerbRename,
    kVerbQuickView,
    kVerbSendTo,
    kVerbCreateShortcut,
    kVerbCut,
    kVerbCopy,
    kVerbPaste,
    kVerbOpen,
    kVerbOpenWith,
    kVerbExplore,
    kVerbMapNetworkDrive,
    kVerbDisconnect,
    kVerbMapNetworkDrive2,
    kVerbDisconnectNetworkDrive,
    kVerbCount
};

// Context-menu command names (with their '&' marks) in the user's language.
extern std::array<std::string, kVerbCount> ShellVerbTable;

// Language numbers: 7 German, 10 Spanish, 12 French, 17 Japanese, 19 Dutch, 22 Portuguese; any
// other value is English. Taken from the message locale (LC_ALL, LC_MESSAGES, LANG).
int GetShellLanguage();
void FillShellVerbTable(int language);

// 0 when the texts name the same command, '&' marks aside, without regard to case; 1 otherwise.
// Texts of unequal length never match, so "Copy" does not match "&Copy" while "Co&py" does.
int MenuTextMatches(const std::string& menuText, const std::string& verb);

} // namespace engine
