// The process-wide list of background patterns: built-in pictures and the user's own, per slot.
#pragma once

#include "app/image/CDibImage.h"
#include "platform/memory.h"

#include <memory>
#include <string>
#include <vector>

namespace app {

// Number of pattern slots; each holds a built-in pattern unless the user chose a file for it.
constexpr int kPatternSlotCount = 63;
// Custom patterns larger than this in either direction are cut to their top-left part.
constexpr int kPatternSizeLimit = 200;

struct PatternEntry {
    std::string path;  // the custom pattern's file; empty for a built-in
    std::string label; // name, one space, "(width, height)"
    std::unique_ptr<CDibImage> picture;
};

using PatternList = std::vector<std::unique_ptr<PatternEntry>>;

// The list in slot order (slots without a picture are skipped); null before the first load.
const PatternList* GetPatternList();
// Index of the current pattern in the list.
extern int g_currentPatternIndex;

// Builds the list anew from the profile's custom patterns and the built-ins.
void LoadPatterns();
// Loads the file as a pattern. Slot -1 appends it to the list; another slot replaces that
// entry and records the file in the profile. Returns the new entry's picture (the list owns
// it), or null.
CDibImage* SetCustomPattern(const std::string& path, int slot);
// Forgets every custom pattern in the profile and resets the index; the caller reloads.
void ResetAllPatterns();
// Frees every entry and the list.
void FreePatternList();
// The label at that position of the list; empty when there is none.
std::string GetPatternLabel(int index);
// Every label in list order, each followed by ";".
std::string GetPatternNameList();
// The pickers' strip: every pattern of the list (at most 63) in its own cell of
// kPatternCellSize square, side by side, upright; small patterns centred on black, large ones
// cut to their middle. Null when the memory cannot be had.
constexpr int kPatternCellSize = 28;
std::unique_ptr<CDibImage> BuildPatternStrip();
// Draws one pattern into its cell of the strip by the same rules.
void DrawPatternCell(CDibImage& strip, const CDibImage& image, int cell);
// Built-in pattern n (1 to 63) as a packed DIB in a new movable block, or null.
platform::HGLOBAL LoadPatternResource(int number);

} // namespace app
