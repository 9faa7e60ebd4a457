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

// A new folder "tqXXXXXX" of its own for the attachments of one mail, in the user's cache
// ($XDG_CACHE_HOME/Tessaline/Mail). It outlives the program: a mail program may read the
// attachments only when the message is finally sent. Empty when none could be made; attempted
// then holds the path that was tried.
std::string MakeMailFolder(std::string& attempted);

// Removes the mail folders made more than a day before (at start-up, when no mail program
// still waits for them).
void DeleteOldMailFolders();

} // namespace app
