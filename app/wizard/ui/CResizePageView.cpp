// The Create and Fix step's viewing mode: one framed photo at a time in a scrollable preview,
// fixed with one click, with the six adjustment sliders or with a click on the photo, and saved
// back to its framed file when the user moves on.
#include "app/wizard/ui/CResizePage.h"

#include "app/shell/ui/StaticControls.h"

#include "app/document/CImageDoc.h"
#include "app/document/ColorAdjust.h"
#include "app/document/Levels.h"
#include "app/image/FileTypeTable.h"
#include "app/image/resstring.h"
#include "app/image/ui/DibImageUi.h"
#include "app/imagefiles/RawDecoder.h"
#include "app/res/resource.h"
#include "app/shell/projectsession.h"
#include "app/shell/projectsettings.h"
#include "app/shell/ui/CBitmapCtrl.h"
#include "app/shell/ui/PercentageCtrl.h"
#include "app/wizard/CreateFixRun.h"
#include "app/wizard/FormatFileSize.h"
#include "app/wizard/ui/FixViewArtwork.h"
#include "app/wizard/ui/PhotoThumbnailList.h"
#include "platform/msgbox.h"
#include "platform/ui/screenpixel.h"
#include "platform/waitcursor.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace app {

namespace {

namespace fs = std::filesystem;

// A number box of the adjustments: Enter takes the typed value and stays on the page. The plain
// box lets Enter on to the sheet, whose default button would leave the step. The Undo and Redo
// keys are the photo's, as everywhere on the page: the box does not keep them for its text.
class AdjustmentSpinBox : public QSpinBox {
public:
    AdjustmentSpinBox() { lineEdit()->installEventFilter(this); }

protected:
    static bool photoKey(QEvent* event)
    {
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        return key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo);
    }
    bool event(QEvent* event) override
    {
        if (photoKey(event)) {
            event->ignore();
            return true;
        }
        return QSpinBox::event(event);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (photoKey(event)) {
            event->ignore();
            return true;
        }
        return QSpinBox::eventFilter(watched, event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        QSpinBox::keyPressEvent(event);
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            event->accept();
    }
};

QString controlName(unsigned controlId)
{
    return QString::number(controlId);
}

// One adjustment's controls, range and start, and the pending kind it belongs to.
struct AdjustmentRow {
    unsigned bar, edit, spin, label, caption;
    int minimum, maximum, start, kind;
    unsigned barTip, spinTip;
};

constexpr AdjustmentRow kRows[kAdjustmentCount] = {
    { res::IDC_TEMPERATURE_BAR, res::IDC_TEMPERATURE_EDIT, res::IDC_TEMPERATURE_SPIN, res::IDC_TEMPERATURE_LABEL,
        res::IDC_CAPTION_TEMPERATURE, 0, 100, 45, kWhiteBalance, res::IDS_TIP_TEMPERATURE_BAR,
        res::IDS_TIP_TEMPERATURE_SPIN },
    { res::IDC_GREEN_BAR, res::IDC_GREEN_EDIT, res::IDC_GREEN_SPIN, res::IDC_GREEN_LABEL, res::IDC_CAPTION_GREEN, 0,
        115, 40, kWhiteBalance, res::IDS_TIP_GREEN_BAR, res::IDS_TIP_GREEN_SPIN },
    { res::IDC_BRIGHTNESS_BAR, res::IDC_BRIGHTNESS_EDIT, res::IDC_BRIGHTNESS_SPIN, res::IDC_BRIGHTNESS_LABEL,
        res::IDC_CAPTION_BRIGHTNESS, -127, 127, 0, kBrightnessContrast, res::IDS_TIP_BRIGHTNESS_BAR,
        res::IDS_TIP_BRIGHTNESS_SPIN },
    { res::IDC_CONTRAST_BAR, res::IDC_CONTRAST_EDIT, res::IDC_CONTRAST_SPIN, res::IDC_CONTRAST_LABEL,
        res::IDC_CAPTION_CONTRAST, -127, 127, 0, kBrightnessContrast, res::IDS_TIP_CONTRAST_BAR,
        res::IDS_TIP_CONTRAST_SPIN },
    { res::IDC_BACKLIGHT_BAR, res::IDC_BACKLIGHT_EDIT, res::IDC_BACKLIGHT_SPIN, res::IDC_BACKLIGHT_LABEL, 0, 0, 100, 0,
        kBacklighting, res::IDS_TIP_BACKLIGHT_BAR, res::IDS_TIP_BACKLIGHT_SPIN },
    { res::IDC_FILL_FLASH_BAR, res::IDC_FILL_FLASH_EDIT, res::IDC_FILL_FLASH_SPIN, res::IDC_FILL_FLASH_LABEL, 0, 0,
        100, 0, kFillFlash, res::IDS_TIP_FILL_FLASH_BAR, res::IDS_TIP_FILL_FLASH_SPIN },
};

const char* const kCaptionTexts[] = { "Temperature", "Green", "Brightness", "Contrast", nullptr, nullptr };

// The bar shows the value in green and the rest of the range in grey.
constexpr platform::COLORREF kValueColour = 0x39F784;
constexpr platform::COLORREF kRestColour = 0xC0C0C0;

// The fix buttons: icon in the strip and hint.
struct FixButton {
    unsigned id;
    int icon;
    unsigned hint;
};

constexpr FixButton kFixButtons[] = {
    { res::IDC_FIX_AUTO_LEVEL, 27, res::IDS_HINT_AUTO_LEVEL },
    { res::IDC_FIX_AUTO_CONTRAST, 34, res::IDS_HINT_AUTO_CONTRAST },
    { res::IDC_FIX_AUTO_SMOOTH, 33, res::IDS_HINT_AUTO_SMOOTH },
    { res::IDC_FIX_AUTO_SHARPEN, 25, res::IDS_HINT_AUTO_SHARPEN },
    { res::IDC_FIX_BLUR, 37, res::IDS_HINT_BLUR },
    { res::IDC_FIX_NEGATIVE, 3, res::IDS_HINT_NEGATIVE },
    { res::IDC_FIX_BLACK_AND_WHITE, 26, res::IDS_HINT_BLACK_AND_WHITE },
    { res::IDC_FIX_OLD_PHOTO, 30, res::IDS_HINT_OLD_PHOTO },
    { res::IDC_FIX_COLOR_CAST, 35, res::IDS_HINT_COLOR_CAST },
    { res::IDC_FIX_RED_EYE, 32, res::IDS_HINT_RED_EYE },
    { res::IDC_FIX_UNDO, 23, res::IDS_HINT_UNDO },
};

// How far a red-eye click looks around the clicked point.
constexpr int kRedEyeReach = 25;
constexpr int kRedEyeTolerance = 30;

QString resourceText(unsigned id)
{
    return QString::fromStdString(LoadResString(id));
}

// A resource format with one unsigned number.
QString formatUnsigned(unsigned formatId, unsigned value)
{
    char text[128];
    std::snprintf(text, sizeof text, LoadResString(formatId).c_str(), value);
    return QString::fromUtf8(text);
}

// The value label of an adjustment: the temperature in kelvin, the green factor, the number
// itself, or the darker and lighter counts.
QString valueLabel(int adjustment, int value)
{
    switch (adjustment) {
    case kAdjustTemperature:
        return QString::asprintf("%dK", value * 100 + 2000);
    case kAdjustGreen:
        return QString::asprintf("%.2f", value / 50.0 + 0.2);
    case kAdjustBacklight:
        return formatUnsigned(res::IDS_BACKLIGHT_VALUE, unsigned(value));
    case kAdjustFillFlash:
        return formatUnsigned(res::IDS_FILL_FLASH_VALUE, unsigned(value));
    default:
        return QString::asprintf("%d", value);
    }
}

// Backlighting darkens the mid-tones down to a gamma of log10(5).
double backlightGamma(int value)
{
    return std::log10(10 - value / 20.0);
}

// Fill flash lightens them up to a gamma of log10(60), whether the value was dragged or typed.
double fillFlashGamma(int value)
{
    return std::log10(value / 2.0 + 10);
}

// The levels gammas that take the picture from the light of the temperature to neutral, with
// the green channel scaled by the green factor; the smallest is 1. A warm (low) temperature
// raises blue and a cold one red. The gammas come in the levels channels' order, which is the
// stored bytes' (blue, green, red), so each meets the component it was worked out for.
void whiteBalanceGammas(int temperature, int green, double gammas[3])
{
    double rgb[3];
    ColorTemperatureToRgb(temperature * 100 + 2000, rgb);
    rgb[1] /= green / 50.0 + 0.2;
    for (double& c : rgb)
        c = 1 / c;
    double smallest = std::min({ rgb[0], rgb[1], rgb[2] });
    if (smallest == 0)
        smallest = 1;
    gammas[0] = rgb[2] / smallest;
    gammas[1] = rgb[1] / smallest;
    gammas[2] = rgb[0] / smallest;
}

QPixmap screenImage(const CDibImage* image)
{
    return image ? QPixmap::fromImage(CreateBitmap(*image)) : QPixmap();
}

// The framed file of the record in a new document; null when there is none or it cannot be read.
std::unique_ptr<CImageDoc> openFramedDocument(const ProcessedPhoto& record)
{
    std::error_code error;
    if (!fs::is_regular_file(record.outputPath, error))
        return nullptr;
    auto document = std::make_unique<CImageDoc>();
    LookupFileTypeByExtension(record.outputPath);
    if (!document->OnOpenDocument(record.outputPath))
        return nullptr;
    return document;
}

// A fix changes the whole picture on the window's thread: the busy pointer shows meanwhile.
void runDocumentCommand(CImageDoc& document, unsigned buttonId)
{
    const platform::WaitCursor wait;
    switch (buttonId) {
    case res::IDC_FIX_AUTO_LEVEL:
    case res::IDC_BATCH_AUTO_LEVEL:
        document.OnAutoLevels();
        break;
    case res::IDC_FIX_AUTO_CONTRAST:
    case res::IDC_BATCH_AUTO_CONTRAST:
        document.OnAutoContrast();
        break;
    case res::IDC_FIX_AUTO_SMOOTH:
    case res::IDC_BATCH_AUTO_SMOOTH:
        document.OnReduceNoise();
        break;
    case res::IDC_FIX_AUTO_SHARPEN:
    case res::IDC_BATCH_AUTO_SHARPEN:
        document.OnSmartSharpen();
        break;
    case res::IDC_FIX_BLUR:
        document.OnBlur();
        break;
    case res::IDC_FIX_NEGATIVE:
        document.OnNegative();
        break;
    case res::IDC_FIX_BLACK_AND_WHITE:
        document.OnBlackAndWhite();
        break;
    case res::IDC_FIX_OLD_PHOTO:
        ApplyOldPhoto(document);
        break;
    default:
        break;
    }
}

// Writes the changed photo back over its framed file; false (and the message) when it failed.
bool saveFramedPhoto(CImageDoc& document, const std::string& outputPath)
{
    if (WriteFramedFile(document, outputPath, GetOutputFileType(outputPath))) {
        document.SetModifiedFlag(false);
        return true;
    }
    platform::MessageBox("Failed to save picture " + document.GetPathName(), {}, platform::MB_OK);
    return false;
}

// A fix is part of the project: the project file keeps the list, so that a style change after
// a reopen still asks before framing the photo again. A photo whose fixes were all taken back
// leaves the list, as it has nothing to lose. The framed file as last saved is kept until the
// project is saved or the change refused, so every write of a framed file, also one more of a
// photo fixed before, is a change the user is asked to save.
void noteFixed(ProjectSettings& project, const std::string& framedFile, bool fixed)
{
    if (fixed)
        project.fixedFiles.insert(framedFile);
    else
        project.fixedFiles.erase(framedFile);
    project.unchanged = 0;
}

} // namespace

CResizePage::~CResizePage()
{
    if (clickMode_ != kClickNone)
        endPick();
    // The program's adjustment states must not keep a map over a picture that goes now.
    DiscardAdjustment();
}

void CResizePage::buildFixPanel(QWidget* panel)
{
    auto* column = static_cast<QVBoxLayout*>(panel->layout());
    colorCastCursor_ = LoadColorCastCursor();
    redEyeCursor_ = LoadRedEyeCursor();

    revertButton_ = new QPushButton("Revert");
    revertButton_->setObjectName(controlName(res::IDC_VIEW_REVERT));
    connect(revertButton_, &QPushButton::clicked, this, [this] { OnRevert(); });
    column->addWidget(revertButton_);
    fixControls_.push_back(revertButton_);

    auto caption = [this](const char* text, unsigned controlId) {
        auto* label = new QLabel(QString::fromUtf8(text));
        label->setObjectName(controlName(controlId));
        fixControls_.push_back(label);
        return label;
    };

    column->addWidget(caption("Fix and Effect", res::IDC_CAPTION_FIX_AND_EFFECT));
    const QPixmap icons = LoadFixIcons();
    auto* buttons = new QGridLayout;
    buttons->setSpacing(2);
    int index = 0;
    for (const FixButton& fix : kFixButtons) {
        auto* button = new QPushButton;
        button->setObjectName(controlName(fix.id));
        button->setIcon(QIcon(icons.copy(fix.icon * kFixIconSize, 0, kFixIconSize, kFixIconSize)));
        button->setIconSize(QSize(kFixIconSize, kFixIconSize));
        button->setFixedSize(24, 22);
        button->setToolTip(resourceText(fix.hint));
        button->installEventFilter(this);
        const unsigned buttonId = fix.id;
        connect(button, &QPushButton::clicked, this, [this, buttonId] { OnFixButton(buttonId); });
        buttons->addWidget(button, index / 6, index % 6);
        fixButtons_.push_back(button);
        fixControls_.push_back(button);
        if (fix.id == res::IDC_FIX_UNDO)
            undoButton_ = button;
        ++index;
    }
    buttons->setColumnStretch(6, 1);
    column->addLayout(buttons);

    // One grid for both groups, so that their bars, edits and labels line up.
    auto* grid = new QGridLayout;
    int line = 0;
    auto adjustmentRows = [&](int first, int last) {
        for (int a = first; a <= last; ++a, ++line) {
            const AdjustmentRow& row = kRows[a];
            if (row.caption)
                grid->addWidget(caption(kCaptionTexts[a], row.caption), line, 0);
            auto* bar = new CPercentageCtrl;
            bar->setObjectName(controlName(row.bar));
            bar->AddItem(unsigned(row.start - row.minimum), {}, kValueColour);
            bar->AddItem(unsigned(row.maximum - row.start), {}, kRestColour);
            bar->setFixedHeight(12);
            bar->setMinimumWidth(80);
            bar->setToolTip(resourceText(row.barTip));
            connect(bar, &CPercentageCtrl::percentageChanged, this, [this, a](int dragIndex) {
                if (dragIndex == 0)
                    OnAdjustmentChanged(a, true);
            });
            auto* spin = new AdjustmentSpinBox;
            spin->setObjectName(controlName(row.spin));
            spin->setRange(row.minimum, row.maximum);
            spin->setValue(row.start);
            spin->setToolTip(resourceText(row.spinTip));
            if (auto* edit = spin->findChild<QLineEdit*>())
                edit->setObjectName(controlName(row.edit));
            connect(spin, &QSpinBox::valueChanged, this, [this, a] { OnAdjustmentChanged(a, false); });
            auto* label = new QLabel;
            label->setObjectName(controlName(row.label));
            label->setMinimumWidth(64);
            grid->addWidget(bar, line, 1);
            grid->addWidget(spin, line, 2);
            grid->addWidget(label, line, 3);
            adjustments_[std::size_t(a)] = { bar, spin, label };
            fixControls_.insert(fixControls_.end(), { bar, spin, label });
        }
    };
    grid->addWidget(caption("Tuning", res::IDC_CAPTION_TUNING), line++, 0, 1, 4);
    adjustmentRows(kAdjustBrightness, kAdjustFillFlash);
    grid->addWidget(caption("White Balance", res::IDC_CAPTION_WHITE_BALANCE), line++, 0, 1, 4);
    adjustmentRows(kAdjustTemperature, kAdjustGreen);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    hint_ = new QLabel;
    hint_->setObjectName(controlName(res::IDC_FIX_HINT));
    hint_->setWordWrap(true);
    column->addWidget(hint_);

    for (int kind : { kWhiteBalance, kBrightnessContrast, kBacklighting, kFillFlash })
        resetControls(kind);
    EnableFixControls(false);

    // The keys work wherever the focus is on the page.
    auto* undo = new QShortcut(QKeySequence::Undo, this, this, [this] { OnUndo(); });
    auto* redo = new QShortcut(QKeySequence::Redo, this, this, [this] { OnRedo(); });
    undo->setContext(Qt::WidgetWithChildrenShortcut);
    redo->setContext(Qt::WidgetWithChildrenShortcut);
}

void CResizePage::EnableFixControls(bool on)
{
    for (QWidget* control : fixControls_)
        control->setEnabled(on);
    updateUndoButton();
}

void CResizePage::updateUndoButton()
{
    if (!undoButton_)
        return;
    const bool on = runState_ == 2 && (pendingAdjustment_ != kNoAdjustment || (currentDoc_ && currentDoc_->CanUndo()));
    // A button going off hands the keyboard on to the next control, which may keep the keys or
    // lie outside the page: the photo takes it, so that the Redo key works at once.
    if (!on && undoButton_->hasFocus() && preview_)
        preview_->setFocus(Qt::OtherFocusReason);
    undoButton_->setEnabled(on);
}

void CResizePage::OnUndo()
{
    if (runState_ != 2)
        return;
    if (pendingAdjustment_ != kNoAdjustment) {
        DiscardAdjustment();
        return;
    }
    if (!currentDoc_ || !currentDoc_->CanUndo())
        return;
    {
        const platform::WaitCursor wait;
        currentDoc_->OnUndo();
    }
    refreshPreview();
}

void CResizePage::OnRedo()
{
    if (runState_ != 2 || pendingAdjustment_ != kNoAdjustment || !currentDoc_ || !currentDoc_->CanRedo())
        return;
    {
        const platform::WaitCursor wait;
        currentDoc_->OnRedo();
    }
    refreshPreview();
}

void CResizePage::OnViewAndEdit()
{
    if (runState_ == 2)
        leaveViewing();
    else if (runState_ == 0 && list_->count() > 0)
        enterViewing();
}

void CResizePage::enterViewing()
{
    runState_ = 2;
    EnableFixControls(true);
    closeCurrentPhoto();
    viewButton_->setText("Back to Thumbnail");
    createButton_->setText("Prev");
    recreateButton_->setText("Next");
    createButton_->setEnabled(true);
    recreateButton_->setEnabled(true);
    list_->hide();
    preview_ = new CBitmapCtrl(this);
    placePreview();
    preview_->show();
    for (QPushButton* batch : batchButtons_)
        batch->setEnabled(false);
    thumbnails_->EnableSlider(false);
    currentItem_ = 0;
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->isSelected()) {
            currentItem_ = i;
            break;
        }
    showPhoto(currentItem_);
}

void CResizePage::leaveViewing()
{
    CommitAdjustment();
    SaveCurrentPhoto();
    runState_ = 0;
    EnableFixControls(false);
    closeCurrentPhoto();
    viewButton_->setText("View and Edit");
    recreateButton_->setText("Recreate");
    // Nothing can be aborted now, so the button reads Create also when it is off.
    createButton_->setText("Create");
    ProjectSettings* project = CurrentProject();
    createButton_->setEnabled(project && doneCount_ < project->photoCount);
    recreateButton_->setEnabled(true);
    delete preview_;
    preview_ = nullptr;
    list_->show();
    thumbnails_->EnableSlider(true);
    for (QPushButton* batch : batchButtons_)
        batch->setEnabled(true);
}

void CResizePage::placePreview()
{
    if (preview_) {
        preview_->Create(placeholder_->geometry(), this);
        preview_->raise();
    }
}

CDibImage* CResizePage::OpenFramedImage(const ProcessedPhoto& record)
{
    currentDoc_ = openFramedDocument(record);
    const ProjectSettings* project = CurrentProject();
    fixedWhenOpened_ = project && project->fixedFiles.contains(record.outputPath);
    if (currentDoc_)
        openedAt_ = currentDoc_->CurrentPoint();
    return currentDoc_ ? currentDoc_->GetImage() : nullptr;
}

void CResizePage::showPhoto(int item)
{
    // The list follows the view: the status line tells of the photo on view, and Back to
    // Thumbnail finds that photo selected. A selection the view was opened on stays while it
    // shows the photo the selection starts with.
    if (QListWidgetItem* shown = list_->item(item)) {
        if (list_->currentItem() != shown || !shown->isSelected())
            list_->setCurrentItem(shown, QItemSelectionModel::ClearAndSelect);
        list_->scrollToItem(shown);
        showSelectionStatus();
    }
    PhotoRecordPtr record = RecordOfItem(list_->item(item));
    if (record && record->framed)
        currentImage_ = OpenFramedImage(*record);
    // A photo that cannot be read leaves the preview empty rather than showing the one before.
    if (preview_)
        preview_->ShowImage(screenImage(currentImage_));
    updateUndoButton();
}

void CResizePage::closeCurrentPhoto()
{
    currentImage_ = nullptr;
    currentDoc_.reset();
    updateUndoButton();
}

void CResizePage::refreshPreview()
{
    if (preview_ && currentImage_)
        preview_->ReplaceBitmap(screenImage(currentImage_));
    // Every change of the photo on view comes here, and may have given Undo a step.
    updateUndoButton();
}

void CResizePage::OnPrevPhoto()
{
    stepPhoto(-1);
}

void CResizePage::OnNextPhoto()
{
    stepPhoto(1);
}

void CResizePage::stepPhoto(int step)
{
    CommitAdjustment();
    SaveCurrentPhoto();
    const int next = currentItem_ + step;
    if (next < 0 || next >= list_->count())
        return;
    closeCurrentPhoto();
    currentItem_ = next;
    showPhoto(next);
}

void CResizePage::OnRevert()
{
    PhotoRecordPtr record = RecordOfItem(list_->item(currentItem_));
    if (runState_ != 2 || !record || !record->framed)
        return;
    CommitAdjustment();
    closeCurrentPhoto();
    currentImage_ = OpenFramedImage(*record);
    if (currentImage_)
        preview_->ReplaceBitmap(screenImage(currentImage_));
    else
        preview_->ShowImage(QPixmap());
    updateUndoButton();
}

void CResizePage::SaveCurrentPhoto()
{
    if (!currentDoc_ || !currentDoc_->IsModified())
        return;
    QListWidgetItem* item = list_->item(currentItem_);
    PhotoRecordPtr record = RecordOfItem(item);
    const bool asOpened = currentDoc_->CurrentPoint() == openedAt_;
    if (!record || !saveFramedPhoto(*currentDoc_, record->outputPath))
        return;
    if (ProjectSettings* project = CurrentProject())
        noteFixed(*project, record->outputPath, fixedWhenOpened_ || !asOpened);
    MakeFramedThumbnail(*currentImage_, *record);
    ShowPhotoThumbnail(item, *record);
}

void CResizePage::OnBatchFix(unsigned buttonId)
{
    if (runState_ != 0)
        return;
    const std::vector<QListWidgetItem*> selected = selectedItemsOrAsk();
    if (selected.empty())
        return;
    progress_->setRange(0, int(selected.size()));
    for (std::size_t done = 0; done < selected.size(); ++done) {
        progress_->setValue(int(done));
        QListWidgetItem* item = selected[done];
        PhotoRecordPtr record = RecordOfItem(item);
        std::unique_ptr<CImageDoc> document = record ? openFramedDocument(*record) : nullptr;
        if (!document)
            continue;
        runDocumentCommand(*document, buttonId);
        // A fix that changed nothing leaves the file and the project's list as they are.
        if (!document->IsModified())
            continue;
        if (!saveFramedPhoto(*document, record->outputPath))
            return;
        if (ProjectSettings* project = CurrentProject())
            noteFixed(*project, record->outputPath, true);
        MakeFramedThumbnail(*document->GetImage(), *record);
        ShowPhotoThumbnail(item, *record);
    }
}

void CResizePage::OnFixButton(unsigned buttonId)
{
    switch (buttonId) {
    case res::IDC_FIX_COLOR_CAST:
        startPick(kClickColorCast);
        return;
    case res::IDC_FIX_RED_EYE:
        startPick(kClickRedEye);
        return;
    case res::IDC_FIX_UNDO:
        OnUndo();
        return;
    default:
        break;
    }
    if (!currentImage_)
        return;
    CommitAdjustment();
    runDocumentCommand(*currentDoc_, buttonId);
    refreshPreview();
}

void CResizePage::resetControls(int kind)
{
    for (int a = 0; a < kAdjustmentCount; ++a) {
        if (kRows[a].kind != kind)
            continue;
        setAdjustment(a, kRows[a].start, true);
        // At rest the gamma adjustments name themselves instead of showing a count.
        if (a == kAdjustBacklight)
            adjustments_[std::size_t(a)].label->setText(resourceText(res::IDS_BACKLIGHT_CAPTION));
        else if (a == kAdjustFillFlash)
            adjustments_[std::size_t(a)].label->setText(resourceText(res::IDS_FILL_FLASH_CAPTION));
    }
}

void CResizePage::setAdjustment(int adjustment, int value, bool writeEdit)
{
    const AdjustmentRow& row = kRows[adjustment];
    AdjustmentControls& controls = adjustments_[std::size_t(adjustment)];
    values_[std::size_t(adjustment)] = value;
    controls.bar->SetItem(unsigned(value - row.minimum), {}, 0, kValueColour);
    controls.bar->SetItem(unsigned(row.maximum - value), {}, 1, kRestColour);
    controls.bar->RecalcFractions();
    controls.bar->update();
    if (writeEdit) {
        writingEdits_ = true;
        controls.spin->setValue(value);
        writingEdits_ = false;
    }
    showAdjustmentLabel(adjustment);
}

void CResizePage::showAdjustmentLabel(int adjustment)
{
    adjustments_[std::size_t(adjustment)].label->setText(valueLabel(adjustment, values_[std::size_t(adjustment)]));
}

void CResizePage::OnAdjustmentChanged(int adjustment, bool dragged)
{
    if (writingEdits_)
        return;
    const AdjustmentRow& row = kRows[adjustment];
    AdjustmentControls& controls = adjustments_[std::size_t(adjustment)];
    if (dragged) {
        const int value = std::clamp(int(controls.bar->GetItemValue(0)) + row.minimum, row.minimum, row.maximum);
        // The edit follows the bar, so that it never shows a value the photo does not have.
        values_[std::size_t(adjustment)] = value;
        writingEdits_ = true;
        controls.spin->setValue(value);
        writingEdits_ = false;
        showAdjustmentLabel(adjustment);
    } else {
        setAdjustment(adjustment, controls.spin->value(), false);
    }
    if (!currentImage_)
        return;
    const int value = values_[std::size_t(adjustment)];
    BeginAdjustment(row.kind);
    switch (adjustment) {
    case kAdjustTemperature:
    case kAdjustGreen:
        ApplyWhiteBalance();
        break;
    case kAdjustBrightness:
        BrightnessContrastSetBrightness(value, BrightnessContrastWizardState());
        break;
    case kAdjustContrast:
        BrightnessContrastSetContrast(value, BrightnessContrastWizardState());
        break;
    case kAdjustBacklight:
        LevelsSetGamma(backlightGamma(value), levels_);
        break;
    case kAdjustFillFlash:
        LevelsSetGamma(fillFlashGamma(value), levels_);
        break;
    default:
        break;
    }
    refreshPreview();
}

void CResizePage::BeginAdjustment(int kind)
{
    if (pendingAdjustment_ != kNoAdjustment && pendingAdjustment_ != kind)
        CommitAdjustment();
    if (pendingAdjustment_ != kNoAdjustment || !currentImage_)
        return;
    pendingAdjustment_ = kind;
    if (kind == kBrightnessContrast) {
        BrightnessContrastInit(currentImage_, true);
        BrightnessContrastSetPreview(BrightnessContrastWizardState(), true);
    } else {
        levels_ = LevelsInit(currentImage_, true);
    }
    updateUndoButton();
}

void CResizePage::ApplyWhiteBalance()
{
    double gammas[3];
    whiteBalanceGammas(values_[kAdjustTemperature], values_[kAdjustGreen], gammas);
    LevelsSetGammas(gammas, levels_);
}

void CResizePage::CommitAdjustment()
{
    if (pendingAdjustment_ == kNoAdjustment)
        return;
    const platform::WaitCursor wait;
    if (pendingAdjustment_ == kBrightnessContrast)
        BrightnessContrastApply(BrightnessContrastWizardState());
    else
        LevelsCommit(levels_);
    endAdjustment();
}

void CResizePage::DiscardAdjustment()
{
    if (pendingAdjustment_ == kNoAdjustment)
        return;
    if (pendingAdjustment_ == kBrightnessContrast)
        BrightnessContrastClose(BrightnessContrastWizardState());
    else
        FreeLevelsPreview(levels_);
    endAdjustment();
    refreshPreview();
}

void CResizePage::endAdjustment()
{
    resetControls(pendingAdjustment_);
    pendingAdjustment_ = kNoAdjustment;
    updateUndoButton();
}

void CResizePage::startPick(int mode)
{
    if (!currentImage_ || clickMode_ != kClickNone)
        return;
    // The pick's fix works on the picture the slider previews on: left pending, the slider's next
    // move or the commit on leaving the photo would copy the pixels from before it back over it.
    CommitAdjustment();
    clickMode_ = mode;
    QApplication::setOverrideCursor(mode == kClickColorCast ? colorCastCursor_ : redEyeCursor_);
    // The next left click anywhere ends the pick: in the program's windows through the filter,
    // elsewhere on the screen through the captured mouse, which keeps it from another program.
    qApp->installEventFilter(this);
    grabMouse();
    refreshPreview();
}

void CResizePage::endPick()
{
    clickMode_ = kClickNone;
    releaseMouse();
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
}

void CResizePage::OnPickClick(QPoint global)
{
    const int mode = clickMode_;
    if (mode == kClickNone)
        return;
    endPick();
    if (!currentImage_ || !preview_)
        return;
    if (mode == kClickColorCast) {
        // The colour the person sees under the pointer, wherever the click lands: the photo, a
        // control of the window or another program. Over this window its own rendering is read,
        // which no display server refuses.
        platform::COLORREF shown = 0;
        if (!platform::ReadShownPixel(window(), global, &shown))
            return;
        const std::uint8_t colour[4] = { platform::GetRValue(shown), platform::GetGValue(shown),
            platform::GetBValue(shown), 0 };
        {
            const platform::WaitCursor wait;
            currentDoc_->PushUndoById(res::IDS_UNDO_COLOR_CAST, nullptr, 0, kUndoGroupStart, 0, 0, nullptr, nullptr);
            AutoLevels(currentImage_, colour, nullptr);
            currentDoc_->PushUndoById(res::IDS_UNDO_COLOR_CAST, nullptr, 0, kUndoGroupEnd, 0, 0, nullptr, nullptr);
        }
        refreshPreview();
        return;
    }
    const QPoint inPreview = preview_->mapFromGlobal(global);
    // The point on the picture: the preview's scroll position added to the point in it.
    const QPoint at = inPreview + preview_->Offset();
    const platform::SIZE size = currentImage_->GetSize();
    // A click beside the shown part of the photo ends the pick without touching a part of it
    // that cannot be seen.
    if (!preview_->ViewRect().contains(inPreview))
        return;
    const int left = std::max(at.x() - kRedEyeReach, 0);
    const int top = std::max(at.y() - kRedEyeReach, 0);
    const int right = std::min(at.x() + kRedEyeReach, int(size.cx));
    const int bottom = std::min(at.y() + kRedEyeReach, int(size.cy));
    if (right > left && bottom > top)
        currentDoc_->RemoveRedEyeAround(at.x(), at.y(), platform::RECT { left, top, right, bottom }, kRedEyeTolerance);
    refreshPreview();
}

void CResizePage::showSelectionStatus()
{
    QListWidgetItem* item = list_->currentItem();
    if (!item || !item->isSelected())
        return;
    PhotoRecordPtr record = RecordOfItem(item);
    if (!record)
        return;
    std::error_code error;
    const std::uintmax_t bytes = fs::file_size(record->outputPath, error);
    const std::string size = error ? std::string() : FormatFileSize(bytes);
    status_->SetWindowText(QString::asprintf("Dimensions: %u x %u  Size: %s", unsigned(record->imageSize.cx),
        unsigned(record->imageSize.cy), size.c_str()));
}

bool CResizePage::eventFilter(QObject* watched, QEvent* event)
{
    if (clickMode_ != kClickNone && watched->isWidgetType() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            OnPickClick(mouse->globalPosition().toPoint());
            return true;
        }
    }
    if (watched == placeholder_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move) && preview_) {
        placePreview();
        PhotoRecordPtr record = RecordOfItem(list_->item(currentItem_));
        if (record && record->framed && currentImage_)
            preview_->ShowImage(screenImage(currentImage_));
    }
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        const auto found = std::find(fixButtons_.begin(), fixButtons_.end(), watched);
        if (found != fixButtons_.end())
            hint_->setText(event->type() == QEvent::Enter ? (*found)->toolTip() : QString());
    }
    return CMyPage::eventFilter(watched, event);
}

} // namespace app
