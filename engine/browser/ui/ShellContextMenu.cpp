// Context menus for file items, their Send To and Open With submenus, and the clipboard lists.
#include "engine/browser/ui/ShellContextMenu.h"

#include "engine/browser/ShellItems.h"
#include "engine/browser/ui/ItemDisplay.h"
#include "engine/core/BrowserSettings.h"
#include "platform/spawn.h"
#include "platform/urilist.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMimeData>
#include <QMimeDatabase>

namespace engine {

namespace {

// Builds the context menu for file items, fills its two submenus, carries out what is picked there
// and moves file lists through the clipboard. AddShellVerbs lays out the commands;
// PrepareSendToMenu and PrepareOpenWithMenu then find their submenu by its text, so ShellVerbTable
// must still hold the language the menu was built with. Entries are tagged with dynamic
// properties, which RunMenuCommand reads back to tell the kinds apart. Open With entries hold only
// an index into one shared list, so they are good until the next fill.
constexpr const char* kVerbProperty = "tessShellVerb";
constexpr const char* kSendToProperty = "tessSendToEntry";
constexpr const char* kOpenWithProperty = "tessOpenWith";
constexpr const char* kGnomeCopiedFiles = "x-special/gnome-copied-files";

// The applications of the last Open With fill; an action carries its index.
std::vector<OpenWithApplication>& OpenWithCommands()
{
    // One list for the whole process, created on first use; a fill replaces its contents whichever
    // menu it was made for.
    static std::vector<OpenWithApplication> commands;
    return commands;
}

// File names are bytes; shown, they go through UTF-8 with '&' doubled so it is no mnemonic.
QString menuText(const std::string& name)
{
    return QString::fromUtf8(name.data(), qsizetype(name.size())).replace('&', "&&");
}

QByteArray bytesOf(const std::string& text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

QAction* addVerb(QMenu& menu, int slot)
{
    QAction* action = menu.addAction(QString::fromStdString(ShellVerbTable[slot]));
    action->setData(slot);
    action->setProperty(kVerbProperty, slot);
    return action;
}

QMenu* addVerbSubmenu(QMenu& menu, int slot)
{
    QMenu* sub = menu.addMenu(QString::fromStdString(ShellVerbTable[slot]));
    // The slot goes on menuAction, the entry the parent menu lists, because the submenu itself is
    // not an action.
    sub->menuAction()->setData(slot);
    sub->menuAction()->setProperty(kVerbProperty, slot);
    sub->addAction(QString())->setEnabled(false); // placeholder until the submenu is prepared
    return sub;
}

QMenu* submenuOf(QMenu& menu, int slot)
{
    // Only entries that open a submenu count, so a plain command with the same text is passed
    // over; the first match wins.
    for (QAction* action : menu.actions())
        if (action->menu() && MenuTextMatches(action->text().toStdString(), ShellVerbTable[slot]) == 0)
            return action->menu();
    return nullptr;
}

// The small picture a Send To entry shows at its left: a desktop entry's own icon (a theme name,
// or a picture file named by an absolute path), else the icon of the entry's file or folder.
QIcon sendToIcon(const SendToEntry& entry)
{
    if (!entry.icon.empty()) {
        const QString icon = QString::fromUtf8(entry.icon.data(), qsizetype(entry.icon.size()));
        // A leading '/' tells a picture file from a theme name. Either is checked for existence
        // first, so that a missing one falls through to the item's own icon and does not leave the
        // entry blank.
        if (entry.icon.front() == '/' ? QFileInfo(icon).isFile() : QIcon::hasThemeIcon(icon))
            return entry.icon.front() == '/' ? QIcon(icon) : QIcon::fromTheme(icon);
    }
    return GetItemIcon(MakeShellListItem(entry.path));
}

// Fills one level and calls itself for nested folders. The result counts this level only: a file
// beside a sub-folder with three children gives 2. A sub-folder without entries is counted too,
// though greyed.
int fillSendTo(QMenu& menu, const std::vector<SendToEntry>& entries)
{
    int added = 0;
    for (const SendToEntry& entry : entries) {
        if (entry.submenu) {
            QMenu* sub = menu.addMenu(sendToIcon(entry), menuText(entry.name));
            fillSendTo(*sub, entry.children);
            sub->menuAction()->setEnabled(!sub->isEmpty());
        } else {
            QAction* action = menu.addAction(sendToIcon(entry), menuText(entry.name));
            // The path is kept as raw bytes, since the label has been through UTF-8 and '&'
            // doubling and could not give the file name back.
            action->setProperty(kSendToProperty, bytesOf(entry.path));
        }
        ++added;
    }
    return added;
}

} // namespace

void AddShellVerbs(QMenu& menu, bool canPaste)
{
    // Each language has a name for Open, so an empty slot means the table was not filled yet; this
    // lets a menu be built before LoadBrowserSettings has run.
    if (ShellVerbTable[kVerbOpen].empty())
        FillShellVerbTable(GetShellLanguage());
    menu.setDefaultAction(addVerb(menu, kVerbOpen));
    addVerbSubmenu(menu, kVerbOpenWith);
    menu.addSeparator();
    addVerbSubmenu(menu, kVerbSendTo);
    menu.addSeparator();
    addVerb(menu, kVerbCut);
    addVerb(menu, kVerbCopy);
    addVerb(menu, kVerbPaste)->setEnabled(canPaste);
    menu.addSeparator();
    addVerb(menu, kVerbCreateShortcut);
    addVerb(menu, kVerbDelete);
    addVerb(menu, kVerbRename);
    menu.addSeparator();
    addVerb(menu, kVerbProperties);
}

QAction* FindVerbCommand(QMenu& menu, int slot)
{
    if (slot < 0 || slot >= kVerbCount)
        return nullptr;
    // Separators are left out because their empty text would match a slot not yet filled: two
    // texts of size 0 compare as equal.
    for (QAction* action : menu.actions())
        if (!action->isSeparator() && MenuTextMatches(action->text().toStdString(), ShellVerbTable[slot]) == 0)
            return action;
    return nullptr;
}

int PrepareSendToMenu(QMenu& menu, const std::string& sendToFolder)
{
    QMenu* sub = submenuOf(menu, kVerbSendTo);
    if (!sub)
        return 0;
    // Drops the placeholder or the previous fill, so repeated calls do not pile up entries;
    // pointers to the old actions must not be kept.
    sub->clear();
    const int added = fillSendTo(*sub, ListSendToFolder(sendToFolder));
    sub->menuAction()->setEnabled(added > 0);
    return added;
}

int PrepareOpenWithMenu(QMenu& menu, const std::vector<std::string>& items)
{
    QMenu* sub = submenuOf(menu, kVerbOpenWith);
    if (!sub)
        return 0;
    // With no items the list stays empty, so an index left on an earlier action fails the range
    // check in RunMenuCommand.
    OpenWithCommands().clear();
    // The placeholder goes; whatever else the menu holds stays below the applications.
    for (QAction* action : sub->actions())
        if (action->text().isEmpty() && !action->isSeparator())
            sub->removeAction(action);
    if (items.empty())
        return 0;
    const QString path = QString::fromLocal8Bit(items.front().data(), qsizetype(items.front().size()));
    // The first item alone decides the type, while RunMenuCommand hands all the items to the
    // chosen application.
    const std::string type = QMimeDatabase().mimeTypeForFile(path).name().toStdString();
    OpenWithCommands() = FindOpenWithApplications(type);
    // The first action still there marks the insertion point: applications A and B before an
    // existing X give A, B, separator, X. With nothing left it is null, and insertAction then
    // appends, which keeps the same order.
    QAction* before = sub->actions().isEmpty() ? nullptr : sub->actions().front();
    int index = 0;
    for (const OpenWithApplication& app : OpenWithCommands()) {
        auto* action = new QAction(menuText(app.name), sub);
        action->setProperty(kOpenWithProperty, index++);
        sub->insertAction(before, action);
    }
    if (index > 0) {
        auto* separator = new QAction(sub);
        separator->setSeparator(true);
        sub->insertAction(before, separator);
    }
    sub->menuAction()->setEnabled(index > 0 || !sub->isEmpty());
    return index;
}

bool RunMenuCommand(QAction* action, const std::vector<std::string>& items, std::string* folder)
{
    if (!action)
        return false;
    // Tested with isValid and not by value, since index 0 is a real entry. A property that was not
    // set gives an invalid QVariant, which is how the plain commands drop through to false.
    if (const QVariant index = action->property(kOpenWithProperty); index.isValid()) {
        const auto& commands = OpenWithCommands();
        const int k = index.toInt();
        return k >= 0 && k < int(commands.size()) && RunOpenWithCommand(commands[std::size_t(k)], items);
    }
    const QVariant entry = action->property(kSendToProperty);
    if (!entry.isValid())
        return false;
    const QByteArray bytes = entry.toByteArray();
    const SendToAction target = ResolveSendToEntry(std::string(bytes.constData(), std::size_t(bytes.size())), items);
    // A folder target starts nothing here: true only says that it was resolved, and the copying is
    // left to the caller.
    if (!target.folder.empty()) {
        if (folder)
            *folder = target.folder;
        return true;
    }
    if (target.command.empty())
        return false;
    // The first element is the program and the rest are its arguments, so the command must be
    // known to be non-empty before this.
    return platform::StartProcess(
        target.command.front(), std::vector<std::string>(target.command.begin() + 1, target.command.end()));
}

std::string SendToEntryPath(const QAction* action)
{
    const QVariant entry = action ? action->property(kSendToProperty) : QVariant();
    if (!entry.isValid())
        return {};
    const QByteArray bytes = entry.toByteArray();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// The caller owns the returned object until it passes it on, as SetClipboardFiles does to the
// clipboard.
QMimeData* MakeFileListMimeData(const std::vector<std::string>& paths, bool cut)
{
    auto* data = new QMimeData;
    const std::string list = platform::UriListFromPaths(paths);
    data->setData("text/uri-list", bytesOf(list));
    // The first line is the operation, then comes one line per path. Each path brings its own
    // leading newline, so none follows the last.
    std::string copied = cut ? "cut" : "copy";
    for (const std::string& path : paths)
        copied += "\nfile://" + platform::PercentEncodePath(path);
    data->setData(kGnomeCopiedFiles, bytesOf(copied));
    return data;
}

std::vector<std::string> FileListFromMimeData(const QMimeData* data, bool* cut)
{
    // Set before the early return, so the caller's flag is defined even for null data.
    if (cut)
        *cut = false;
    if (!data)
        return {};
    // This format only decides copy or cut; the files themselves come from text/uri-list. The
    // newline in the test means that a bare "cut" without paths does not count as cut.
    if (cut && data->hasFormat(kGnomeCopiedFiles))
        *cut = data->data(kGnomeCopiedFiles).startsWith("cut\n");
    const QByteArray list = data->data("text/uri-list");
    return CopyDroppedFileList(std::string(list.constData(), std::size_t(list.size())));
}

void SetClipboardFiles(const std::vector<std::string>& paths, bool cut)
{
    QApplication::clipboard()->setMimeData(MakeFileListMimeData(paths, cut));
}

bool ClipboardHasFiles()
{
    // Judged by the parsed list, so the presence of the format alone is not enough.
    return !FileListFromMimeData(QApplication::clipboard()->mimeData()).empty();
}

} // namespace engine
