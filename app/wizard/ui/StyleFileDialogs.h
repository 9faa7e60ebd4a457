// The style page's two small dialogs: naming the style to save, and choosing a saved one.
#pragma once

#include "app/wizard/projectfiles.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace app {

// What OK does with the name and the description: false when it could not be done (it tells the
// user why), which keeps the dialog open.
using StyleNameCheck = std::function<bool(const std::string& name, const std::string& text)>;

// "Save Style": the style's name and its description, starting from the given ones. True on OK,
// which is offered only with a name; the name comes back without blanks around it. A name the
// check refuses keeps the dialog open with the name and the description as typed and the name
// selected, ready to be typed over.
bool AskStyleName(QWidget* owner, std::string& name, std::string& text, const StyleNameCheck& check = {});

// "Load Style": the saved styles with the description of the one selected. True on OK (or a
// double click) with a style chosen.
bool ChooseStyleFile(QWidget* owner, const std::vector<StyleFileEntry>& styles, std::string& chosen);

} // namespace app
