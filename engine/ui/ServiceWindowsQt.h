// The editor's side of the document's service windows: the save-file dialog and the
// clipboard's text. The panels and the value dialogs arrive with their own windows.
#pragma once

#include "engine/document/ServiceWindows.h"

#include <QStringList>

namespace engine {

// Qt name filters ("Wave (*.wav) (*.wav)") from the string table's "name|patterns|" pairs.
QStringList NameFiltersFromTable(const std::string& filter);

class QtServiceWindows : public ServiceWindows {
public:
    std::optional<std::string> ChooseSaveFile(const SaveFileRequest& request) override;
    bool IsPanelVisible(PanelKind kind) override;
    void ShowPanel(PanelKind kind, bool show) override;
    void SetClipboardText(const std::string& text) override;

    // ---- printing ----
    bool RunPrintSheet(CImageDoc& document) override;
    void PrintImageWithOptions(const CDibImage& image, const std::string& path) override;
};

} // namespace engine
