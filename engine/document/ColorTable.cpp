// The document's colour table.
#include "engine/document/ColorTable.h"

#include "engine/core/Dib.h"
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/res/resource.h"
#include "platform/webcolors.h"

#include <algorithm>

namespace engine {

namespace {

// Keeps a grid of up to 256 colours with a mark for each cell and one current entry, and carries
// edits of it to the document. The ColorGridState methods change only the grid, while the editing
// methods of CColorTable build on them and finish in ApplyToDocument. That step copies the entries
// into the engine-wide master palette, has the document apply it and then takes the current entry
// as the foreground colour. LoadPalette runs the other way, from master palette to grid. An edit
// that moves colours should therefore settle currentEntry before it applies, since the index would
// otherwise pick a different colour.
bool sameColor(const platform::PALETTEENTRY& a, platform::COLORREF c)
{
    return a.peRed == platform::GetRValue(c) && a.peGreen == platform::GetGValue(c)
        && a.peBlue == platform::GetBValue(c);
}

// The nearest of 0, 51, ..., 255; channels are independent, so this is the nearest colour of
// the 216-colour cube.
std::uint8_t nearestWebLevel(std::uint8_t value)
{
    // Adding 25 before the integer division rounds to the nearest step: 25 gives 50 / 51 = 0, 26
    // gives 51 / 51 = 1 and so 51, and 255 gives 280 / 51 = 5 and so 255. The sum is computed as
    // int, so it cannot wrap at 255.
    return static_cast<std::uint8_t>((value + 25) / 51 * 51);
}

} // namespace

bool IsWebSafeColor(const platform::PALETTEENTRY& e)
{
    return e.peRed % 51 == 0 && e.peGreen % 51 == 0 && e.peBlue % 51 == 0;
}

bool ColorGridState::ClickCell(int cell, bool shift, bool control)
{
    // Disarmed before the range check, so that a click outside the grid, or one with Shift or
    // Ctrl, leaves no earlier plain click waiting for its double click.
    clickArmed = false;
    if (cell < 0 || cell >= 256)
        return false;
    // The range works in either direction and includes both ends: with entry 10 current, a Shift
    // click on 4 marks 4 to 10. Cell 4 then becomes current, so the next Shift range starts there
    // and not at 10.
    if (shift && currentEntry != -1) {
        marks.fill(false);
        for (int i = std::min(cell, currentEntry); i <= std::max(cell, currentEntry); ++i)
            marks[static_cast<unsigned>(i)] = true;
    } else if (control) {
        // Ctrl only adds; a second Ctrl click on a marked cell leaves it marked.
        marks[static_cast<unsigned>(cell)] = true;
    } else {
        marks.fill(false);
        marks[static_cast<unsigned>(cell)] = true;
        clickArmed = true;
    }
    currentEntry = cell;
    return clickArmed;
}

bool ColorGridState::InsertFrontColor(platform::COLORREF colour)
{
    // The shift below writes one place past the last entry, so it needs a free slot: with 255
    // entries the last one lands in slot 255.
    if (entryCount >= 256)
        return false;
    // Source and target overlap, so the copy must run from the end; a forward copy would repeat
    // entry 0 over all the others. The marks do not move with the colours, so a caller has to
    // clear or shift them.
    std::copy_backward(entries.begin(), entries.begin() + entryCount, entries.begin() + entryCount + 1);
    entries[0] = { platform::GetRValue(colour), platform::GetGValue(colour), platform::GetBValue(colour), 0 };
    ++entryCount;
    return true;
}

void ColorGridState::RemoveMarkedEntries()
{
    // Starts zeroed, so after the swap every slot past the new count is black instead of holding a
    // removed colour.
    std::array<platform::PALETTEENTRY, 256> kept {};
    unsigned count = 0;
    for (unsigned i = 0; i < entryCount; ++i)
        if (!marks[i])
            kept[count++] = entries[i];
    marks.fill(false);
    // The entries behind a removed one change their index, so the old current index could point at
    // another colour.
    currentEntry = -1;
    entries = kept;
    entryCount = count;
}

void ColorGridState::SnapMarkedEntriesToWebSafe()
{
    for (unsigned i = 0; i < entryCount; ++i) {
        if (!marks[i])
            continue;
        platform::PALETTEENTRY& e = entries[i];
        if (IsWebSafeColor(e))
            continue; // stays marked, so the removal that follows takes it
        // Each channel is rounded by itself: 100, 200, 30 becomes 102, 204, 51. Two entries may
        // end up with the same colour; they are not merged.
        e.peRed = nearestWebLevel(e.peRed);
        e.peGreen = nearestWebLevel(e.peGreen);
        e.peBlue = nearestWebLevel(e.peBlue);
        // Unmarking is what saves the moved entry from the removal that follows.
        marks[i] = false;
    }
}

void ColorGridState::LoadWebSafeEntries()
{
    marks.fill(false);
    currentEntry = -1;
    entryCount = 216;
    for (int k = 0; k < 216; ++k) {
        const platform::COLORREF c = platform::WebSafeColor(k);
        platform::PALETTEENTRY& e = entries[static_cast<unsigned>(k)];
        e.peRed = platform::GetRValue(c);
        e.peGreen = platform::GetGValue(c);
        e.peBlue = platform::GetBValue(c);
    }
}

void ColorGridState::TakeSortedEntries(const platform::LOGPALETTE& sorted)
{
    const unsigned available = std::min<unsigned>(sorted.palNumEntries, 256);
    // The count stays as it is: with 10 entries and a sorted copy of 7, entries 7 to 9 turn black.
    // Marks and current entry keep their positions, not their colours.
    for (unsigned i = 0; i < entryCount; ++i)
        entries[i] = i < available ? sorted.palPalEntry[i] : platform::PALETTEENTRY {};
}

void CColorTable::LoadPalette()
{
    currentEntry = -1;
    modified = false;
    clickArmed = false;
    entries.fill({});
    marks.fill(false);
    const platform::LOGPALETTE& master = GetEngineSettings().masterPalette;
    // The palette's count is a 16-bit value that can exceed the grid, so it is limited to the 256
    // slots before the copy.
    entryCount = std::min<unsigned>(master.palNumEntries, 256);
    std::copy_n(master.palPalEntry, entryCount, entries.begin());
}

void CColorTable::AddForegroundColor()
{
    // The selection goes even when the colour turns out to be in the table already. With no
    // current entry, the apply step also leaves the foreground colour alone.
    marks.fill(false);
    currentEntry = -1;
    const platform::COLORREF colour = GetEngineSettings().foregroundColor;
    for (unsigned i = 0; i < entryCount; ++i)
        if (sameColor(entries[i], colour))
            return;
    if (InsertFrontColor(colour))
        ApplyToDocument();
}

void CColorTable::DeleteMarkedColors()
{
    RemoveMarkedEntries();
    ApplyToDocument();
}

void CColorTable::SnapMarkedToWebSafe()
{
    // The order matters: snapping first takes the marks off the moved entries, so the deletion
    // finds only those that were web safe already. Deleting first would remove every marked entry.
    SnapMarkedEntriesToWebSafe();
    DeleteMarkedColors();
}

void CColorTable::TruncateEntries(unsigned count)
{
    marks.fill(false);
    currentEntry = -1;
    // Only ever shortens the table: a count of 64 on 40 entries leaves 40.
    entryCount = std::min(count, entryCount);
    ApplyToDocument();
}

void CColorTable::SelectAllColors()
{
    for (unsigned i = 0; i < entryCount; ++i)
        marks[i] = true;
    // An empty table gives 0 - 1 = -1, which is the value for no current entry.
    currentEntry = static_cast<int>(entryCount) - 1;
}

void CColorTable::SelectWebSafeColors(bool webSafe)
{
    currentEntry = -1;
    marks.fill(false);
    for (unsigned i = 0; i < entryCount; ++i)
        if (IsWebSafeColor(entries[i]) == webSafe) {
            marks[i] = true;
            // Overwritten at each match, so the last matching entry ends up current, or none when
            // nothing matches.
            currentEntry = static_cast<int>(i);
        }
}

void CColorTable::DeselectAllColors()
{
    marks.fill(false);
    currentEntry = -1;
}

void CColorTable::SelectColor(platform::COLORREF colour)
{
    // The nearest-colour search works on a palette handle, so a temporary one is built from the
    // entries and deleted as soon as the index is known.
    HPALETTE palette = PaletteFromEntries(entries.data(), entryCount);
    const unsigned index = platform::GetNearestPaletteIndex(palette, colour);
    platform::DeletePalette(palette);
    marks[index] = true;
    currentEntry = static_cast<int>(index);
    // The foreground takes the entry's own colour, which may differ from the colour asked for.
    if (index < entryCount)
        SetForegroundFromEntry(currentEntry);
}

void CColorTable::SelectExactColor(platform::COLORREF colour)
{
    for (unsigned i = 0; i < entryCount; ++i)
        if (sameColor(entries[i], colour)) {
            marks.fill(false);
            marks[i] = true;
            currentEntry = static_cast<int>(i);
            SetForegroundFromEntry(currentEntry);
            return;
        }
    if (currentEntry != -1)
        DeselectAllColors();
}

bool ColorGridState::SortEntries(unsigned command)
{
    HPALETTE palette = PaletteFromEntries(entries.data(), entryCount);
    LOGPALETTE* sorted = command == ID_COLOR_TABLE_SORT_POPULARITY
        ? SortPaletteByFlags(palette)
        : SortPaletteColors(palette, command == ID_COLOR_TABLE_SORT_LUMINANCE);
    // Deleted before the result is tested, so that the failing path releases the handle too.
    platform::DeletePalette(palette);
    if (!sorted)
        return false;
    TakeSortedEntries(*sorted);
    FreeIfSet(sorted);
    return true;
}

void ColorGridState::RecolorCurrentEntry(platform::COLORREF colour)
{
    if (currentEntry < 0 || currentEntry >= 256)
        return;
    platform::PALETTEENTRY& e = entries[static_cast<unsigned>(currentEntry)];
    // Only the three channels change; the entry keeps its flags byte.
    e.peRed = platform::GetRValue(colour);
    e.peGreen = platform::GetGValue(colour);
    e.peBlue = platform::GetBValue(colour);
    marks.fill(false);
    currentEntry = -1;
}

PaletteFileStatus ColorGridState::ReadEntriesFromFile(const std::string& path)
{
    platform::PALETTEENTRY read[kPaletteFileMaxEntries];
    // Filled with the present entries first, so slots the load does not write keep their colours
    // when the whole buffer is copied back. Both copies rely on kPaletteFileMaxEntries matching
    // the grid's 256 slots.
    std::copy(entries.begin(), entries.end(), read);
    PaletteFileLoad load = LoadPaletteFile(path, read);
    // A half-read table is never taken: the grid would not show it, and an OK that followed
    // would write it over the colours the person still sees.
    if (load.status != PaletteFileStatus::Ok)
        return load.status;
    std::copy(read, read + kPaletteFileMaxEntries, entries.begin());
    entryCount = load.count;
    return load.status;
}

bool ColorGridState::SaveColorTable(const std::string& path) const
{
    return SavePaletteFile(path, entries.data(), entryCount);
}

PaletteFileStatus CColorTable::LoadColorTable(const std::string& path)
{
    const PaletteFileStatus status = ReadEntriesFromFile(path);
    if (status != PaletteFileStatus::Ok)
        return status; // nothing read, nothing applied
    // Cleared before applying; otherwise the file's colour at the old position would become the
    // foreground colour.
    currentEntry = -1;
    ApplyToDocument();
    return status;
}

std::vector<ColorTableMenuItem> CColorTable::MoreMenuItems() const
{
    std::vector<ColorTableMenuItem> items { { res::IDS_MENU_UNDO, ID_COLOR_TABLE_UNDO } };
    // Only sizes below the present count are offered: 65 entries give 64 and 32, 64 entries give
    // 32 alone, and 32 or fewer give neither a size nor the separator.
    if (entryCount > 32) {
        items.push_back({ 0, 0 });
        if (entryCount > 128)
            items.push_back({ res::IDS_128_COLORS, ID_COLOR_TABLE_128 });
        if (entryCount > 64)
            items.push_back({ res::IDS_64_COLORS, ID_COLOR_TABLE_64 });
        items.push_back({ res::IDS_32_COLORS, ID_COLOR_TABLE_32 });
    }
    items.insert(items.end(),
        { { 0, 0 }, { res::IDS_SELECT_ALL_COLORS, ID_COLOR_TABLE_SELECT_ALL },
            { res::IDS_SELECT_WEB_SAFE, ID_COLOR_TABLE_SELECT_WEB },
            { res::IDS_SELECT_NON_WEB_SAFE, ID_COLOR_TABLE_SELECT_NON_WEB }, { res::IDS_DESELECT_ALL, ID_COLOR_TABLE_DESELECT },
            { 0, 0 }, { res::IDS_LOAD_COLOR_TABLE, ID_COLOR_TABLE_LOAD }, { res::IDS_SAVE_COLOR_TABLE, ID_COLOR_TABLE_SAVE },
            { 0, 0 }, { res::IDS_SORT_POPULARITY, ID_COLOR_TABLE_SORT_POPULARITY },
            { res::IDS_SORT_HUE, ID_COLOR_TABLE_SORT_HUE }, { res::IDS_SORT_LUMINANCE, ID_COLOR_TABLE_SORT_LUMINANCE } });
    return items;
}

void CopyEntriesToMasterPalette(const ColorGridState& grid)
{
    platform::LOGPALETTE& master = GetEngineSettings().masterPalette;
    master.palVersion = platform::kPaletteVersion;
    master.palNumEntries = static_cast<platform::WORD>(grid.entryCount);
    std::copy_n(grid.entries.begin(), grid.entryCount, master.palPalEntry);
}

void CColorTable::ApplyToDocument()
{
    modified = true;
    if (document) {
        // Must come before ApplyMasterPalette, so that the master palette already holds the new
        // entries when the document applies it.
        CopyEntriesToMasterPalette(*this);
        // The palette becomes the export's custom one: a change of the settings like any other,
        // which the next "Optimize" commits as a step that Undo takes back and Close drops.
        // Every change counts, not only a recoloured entry: a deletion or a new order changes
        // the export as much.
        document->optimize->BeginChange();
        document->ApplyMasterPalette();
        document->optimize->dirty = 1;
    }
    // Does nothing when the edit has reset the current entry to -1, as deleting, truncating and
    // recolouring do.
    SetForegroundFromEntry(currentEntry);
}

void CColorTable::SetForegroundFromEntry(int index)
{
    if (index < 0 || index >= 256)
        return;
    const platform::PALETTEENTRY& e = entries[static_cast<unsigned>(index)];
    // Stored first, because the colour shown below is read back from the settings.
    StoreEngineColor(platform::RGB(e.peRed, e.peGreen, e.peBlue), true);
    if (ServiceWindows* windows = GetServiceWindows())
        windows->ShowColorInfo(GetEngineSettings().foregroundColor, index);
}

void StoreEngineColor(platform::COLORREF colour, bool foreground)
{
    EngineSettings& settings = GetEngineSettings();
    (foreground ? settings.foregroundColor : settings.backgroundColor) = colour;
    // The setting is already changed when the message goes out, so a receiver that reads it finds
    // the new colour.
    if (settings.mainWindow)
        settings.mainWindow->send(foreground ? WM_FOREGROUNDCOLORCHANGED : WM_BACKGROUNDCOLORCHANGED, colour, 0);
}

void CColorTable::SetCurrentEntryColor(platform::COLORREF colour)
{
    // Tested here as well as in RecolorCurrentEntry, which returns without a result; without this
    // the table would be applied and previewed with nothing changed.
    if (currentEntry < 0 || currentEntry >= 256)
        return;
    RecolorCurrentEntry(colour);
    ApplyToDocument();
    RequestPreview();
}

bool CColorTable::OrderLikeImagePalette(const CDibImage& image, unsigned command)
{
    LOGPALETTE* ordered = command == ID_COLOR_TABLE_SORT_POPULARITY
        ? image.GetPaletteByUsage()
        : image.GetSortedPalette(command == ID_COLOR_TABLE_SORT_LUMINANCE);
    if (!ordered)
        return false;
    // The table keeps its own length: with 16 entries it takes the first 16 of the image's ordered
    // colours.
    TakeSortedEntries(*ordered);
    FreeIfSet(ordered);
    ApplyToDocument();
    return true;
}

bool CColorTable::ReloadFromImagePalette(const CDibImage& image)
{
    LOGPALETTE* copy = image.palette ? CreateLogPalette(image.palette, 256) : nullptr;
    if (!copy)
        return false;
    platform::LOGPALETTE& master = GetEngineSettings().masterPalette;
    master.palVersion = platform::kPaletteVersion;
    master.palNumEntries = static_cast<platform::WORD>(std::min<unsigned>(copy->palNumEntries, 256));
    std::copy_n(copy->palPalEntry, master.palNumEntries, master.palPalEntry);
    FreeIfSet(copy);
    // The grid is refilled from the master palette just written, which leaves `modified` false.
    // The document is not told of the new colours here.
    LoadPalette();
    return true;
}

void CColorTable::RequestPreview()
{
    if (!document)
        return;
    // Set even when there is no window to make a preview.
    document->optimize->dirty = 1;
    if (document->optimize->window)
        document->optimize->window->OnPreview();
}

} // namespace engine
