// Handing files to the user's mail program as the attachments of a new message.
#pragma once

#include <string>
#include <vector>

namespace app {

// Opens a new message in the user's mail program with each file attached, for the user to
// address and send there; no subject, text or recipient is written. Waits until the desktop's
// mail command returns. False when there is nothing to attach, the command is missing, or it
// reports a failure.
bool SendFilesAsMail(const std::vector<std::string>& files);

} // namespace app
