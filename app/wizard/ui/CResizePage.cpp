// The Create and Fix step: the framing run and its result list.
#include "app/wizard/ui/CResizePage.h"

#include "app/document/CImageDoc.h"
#include "app/image/paths.h"
#include "app/image/resstring.h"
#include "app/res/resource.h"
#include "app/shell/messages.h"
#include "app/shell/projectsession.h"
#include "app/shell/projectsettings.h"
#include "app/shell/ui/StaticControls.h"
#include "app/shell/ui/WindowMessage.h"
#include "app/wizard/CreateFixRun.h"
#include "app/wizard/ui/CFromPage.h"
#include "app/wizard/ui/PhotoThumbnailList.h"
#include "platform/msgbox.h"
#include "platform/profile.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

namespace app {

namespace {

constexpr char kAbortFirst[] = "Abort the operation first.";

QString id(unsigned controlId)
{
    return QString::number(controlId);
}

class StatusLine : public FramingStatus {
public:
    explicit StatusLine(CXColorStatic* line) : line_(line) {}
    void SetText(const std::string& text) override { line_->SetWindowText(QString::fromStdString(text)); }

private:
    CXColorStatic* line_;
};

// Scrolls the fixes up and down only: it is always as wide as they are, and no taller than a
// few of them unless there is room.
class FixPanelScroller : public QScrollArea {
public:
    FixPanelScroller()
    {
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
    }
    QSize minimumSizeHint() const override
    {
        const QSize inner = widget() ? widget()->minimumSizeHint() : QSize();
        return { inner.width() + verticalScrollBar()->sizeHint().width(), 4 * fontMetrics().height() };
    }
    QSize sizeHint() const override
    {
        const QSize inner = widget() ? widget()->sizeHint() : QSize();
        return { inner.width() + verticalScrollBar()->sizeHint().width(), inner.height() };
    }
};

} // namespace

CResizePage::CResizePage() : CMyPage(res::IDD_CREATE_AND_FIX, res::IDS_STEP4_TITLE, res::IDS_STEP4_SUBTITLE)
{
    list_ = new QListWidget;
    list_->setObjectName(id(res::IDC_PHOTO_LIST));
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    slider_ = new CCustomDrawSliderCtrl(Qt::Horizontal);
    slider_->setObjectName(id(res::IDC_THUMBNAIL_SIZE));
    slider_->setFixedWidth(160);
    thumbnails_ = new PhotoThumbnailList(list_, slider_);
    progress_ = new QProgressBar;
    progress_->setObjectName(id(res::IDC_CREATE_PROGRESS));
    progress_->setTextVisible(false);
    status_ = new CXColorStatic;
    status_->setObjectName(id(res::IDC_CREATE_STATUS));
    status_->setMinimumHeight(status_->fontMetrics().height() + 4);

    auto button = [this](const char* text, unsigned controlId, auto handler) {
        auto* b = new QPushButton(QString::fromUtf8(text));
        b->setObjectName(id(controlId));
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    createButton_ = button("Create", res::IDC_CREATE_ABORT, [this] {
        if (runState_ == 2)
            OnPrevPhoto();
        else
            OnCreateAbort();
    });
    recreateButton_ = button("Recreate", res::IDC_RECREATE, [this] {
        if (runState_ == 2)
            OnNextPhoto();
        else
            OnRecreate();
    });
    viewButton_ = button("View and Edit", res::IDC_VIEW_AND_EDIT, [this] { OnViewAndEdit(); });
    recreateButton_->setEnabled(false);
    viewButton_->setEnabled(false);
    const std::pair<const char*, unsigned> batches[] = { { "Auto Level", res::IDC_BATCH_AUTO_LEVEL },
        { "Auto Contrast", res::IDC_BATCH_AUTO_CONTRAST }, { "Auto Smooth", res::IDC_BATCH_AUTO_SMOOTH },
        { "Auto Sharpen", res::IDC_BATCH_AUTO_SHARPEN } };
    for (const auto& [text, controlId] : batches) {
        const unsigned buttonId = controlId;
        batchButtons_.push_back(button(text, controlId, [this, buttonId] { OnBatchFix(buttonId); }));
    }

    // The list and the preview's place share the left: the preview is put over the place while
    // one photo is viewed, the list shows otherwise.
    placeholder_ = new QWidget;
    placeholder_->setObjectName(id(res::IDC_VIEW_PLACEHOLDER));
    placeholder_->installEventFilter(this);
    auto* panel = new QWidget;
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(slider_);
    panelLayout->addWidget(viewButton_);
    // The fixes are a tall column: in a low window or a large font they scroll rather than push
    // the sheet's Back and Next out of the window.
    auto* fixPanel = new QWidget;
    auto* fixLayout = new QVBoxLayout(fixPanel);
    fixLayout->setContentsMargins(0, 0, 0, 0);
    buildFixPanel(fixPanel);
    fixLayout->addStretch(1);
    auto* fixScroller = new FixPanelScroller;
    fixScroller->setWidget(fixPanel);
    fixPanel->setAutoFillBackground(false);
    panelLayout->addWidget(fixScroller, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(createButton_);
    buttons->addWidget(recreateButton_);
    for (QPushButton* b : batchButtons_)
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* layout = new QGridLayout(this);
    layout->addWidget(placeholder_, 0, 0);
    layout->addWidget(list_, 0, 0);
    layout->addWidget(panel, 0, 1);
    layout->addLayout(buttons, 1, 0, 1, 2);
    layout->addWidget(status_, 2, 0, 1, 2);
    layout->addWidget(progress_, 3, 0, 1, 2);
    layout->setColumnStretch(0, 1);
    layout->setRowStretch(0, 1);
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { showSelectionStatus(); });
    connect(list_, &QListWidget::currentItemChanged, this, [this] { showSelectionStatus(); });
}


void CResizePage::OnInitDialog()
{
    thumbnails_->ApplyStoredThumbnailSize();
    thumbnails_->EnableSlider(true);
}

void CResizePage::OnSetActive()
{
    if (runState_ == 2)
        leaveViewing();
    applyRestartRule();
    PostWindowMessage(this, UM_RUN_NEXT_STEP, 0, 0);
}

bool CResizePage::event(QEvent* event)
{
    if (event->type() == WindowMessageEvent::eventType()) {
        if (static_cast<WindowMessageEvent*>(event)->message == UM_RUN_NEXT_STEP)
            OnStartCreate();
        return true;
    }
    return CMyPage::event(event);
}

void CResizePage::clearResults()
{
    list_->clear();
    doneCount_ = 0;
    if (ProjectSettings* project = CurrentProject()) {
        project->photos.clear();
        // Skipped photos are tried again, so they count again.
        project->photoCount += int(skipped_.size());
    }
    skipped_.clear();
}

void CResizePage::OnProjectOpened()
{
    // A photo on view still belongs to the project before; its fixes go into its framed file.
    if (runState_ == 2)
        leaveViewing();
    list_->clear();
    doneCount_ = 0;
    skipped_.clear();
    skipAll_ = false;
    if (ProjectSettings* project = CurrentProject())
        project->photos.clear();
    status_->SetWindowText({});
    progress_->setValue(progress_->minimum());
    createButton_->setText("Create");
    recreateButton_->setEnabled(false);
    viewButton_->setEnabled(false);
}

void CResizePage::dropPhotosNotInProject(const std::vector<std::string>& workingFiles)
{
    const std::set<std::string> inProject(workingFiles.begin(), workingFiles.end());
    std::set<std::string> listed;
    bool dropped = false;
    for (int i = list_->count() - 1; i >= 0; --i) {
        PhotoRecordPtr record = RecordOfItem(list_->item(i));
        if (record && inProject.count(record->workingFile))
            continue;
        delete list_->takeItem(i);
        dropped = true;
    }
    for (int i = 0; i < list_->count(); ++i) {
        PhotoRecordPtr record = RecordOfItem(list_->item(i));
        if (listed.insert(record->workingFile).second)
            continue;
        delete list_->takeItem(i--);
        dropped = true;
    }
    if (!dropped)
        return;
    doneCount_ = list_->count();
    // The project's array borrows the records just taken out; Next fills it again.
    if (ProjectSettings* project = CurrentProject())
        project->photos.clear();
}

void CResizePage::applyRestartRule()
{
    ProjectSettings* project = CurrentProject();
    if (!project)
        return;
    if (project->sequenceChanged
        || (doneCount_ != 0 && doneCount_ >= project->photoCount
            && (project->framedFileList.empty() || doneCount_ != project->photoCount))
        || listHoldsOtherSettings(*project))
        clearResults();
}

bool CResizePage::listHoldsOtherSettings(const ProjectSettings& project) const
{
    for (int i = 0; i < list_->count(); ++i) {
        PhotoRecordPtr record = RecordOfItem(list_->item(i));
        if (!record)
            continue;
        const auto made = project.framedWith.find(record->outputPath);
        if (made != project.framedWith.end() && !FramedAlike(made->second, project))
            return true;
    }
    return false;
}

int CResizePage::OnStartCreate()
{
    if (runState_ == 1)
        return 0;
    ProjectSettings* project = CurrentProject();
    if (!project)
        return 0;
    EnableFixControls(false);
    runState_ = 1;
    TellRunState();
    abortRequested_ = 0;
    viewButton_->setEnabled(false);
    recreateButton_->setEnabled(false);
    unsigned skippedCount = 0;

    applyRestartRule();
    project->sequenceChanged = 0;
    const std::vector<std::string> working = SplitPhotoList(project->workingFileList);
    const std::vector<std::string> sources = SplitPhotoList(project->sourcePathList);
    dropPhotosNotInProject(working);
    // Photos skipped before count no more among those to make, also after Add Photos wrote
    // the lists again with them.
    project->photoCount = int(std::count_if(
        working.begin(), working.end(), [this](const std::string& file) { return !skipped_.count(file); }));

    thumbnails_->EnableSlider(false);
    // The end of the last run is no news any more.
    status_->SetWindowText({});
    progress_->setRange(0, 1);
    progress_->setValue(0);
    createButton_->setEnabled(true);
    createButton_->setText("Abort");
    workDone_ = 1;
    PumpMessages();

    // The photos still to make: those neither in the list already nor skipped before. Done
    // photos are known by their working file, so a run resumed after a skip or a cancel never
    // frames one twice.
    std::set<std::string> listed;
    for (int i = 0; i < list_->count(); ++i)
        if (PhotoRecordPtr record = RecordOfItem(list_->item(i)))
            listed.insert(record->workingFile);
    std::vector<FramingRun::Photo> photos;
    for (std::size_t j = 0; j < working.size(); ++j) {
        if (listed.count(working[j]) || skipped_.count(working[j]))
            continue;
        photos.push_back({j < sources.size() ? sources[j] : std::string(), working[j]});
    }
    // The bar counts the photos of this run as they are finished (framed, taken up or skipped),
    // never the place of a photo in the project: a run that has finished none shows none. With
    // nothing to make it is full at once.
    progress_->setRange(0, std::max<int>(1, int(photos.size())));
    progress_->setValue(photos.empty() ? 1 : 0);

    StatusLine status(status_);
    const std::string fingerprint = FramingFingerprint(*project);
    // Where each photo stands in the project: a photo framed ahead of one the run stopped at is
    // listed in its place, not after it.
    std::map<std::string, std::size_t> order;
    for (std::size_t j = 0; j < working.size(); ++j)
        order.emplace(working[j], j);
    const auto placeOf = [&order](QListWidgetItem* item) {
        const PhotoRecordPtr record = RecordOfItem(item);
        const auto found = record ? order.find(record->workingFile) : order.end();
        return found == order.end() ? std::size_t(0) : found->second;
    };
    const auto takeFramed = [&](const FramingRun::Outcome& outcome) {
        // Framed now, or taken up as made with these settings.
        project->framedWith[outcome.record->outputPath] = fingerprint;
        // Made anew, or taken up as made: what counts is the run's file. A file made
        // anew is a change to save, or the saved one comes back at the next opening.
        if (outcome.workDone) {
            project->fixedFiles.erase(outcome.record->outputPath);
            project->unchanged = 0;
        }
        QListWidgetItem* item = NewPhotoItem(outcome.record);
        ShowPhotoThumbnail(item, *outcome.record);
        const auto found = order.find(outcome.record->workingFile);
        const std::size_t place = found == order.end() ? SIZE_MAX : found->second;
        int row = list_->count();
        while (row > 0 && placeOf(list_->item(row - 1)) > place)
            --row;
        list_->insertItem(row, item);
        ++doneCount_;
    };
    {
        FramingRun run(*project);
        run.Start(photos);
        FramingRun::Outcome outcome;
        // A program shutting down ends the run after the photo at hand.
        const auto pump = [this] {
            if (!PumpMessages())
                abortRequested_ = 1;
        };
        while (run.Next(outcome, pump, &status)) {
            const FramingRun::Photo& photo = photos[outcome.index];
            workDone_ = outcome.workDone;
            if (outcome.record) {
                takeFramed(outcome);
            } else {
                int answer = kSkipPhoto;
                if (!skipAll_) {
                    char text[1200];
                    std::snprintf(text, sizeof text,
                        "%s can not be processed.  Do you want to skip, retry, or cancel the process?",
                        photo.sourcePath.c_str());
                    answer = AskSkipRetryCancel(text);
                }
                if (answer == kRetryPhoto) {
                    run.Retry();
                    continue;
                }
                if (answer == kSkipAllPhotos)
                    skipAll_ = true;
                if (answer == kCancelRun) {
                    // The photo stays to be made: the next Create starts with it.
                    abortRequested_ = 1;
                    break;
                }
                ++skippedCount;
                --project->photoCount;
                skipped_.insert(photo.workingFile);
            }
            progress_->setValue(progress_->value() + 1);
            if (workDone_ == 1) {
                createButton_->setEnabled(true);
                PumpMessages();
            } else {
                createButton_->setEnabled(false);
            }
            if (abortRequested_)
                break;
        }
        // Photos the workers framed and saved ahead of the one the run stopped at are framed:
        // they are listed, not named as still to make.
        run.Stop();
        while (run.NextSaved(outcome))
            if (outcome.record)
                takeFramed(outcome);
    }

    if (abortRequested_) {
        status_->SetWindowText("Abort");
        // A stopped run stands for nothing a bar could show: what is framed is in the list.
        progress_->setValue(progress_->minimum());
    } else if (skippedCount)
        status_->SetWindowText(QString::asprintf("Done (%u skipped)", skippedCount));
    else
        status_->SetWindowText("Done");
    thumbnails_->EnableSlider(true);
    runState_ = 0;
    TellRunState();
    abortRequested_ = 0;
    endRun();
    return 1;
}

void CResizePage::endRun()
{
    ProjectSettings* project = CurrentProject();
    const int photoCount = project ? project->photoCount : 0;
    if (doneCount_ < photoCount) {
        createButton_->setEnabled(true);
        createButton_->setText("Create");
    } else {
        createButton_->setText("Create");
        createButton_->setEnabled(false);
        recreateButton_->setEnabled(true);
    }
    if (doneCount_ != 0)
        viewButton_->setEnabled(true);
}

void CResizePage::OnCreateAbort()
{
    if (runState_ == 1) {
        abortRequested_ = 1;
        createButton_->setEnabled(false);
        if (recreateRun_)
            recreateRun_->Stop();
        return;
    }
    ProjectSettings* project = CurrentProject();
    if (runState_ == 0 && project && doneCount_ != project->photoCount)
        PostWindowMessage(this, UM_RUN_NEXT_STEP, 0, 0);
}

void CResizePage::StopRun()
{
    // Both runs, Create and Recreate, end after the photo at hand.
    if (runState_ == 1)
        OnCreateAbort();
}

std::vector<QListWidgetItem*> CResizePage::selectedItemsOrAsk() const
{
    std::vector<QListWidgetItem*> selected;
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->isSelected())
            selected.push_back(list_->item(i));
    if (selected.empty())
        platform::MessageBox(LoadResString(res::IDS_SELECT_PHOTOS_FIRST), {}, platform::MB_OK);
    return selected;
}

void CResizePage::OnRecreate()
{
    ProjectSettings* project = CurrentProject();
    if (runState_ != 0 || !project)
        return;
    const std::vector<QListWidgetItem*> selected = selectedItemsOrAsk();
    if (selected.empty())
        return;
    progress_->setRange(0, int(selected.size()));
    progress_->setValue(0);
    runState_ = 1;
    TellRunState();
    abortRequested_ = 0;
    viewButton_->setEnabled(false);
    recreateButton_->setEnabled(false);
    // The button that stops the run says so, as during a Create run.
    createButton_->setEnabled(true);
    createButton_->setText("Abort");
    thumbnails_->EnableSlider(false);
    // The photos are framed again into the framed files they have, on the run's workers and its
    // engine thread, so the window keeps answering; they come back in list order.
    std::vector<QListWidgetItem*> items;
    std::vector<PhotoRecordPtr> records;
    std::vector<FramingRun::Photo> photos;
    for (QListWidgetItem* item : selected) {
        PhotoRecordPtr record = RecordOfItem(item);
        if (!record)
            continue;
        items.push_back(item);
        records.push_back(record);
        photos.push_back({ record->sourcePath, record->workingFile, record->outputPath });
    }
    const std::string fingerprint = FramingFingerprint(*project);
    unsigned framedAgain = 0;
    // The photo's own record, which the list and the project hold, takes the new thumbnail.
    auto showFramed = [&](const FramingRun::Outcome& outcome) {
        ProcessedPhoto& record = *records[outcome.index];
        if (record.thumbnail)
            platform::GlobalFree(record.thumbnail);
        record.thumbnail = nullptr;
        if (!outcome.record) {
            ShowPhotoThumbnail(items[outcome.index], record);
            platform::MessageBox("Failed to resize " + record.workingFile, {}, platform::MB_OK);
            return;
        }
        record.thumbnail = std::exchange(outcome.record->thumbnail, nullptr);
        record.thumbnailSize = outcome.record->thumbnailSize;
        record.imageSize = outcome.record->imageSize;
        record.framed = outcome.record->framed;
        project->framedWith[record.outputPath] = fingerprint;
        project->fixedFiles.erase(record.outputPath);
        // The file framed again is a change to save, as every write over a framed file is.
        project->unchanged = 0;
        ShowPhotoThumbnail(items[outcome.index], record);
        progress_->setValue(progress_->value() + 1);
        ++framedAgain;
    };
    {
        StatusLine status(status_);
        FramingRun run(*project);
        run.Start(std::move(photos));
        recreateRun_ = &run;
        FramingRun::Outcome outcome;
        // A program shutting down ends the run after the photo at hand.
        const auto pump = [this] {
            if (!PumpMessages())
                abortRequested_ = 1;
        };
        while (!abortRequested_ && run.Next(outcome, pump, &status))
            showFramed(outcome);
        // Photos framed and saved before the abort came through show what their files now hold.
        run.Stop();
        recreateRun_ = nullptr;
        while (run.NextSaved(outcome))
            showFramed(outcome);
    }
    // A stopped run leaves word of how far it came; a finished one leaves nothing to read.
    if (abortRequested_)
        status_->SetWindowText(QString::asprintf("Abort (%u of %u photos done)", framedAgain, unsigned(records.size())));
    else
        status_->SetWindowText({});
    thumbnails_->EnableSlider(true);
    runState_ = 0;
    TellRunState();
    abortRequested_ = 0;
    createButton_->setText("Create");
    createButton_->setEnabled(false);
    recreateButton_->setEnabled(true);
    viewButton_->setEnabled(true);
}

bool CResizePage::OnWizardNext()
{
    ProjectSettings* project = CurrentProject();
    if (project && doneCount_ < project->photoCount) {
        // Only a run at work has items waiting; after a stop the user learns which photos have
        // no framed file yet and how to make them.
        platform::MessageBox(runState_ == 1 ? std::string("Please wait...There are still items waiting to be processed.")
                                            : NotFramedMessage(*project),
                             {}, platform::MB_OK);
        return false;
    }
    if (runState_ == 1) {
        platform::MessageBox(kAbortFirst, {}, platform::MB_OK);
        return false;
    }
    if (runState_ == 2)
        leaveViewing();
    RebuildLists();
    return true;
}

bool CResizePage::OnWizardBack()
{
    if (runState_ == 1) {
        platform::MessageBox(kAbortFirst, {}, platform::MB_OK);
        return false;
    }
    if (runState_ == 2)
        leaveViewing();
    return true;
}

bool CResizePage::OnQueryCancel()
{
    if (runState_ == 1) {
        platform::MessageBox(kAbortFirst, {}, platform::MB_OK);
        return false;
    }
    // The program closes after this: a fixed photo on view is saved first, as Next and Back do.
    if (runState_ == 2)
        leaveViewing();
    return true;
}

bool CResizePage::KeepShownValues()
{
    if (runState_ != 2)
        return true;
    CommitAdjustment();
    SaveCurrentPhoto();
    // A save that failed leaves the document changed: the fix stays on screen rather than being
    // dropped with the photo when the project goes.
    if (currentDoc_ && currentDoc_->IsModified())
        return false;
    leaveViewing();
    return true;
}

std::string CResizePage::NotFramedMessage(const ProjectSettings& project) const
{
    std::set<std::string> listed;
    for (int i = 0; i < list_->count(); ++i)
        if (PhotoRecordPtr record = RecordOfItem(list_->item(i)))
            listed.insert(record->workingFile);
    const std::vector<std::string> working = SplitPhotoList(project.workingFileList);
    const std::vector<std::string> sources = SplitPhotoList(project.sourcePathList);
    std::vector<std::string> names;
    for (std::size_t j = 0; j < working.size(); ++j)
        if (!listed.count(working[j]) && !skipped_.count(working[j]))
            names.push_back(FindFileName(j < sources.size() ? sources[j] : working[j]));
    if (names.empty())
        return "Please wait...There are still items waiting to be processed.";
    constexpr std::size_t kNamesShown = 5;
    std::string text = names.size() == 1 ? "This photo is not framed yet: " : "These photos are not framed yet: ";
    for (std::size_t n = 0; n < names.size() && n < kNamesShown; ++n)
        text += (n ? ", " : "") + names[n];
    if (names.size() > kNamesShown)
        text += " and " + std::to_string(names.size() - kNamesShown) + " more";
    return text + ". Click Create to frame " + (names.size() == 1 ? "it." : "them.");
}

void CResizePage::RebuildLists()
{
    ProjectSettings* project = CurrentProject();
    if (!project)
        return;
    const std::string earlierWorking = project->workingFileList, earlierSources = project->sourcePathList;
    project->workingFileList.clear();
    project->sourcePathList.clear();
    project->framedFileList.clear();
    project->photoCount = 0;
    project->photos.clear();
    for (int i = 0; i < list_->count(); ++i) {
        PhotoRecordPtr record = RecordOfItem(list_->item(i));
        if (!record)
            continue;
        project->photos.push_back(record.get());
        project->workingFileList += record->workingFile + "|";
        project->sourcePathList += record->sourcePath + "|";
        project->framedFileList += record->outputPath + "|";
        ++project->photoCount;
    }
    KeepSkippedPhotos(*project, earlierWorking, earlierSources);
    platform::WriteProfileInt("Settings", "slider", thumbnails_->thumbnailSizeIndex);
}

} // namespace app
