// E-mail through the desktop's mail command.
#include "app/shell/MailSender.h"

#include "platform/mail.h"

namespace app {

bool SendFilesAsMail(const std::vector<std::string>& files)
{
    // A message without attachments would report photos as sent that never left.
    if (files.empty())
        return false;
    return platform::ComposeMailWithAttachments(files) == platform::MailOutcome::Handed;
}

} // namespace app
