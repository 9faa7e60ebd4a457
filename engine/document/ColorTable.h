// A document's colour table: the grid of up to 256 colours that edits the engine's master
// palette and hands every change to the document as its custom optimize palette. The window
// that shows the grid is made only when the user asks for it; the table itself lives with its
// document.
#pragma once

#include "engine/core/PaletteFile.h"
#include "platform/gdi.h"
#include "platform/messages.h"

#include <array>
#include <vector>

namespace engine {

class CDibImage;
class CImageDoc;

constexpr platform::UINT WM_FOREGROUNDCOLORCHANGED = 1131;
constexpr platform::UINT WM_BACKGROUNDCOLORCHANGED = 1132;
constexpr platform::UINT WM_SHOWCOLORINFO = 1162;

// Commands of the table's "More >" menu and buttons.
constexpr unsigned ID_COLOR_TABLE_UNDO = 10813;
constexpr unsigned ID_COLOR_TABLE_128 = 10821;
constexpr unsigned ID_COLOR_TABLE_64 = 10822;
constexpr unsigned ID_COLOR_TABLE_32 = 10823;
constexpr unsigned ID_COLOR_TABLE_SELECT_ALL = 10814;
constexpr unsigned ID_COLOR_TABLE_SELECT_WEB = 10815;
constexpr unsigned ID_COLOR_TABLE_SELECT_NON_WEB = 10816;
constexpr unsigned ID_COLOR_TABLE_DESELECT = 10817;
constexpr unsigned ID_COLOR_TABLE_LOAD = 38001;
constexpr unsigned ID_COLOR_TABLE_SAVE = 38002;
constexpr unsigned ID_COLOR_TABLE_SORT_POPULARITY = 10808;
constexpr unsigned ID_COLOR_TABLE_SORT_HUE = 10809;
constexpr unsigned ID_COLOR_TABLE_SORT_LUMINANCE = 10810;

// One item of the "More >" menu: a string id and its command, or a separator (both 0).
struct ColorTableMenuItem {
    unsigned textId;
    unsigned command;
};

// Each of red, green and blue one of 0, 51, 102, 153, 204, 255.
bool IsWebSafeColor(const platform::PALETTEENTRY& entry);

// The grid of up to 256 colours that the colour-table editors and the swatch panel edit.
struct ColorGridState {
    std::array<platform::PALETTEENTRY, 256> entries {};
    unsigned entryCount = 0;
    std::array<bool, 256> marks {};
    int currentEntry = -1; // the entry last clicked
    bool clickArmed = false; // a plain click, which a double click may follow
    bool modified = false;

    // A click on a cell: with Shift (and a current entry) the range from the current entry is
    // the selection, with Ctrl the cell joins it, else it is the only one and a double click may
    // follow. The cell becomes current; true for the plain click.
    bool ClickCell(int cell, bool shift, bool control);

    // Edits every grid shares; each editor adds its own apply step.
    // The colour becomes entry 0 and the others move up one place; false, changing nothing,
    // when all 256 entries are taken.
    bool InsertFrontColor(platform::COLORREF colour);
    // Keeps the unmarked entries in their order; the selection is cleared.
    void RemoveMarkedEntries();
    // Marked entries that are not web safe move to the nearest web-safe colour and lose their
    // mark; the web-safe ones stay marked, for the removal that follows.
    void SnapMarkedEntriesToWebSafe();
    // The 216 web-safe colours, white first and black last; the selection is cleared.
    void LoadWebSafeEntries();
    // The first `entryCount` entries of a sorted copy (black where the copy is shorter).
    void TakeSortedEntries(const platform::LOGPALETTE& sorted);
    // Sorts the entries themselves: by their flags bytes (10808), hue (10809) or lightness
    // (10810); false, changing nothing, when there is nothing to sort.
    bool SortEntries(unsigned command);
    // The current entry takes the colour; the selection is cleared.
    void RecolorCurrentEntry(platform::COLORREF colour);
    // Reads a palette file into the entries, all or nothing: unchanged when it cannot be opened
    // or read. The marks are left alone.
    PaletteFileStatus ReadEntriesFromFile(const std::string& path);
    bool SaveColorTable(const std::string& path) const;
};

// The grid's entries become the engine's master palette block.
void CopyEntriesToMasterPalette(const ColorGridState& grid);

// The colour becomes the engine's foreground (or background) colour and the main window is told.
void StoreEngineColor(platform::COLORREF colour, bool foreground);

class CColorTable : public ColorGridState {
public:
    explicit CColorTable(CImageDoc* owner)
        : document(owner)
    {
    }

    // Reloads the grid from the master palette block; clears the selection and `modified`.
    void LoadPalette();
    // The foreground colour is put in front, unless the table already has it.
    void AddForegroundColor();
    // Keeps the unmarked entries in their order.
    void DeleteMarkedColors();
    // Marked entries that are web safe go; the other marked ones are moved to the nearest web
    // safe colour.
    void SnapMarkedToWebSafe();
    void TruncateEntries(unsigned count);
    void SelectAllColors();
    void SelectWebSafeColors(bool webSafe);
    void DeselectAllColors();
    // Replaces the table by the file's colours; the file's status (the table stays as it was
    // when the file cannot be opened, and keeps what was read on a read error).
    PaletteFileStatus LoadColorTable(const std::string& path);
    // The entry nearest to the colour joins the selection and becomes current (entry 0 of an
    // empty table, which then changes nothing else).
    void SelectColor(platform::COLORREF colour);
    // The first entry of exactly that colour becomes the only selected one; without one, the
    // selection is cleared when there was a current entry.
    void SelectExactColor(platform::COLORREF colour);
    // The "More >" menu for the present entry count.
    std::vector<ColorTableMenuItem> MoreMenuItems() const;

    // A double click's edit: the current entry takes the colour, the selection is cleared and
    // the optimize preview is made afresh.
    void SetCurrentEntryColor(platform::COLORREF colour);
    // Orders the table like the image's palette ordered by the command (popularity, hue or
    // lightness); false, changing nothing, when the image has no palette to order.
    bool OrderLikeImagePalette(const CDibImage& image, unsigned command);
    // The image's palette (256 entries at most) becomes the master palette and the table
    // reloads from it; false, changing nothing, when the palette cannot be read.
    bool ReloadFromImagePalette(const CDibImage& image);
    // The Convert and Optimize window, when it exists, makes its preview afresh.
    void RequestPreview();

    // Copies the entries into the master palette and makes them the document's custom palette.
    void ApplyToDocument();
    // The entry becomes the engine's foreground colour (nothing for -1).
    void SetForegroundFromEntry(int index);

    CImageDoc* document = nullptr;
};

} // namespace engine
