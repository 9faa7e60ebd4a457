// The photo browser page: the banner, the wall's size, the flip and the shortcut.
#include "app/wizard/ui/CBrowsePage.h"

#include "app/document/CImageDoc.h"
#include "app/image/CDibImage.h"
#include "app/image/FileTypeTable.h"
#include "app/image/folders.h"
#include "app/image/resstring.h"
#include "app/image/ui/DibImageUi.h"
#include "app/res/resource.h"
#include "app/shell/ui/Artwork.h"
#include "app/shell/ui/NumEdit.h"
#include "app/shell/ui/NumEdit.h"
#include "app/shell/ui/OpenFileDialog.h"
#include "app/wizard/OutputWriter.h"
#include "app/wizard/ui/CFromPage.h"
#include "platform/msgbox.h"
#include "platform/profile.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

namespace app {

namespace {

// Implements one output page of the wizard, moving a set of values between three places: the
// project record, the page's members and its controls. LoadPageMembers fills the members from the
// record, DoPageDataExchange copies them to the controls or back, and SavePageMembers writes them
// to the record and the user's profile. The click handlers run an exchange first, then adjust
// which controls are enabled. The banner image has no edit control, so it lives in its member
// alone and ShowBannerImage draws it from there.
QString id(unsigned controlId)
{
    return QString::number(controlId);
}

// A width of 0 leaves the edit free to stretch with its layout; another value fixes it in pixels.
QLineEdit* lineEdit(unsigned controlId, int width = 0)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(id(controlId));
    if (width)
        edit->setFixedWidth(width);
    return edit;
}

// Image types hold the codes 200 to 299, so 199 and 300 are both turned down.
bool IsImageFileType(FileTypeCode code)
{
    return code >= 200 && code < 300;
}

} // namespace

CBrowsePage::CBrowsePage()
    : COutputPage({res::IDD_PHOTO_BROWSER, res::IDS_PHOTO_BROWSER_TITLE, res::IDS_PHOTO_BROWSER_SUBTITLE, "Create",
                   "Select or enter an output folder", "Enter output folder first", true, false, 2,
                   "There are no photos to show in the photo browser. Add photos in Step 2 (Add Photos) first."})
{
    auto* useImage = new QRadioButton("Use Image");
    useImage->setObjectName(id(res::IDC_BANNER_IMAGE));
    auto* useText = new QRadioButton("Use Text");
    useText->setObjectName(id(res::IDC_BANNER_TEXT));
    // The button ids are the values of banner itself, 0 for the image and 1 for the text.
    // DoPageDataExchange and OnBannerKind rely on this, so the ids and the member must change
    // together.
    bannerKind_ = new QButtonGroup(this);
    bannerKind_->addButton(useImage, 0);
    bannerKind_->addButton(useText, 1);
    connect(bannerKind_, &QButtonGroup::idClicked, this, [this] { OnBannerKind(); });
    title_ = lineEdit(res::IDC_BANNER_TITLE);
    subtitle_ = lineEdit(res::IDC_BANNER_SUBTITLE);
    auto* titleLabel = new QLabel("Title:");
    titleLabel->setObjectName(id(res::IDC_BANNER_TITLE_LABEL));
    titleLabel->setBuddy(title_);
    titleLabel_ = titleLabel;
    auto* subtitleLabel = new QLabel("Subtitle:");
    subtitleLabel->setObjectName(id(res::IDC_BANNER_SUBTITLE_LABEL));
    subtitleLabel->setBuddy(subtitle_);
    subtitleLabel_ = subtitleLabel;
    bannerButton_ = new QToolButton;
    bannerButton_->setObjectName(id(res::IDC_BANNER_BUTTON));
    bannerButton_->setIconSize(QSize(128, 128));
    connect(bannerButton_, &QToolButton::clicked, this, [this] { OnBannerImage(); });

    columns_ = lineEdit(res::IDC_BROWSER_COLUMNS, 60);
    rows_ = lineEdit(res::IDC_BROWSER_ROWS, 60);
    width_ = lineEdit(res::IDC_BROWSER_WIDTH, 60);
    height_ = lineEdit(res::IDC_BROWSER_HEIGHT, 60);
    // Ties a pair of arrows to its edit. The limits given here are the same constants that
    // DoPageDataExchange checks typed numbers against, so arrows and typing accept one range.
    auto spin = [this](QLineEdit* buddy, unsigned controlId, int minimum, int maximum) {
        auto* arrows = new CIntSpinButton(buddy, this);
        arrows->setObjectName(id(controlId));
        arrows->SetRange(minimum, maximum);
        return arrows;
    };
    columnsSpin_ = spin(columns_, res::IDC_BROWSER_COLUMNS_SPIN, kMinColumns, kMaxColumns);
    rowsSpin_ = spin(rows_, res::IDC_BROWSER_ROWS_SPIN, kMinRows, kMaxRows);
    widthSpin_ = spin(width_, res::IDC_BROWSER_WIDTH_SPIN, kMinSide, kMaxSide);
    heightSpin_ = spin(height_, res::IDC_BROWSER_HEIGHT_SPIN, kMinSide, kMaxSide);
    flip_ = NewCheckBox("Flip on Mouse Over", res::IDC_BROWSER_FLIP);
    shortcut_ = NewCheckBox("Create a shortcut to the browser ", res::IDC_SHORTCUT);
    connect(shortcut_, &QCheckBox::clicked, this, [this] { OnShortcut(); });
    desktop_ = NewCheckBox("On the Desktop", res::IDC_SHORTCUT_DESKTOP);

    auto* bannerGrid = new QGridLayout;
    bannerGrid->addWidget(useImage, 0, 0);
    // The button spans grid rows 1 to 3. Row 3 holds nothing else and takes the spare height,
    // which keeps the title and subtitle rows together beside the top of a tall picture.
    bannerGrid->addWidget(bannerButton_, 1, 0, 3, 1, Qt::AlignLeft | Qt::AlignTop);
    bannerGrid->addWidget(useText, 0, 1, 1, 2);
    bannerGrid->addWidget(titleLabel, 1, 1);
    bannerGrid->addWidget(title_, 1, 2);
    bannerGrid->addWidget(subtitleLabel, 2, 1);
    bannerGrid->addWidget(subtitle_, 2, 2);
    bannerGrid->setColumnStretch(2, 1);
    bannerGrid->setRowStretch(3, 1);

    auto* sizeGrid = new QGridLayout;
    // Each number takes three grid columns: label, edit and arrows. With column 1 they land in
    // grid columns 3, 4 and 5, which leaves column 6 free to take the spare width.
    auto number = [sizeGrid](int row, int column, const char* text, QLineEdit* edit, QWidget* arrows) {
        auto* label = new QLabel(text);
        label->setBuddy(edit);
        sizeGrid->addWidget(label, row, column * 3);
        sizeGrid->addWidget(edit, row, column * 3 + 1);
        sizeGrid->addWidget(arrows, row, column * 3 + 2, Qt::AlignLeft);
    };
    number(0, 0, "Columns:", columns_, columnsSpin_);
    number(0, 1, "Rows:", rows_, rowsSpin_);
    number(1, 0, "Width:", width_, widthSpin_);
    number(1, 1, "Height:", height_, heightSpin_);
    sizeGrid->setColumnStretch(6, 1);

    auto* checks = new QGridLayout;
    checks->addWidget(flip_, 0, 0);
    checks->addWidget(shortcut_, 1, 0);
    checks->addWidget(desktop_, 1, 1);
    checks->setColumnStretch(2, 1);

    body()->addLayout(bannerGrid);
    body()->addLayout(sizeGrid);
    body()->addLayout(checks);
}

// Fills the members only; the controls keep their old contents until DoPageDataExchange(false)
// runs.
void CBrowsePage::LoadPageMembers(const ProjectSettings& record)
{
    banner = record.toBanner;
    title = record.title;
    subtitle = record.subtitle;
    bannerImage = record.bannerImage;
    columns = record.toColumns;
    rows = record.toRows;
    width = record.toWidth;
    height = record.toHeight;
    flip = record.toFlip;
    shortcut = record.toShortcut;
    desktop = record.toDesktop;
}

// Saves what the members hold, not what the controls show, so an exchange with save set has to
// succeed first for fresh input to be included.
void CBrowsePage::SavePageMembers(ProjectSettings& record)
{
    Store(record, record.toBanner, banner);
    Store(record, record.toFlip, flip);
    Store(record, record.toRows, rows);
    Store(record, record.toColumns, columns);
    Store(record, record.toWidth, width);
    Store(record, record.toHeight, height);
    Store(record, record.title, title);
    Store(record, record.subtitle, subtitle);
    Store(record, record.bannerImage, bannerImage);
    Store(record, record.toShortcut, shortcut);
    Store(record, record.toDesktop, desktop);
    // The same eleven values go to the profile as well, under key names that differ from the
    // record's fields, such as "row" for toRows.
    platform::WriteProfileInt("To", "banner", banner);
    platform::WriteProfileInt("To", "flip", flip);
    platform::WriteProfileInt("To", "row", rows);
    platform::WriteProfileInt("To", "column", columns);
    platform::WriteProfileInt("To", "width", width);
    platform::WriteProfileInt("To", "height", height);
    platform::WriteProfileString("To", "title", title);
    platform::WriteProfileString("To", "subtitle", subtitle);
    platform::WriteProfileString("To", "banner image file", bannerImage);
    platform::WriteProfileInt("To", "shortcut", shortcut);
    platform::WriteProfileInt("To", "desktop", desktop);
}

bool CBrowsePage::DoPageDataExchange(bool save)
{
    if (save) {
        // Every number is checked before any member changes: a refused value leaves them all.
        int newColumns = columns, newRows = rows, newWidth = width, newHeight = height;
        // The checks stop at the first refused number. If the rows are refused, a new column count
        // has reached only newColumns, and columns still holds its old value.
        if (!ReadIntegerEdit(columns_, kMinColumns, kMaxColumns, newColumns) || !ReadIntegerEdit(rows_, kMinRows, kMaxRows, newRows)
            || !ReadIntegerEdit(width_, kMinSide, kMaxSide, newWidth) || !ReadIntegerEdit(height_, kMinSide, kMaxSide, newHeight))
            return false;
        columns = newColumns;
        rows = newRows;
        width = newWidth;
        height = newHeight;
        // checkedId gives -1 when no radio is checked, which counts as the text banner.
        banner = bannerKind_->checkedId() == 0 ? 0 : 1;
        title = title_->text().toStdString();
        subtitle = subtitle_->text().toStdString();
        flip = flip_->isChecked();
        shortcut = shortcut_->isChecked();
        desktop = desktop_->isChecked();
        return true;
    }
    // Any banner value other than 0 selects the text radio. Setting a check from code does not
    // emit the clicked signals, so neither OnBannerKind nor OnShortcut runs while the controls are
    // being filled.
    if (QAbstractButton* kind = bannerKind_->button(banner == 0 ? 0 : 1))
        kind->setChecked(true);
    title_->setText(QString::fromStdString(title));
    subtitle_->setText(QString::fromStdString(subtitle));
    columnsSpin_->SetPos(columns);
    rowsSpin_->SetPos(rows);
    widthSpin_->SetPos(width);
    heightSpin_->SetPos(height);
    flip_->setChecked(flip);
    shortcut_->setChecked(shortcut);
    desktop_->setChecked(desktop);
    return true;
}

// Works from the members, so they must be loaded before the page is shown. The enabled states are
// set here because filling the controls does not run the click handlers. A banner image that
// cannot be loaded is passed over quietly, without a message on each visit.
void CBrowsePage::PageSetActive()
{
    desktop_->setEnabled(shortcut != 0);
    enableBannerText();
    ShowBannerImage(false);
}

// The image button is not among these controls, so an image can be picked while the text banner is
// selected.
void CBrowsePage::enableBannerText()
{
    const bool text = banner != 0;
    for (QWidget* control : {titleLabel_, static_cast<QWidget*>(title_), subtitleLabel_, static_cast<QWidget*>(subtitle_)})
        control->setEnabled(text);
}

void CBrowsePage::OnBannerKind()
{
    DoDataExchange(true);
    // An exchange that refuses a number returns before it reaches banner, so the radio is read
    // again here. Without this the text controls could be enabled for the kind selected before.
    banner = bannerKind_->checkedId() == 0 ? 0 : 1;
    enableBannerText();
}

void CBrowsePage::OnShortcut()
{
    DoDataExchange(true);
    // Reads the check box and not the member, which keeps its old value when the exchange refuses
    // a number.
    desktop_->setEnabled(shortcut_->isChecked());
}

// Only the image banner has something to check: it needs a chosen file. The text banner passes
// even with an empty title.
bool CBrowsePage::CheckBeforeRun()
{
    if (banner == 0 && bannerImage.empty()) {
        platform::MessageBox("Click on the Image button to select an image file", {}, platform::MB_OK);
        return false;
    }
    return true;
}

void CBrowsePage::ShowBannerImage(bool report)
{
    QImage shown;
    if (!bannerImage.empty()) {
        CImageDoc document;
        // The document reads the file as the type its name gives.
        LookupFileTypeByExtension(bannerImage);
        // The order matters: a file whose type is not an image is never opened, and GetImage is
        // dereferenced only after the open succeeded.
        if (IsImageFileType(FindFileTypeCode(bannerImage)) && document.OnOpenDocument(bannerImage, 1))
            shown = CreateBitmap(*document.GetImage());
        if (shown.isNull() && report)
            platform::MessageBox("Failed to load " + bannerImage, {}, platform::MB_OK);
    }
    // Reached with a null picture when no file is set, the type is wrong, the open failed or no
    // bitmap came of it. The icon size is put back because an image shown earlier may have changed
    // it.
    if (shown.isNull()) {
        bannerButton_->setIconSize(QSize(128, 128));
        bannerButton_->setIcon(LoadBannerPicture());
        return;
    }
    // The banner shows at its own size, its white see-through.
    QImage masked = shown.convertToFormat(QImage::Format_ARGB32);
    // Both sides are masked to the 24 colour bits, so alpha plays no part in the match. 0xFFFFFFFF
    // becomes 0, fully transparent, while a near-white such as 0xFFFFFFFE keeps its colour. The
    // ARGB32 conversion above is what lets a scan line be read as one QRgb per pixel.
    const QRgb white = qRgb(255, 255, 255);
    for (int y = 0; y < masked.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(masked.scanLine(y));
        for (int x = 0; x < masked.width(); ++x)
            if ((row[x] & 0xFFFFFF) == (white & 0xFFFFFF))
                row[x] = 0;
    }
    bannerButton_->setIconSize(masked.size());
    bannerButton_->setIcon(QPixmap::fromImage(masked));
}

void CBrowsePage::OnBannerImage()
{
    // The folder and filter index use the same profile keys as CFromPage::OnAdd, so each dialog
    // opens where the other one left off.
    std::string folder = platform::GetProfileString("open", "folder", GetMyPicturesFolder());
    int filterIndex = platform::GetProfileInt("open", "index", 11);
    std::vector<std::string> files;
    // A cancelled dialog or an empty choice returns before anything is written, leaving the
    // current banner and the remembered folder as they were.
    if (!ChooseFilesToOpen(window(), QString::fromStdString(LoadResString(res::IDS_GET_FILE_NAME)), folder,
                           OpenImageFilters(), false, true, filterIndex, files)
        || files.empty())
        return;
    platform::WriteProfileInt("open", "index", filterIndex);
    bannerImage = files.front();
    platform::WriteProfileString("open", "folder", std::filesystem::path(bannerImage).parent_path().string());
    ShowBannerImage(true);
}

void CBrowsePage::OnRunCompleted()
{
    OfferToPlay("Tessaline has finished creating the photo show. What do you want to do next?", kViewerFileName);
}

} // namespace app
