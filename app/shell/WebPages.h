// The maker's web pages that the Help menu opens (support, update check and home page), and the
// program's help file.
#pragma once

#include <string>

namespace app {

// Full addresses, built from the site of this build and the program's version texts.
std::string SupportPageAddress();
// The update page with the product code, the type, version, build and language, in that order.
std::string UpdateCheckAddress();
std::string HomePageAddress();

// Hands the address to the desktop's opener (the default browser). False when the opener
// cannot be started; a browser that later fails to load the page is not noticed.
bool OpenWebPage(const std::string& address);

// The program's one help answer, for its Help menu, its Help buttons and F1 in any of its
// windows: the help file beside the program, or a message saying why it cannot be shown.
std::string ProgramHelpFile();
bool ShowProgramHelp();

} // namespace app
