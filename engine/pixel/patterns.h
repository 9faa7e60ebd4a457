// The process-wide list of fill patterns: 63 slots, each a custom picture of the user's or one of
// the built-in pattern pictures, and the index of the current one.
#pragma once

#include "platform/memory.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class CDibImage;

// Built-in patterns and profile slots alike.
constexpr int kPatternSlots = 63;
// A custom pattern larger than this in either direction is cut or refused.
constexpr int kPatternMaxSide = 200;
// The index the profile falls back to, and the one a reset restores.
constexpr int kDefaultPatternIndex = 6;

struct PatternEntry {
    std::string filePath; // the custom pattern's file; empty for a built-in one
    std::string displayName; // "name (width, height)"
    std::unique_ptr<CDibImage> image;
    PatternEntry();
    ~PatternEntry();
};

using PatternList = std::vector<std::unique_ptr<PatternEntry>>;

// The list itself (null until the first LoadPatterns), its length and the current index. The fills
// share the entries' images by reference.
PatternList* ThePatternList();
int PatternCount();
int& CurrentPatternIndex();
// The pattern in use from now on, kept under "pattern"/"index" where the pickers and the next
// start read it.
void UsePattern(int index);

// Rebuilds the list from the profile section "pattern" and re-reads the current index.
void LoadPatterns();
// The same, but keeps the built list while the profile's custom slots and their files are as they
// were when it was built (only the current index is read again): building all 63 patterns costs
// far more than the effects that use one. Like the list itself, for one thread at a time.
void LoadPatternsWhenChanged();
void FreePatternList();
// Built-in pattern n (1 .. 63) as a new movable packed DIB; null outside that range.
platform::HGLOBAL LoadPatternResource(int n);
// Loads a picture file as a pattern: slot -1 appends it to the list (a picture over 200 x 200 is
// refused), a list position replaces that entry (after the user agrees, an oversized picture is cut
// to its top-left 200 x 200 and kept as PNG in the patterns folder). The pattern's image, or null.
CDibImage* AddCustomPattern(const std::string& path, int slot);
PatternEntry* GetPatternAt(PatternList* list, int n);
std::string GetPatternName(PatternList* list, int n);
// Every display name followed by ';'.
std::string JoinPatternNames(PatternList* list);
// Makes the built-in patterns the default again in the profile; the loaded list stays as it is.
void ResetPatterns();

} // namespace engine
