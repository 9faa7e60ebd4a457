// The Save As dialog of the photo document.
#pragma once

#include <string>

class QWidget;

namespace app {

// Asks for a file name with the document's filter text ("Name (*.ext)|*.ext|...||"); true with the
// chosen path and the chosen filter counted from 1, false when the user cancels.
bool ChooseSaveFile(QWidget* owner, const std::string& title, const std::string& filter, const std::string& path,
    int filterIndex, std::string& chosen, int& chosenFilter);
// Makes ChooseSaveFile, owned by the active window, the photo document's Save As dialog.
void InstallSaveFileDialog();

} // namespace app
