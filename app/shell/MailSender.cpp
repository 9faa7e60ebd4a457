// E-mail through the desktop's mail command, each attachment its own argument.
#include "app/shell/MailSender.h"

#include "platform/spawn.h"

namespace app {

bool SendFilesAsMail(const std::vector<std::string>& files)
{
    // A message without attachments would report photos as sent that never left.
    if (files.empty())
        return false;
    // Paths are UTF-8 whatever the locale says; each one travels as an argument of its own, so
    // no shell ever reads a file name.
    std::vector<std::string> arguments{"--utf8"};
    for (const std::string& file : files) {
        arguments.push_back("--attach");
        arguments.push_back(file);
    }
    return platform::RunProcess("xdg-email", arguments) == 0;
}

} // namespace app
