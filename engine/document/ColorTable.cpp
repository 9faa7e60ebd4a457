// The document's colour table.
#include "engine/document/ColorTable.h"

#include "engine/core/Dib.h"
#include "engine/core/EngineSettings.h"
#include "engine/document/CImageDoc.h"
#include "engine/res/resource.h"

#include <algorithm>

namespace engine {

namespace {

bool sameColor(const platform::PALETTEENTRY& a, platform::COLORREF c)
{
    return a.peRed == platform::GetRValue(c) && a.peGreen == platform::GetGValue(c)
        && a.peBlue == platform::GetBValue(c);
}

// The nearest of 0, 51, ..., 255; channels are independent, so this is the nearest colour of
// the 216-colour cube.
std::uint8_t nearestWebLevel(std::uint8_t value)
{
    return static_cast<std::uint8_t>((value + 25) / 51 * 51);
}

} // namespace

bool IsWebSafeColor(const platform::PALETTEENTRY& e)
{
    return e.peRed % 51 == 0 && e.peGreen % 51 == 0 && e.peBlue % 51 == 0;
}

void CColorTable::LoadPalette()
{
    currentEntry = -1;
    modified = false;
    clickArmed = false;
    entries.fill({});
    marks.fill(false);
    const platform::LOGPALETTE& master = GetEngineSettings().masterPalette;
    entryCount = std::min<unsigned>(master.palNumEntries, 256);
    std::copy_n(master.palPalEntry, entryCount, entries.begin());
}

void CColorTable::AddForegroundColor()
{
    marks.fill(false);
    currentEntry = -1;
    const platform::COLORREF colour = GetEngineSettings().foregroundColor;
    for (unsigned i = 0; i < entryCount; ++i)
        if (sameColor(entries[i], colour))
            return;
    if (entryCount >= 256)
        return;
    std::copy_backward(entries.begin(), entries.begin() + entryCount, entries.begin() + entryCount + 1);
    entries[0] = { platform::GetRValue(colour), platform::GetGValue(colour), platform::GetBValue(colour), 0 };
    ++entryCount;
    ApplyToDocument();
}

void CColorTable::DeleteMarkedColors()
{
    std::array<platform::PALETTEENTRY, 256> kept {};
    unsigned count = 0;
    for (unsigned i = 0; i < entryCount; ++i)
        if (!marks[i])
            kept[count++] = entries[i];
    marks.fill(false);
    currentEntry = -1;
    entries = kept;
    entryCount = count;
    ApplyToDocument();
}

void CColorTable::SnapMarkedToWebSafe()
{
    for (unsigned i = 0; i < entryCount; ++i) {
        if (!marks[i])
            continue;
        platform::PALETTEENTRY& e = entries[i];
        if (IsWebSafeColor(e))
            continue; // stays marked, so the deletion below removes it
        e.peRed = nearestWebLevel(e.peRed);
        e.peGreen = nearestWebLevel(e.peGreen);
        e.peBlue = nearestWebLevel(e.peBlue);
        marks[i] = false;
    }
    DeleteMarkedColors();
}

void CColorTable::TruncateEntries(unsigned count)
{
    marks.fill(false);
    currentEntry = -1;
    entryCount = std::min(count, entryCount);
    ApplyToDocument();
}

void CColorTable::SelectAllColors()
{
    for (unsigned i = 0; i < entryCount; ++i)
        marks[i] = true;
    currentEntry = static_cast<int>(entryCount) - 1;
}

void CColorTable::SelectWebSafeColors(bool webSafe)
{
    currentEntry = -1;
    marks.fill(false);
    for (unsigned i = 0; i < entryCount; ++i)
        if (IsWebSafeColor(entries[i]) == webSafe) {
            marks[i] = true;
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
    HPALETTE palette = PaletteFromEntries(entries.data(), entryCount);
    const unsigned index = platform::GetNearestPaletteIndex(palette, colour);
    platform::DeletePalette(palette);
    marks[index] = true;
    currentEntry = static_cast<int>(index);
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

PaletteFileStatus CColorTable::LoadColorTable(const std::string& path)
{
    platform::PALETTEENTRY read[kPaletteFileMaxEntries];
    std::copy(entries.begin(), entries.end(), read);
    PaletteFileLoad load = LoadPaletteFile(path, read);
    if (load.status == PaletteFileStatus::OpenFailed)
        return load.status;
    std::copy(read, read + kPaletteFileMaxEntries, entries.begin());
    entryCount = load.count;
    if (load.status == PaletteFileStatus::ReadError)
        return load.status; // what was read stays; nothing is applied
    currentEntry = -1;
    ApplyToDocument();
    return load.status;
}

bool CColorTable::SaveColorTable(const std::string& path) const
{
    return SavePaletteFile(path, entries.data(), entryCount);
}

std::vector<ColorTableMenuItem> CColorTable::MoreMenuItems() const
{
    std::vector<ColorTableMenuItem> items { { res::IDS_MENU_UNDO, ID_COLOR_TABLE_UNDO } };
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
        CopyEntriesToMasterPalette(*this);
        document->ApplyMasterPalette();
    }
    SetForegroundFromEntry(currentEntry);
}

void CColorTable::SetForegroundFromEntry(int index)
{
    if (index < 0 || index >= 256)
        return;
    const platform::PALETTEENTRY& e = entries[static_cast<unsigned>(index)];
    StoreEngineColor(platform::RGB(e.peRed, e.peGreen, e.peBlue), true);
}

void StoreEngineColor(platform::COLORREF colour, bool foreground)
{
    EngineSettings& settings = GetEngineSettings();
    (foreground ? settings.foregroundColor : settings.backgroundColor) = colour;
    if (settings.mainWindow)
        settings.mainWindow->send(foreground ? WM_FOREGROUNDCOLORCHANGED : WM_BACKGROUNDCOLORCHANGED, colour, 0);
}

} // namespace engine
