// The application object's commands as the last link of the editor's command chain: About, the
// maker's pages, New, Paste as New and the master palette.
#pragma once

#include "engine/document/DocumentCommands.h"

#include <optional>
#include <string>

class QWidget;

namespace engine {

class ApplicationCommands : public CCmdTarget {
public:
    explicit ApplicationCommands(QWidget* owner)
        : owner_(owner)
    {
    }
    bool OnUpdateCommand(unsigned id, CCmdUI& ui) override;
    void OnCommand(unsigned id) override;

    // Writes the master palette to a ".PAL" file; false, with "Unable to open file for writing"
    // shown, when the file cannot be written.
    static bool SaveMasterPalette(const std::string& path);
    // Where Save Master Palette writes: the user's choice; nothing when cancelled. Tests put
    // their own answer in.
    static std::optional<std::string> (*chooseMasterPaletteFile)(QWidget* owner);

private:
    QWidget* owner_;
};

// Whether the clipboard holds a picture, and its size.
bool GetClipboardImageSize(int* width, int* height);

} // namespace engine
