// Dropping files on a list: link resolution, the mode's tests and where each item goes.
#include "app/shell/ui/FileDropList.h"

#include "app/image/paths.h"
#include "platform/desktopentry.h"
#include "platform/urilist.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <sys/stat.h>

namespace app {

namespace {

// Turns a drop from the file manager into list items or callback calls. The drag handlers accept
// only data offered as a URI list; dropEvent decodes that into local paths and passes them to
// DropFiles. There each name is resolved if it is a link entry, tested against the mode stored by
// SetDropMode, and given to the mode's callback or to InsertPathItem.
constexpr const char* kUriListType = "text/uri-list";

bool sameTextIgnoringCase(const std::string& a, const std::string& b)
{
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

} // namespace

std::vector<std::string> LocalPathsFromUriList(const QByteArray& uriList)
{
    return platform::LocalPathsFromUriList(std::string_view(uriList.constData(), std::size_t(uriList.size())));
}

std::string ResolveShortcut(const std::string& name)
{
    if (name.empty() || !sameTextIgnoringCase(GetFileExtension(name), "desktop"))
        return name;
    const auto entry = platform::ReadDesktopEntry(name);
    if (!entry || entry->value("Type") != "Link")
        return name;
    // The target is not resolved a second time here, and an empty one falls back to the entry's
    // own name.
    const std::string target = platform::DesktopEntryTarget(*entry);
    return target.empty() ? name : target;
}

CFileDropListCtrl::CFileDropListCtrl(QWidget* parent) : QListWidget(parent)
{
    setAcceptDrops(true);
    // A scroll area receives its drag and drop events through the viewport, so that widget must
    // accept drops too.
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
}

bool CFileDropListCtrl::SetDropMode(const FileDropMode& mode)
{
    // DropFiles calls the callback without testing it, and calling an empty std::function throws.
    if ((mode.mask & kDropToCallback) && !mode.callback)
        return false;
    mode_ = mode;
    return true;
}

int CFileDropListCtrl::InsertPathItem(const std::string& path)
{
    const QString text = QString::fromStdString(path);
    // The comparison is of the whole text and minds case, so /a/X and /a/x are two items.
    if (!(mode_.mask & kDropAllowDuplicates))
        for (int i = 0; i < count(); ++i)
            if (item(i)->text() == text)
                return -1;
    // Row 0 every time: dropping a, b, c in that order leaves c at the top.
    insertItem(0, text);
    return 0;
}

void CFileDropListCtrl::DropFiles(const std::vector<std::string>& names)
{
    for (const std::string& dropped : names) {
        const std::string name = ResolveShortcut(dropped);
        struct stat info {};
        // stat follows symbolic links, so a link to a folder counts as a folder and a broken link
        // is skipped.
        if (name.empty() || ::stat(name.c_str(), &info) != 0)
            continue;
        // Zero means refused; it stays zero for anything neither folder nor regular file, such as
        // a socket.
        int kind = 0;
        if (S_ISDIR(info.st_mode)) {
            if (mode_.mask & kDropFolders)
                kind = kDroppedFolder;
        } else if (S_ISREG(info.st_mode) && (mode_.mask & kDropFiles)) {
            // A position at the end of the name or beyond means no extension. For /a/photo.JPG the
            // text is .JPG, which matches a mode extension of .jpg.
            const std::size_t dot = FindExtensionDot(name);
            const std::string extension = dot < name.size() ? name.substr(dot) : std::string();
            if (!(mode_.mask & kDropExtensionOnly) || sameTextIgnoringCase(extension, mode_.extension))
                kind = kDroppedFile;
        }
        if (kind == 0)
            continue;
        // The callback may change the mode; the copy keeps this drop's own.
        if (mode_.mask & kDropToCallback) {
            FileDropMode::Callback callback = mode_.callback;
            callback(*this, name, &kind);
        } else {
            InsertPathItem(name);
        }
    }
}

void CFileDropListCtrl::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(kUriListType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CFileDropListCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasFormat(kUriListType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CFileDropListCtrl::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasFormat(kUriListType)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    DropFiles(LocalPathsFromUriList(event->mimeData()->data(kUriListType)));
}

} // namespace app
