// The editor's side of the document's service windows: the save-file dialog and the
// clipboard's text. The panels and the value dialogs arrive with their own windows.
#pragma once

#include "engine/document/ServiceWindows.h"

#include <QStringList>

#include <functional>

namespace engine {

// Qt name filters ("Wave (*.wav) (*.wav)") from the string table's "name|patterns|" pairs.
QStringList NameFiltersFromTable(const std::string& filter);

class QtServiceWindows : public ServiceWindows {
public:
    std::optional<std::string> ChooseSaveFile(const SaveFileRequest& request) override;
    bool IsPanelVisible(PanelKind kind) override;
    void ShowPanel(PanelKind kind, bool show) override;
    void SetClipboardText(const std::string& text) override;

    // ---- adjustment dialogs and the dark room bar ----
    bool RunBacklighting(BacklightingAdjustment& adjustment) override;
    void ResetDarkRoomBar() override;
    // The dialog's and the bar's windows install these; without them the command is cancelled
    // and there is nothing to commit.
    static std::function<bool(BacklightingAdjustment&)>& BacklightingDialog();
    static std::function<void()>& DarkRoomBarReset();
    // ---- HTML code dialogs ----
    std::optional<std::string> RunAddImageCode(CImageDoc& document, const std::string& path) override;
    std::optional<std::string> RunAddColorCode(CImageDoc& document, platform::COLORREF colour) override;
};

} // namespace engine
