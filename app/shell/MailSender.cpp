// E-mail through the desktop's mail command, and the folders that keep mails' attachments.
#include "app/shell/MailSender.h"

#include "platform/mail.h"
#include "platform/userdirs.h"

#include <chrono>
#include <filesystem>

#include <stdlib.h>

namespace app {

namespace fs = std::filesystem;

namespace {

// Hands files to the mail command and keeps one folder per mail under a shared root in the user's
// cache. New folders get a random name with a fixed prefix, and the clean-up picks folders by that
// prefix and by age, so both sides must agree on the name. No state is held between calls except
// the folders on disk.
constexpr auto kMailFolderLifetime = std::chrono::hours(24);

std::string mailFoldersRoot()
{
    const std::string cache = platform::GetCacheHome();
    return cache.empty() ? std::string() : cache + "/Tessaline/Mail";
}

} // namespace

bool SendFilesAsMail(const std::vector<std::string>& files)
{
    // A message without attachments would report photos as sent that never left.
    if (files.empty())
        return false;
    return platform::ComposeMailWithAttachments(files) == platform::MailOutcome::Handed;
}

std::string MakeMailFolder(std::string& attempted)
{
    const std::string root = mailFoldersRoot();
    attempted = root.empty() ? std::string("Tessaline/Mail") : root;
    std::error_code error;
    // create_directories also returns false when the folder already exists, so only the error code
    // decides.
    if (root.empty() || (fs::create_directories(root, error), error))
        return {};
    std::string pattern = root + "/tqXXXXXX";
    attempted = pattern;
    // mkdtemp replaces the six X in place, so pattern becomes the finished path while attempted
    // keeps the unfilled one.
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

void DeleteOldMailFolders()
{
    const std::string root = mailFoldersRoot();
    std::error_code error;
    if (root.empty() || !fs::is_directory(fs::symlink_status(root, error)))
        return;
    const auto oldest = fs::file_time_type::clock::now() - kMailFolderLifetime;
    for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        std::error_code entryError;
        const fs::path folder = it->path();
        // is_directory follows links, so the separate link test is what keeps a link to another
        // folder from counting as a mail folder.
        if (folder.filename().string().rfind("tq", 0) != 0 || !it->is_directory(entryError) || it->is_symlink(entryError))
            continue;
        const auto written = fs::last_write_time(folder, entryError);
        if (!entryError && written < oldest)
            fs::remove_all(folder, entryError);
    }
}

} // namespace app
