// The "Select Color" sheet of the editor: the shared sheet under the engine's caption.
#include "engine/ui/ChooseColorSheet.h"

#include "engine/core/EngineSettings.h"
#include "engine/core/Utilities.h"
#include "engine/res/resource.h"
#include "platform/ui/colorpages.h"

#include <QWidget>

namespace engine {

// Runs the modal colour sheet on local copies of the caller's values, which are written back only
// when the sheet is accepted. This form keeps no text: it lends the other one a local string and
// drops the result.
bool ChooseColorSheet(platform::COLORREF* colour)
{
    std::string text;
    return ChooseColorSheet(colour, &text);
}

bool ChooseColorSheet(platform::COLORREF* colour, std::string* text)
{
    if (!colour || !text)
        return false;
    // The cast gives a null owner when the main window is not a widget.
    auto* owner = dynamic_cast<QWidget*>(GetEngineSettings().mainWindow);
    platform::COLORREF chosen = *colour;
    std::string chosenText = *text;
    if (!platform::AskForColor(owner, chosen, chosenText, QString::fromStdString(LoadResCString(res::IDS_SELECT_COLOR)),
            platform::kEditorCustomColor))
        return false;
    *colour = chosen;
    *text = chosenText;
    return true;
}

} // namespace engine
