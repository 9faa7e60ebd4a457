// Each document's convert-and-optimize settings: output format, palette and colour count,
// dithering, transparency and matte colour, interlace or progressive encoding, JPEG quality and
// the naming mask of exported copies; with their profile section, script files and undo steps.
#pragma once

#include "engine/core/Dib.h"
#include "engine/core/EngineSettings.h"
#include "platform/archive.h"
#include "platform/gdi.h"

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class CImageDoc;

// Output format of the optimized export.
enum OptimizeFormat : std::int32_t {
    kOptimizeJpg = 0,
    kOptimizePng = 1,
    kOptimizeGif = 2,
    kOptimizeBmp = 3,
    kOptimizeTiff = 4,
    kOptimizePcx = 5,
    kOptimizeTga = 6,
    kOptimizeOwnKind = 7, // none of the list: the document's own kind
};

// The export's palette is a PaletteType of the image core; types from this one up name the
// palette files of the colour tables folder.
constexpr std::int32_t kPaletteFromFile = 5;

// What the settings ask of the settings' window while it exists.
class OptimizeWindow {
public:
    virtual ~OptimizeWindow() = default;
    virtual bool IsShown() const = 0;
    // Shows the members in the controls.
    virtual void RefreshControls() = 0;
    // The settings were replaced whole (undo or redo): the window arranges itself for them, so
    // that it shows, and its next read takes, the settings as they now are.
    virtual void SettingsReplaced() { RefreshControls(); }
    virtual void SelectPaletteTypeInList(int type) = 0;
    // Makes the preview afresh (the window's "Preview" command).
    virtual void OnPreview() {}
    // Puts the window away as it is (its document's optimize view is no longer the active one).
    virtual void HideWindow() {}
};

inline constexpr const char* kOptimizeSection = "image optimize";
// Bytes of a script without palette and strings: three lengths and twelve numbers.
constexpr std::size_t kOptimizeScriptFixedBytes = 60;
constexpr int kUndoKindOptimize = 37;

struct PaletteBlockDeleter {
    void operator()(platform::LOGPALETTE* block) const;
};
using PaletteBlock = std::unique_ptr<platform::LOGPALETTE, PaletteBlockDeleter>;

// The OptimizeFormat that a file type gives.
OptimizeFormat OptimizeFormatFromFileType(ImageFileType type);

class OptimizeSettings {
public:
    explicit OptimizeSettings(CImageDoc* owner = nullptr);
    // Copies the settings (not the window); used for undo snapshots.
    OptimizeSettings(const OptimizeSettings& other);
    OptimizeSettings& operator=(const OptimizeSettings&) = delete;
    void AssignSettings(const OptimizeSettings& other);

    // Takes over the source of a loaded or built image: profile values first, then the
    // palette (custom when given, adaptive otherwise), the flags, the matte colour and the
    // format of the file type.
    void SetSourceFormat(const platform::LOGPALETTE* palette, ImageFileType fileType, std::int32_t interlaceFlag,
        std::int32_t transparencyFlag, platform::COLORREF matte);
    void LoadProfileSettings();
    void SaveProfileSettings() const;
    // Depth of the result from format, index mode and colour count; clears what the format
    // cannot keep.
    void UpdateBitDepth();
    // The number of colours the colour list's choice gives: 2^choice, or for "Auto" the colours
    // the image uses (at most 256).
    void TakeColorCountOfChoice();

    // Script files; each shows its own message on failure. A script is taken whole or not at
    // all.
    bool WriteScript(const std::string& path) const;
    bool ReadScript(const std::string& path);
    // The script's bytes, and the settings taken from such bytes (false, nothing changed, for
    // bytes that are not a sound script).
    std::string ScriptBytes() const;
    bool TakeScriptBytes(const std::string& bytes);

    // The settings in the engine's own document file: 13 numbers, the palette block's length
    // and block, the palette file and the naming mask. Loading refuses unsound values with an
    // archive exception and then changes nothing; the caller writes loaded settings to the
    // profile.
    void Serialize(platform::CArchive& ar);

    // Records an undo step of the document that puts the present settings back.
    void PushUndoSnapshot(unsigned textId);
    // Called before the settings' window or the colour table changes a setting: the first
    // change since the last commit keeps the settings as they are now.
    void BeginChange();
    // "Optimize", "Save Script..." and "Load Script...": changed settings (dirty) become one
    // undo step that gives back the settings as they were before the change; then they count
    // as unchanged.
    void CommitChange(unsigned textId);
    // The changes not committed are dropped (Close): no step, and the settings count as unchanged.
    void ForgetChange();
    // As ForgetChange, and the settings from before those changes come back.
    void RevertChange();

    // Copies the palette into the custom palette block, made when missing; false when memory
    // is short.
    bool SetCustomPalette(const platform::LOGPALETTE& palette);
    void FreeCustomPalette() { customPalette.reset(); }

    std::int32_t quality = 75;
    std::int32_t colorCountChoice = 0;
    std::int32_t paletteType = kPaletteOptimized;
    std::int32_t indexMode = 0;
    std::int32_t format = -1;
    std::int32_t transparency = 0;
    std::int32_t interlace = 0;
    std::int32_t optimized = 0;
    std::int32_t addColors = 0;
    std::int32_t dithering = 0;
    std::int32_t progressive = 0;
    std::string namingMask;
    std::int32_t matteColor = 0; // -1: none
    PaletteBlock customPalette;
    std::string paletteFile;
    std::int32_t colorCount = 256;
    std::int32_t colorsUsed = 256;
    std::int32_t bitDepth = 24;
    std::int32_t dirty = 0;

    CImageDoc* document = nullptr;
    // The settings' window once the user asked for it; it goes with the settings.
    std::unique_ptr<OptimizeWindow> window;

private:
    bool takePaletteBlock(const std::string& block);
    void pushSnapshotOf(unsigned textId, const OptimizeSettings& saved);
    // The settings as they were before the changes not yet committed (none without such).
    std::unique_ptr<OptimizeSettings> beforeChange_;
    bool valuesSound() const;
};

// Adds the matte colour (white for -1) to the palette when missing, then blended colours of the
// document's half-transparent pixels while there is room below count (at most 256); a full
// palette that lacks the colour gives up its last entry for it.
void AddMatteColorToPalette(CImageDoc* document, platform::COLORREF matte, int count, platform::LOGPALETTE* palette);

} // namespace engine
