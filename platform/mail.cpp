// E-mail through xdg-email, each attachment its own argument.
#include "platform/mail.h"

#include "platform/spawn.h"

namespace platform {

MailOutcome ComposeMailWithAttachments(const std::vector<std::string>& files)
{
    const std::string command = FindProgram("xdg-email");
    if (command.empty())
        return MailOutcome::NoMailProgram;
    // Paths are UTF-8 whatever the locale says.
    std::vector<std::string> arguments { "--utf8" };
    for (const std::string& file : files) {
        arguments.push_back("--attach");
        arguments.push_back(file);
    }
    return RunProcess(command, arguments) == 0 ? MailOutcome::Handed : MailOutcome::Failed;
}

} // namespace platform
