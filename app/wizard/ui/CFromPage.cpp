// The Add Photos step: collecting, showing, turning and committing the project's photos.
#include "app/wizard/ui/CFromPage.h"

#include "app/image/folders.h"
#include "app/image/paths.h"
#include "app/image/resstring.h"
#include "app/image/ui/DibPaint.h"
#include "app/res/resource.h"
#include "app/shell/messages.h"
#include "app/shell/projectsession.h"
#include "app/shell/projectsettings.h"
#include "app/shell/ui/FileDropList.h"
#include "app/shell/ui/OpenFileDialog.h"
#include "app/shell/ui/StaticControls.h"
#include "app/wizard/CreateFixRun.h"
#include "app/wizard/ThumbnailWorkItem.h"
#include "app/wizard/ui/PhotoThumbnailList.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/waitcursor.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

// Item state that only the user-interface thread reads and writes.
constexpr int kJobPendingRole = Qt::UserRole + 2; // a thumbnail job runs or waits for the item
constexpr int kJobStaleRole = Qt::UserRole + 3;   // the file changed while the job ran

constexpr unsigned kThumbnailWorkers = 10;

CFromPage::OpenFilesChooser g_openFilesChooser;

QString id(unsigned controlId)
{
    return QString::number(controlId);
}

bool chooseWithFileDialog(QWidget* owner, const std::string& folder, int& filterIndex, std::vector<std::string>& files)
{
    return ChooseFilesToOpen(owner, QString::fromStdString(LoadResString(res::IDS_GET_FILE_NAME)), folder,
                             OpenImageFilters(), true, true, filterIndex, files);
}

} // namespace

int PumpMessages()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return QCoreApplication::closingDown() ? 0 : 1;
}

void CFromPage::SetOpenFilesChooser(OpenFilesChooser chooser)
{
    g_openFilesChooser = std::move(chooser);
}

CFromPage::CFromPage()
    : CMyPage(res::IDD_ADD_PHOTOS, res::IDS_STEP2_TITLE, res::IDS_STEP2_SUBTITLE),
      target_(this, [this](platform::UINT m, platform::WPARAM w, platform::LPARAM l) { return onMessage(m, w, l); })
{
    list_ = new CFileDropListCtrl;
    list_->setObjectName(id(res::IDC_PHOTO_LIST));
    list_->installEventFilter(this);
    slider_ = new CCustomDrawSliderCtrl(Qt::Horizontal);
    slider_->setObjectName(id(res::IDC_THUMBNAIL_SIZE));
    slider_->setFixedWidth(160);
    thumbnails_ = new PhotoThumbnailList(list_, slider_);
    thumbnails_->onItemWithoutThumbnail = [this](QListWidgetItem* item) { queueThumbnail(item); };
    count_ = new QLabel;
    count_->setObjectName(id(res::IDC_PHOTO_COUNT));

    auto button = [this](const char* text, unsigned controlId, auto handler) {
        auto* b = new QPushButton(QString::fromUtf8(text));
        b->setObjectName(id(controlId));
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    QPushButton* add = button("Add...", res::IDC_ADD_PHOTOS, [this] { OnAdd(); });
    QPushButton* remove = button("Remove", res::IDC_REMOVE_PHOTOS, [this] { OnRemove(); });
    QPushButton* revert = button("Revert", res::IDC_REVERT_PHOTOS, [this] { OnRevert(); });
    QPushButton* right = button("Rotate (C)", res::IDC_ROTATE_RIGHT, [this] { OnTransform(kRotatePhotoRight); });
    QPushButton* left = button("Rotate (CC)", res::IDC_ROTATE_LEFT, [this] { OnTransform(kRotatePhotoLeft); });
    QPushButton* flip = button("Flip <>", res::IDC_FLIP_PHOTOS, [this] { OnTransform(kMirrorPhoto); });

    // The list stretches with the page; the size slider stays top right, the photo buttons
    // bottom right, Add and Remove bottom left, the count along the bottom.
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Click the Add button or drag-and-drop to add photos."), 1);
    top->addWidget(slider_);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(add);
    bottom->addWidget(remove);
    bottom->addWidget(count_, 1);
    bottom->addWidget(revert);
    bottom->addWidget(right);
    bottom->addWidget(left);
    bottom->addWidget(flip);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(list_, 1);
    layout->addLayout(bottom);
}

CFromPage::~CFromPage()
{
    // Workers may be waiting for this page to take their message: they are served until the
    // queue is down, and only then does the page go.
    if (!queue_.IsDestroyed())
        stopper_.Start(queue_, {});
    waitForStopper();
}

void CFromPage::waitForStopper()
{
    while (!stopper_.Finished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    stopper_.Join();
}

void CFromPage::OnInitDialog()
{
    thumbnails_->EnableSlider(false);
    thumbnails_->ApplyStoredThumbnailSize();
}

void CFromPage::OnSetActive()
{
    FileDropMode mode;
    mode.mask = kDropFiles | kDropToCallback;
    mode.callback = [this](CFileDropListCtrl&, const std::string& path, int* kind) {
        if (*kind != kDroppedFile)
            return;
        adding_ = 1;
        AddPhoto(path);
        keepWindowLive();
        adding_ = 0;
        showCount();
        // The list calls once per dropped file: the refused ones are told when the drop is over.
        tellAlreadyListedLater();
    };
    list_->SetDropMode(mode);
    queue_.Create(kThumbnailWorkers);
    ProjectSettings* project = CurrentProject();
    if (!project || project->reloadPhotos || project->sourcePathList.empty())
        clearList();
    PostWindowMessage(this, UM_RUN_NEXT_STEP, 0, 0);
}

bool CFromPage::event(QEvent* event)
{
    if (event->type() == WindowMessageEvent::eventType()) {
        auto* message = static_cast<WindowMessageEvent*>(event);
        onMessage(message->message, message->wParam, message->lParam);
        return true;
    }
    return CMyPage::event(event);
}

bool CFromPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list_ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        QMetaObject::invokeMethod(this, [this] { OnRemove(); }, Qt::QueuedConnection);
        return true;
    }
    return CMyPage::eventFilter(watched, event);
}

platform::LRESULT CFromPage::onMessage(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam)
{
    if (message == UM_RUN_NEXT_STEP) {
        OnRunNextStep();
        return 1;
    }
    if (message == UM_ITEM_CHANGED) {
        OnThumbnailDone(reinterpret_cast<const ProcessedPhoto*>(wParam), int(lParam));
        return 1;
    }
    return 0;
}

void CFromPage::OnRunNextStep()
{
    thumbnails_->EnableSlider(false);
    ProjectSettings* project = CurrentProject();
    if (project && project->reloadPhotos) {
        project->reloadPhotos = 0;
        clearList();
        const std::string& working = project->workingFileList;
        const std::string& sources = project->sourcePathList;
        std::size_t w = 0, s = 0;
        for (;;) {
            const std::size_t wEnd = working.find('|', w);
            if (wEnd == std::string::npos)
                break;
            std::size_t sEnd = sources.find('|', s);
            const std::string source = sources.substr(s, sEnd == std::string::npos ? std::string::npos : sEnd - s);
            // A project stored with a photo twice gets it once: both entries shared one copy.
            PhotoRecordPtr record =
                isListed(source) ? nullptr : CreatePhotoRecordFromLists(working.substr(w, wEnd - w), source);
            if (record)
                appendPhoto(record);
            w = wEnd + 1;
            s = sEnd == std::string::npos ? sources.size() : sEnd + 1;
        }
    }
    showCount();
}

bool CFromPage::AddPhoto(const std::string& sourcePath)
{
    ProjectSettings* project = CurrentProject();
    if (!project)
        return false;
    // The project keeps its photos in lists that '|' separates.
    if (sourcePath.find('|') != std::string::npos) {
        platform::MessageBox(sourcePath + "\n\nThis photo cannot be added because its name contains '|'. Rename it and add it again.",
                             {}, platform::MB_OK | platform::MB_ICONWARNING);
        return false;
    }
    if (isListed(sourcePath)) {
        alreadyListed_.push_back(sourcePath);
        return false;
    }
    // A working name already held by a photo of another folder is not shared.
    auto owner = [this](const std::string& working) -> std::optional<std::string> {
        for (int i = 0; i < list_->count(); ++i)
            if (PhotoRecordPtr record = RecordOfItem(list_->item(i)); record && record->workingFile == working)
                return record->sourcePath;
        return std::nullopt;
    };
    PhotoRecordPtr record = CreatePhotoRecord(sourcePath, project->workFolder, owner);
    if (!record)
        return false;
    appendPhoto(record);
    return true;
}

bool CFromPage::isListed(const std::string& sourcePath) const
{
    for (int i = 0; i < list_->count(); ++i)
        if (PhotoRecordPtr record = RecordOfItem(list_->item(i)); record && record->sourcePath == sourcePath)
            return true;
    return false;
}

void CFromPage::tellAlreadyListed()
{
    if (alreadyListed_.empty())
        return;
    std::string text;
    for (const std::string& path : alreadyListed_)
        text += path + "\n";
    text += alreadyListed_.size() == 1 ? "\nThis photo is already in the list."
                                       : "\nThese photos are already in the list.";
    alreadyListed_.clear();
    platform::MessageBox(text, {}, platform::MB_OK | platform::MB_ICONINFORMATION);
}

void CFromPage::tellAlreadyListedLater()
{
    if (alreadyListed_.empty() || tellQueued_)
        return;
    tellQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            tellQueued_ = false;
            // Between two files of a drop the window repaints: the drop's end asks again.
            if (!adding_)
                tellAlreadyListed();
        },
        Qt::QueuedConnection);
}

void CFromPage::keepWindowLive()
{
    if (++addedSincePaint_ < 8)
        return;
    addedSincePaint_ = 0;
    showCount();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CFromPage::appendPhoto(const PhotoRecordPtr& record)
{
    list_->addItem(NewPhotoItem(record));
}

void CFromPage::clearList()
{
    // Records still held by a job stay alive with it; the job's answer then finds no item.
    list_->clear();
}

void CFromPage::showCount(bool pluralAlways)
{
    const int n = list_->count();
    QString text;
    if (n == 1 && !pluralAlways)
        text = QString::asprintf("%u photo", unsigned(n));
    else if (n > 0 || pluralAlways)
        text = QString::asprintf("%u photos", unsigned(n));
    count_->setText(text);
    if (n > 0)
        thumbnails_->EnableSlider(true);
}

void CFromPage::OnAdd()
{
    std::string folder = platform::GetProfileString("open", "folder");
    if (folder.empty())
        folder = GetMyPicturesFolder();
    int filterIndex = platform::GetProfileInt("open", "index", 11);
    std::vector<std::string> files;
    const bool chosen = g_openFilesChooser ? g_openFilesChooser(folder, filterIndex, files)
                                           : chooseWithFileDialog(window(), folder, filterIndex, files);
    if (!chosen)
        return;
    platform::WriteProfileInt("open", "index", filterIndex);
    // Each photo is copied into the working folder here; between photos the window repaints
    // and the first thumbnails come in, while the user's input waits for the end of the add.
    adding_ = 1;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i == 0)
            platform::WriteProfileString("open", "folder", GetFolderPart(files[i]));
        AddPhoto(files[i]);
        keepWindowLive();
    }
    adding_ = 0;
    showCount();
    tellAlreadyListed();
}

std::vector<QListWidgetItem*> CFromPage::selectedItemsInOrder() const
{
    std::vector<QListWidgetItem*> items;
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->isSelected())
            items.push_back(list_->item(i));
    return items;
}

void CFromPage::OnRemove()
{
    for (QListWidgetItem* item : selectedItemsInOrder())
        delete item; // the record goes when no job holds it any more; the working copy stays
    showCount(true);
}

void CFromPage::resetThumbnail(QListWidgetItem* item)
{
    if (item->data(kJobPendingRole).toBool()) {
        // The job may be writing the record now: its answer is thrown away and a new one asked.
        item->setData(kJobStaleRole, true);
        return;
    }
    if (PhotoRecordPtr record = RecordOfItem(item)) {
        if (record->thumbnail)
            platform::GlobalFree(record->thumbnail);
        record->thumbnail = nullptr;
        record->thumbnailQueued = 0;
    }
    item->setData(kPhotoThumbnailRole, QVariant());
    item->setData(kPhotoUnreadableRole, false);
}

bool CFromPage::mayFrameAgain(const std::vector<QListWidgetItem*>& items) const
{
    const ProjectSettings* project = CurrentProject();
    if (!project)
        return true;
    std::vector<std::string> listed;
    for (int i = 0; i < list_->count(); ++i)
        if (PhotoRecordPtr other = RecordOfItem(list_->item(i)))
            listed.push_back(other->workingFile);
    // The framed picture of a changed photo is made again, so what the user fixed on it in
    // Create and Fix goes: that is asked, not done unseen.
    const bool framed = std::any_of(items.begin(), items.end(), [&](QListWidgetItem* item) {
        PhotoRecordPtr record = RecordOfItem(item);
        return record && HasFramedFile(*project, listed, record->workingFile);
    });
    return !framed
        || platform::MessageBox("The selected photos are framed again in Step 4, and fixes made to them there are "
                                "lost. Do you want to continue?",
               {}, platform::MB_YESNO | platform::MB_ICONQUESTION)
        == platform::IDYES;
}

void CFromPage::OnRevert()
{
    if (!mayFrameAgain(selectedItemsInOrder()))
        return;
    const platform::WaitCursor wait;
    for (QListWidgetItem* item : selectedItemsInOrder()) {
        PhotoRecordPtr record = RecordOfItem(item);
        if (record && CopyFileReplacing(record->sourcePath, record->workingFile))
            workingCopyChanged(item, *record);
    }
}

void CFromPage::OnTransform(int operation)
{
    if (!mayFrameAgain(selectedItemsInOrder()))
        return;
    std::string failed;
    {
        // Each photo is read, turned and written whole on the window's thread.
        const platform::WaitCursor wait;
        for (QListWidgetItem* item : selectedItemsInOrder()) {
            PhotoRecordPtr record = RecordOfItem(item);
            if (!record)
                continue;
            if (TransformPhotoFile(record->workingFile, operation))
                workingCopyChanged(item, *record);
            else
                failed += (record->sourcePath.empty() ? record->workingFile : record->sourcePath) + "\n";
        }
    }
    // A photo left as it was (unreadable, or a file that cannot be written again) is told, or
    // the button would seem to do nothing.
    if (!failed.empty())
        platform::MessageBox(failed + "\n"
                + LoadResString(operation == kMirrorPhoto ? res::IDS_MIRROR_FAILED : res::IDS_ROTATE_FAILED),
            {}, platform::MB_OK | platform::MB_ICONWARNING);
}

void CFromPage::workingCopyChanged(QListWidgetItem* item, const ProcessedPhoto& record)
{
    resetThumbnail(item);
    ProjectSettings* project = CurrentProject();
    if (!project)
        return;
    // The copy is changed on disk already; the project that frames it changes with it.
    project->unchanged = 0;
    std::vector<std::string> listed;
    for (int i = 0; i < list_->count(); ++i)
        if (PhotoRecordPtr other = RecordOfItem(list_->item(i)))
            listed.push_back(other->workingFile);
    ForgetFramedFile(*project, std::move(listed), record.workingFile);
}

void CFromPage::queueThumbnail(QListWidgetItem* item)
{
    PhotoRecordPtr record = RecordOfItem(item);
    if (!record || record->thumbnailQueued || queue_.IsDestroyed())
        return;
    auto* job = new ThumbnailWorkItem(&target_, record);
    if (!queue_.InsertWorkItem(job)) {
        delete job;
        return;
    }
    record->thumbnailQueued = 1;
    item->setData(kJobPendingRole, true);
}

QListWidgetItem* CFromPage::itemOfRecord(const ProcessedPhoto* record) const
{
    for (int i = 0; i < list_->count(); ++i)
        if (RecordOfItem(list_->item(i)).get() == record)
            return list_->item(i);
    return nullptr;
}

int CFromPage::pendingThumbnails() const
{
    int n = 0;
    for (int i = 0; i < list_->count(); ++i)
        n += list_->item(i)->data(kJobPendingRole).toBool() ? 1 : 0;
    return n;
}

void CFromPage::OnThumbnailDone(const ProcessedPhoto* done, int made)
{
    // The worker waits in its send until this returns: the record is complete and stays so.
    QListWidgetItem* item = itemOfRecord(done);
    if (!item)
        return;
    item->setData(kJobPendingRole, false);
    if (item->data(kJobStaleRole).toBool()) {
        item->setData(kJobStaleRole, false);
        resetThumbnail(item);
        return;
    }
    if (made) {
        item->setData(kPhotoThumbnailRole, DibToBitmap(done->thumbnail, nullptr));
        item->setData(kPhotoUnreadableRole, false);
    } else {
        item->setData(kPhotoUnreadableRole, true);
    }
}

bool CFromPage::stopThumbnailQueue()
{
    if (queue_.IsDestroyed())
        return true;
    // The workers may be sending to this thread: it goes on taking their messages while
    // another thread waits for them.
    QEventLoop loop;
    stopLoop_ = &loop;
    stopper_.Start(queue_, [this] {
        QMetaObject::invokeMethod(
            this, [this] { if (stopLoop_) stopLoop_->quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    stopLoop_ = nullptr;
    if (!stopper_.Finished()) {
        // The program is quitting: the request goes on to the main loop.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        return false;
    }
    stopper_.Join();
    // Jobs discarded with the queue are asked again when the page is next shown.
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* item = list_->item(i);
        if (!item->data(kJobPendingRole).toBool())
            continue;
        item->setData(kJobPendingRole, false);
        item->setData(kJobStaleRole, false);
        if (PhotoRecordPtr record = RecordOfItem(item); record && !record->thumbnail)
            record->thumbnailQueued = 0;
    }
    return true;
}

void CFromPage::OnProjectOpened()
{
    // The page may have been left without Back or Next (a new project type goes straight to
    // the welcome page): its queue still works on the photos of the project before.
    if (committing_ || adding_ || !stopThumbnailQueue())
        return;
    clearList();
    showCount();
}

int CFromPage::CommitPhotoList()
{
    if (committing_ || adding_)
        return 0;
    committing_ = 1;
    if (!stopThumbnailQueue()) {
        // Nothing is written while the program quits.
        committing_ = 0;
        return 1;
    }
    writeListsIntoProject();
    platform::WriteProfileInt("Settings", "slider", thumbnails_->thumbnailSizeIndex);
    committing_ = 0;
    return 1;
}

bool CFromPage::KeepShownValues()
{
    // Only the records' paths are read, which the thumbnail jobs never write: the queue runs on.
    if (!committing_ && !adding_)
        writeListsIntoProject();
    return true;
}

void CFromPage::writeListsIntoProject()
{
    if (ProjectSettings* project = CurrentProject()) {
        const std::string oldSources = project->sourcePathList;
        const std::string oldWorking = project->workingFileList;
        project->workingFileList.clear();
        project->sourcePathList.clear();
        project->photoCount = 0;
        for (int i = 0; i < list_->count(); ++i) {
            PhotoRecordPtr record = RecordOfItem(list_->item(i));
            project->workingFileList += record->workingFile + '|';
            project->sourcePathList += record->sourcePath + '|';
            ++project->photoCount;
        }
        if (!oldSources.empty() && oldSources != project->sourcePathList)
            project->framedFileList.clear();
        // Photos added, removed or put in another order are changes to save.
        if (oldSources != project->sourcePathList || oldWorking != project->workingFileList)
            project->unchanged = 0;
    }
}

bool CFromPage::OnWizardNext()
{
    if (list_->count() == 0) {
        platform::MessageBox("Click 'Add' button to select photos", {}, platform::MB_OK);
        return false;
    }
    // The commit marks the project changed when the photos or their order changed; moving on
    // with the photos as they were is no change to save.
    return CommitPhotoList() != 0;
}

bool CFromPage::OnWizardBack()
{
    return CommitPhotoList() != 0;
}

bool CFromPage::OnQueryCancel()
{
    return CommitPhotoList() != 0;
}

} // namespace app
