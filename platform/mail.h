// Handing files to the user's mail program as the attachments of a new message.
#pragma once

#include <string>
#include <vector>

namespace platform {

enum class MailOutcome {
    Handed, // the mail program took the message for the user to complete and send
    NoMailProgram, // the desktop's mail command is not installed
    Failed, // the command ran and reported a failure
};

// Opens a new message in the user's mail program through the desktop's mail command with the
// files attached in the order given; no subject, text or recipient is written. Each path is an
// argument of its own, so no shell ever reads a file name. Waits until the command returns.
MailOutcome ComposeMailWithAttachments(const std::vector<std::string>& files);

} // namespace platform
