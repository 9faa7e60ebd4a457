// Shortcut files: desktop entries and sh launchers, written beside the target and renamed.
#include "app/image/shortcuts.h"

#include "app/image/paths.h"
#include "platform/files.h"

#include <sys/stat.h>

namespace app {

namespace {

bool hasControlCharacters(const std::string& text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

// One argument of an Exec line: quoted, with the reserved characters escaped.
std::string quoteExecArgument(const std::string& argument)
{
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}

// A value of the string type of desktop entries escapes its backslashes once more.
std::string escapeEntryValue(const std::string& value)
{
    std::string escaped;
    for (char c : value) {
        if (c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// Replaces the file whole, then makes it executable (desktops start only trusted entries).
bool writeFileReplacing(const std::string& path, const std::string& text, mode_t mode)
{
    return platform::WriteFileReplacing(path, text) && chmod(path.c_str(), mode) == 0;
}

std::string quoteForShell(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

} // namespace

HRESULT CreateShortcut(const std::string& shortcutPath, const std::string& target, const std::string& description,
                       const std::vector<std::string>& arguments, const std::string& workingFolder,
                       const std::string& iconFile, int /*iconIndex*/, int /*showCommand*/)
{
    if (shortcutPath.empty() || target.empty())
        return E_INVALIDARG;
    // A desktop entry is one line per key: texts that would break a line are refused.
    std::vector<const std::string*> texts = {&target, &description, &workingFolder, &iconFile};
    for (const std::string& argument : arguments)
        texts.push_back(&argument);
    for (const std::string* text : texts)
        if (hasControlCharacters(*text))
            return E_INVALIDARG;
    std::string exec = quoteExecArgument(target);
    for (const std::string& argument : arguments)
        exec += " " + quoteExecArgument(argument);

    std::string name = FindFileName(shortcutPath);
    if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.resize(dot);
    std::string entry = "[Desktop Entry]\nType=Application\nName=" + escapeEntryValue(name) + "\n";
    if (!description.empty())
        entry += "Comment=" + escapeEntryValue(description) + "\n";
    entry += "Exec=" + escapeEntryValue(exec) + "\n";
    if (!workingFolder.empty())
        entry += "Path=" + escapeEntryValue(workingFolder) + "\n";
    if (!iconFile.empty())
        entry += "Icon=" + escapeEntryValue(iconFile) + "\n";
    entry += "Terminal=false\n";
    return writeFileReplacing(shortcutPath, entry, 0755) ? S_OK : E_FAIL;
}

HRESULT CreateCommandShortcut(const std::string& folder, const std::string& target, std::string& shortcutPath,
                              const std::string& name, int showCommand, bool absolute)
{
    shortcutPath.clear();
    if (target.empty() || hasControlCharacters(name) || hasControlCharacters(target))
        return E_INVALIDARG;
    auto path = ChildPathInside(folder, name + (absolute ? ".desktop" : ".sh"));
    if (!IsSafeChildName(name) || !path)
        return E_INVALIDARG;
    shortcutPath = *path;
    std::string description = "Shortcut to " + name;
    if (absolute)
        return CreateShortcut(shortcutPath, target, description, {}, GetFolderPart(target), {}, 0, showCommand);

    std::string launcher = "#!/bin/sh\n# " + description + "\ncd \"$(dirname \"$0\")\" && exec ./" +
                           quoteForShell(FindFileName(target)) + "\n";
    return writeFileReplacing(shortcutPath, launcher, 0755) ? S_OK : E_FAIL;
}

} // namespace app
