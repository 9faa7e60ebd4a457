// The engine's settings block: profile defaults, screen values, the master palette and the
// request for the next new document. The application object allocates it at start-up and
// frees it at exit; the image core reads it, which is why its type lives here.
#pragma once

#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/messages.h"

#include <cstdint>
#include <string>

namespace engine {

// The engine's file type code: 200 to 212 for images, 0 for none.
using ImageFileType = std::uint16_t;

// The module whose resources the engine reads (its strings are compiled in, so the value only
// tells "the engine library" apart from "none").
using HINSTANCE = const void*;

constexpr std::size_t kSettingsPathChars = 260;
// Longest face name a font record holds, without its terminator.
constexpr std::size_t kFaceNameChars = 31;

struct EngineSettings {
    // ---- depth conversion and saving ----
    std::int32_t targetCompression = 0; // compression of the next depth conversion (0 none)
    std::int16_t targetColorDepth = 0; // bits per pixel of the next conversion or save

    // ---- the next new document ----
    std::int32_t newCanvasWidth = 0;
    std::int32_t newCanvasHeight = 0;

    // ---- screen ----
    std::int32_t screenResolution = 96; // horizontal dots per inch
    std::int32_t screenResolutionY = 96;
    // Palette-based displays do not exist here; kept so the palette paths stay reachable.
    bool paletteDisplay = false;

    HINSTANCE engineModule = nullptr;
    // The hidden editor main frame; null while there is none (no window system, or stopped).
    platform::MessageTarget* mainWindow = nullptr;

    // The master palette (256 entries) that palette files and the optimized export fill.
    alignas(4) platform::LOGPALETTE masterPalette {};

    std::int32_t exportSaveSwitch = 0;
    std::int16_t newDocumentSource = 0; // how the next new document is built
    ImageFileType imageFileType = 0; // file type of the document being opened
    std::int32_t saveFormat = 0;
    char browserFolder[kSettingsPathChars] {};
    // Path, or the title of an untitled image, of the document being opened or created.
    char documentPath[kSettingsPathChars] {};
    // The source kept for the next new document: a packed DIB (source 99; null means the
    // clipboard) or another object with its deleter.
    platform::HGLOBAL newDocumentDib = nullptr;
    void* newDocumentObject = nullptr;
    void (*deleteNewDocumentObject)(void*) = nullptr;
    std::int32_t sourceFileSize = 0;
    std::int32_t transparentColor = 0; // -1 none
    std::int32_t resolution = 0; // dots per inch of a new document; JPEG quality of a save
    void* imageInfo = nullptr; // the reader's record of the source file's save options
    float textRotationCos = 1.0f;
    float textRotationSin = 0.0f;
    std::int32_t optimizedJpeg = 0;
    std::int32_t progressive = 0;
    std::int32_t transparencyFlag = 0;
    // Text layers' font: a height in the font record's sense (negative: character height in
    // pixels) and a face name.
    std::int32_t textFontSize = -11;
    char textFontName[kFaceNameChars + 1] = "Courier New";

    // ---- locale ----
    // One character each, as UTF-8: a French locale groups thousands with U+202F, three bytes.
    std::string decimalSeparator = ".";
    std::string thousandsSeparator = ",";
    // The locale's short date: 0 month, day, year; 1 day, month, year; 2 year, month, day.
    int dateOrder = 0;
    char dateSeparator = '/';

    // ---- profile options read at start-up ----
    std::string fileFilters; // the browser's patterns, ';'-separated
    std::int32_t startPartial = 0;
    std::int32_t startInFolder = 1;
    std::int32_t reloadFiles = 0;
    std::int32_t reloadLastProject = 0;
    std::int32_t notifyChange = 0;
    std::int32_t autoReload = 0;
    std::int32_t displayType = 0; // 0 actual pixels, 1 fit to window
    std::int32_t thumbnailWidth = 100;
    std::int32_t thumbnailHeight = 100;
    std::int32_t listGrid = 0;
    std::int32_t fullRowSelect = 0;
    std::int32_t ditherDisplay = 0;
    std::int32_t paletteType = 2; // 0 system, 1 web safe, 2 adaptive
    std::int32_t toolOptions = 1;
    std::int32_t showGrid = 0;
    std::int32_t clearHistory = 0;
    std::int32_t autoSave = 0;
    std::int32_t autoSaveMinutes = 10;
    platform::COLORREF transparencyColor1 = 0xFFFFFF;
    platform::COLORREF transparencyColor2 = 0xC0C0C0;
    std::int32_t rulerUnit = 0; // 0 pixels, 1 inches, 2 centimetres
    std::int32_t gridUnit = 0;
    double gridSize = 10.0;
    std::int32_t gridStyle = 0;
    platform::COLORREF gridColor = 0x800000;
    platform::COLORREF imageMapColor = 0xFFFF00;
    std::int32_t imageMapFormat = 2; // 2 HTML, other values a server map
    std::int32_t showRulers = 1; // copied by each new document frame
    std::int32_t interpolation = 0; // 0 bilinear, 1 bicubic, 2 nearest neighbour
    std::int32_t undoMode = 1; // 1 limited to undoLevels, 0 unlimited
    std::int32_t undoLevels = 0; // never stored; 0 on every start

    // ---- printing ----
    // The printer chosen in Printer Setup (empty: the system's default printer), or the PDF file
    // it prints into when the user chose printing to a file; its paper (a page size id of the
    // window system, -1 for the printer's own) and its orientation (0 until known, 1 portrait,
    // 2 landscape).
    std::string printerName;
    std::string printerFile;
    std::int32_t printerPaper = -1;
    std::int32_t printerOrientation = 0;
    std::int16_t printCopies = 0; // 0 until a print sheet or Photo Print sets it

    // ---- the engine's current colours ----
    platform::COLORREF foregroundColor = 0x000000;
    platform::COLORREF backgroundColor = 0xFFFFFF;
};

// The block the running engine keeps; before start-up (and after shut-down) a stand-in that
// holds exactly what a freshly made block holds, so the image core also works on its own.
EngineSettings& GetEngineSettings();
// The application object installs its block here at start-up and removes it (null) at exit.
void InstallEngineSettings(EngineSettings* block);

} // namespace engine
