// The warning sound of the windows: the desktop's own, through Qt.
#pragma once

#include "platform/beep.h"

namespace platform {

// Makes MessageBeep sound the desktop's warning (QApplication::beep). Called at start-up once a
// QApplication exists.
void InstallQtBeep();

} // namespace platform
