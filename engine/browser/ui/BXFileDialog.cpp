// The engine's file dialog: places bar, preview pane, automatic extension, and its installation
// behind the file dialog requests of the engine's commands.
#include "engine/browser/ui/BXFileDialog.h"

#include "engine/browser/ui/CThumbnailView.h"
#include "engine/core/Utilities.h"
#include "engine/res/resource.h"
#include "engine/ui/FrameFileRoads.h"
#include "engine/ui/SmallControls.h"
#include "platform/profile.h"
#include "platform/userdirs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace engine {

namespace {

// Extends Qt's own file dialog with a column of place buttons and a pane that draws the selected
// picture, and answers the engine's open and save requests with it. A selection travels from
// currentChanged to OnSelectionChanged, which follows shortcuts and hands the path to the preview;
// that queues a job on the shared thumbnail pool and gets the picture back as a queued call. A
// generation number ties each picture to the request that asked for it, so late ones are dropped.
// The provider is installed during static initialisation, and requests wanting neither preview nor
// engine dialog go on to the desktop's provider.
constexpr const char* kSection = "Open File";
constexpr const char* kPreviewKey = "Preview";
// The position in this table is also the index into places_, and buildPlaces lines its captions
// and image numbers up with it. A place added or moved here needs the same change in those arrays
// and in the loop's count.
constexpr unsigned kPlaceIds[] = { res::IDC_PLACE_HISTORY, res::IDC_PLACE_MY_DOCUMENTS, res::IDC_PLACE_DESKTOP,
    res::IDC_PLACE_FAVORITES, res::IDC_PLACE_PRODUCT };
// A bookmarks file is a few lines; anything much larger is not one.
constexpr qint64 kLargestBookmarksFile = 256 * 1024;

// Gives -1 for an id outside the table, which PlaceButton turns into null.
int placeIndex(unsigned id)
{
    const auto* found = std::find(std::begin(kPlaceIds), std::end(kPlaceIds), id);
    return found == std::end(kPlaceIds) ? -1 : int(found - std::begin(kPlaceIds));
}

// Folders are compared as plain strings, so each goes through here first: "/home/a/" and
// "/home/a/x/.." both become "/home/a". Symbolic links are not resolved, so two routes to one
// folder stay different.
std::string cleanFolder(const std::string& folder)
{
    return folder.empty() ? folder : QDir::cleanPath(QString::fromStdString(folder)).toStdString();
}

std::string specialFolder(int csidl)
{
    std::string path;
    GetSpecialFolderPath(csidl, path);
    return cleanFolder(path);
}

// Goes by the name alone, in either case; the file is not opened.
bool isShortcut(const std::string& path)
{
    return QString::fromStdString(path).endsWith(".desktop", Qt::CaseInsensitive);
}

} // namespace

std::vector<std::string> ReadFileManagerBookmarks()
{
    std::vector<std::string> folders;
    const std::string config = platform::GetConfigHome();
    if (config.empty())
        return folders;
    QFile file(QString::fromStdString(config + "/gtk-3.0/bookmarks"));
    // The size is tested before opening, so an oversized file is never read into memory. A missing
    // file has size 0 and fails at open; both ways the list stays empty.
    if (file.size() > kLargestBookmarksFile || !file.open(QIODevice::ReadOnly))
        return folders;
    // Each line: a URL, then optionally a space and a label.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QUrl url = QUrl::fromEncoded(line.trimmed().split(' ').value(0));
        if (!url.isLocalFile())
            continue;
        const std::string folder = cleanFolder(url.toLocalFile().toStdString());
        if (IsFolderPath(folder) && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    return folders;
}

// Takes the first pattern of the filter text: "JPEG (*.jpg *.jpeg)" gives ".jpg", so "photo.png"
// becomes "photo.jpg" and "photo" becomes "photo.jpg".
std::string NameForFileType(const std::string& name, const std::string& typeText)
{
    const std::size_t star = typeText.find('*');
    if (star == std::string::npos)
        return name;
    const std::size_t end = typeText.find_first_of("); ", star);
    const std::string extension = typeText.substr(star + 1, end == std::string::npos ? end : end - star - 1);
    // Patterns that name no single extension leave the name alone: "(*)" gives an empty text,
    // "(*.*)" gives ".*", which still holds a wildcard.
    if (extension.size() < 2 || extension[0] != '.' || extension.find_first_of("*?") != std::string::npos)
        return name;
    if (name.empty())
        return "*" + extension;
    // A dot before the last slash belongs to a folder: "a.b/c" has no extension and becomes
    // "a.b/c.jpg".
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return name + extension;
    return name.substr(0, dot) + extension;
}

// ---- the preview ----

BXFilePreview::BXFilePreview(QWidget* parent)
    : QFrame(parent)
    , workers_(WidgetThumbnailWorkers(this,
          [this](ThumbnailJob& job, const ThumbnailWorkers::Deliver& deliver, const std::atomic<std::int32_t>& run) {
              renderJob(job, deliver, run);
          }))
{
    ThumbnailLock(); // made before the first worker can want it
    setFrameStyle(QFrame::Box | QFrame::Sunken);
    setLineWidth(1);
    setMidLineWidth(1);
    setMinimumSize(160, 160);
}

BXFilePreview::~BXFilePreview()
{
    // The workers' own end waits for them without handling events, as the dialog goes.
}

// An empty path counts as a change too: startRead then clears the picture and queues nothing.
void BXFilePreview::SetPath(const std::string& path)
{
    // Moving onto a folder keeps the picture: it is not read again.
    if (path == path_)
        return;
    path_ = path;
    startRead();
}

void BXFilePreview::StopReading()
{
    // The number goes up before the wait because Stop handles events meanwhile: a picture already
    // queued for this widget then reaches onRead with an old number and is dropped.
    wanted_.store(++generation_);
    workers_.Stop();
    pending_ = false;
}

// Both directions go through startRead: hiding clears the picture and outdates any running job,
// showing reads path_ afresh.
void BXFilePreview::SetShowing(bool showing)
{
    showing_ = showing;
    startRead();
}

// Runs on the widget's thread, which alone changes generation_; wanted_ is the copy the workers
// may read. Older jobs are not waited for. With requests 5, 6 and 7 in quick succession, a job 5
// already drawing finishes but its picture is dropped, a job 6 still queued returns at its first
// test, and 7 is shown.
void BXFilePreview::startRead()
{
    ++generation_;
    wanted_.store(generation_);
    picture_ = QImage();
    pending_ = false;
    const QRect inside = contentsRect();
    if (showing_ && !path_.empty() && !inside.isEmpty()) {
        auto job = std::make_unique<ThumbnailJob>();
        job->view = this;
        job->path = path_;
        job->index = generation_;
        // The thumbnail's drawing keeps 2 pixels clear all round: the frame's inside is its box.
        job->width = inside.width() + 4;
        job->height = inside.height() + 4;
        pending_ = true;
        workers_.Start(std::move(job));
    }
    update();
}

// Runs on a pool thread, so it reads only the job and the atomic wanted_ and leaves the widget's
// other members to onRead.
void BXFilePreview::renderJob(
    ThumbnailJob& job, const ThumbnailWorkers::Deliver& deliver, const std::atomic<std::int32_t>& run)
{
    // The selection has moved on since: another job reads the file wanted now.
    if (job.index != wanted_.load())
        return;
    QImage picture(job.width, job.height, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    // A failed drawing is still delivered, as a null image, so that onRead ends the pending state
    // and paintEvent leaves the frame empty.
    if (!DrawThumbnail(job.path, picture, &run))
        picture = QImage();
    // Only a shortcut: deliver tests the flag again under the thumbnail lock, and that test
    // decides.
    if (run.load() == 0)
        return;
    const int generation = job.index;
    // The delivery runs under the thumbnail lock, which the workers' destructor also takes to
    // clear the run flag, so the widget cannot go away during it. It only queues the call. The
    // inner lambda copies the number and the picture because it runs after this function has
    // returned and the job may have been freed.
    deliver([&] {
        QMetaObject::invokeMethod(
            this, [this, generation, picture] { onRead(generation, picture); }, Qt::QueuedConnection);
    });
}

// The number is tested again here because the selection can change between the queuing of this
// call and its arrival.
void BXFilePreview::onRead(int generation, const QImage& picture)
{
    if (generation != generation_)
        return;
    pending_ = false;
    picture_ = picture;
    update();
}

void BXFilePreview::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (!showing_ || picture_.isNull())
        return;
    QPainter painter(this);
    painter.setClipRect(contentsRect());
    // Undoes the 4 pixels startRead added: an inside of 200 by 150 gets an image of 204 by 154,
    // drawn 2 pixels up and left, so its clear border falls outside the clip.
    painter.drawImage(contentsRect().topLeft() - QPoint(2, 2), picture_);
}

// The picture was made for the old size, so it is read again rather than stretched.
void BXFilePreview::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    if (!path_.empty())
        startRead();
}

// ---- the dialog ----

BXFileDialog::BXFileDialog(bool open, bool previewPane, const std::string& initialFolder, bool sizing,
    const std::string& defaultExtension, const std::string& fileName, bool autoExtension, QWidget* parent)
    : QFileDialog(parent)
    , initialFolder_(initialFolder)
    , autoExtension_(autoExtension)
    , open_(open)
    , previewOn_(platform::GetProfileInt(kSection, kPreviewKey, 0) != 0)
    , previewPane_(previewPane)
{
    // The places bar, the preview pane and the automatic extension find Qt's own child widgets by
    // object name, and a native dialog would not offer them.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    setSizeGripEnabled(sizing);
    if (!initialFolder.empty())
        setDirectory(QString::fromStdString(initialFolder));
    if (!defaultExtension.empty())
        setDefaultSuffix(QString::fromStdString(defaultExtension));
    if (!fileName.empty())
        selectFile(QString::fromStdString(fileName));
    buildPlaces();
    if (previewPane_)
        buildPreviewPane();
    connect(this, &QFileDialog::currentChanged, this, &BXFileDialog::OnSelectionChanged);
    connect(this, &QFileDialog::filterSelected, this, &BXFileDialog::OnFileTypeChanged);
    // Comes after buildPlaces, since marking a place needs its button.
    markInitialFolder();
}

BXFileDialog::~BXFileDialog()
{
    // Before the windows go: a read still running is waited for now, not halfway through their
    // destruction.
    if (preview_)
        preview_->StopReading();
}

void BXFileDialog::buildPlaces()
{
    QSplitter* splitter = findChild<QSplitter*>("splitter");
    // The toolkit's own places list gives way to the places bar.
    if (QWidget* sidebar = findChild<QWidget*>("sidebar"))
        sidebar->hide();
    QStyle* look = style();
    for (QStyle::StandardPixmap icon : { QStyle::SP_BrowserReload, QStyle::SP_DesktopIcon, QStyle::SP_DirHomeIcon,
             QStyle::SP_DirLinkIcon, QStyle::SP_DirIcon })
        images_.push_back(look->standardIcon(icon).pixmap(32, 32));
    // Images in the order of the button table: History 0, My Documents 2, Desktop 1,
    // Favorites 3, the product folder 4.
    const int imageOf[] = { 0, 2, 1, 3, 4 };
    const std::string captions[] = { LoadResCString(res::IDS_PLACE_HISTORY), LoadResCString(res::IDS_PLACE_MY_DOCUMENTS),
        LoadResCString(res::IDS_PLACE_DESKTOP), LoadResCString(res::IDS_PLACE_FAVORITES), ApplicationTitle() };

    auto* area = new QWidget(this);
    area->setObjectName("1432");
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int i = 0; i < 5; ++i) {
        auto* button = new CFlatImageButton(area);
        button->Create(captions[i], QRect(), area, kPlaceIds[i], &images_, imageOf[i]);
        button->m_pTarget = this;
        button->setMinimumSize(100, 64);
        button->setToolTip(QString::fromStdString(captions[i]));
        const std::vector<std::string> folders = PlaceFolders(kPlaceIds[i]);
        // Decided once, while the dialog is built; OnPlaceCommand asks PlaceFolders again, as a
        // folder may vanish later.
        button->m_bEnabled = !folders.empty();
        // Favorites stand for the file manager's bookmarks; without any there is nothing to offer.
        if (kPlaceIds[i] == res::IDC_PLACE_FAVORITES && folders.empty())
            button->hide();
        connect(button, &CFlatImageButton::command, this, &BXFileDialog::OnPlaceCommand);
        column->addWidget(button);
        places_[std::size_t(i)] = button;
    }
    column->addStretch(1);
    if (splitter) {
        splitter->insertWidget(0, area);
        splitter->setCollapsible(0, false);
        splitter->setStretchFactor(0, 0);
    }
}

void BXFileDialog::buildPreviewPane()
{
    QSplitter* splitter = findChild<QSplitter*>("splitter");
    auto* pane = new QWidget(this);
    pane->setObjectName("previewPane");
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(4, 0, 0, 0);
    preview_ = new BXFilePreview(pane);
    preview_->SetShowing(previewOn_);
    column->addWidget(preview_, 1);
    previewCheck_ = new QCheckBox(QString::fromUtf8("&Preview"), pane);
    previewCheck_->setObjectName(QString::number(res::IDC_PREVIEW_CHECK));
    // Set before the signal is connected, so restoring the saved state does not run
    // OnPreviewToggled and write the profile again.
    previewCheck_->setChecked(previewOn_);
    connect(previewCheck_, &QCheckBox::toggled, this, &BXFileDialog::OnPreviewToggled);
    column->addWidget(previewCheck_, 0, Qt::AlignRight);
    pane->setMinimumWidth(220);
    if (splitter) {
        splitter->addWidget(pane);
        // The file list sits directly left of the pane. With the places bar at 0, the hidden
        // sidebar at 1 and the list at 2, the pane is 3 and only index 2 stretches.
        const int index = splitter->indexOf(pane);
        splitter->setCollapsible(index, false);
        // The list takes what the dialog gains; the preview keeps its width.
        for (int i = 0; i < splitter->count(); ++i)
            splitter->setStretchFactor(i, i == index - 1 ? 1 : 0);
    }
    resize(std::max(width(), 900), std::max(height(), 480));
}

// Returns existing folders only, so an empty result means the place has nowhere to go. Callers may
// take front() once they have tested for that.
std::vector<std::string> BXFileDialog::PlaceFolders(unsigned id) const
{
    std::vector<std::string> folders;
    switch (id) {
    case res::IDC_PLACE_HISTORY:
        // The folders the dialogs went to, the last the toolkit added first.
        for (const QString& folder : history()) {
            // Inserting at the front reverses the history, and a repeated folder keeps its first
            // place: A, B, A, C gives C, B, A.
            const std::string path = cleanFolder(folder.toStdString());
            if (IsFolderPath(path) && std::find(folders.begin(), folders.end(), path) == folders.end())
                folders.insert(folders.begin(), path);
        }
        break;
    case res::IDC_PLACE_MY_DOCUMENTS:
        folders.push_back(specialFolder(CSIDL_PERSONAL));
        break;
    case res::IDC_PLACE_DESKTOP:
        folders.push_back(specialFolder(CSIDL_DESKTOP));
        break;
    case res::IDC_PLACE_FAVORITES:
        folders = ReadFileManagerBookmarks();
        break;
    case res::IDC_PLACE_PRODUCT: {
        const std::string documents = specialFolder(CSIDL_PERSONAL);
        if (!documents.empty())
            folders.push_back(cleanFolder(JoinPath(documents, ApplicationTitle())));
        break;
    }
    default:
        break;
    }
    // A button leads nowhere that is not there.
    std::erase_if(folders, [](const std::string& folder) { return folder.empty() || !IsFolderPath(folder); });
    return folders;
}

CFlatImageButton* BXFileDialog::PlaceButton(unsigned id) const
{
    const int index = placeIndex(id);
    return index < 0 ? nullptr : places_[std::size_t(index)];
}

// Clears all buttons before setting one, so at most one is marked; an id outside the table just
// clears them.
void BXFileDialog::MarkPlace(unsigned id)
{
    for (CFlatImageButton* button : places_)
        if (button)
            button->SetSelected(false);
    if (CFlatImageButton* button = PlaceButton(id))
        button->SetSelected(true);
}

// The first match wins, so a desktop that is the same folder as the documents is marked as My
// Documents. A folder belonging to no place leaves every button unmarked, while an empty one marks
// the product's place.
void BXFileDialog::markInitialFolder()
{
    const std::string initial = cleanFolder(initialFolder_);
    const auto holds = [&](unsigned id) {
        const std::vector<std::string> folders = PlaceFolders(id);
        return std::find(folders.begin(), folders.end(), initial) != folders.end();
    };
    // The history is no folder of its own here, so it is never the initial one.
    for (unsigned id : { res::IDC_PLACE_MY_DOCUMENTS, res::IDC_PLACE_DESKTOP, res::IDC_PLACE_FAVORITES })
        if (holds(id)) {
            MarkPlace(id);
            return;
        }
    if (initial.empty() || holds(res::IDC_PLACE_PRODUCT))
        MarkPlace(res::IDC_PLACE_PRODUCT);
}

void BXFileDialog::NavigateToPlace(unsigned id, const std::string& folder)
{
    setDirectory(QString::fromStdString(folder));
    MarkPlace(id);
}

// Places with one folder are entered at once; History and Favorites can hold several and offer
// them in a menu beside the button.
void BXFileDialog::OnPlaceCommand(unsigned id)
{
    const std::vector<std::string> folders = PlaceFolders(id);
    CFlatImageButton* button = PlaceButton(id);
    if (folders.empty() || !button) {
        // The folder went away since the dialog opened.
        MarkPlace(0);
        return;
    }
    if (id != res::IDC_PLACE_HISTORY && id != res::IDC_PLACE_FAVORITES) {
        NavigateToPlace(id, folders.front());
        return;
    }
    QMenu menu(this);
    // The path also travels as the action's data, because a menu text treats an ampersand as a
    // mnemonic mark.
    for (const std::string& folder : folders)
        menu.addAction(QString::fromStdString(folder))->setData(QString::fromStdString(folder));
    // Null when the menu is dismissed; the directory then stays, and only this button's mark is
    // taken off. The action belongs to the menu, so its data is read before the menu goes out of
    // scope.
    const QAction* chosen = menu.exec(button->mapToGlobal(QPoint(button->width(), 0)));
    if (chosen)
        NavigateToPlace(id, chosen->data().toString().toStdString());
    else
        button->SetSelected(false);
}

void BXFileDialog::OnPreviewToggled(bool on)
{
    previewOn_ = on;
    platform::WriteProfileInt(kSection, kPreviewKey, on ? 1 : 0);
    // If the selection changed while the pane was off, the preview's path is empty and this starts
    // no read; the OnSelectionChanged call below then supplies the file. If it did not change, the
    // read starts here and the same path is ignored there.
    if (preview_)
        preview_->SetShowing(on);
    // Switched on, the pane shows the file chosen while it was off.
    if (on)
        OnSelectionChanged(QString::fromStdString(currentPath_));
}

void BXFileDialog::OnSelectionChanged(const QString& path)
{
    const std::string chosen = path.toStdString();
    // Kept even while the preview is off, so that OnPreviewToggled can catch up with the
    // selection.
    currentPath_ = chosen;
    // Anything that is not of type 1, an empty selection included, leaves previewPath_ as it was,
    // so SetPath sees the same path and the picture stays.
    if (!chosen.empty() && GetPathType(chosen) == 1) {
        std::string target = chosen;
        // A shortcut that cannot be followed shows itself.
        if (isShortcut(chosen) && ResolveShellLinkSilently(nullptr, chosen, target) != 0)
            target = chosen;
        if (previewOn_)
            previewPath_ = target;
    }
    if (preview_)
        preview_->SetPath(previewOn_ ? previewPath_ : std::string());
}

void BXFileDialog::OnFileTypeChanged(const QString& typeText)
{
    if (!autoExtension_)
        return;
    auto* edit = findChild<QLineEdit*>("fileNameEdit");
    if (!edit)
        return;
    const std::string name = edit->text().toStdString();
    const std::string renamed = NameForFileType(name, typeText.toStdString());
    // An unchanged name is not written back, because setText would move the cursor to the end and
    // clear the undo history.
    if (renamed != name)
        edit->setText(QString::fromStdString(renamed));
}

// ---- the engine's file dialog requests ----

namespace {

// Chooses the dialog for each request: one that asks for the preview or the engine's dialog is run
// here, any other is passed unchanged to the desktop's provider.
class EngineFileDialogProvider : public CFileDialogProvider {
public:
    std::optional<FileDialogAnswer> RunOpen(QWidget* owner, const FileDialogRequest& request) override
    {
        if (!request.preview && !request.engineDialog)
            return DesktopFileDialogProvider().RunOpen(owner, request);
        return run(owner, request, true);
    }
    std::optional<FileDialogAnswer> RunSave(QWidget* owner, const FileDialogRequest& request) override
    {
        if (!request.preview && !request.engineDialog)
            return DesktopFileDialogProvider().RunSave(owner, request);
        return run(owner, request, false);
    }

private:
    static std::optional<FileDialogAnswer> run(QWidget* owner, const FileDialogRequest& request, bool open)
    {
        // Saving with the preview pane follows the file type with the name's extension; the
        // form without the pane neither sizes nor follows.
        const bool pane = request.preview;
        // The folder goes in through the constructor because the initial place is marked there;
        // the default extension and file name are left empty at this point.
        BXFileDialog dialog(open, pane, request.folder, pane, {}, {}, !open && pane, owner);
        ApplyFileDialogRequest(dialog, request, open);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        // The answer is read while the dialog still exists, as it is destroyed on return.
        return ReadFileDialogAnswer(dialog);
    }
};

// A function's static is made on the first call, so it is ready when the initialiser below needs
// its address, and it lasts until the process ends.
EngineFileDialogProvider& engineProvider()
{
    static EngineFileDialogProvider provider;
    return provider;
}

// Exists for its initialiser's side effect: the comma expression registers the provider and then
// yields true. The value itself is not read here.
[[maybe_unused]] const bool kInstalled = (SetFileDialogProvider(&engineProvider()), true);

} // namespace

} // namespace engine
