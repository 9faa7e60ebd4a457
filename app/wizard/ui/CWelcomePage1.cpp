// The output requirements step's window and what it stores in the project and the profile.
#include "app/wizard/ui/CWelcomePage1.h"

#include "app/image/resstring.h"
#include "app/res/resource.h"
#include "app/shell/projectsession.h"
#include "app/shell/ui/NumEdit.h"
#include "platform/msgbox.h"
#include "platform/profile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include <climits>

namespace app {

namespace {

struct ResolutionEntry {
    const char* text;
    int width;
    int height;
};
constexpr ResolutionEntry kResolutions[] = {
    {"1024 X 768", 1024, 768}, {"800 X 600", 800, 600}, {"640 X 480", 640, 480},
    {"320 X 240", 320, 240},   {"320 X 234", 320, 234}, {"800 X 480", 800, 480},
    {"480 X 234", 480, 234},   {"1024 X 600", 1024, 600}, {"Use original photo size ", 0, 0},
};

constexpr unsigned kMaxFrameSide = 65535;
// The limits' edits have no label of their own: their check boxes name them.
constexpr const char* kLimitSizeField = "Limit total size of photos";
constexpr const char* kLimitNumberField = "Limit number of photos";
// The record keeps the limits as signed 32-bit values.
constexpr unsigned kMaxLimit = INT_MAX;

QString id(unsigned controlId)
{
    return QString::number(controlId);
}

// Reads an unsigned number in 0..maximum from the edit; tells the user, naming the field, and
// gives nothing when the text is no such number.
std::optional<unsigned> readUnsigned(QLineEdit* edit, const std::string& field, unsigned maximum)
{
    const QString text = edit->text().trimmed();
    const bool digitsOnly =
        !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= '0' && c <= '9'; });
    bool ok = false;
    const qulonglong value = digitsOnly ? text.toULongLong(&ok) : 0;
    // Letters and numbers too large (also for 64 bits) are told the one range the field takes.
    if (!digitsOnly || !ok || value > maximum) {
        platform::MessageBox(FieldMessage(field, "Enter an integer between 0 and " + std::to_string(maximum) + "."), {},
                             platform::MB_OK | platform::MB_ICONWARNING);
        ok = false;
    }
    if (!ok) {
        edit->setFocus();
        edit->selectAll();
        return std::nullopt;
    }
    return static_cast<unsigned>(value);
}

} // namespace

CWelcomePage1::CWelcomePage1()
    : CMyPage(res::IDD_OUTPUT_REQUIREMENTS, res::IDS_STEP1_TITLE, res::IDS_STEP1_SUBTITLE)
{
    resolution_ = new QComboBox;
    resolution_->setObjectName(id(res::IDC_RESOLUTION));
    for (const ResolutionEntry& entry : kResolutions)
        resolution_->addItem(entry.text);
    resolution_->setCurrentIndex(-1);
    width_ = new QLineEdit;
    width_->setObjectName(id(res::IDC_FRAME_WIDTH));
    height_ = new QLineEdit;
    height_->setObjectName(id(res::IDC_FRAME_HEIGHT));
    jpeg_ = new QCheckBox("Output JPEG only");
    jpeg_->setObjectName(id(res::IDC_JPEG_ONLY));
    limitSize_ = new QCheckBox(QString(kLimitSizeField) + " (e.g. 256 MB)");
    limitSize_->setObjectName(id(res::IDC_LIMIT_SIZE));
    limitSizeValue_ = new QLineEdit;
    limitSizeValue_->setObjectName(id(res::IDC_LIMIT_SIZE_VALUE));
    unit_ = new QComboBox;
    unit_->setObjectName(id(res::IDC_SIZE_UNIT));
    unit_->addItems({"KB", "MB", "GB"});
    limitNumber_ = new QCheckBox(kLimitNumberField);
    limitNumber_->setObjectName(id(res::IDC_LIMIT_NUMBER));
    // An edit with its up-down control beside it: what is typed stays as typed until Next
    // checks it, so a wrong number is reported rather than quietly replaced.
    limitNumberValue_ = new QLineEdit;
    limitNumberValue_->setObjectName(id(res::IDC_LIMIT_NUMBER_VALUE));
    limitNumberSpin_ = new QWidget;
    limitNumberSpin_->setObjectName(id(res::IDC_LIMIT_NUMBER_SPIN));
    auto* arrows = new QVBoxLayout(limitNumberSpin_);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    for (Qt::ArrowType arrow : {Qt::UpArrow, Qt::DownArrow}) {
        auto* button = new QToolButton;
        button->setArrowType(arrow);
        button->setAutoRepeat(true);
        button->setFixedSize(18, 12);
        arrows->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, arrow] { StepLimitNumber(arrow == Qt::UpArrow ? 1 : -1); });
    }

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Choose or enter frame resolution:"), 0, 0, 1, 4);
    grid->addWidget(new QLabel("Resolution:"), 1, 0);
    grid->addWidget(resolution_, 1, 1, 1, 3);
    auto* widthLabel = new QLabel("Width:");
    widthLabel->setBuddy(width_);
    auto* heightLabel = new QLabel("Height:");
    heightLabel->setBuddy(height_);
    grid->addWidget(widthLabel, 2, 0);
    grid->addWidget(width_, 2, 1);
    grid->addWidget(heightLabel, 2, 2);
    grid->addWidget(height_, 2, 3);
    grid->addItem(new QSpacerItem(0, 12), 3, 0);
    grid->addWidget(jpeg_, 4, 0, 1, 4);
    grid->addWidget(limitSize_, 5, 0, 1, 4);
    grid->addWidget(limitSizeValue_, 6, 1);
    grid->addWidget(unit_, 6, 2);
    grid->addWidget(limitNumber_, 7, 0, 1, 4);
    auto* limitNumberRow = new QHBoxLayout;
    limitNumberRow->setSpacing(0);
    limitNumberRow->addWidget(limitNumberValue_);
    limitNumberRow->addWidget(limitNumberSpin_);
    grid->addLayout(limitNumberRow, 8, 1);
    grid->setRowStretch(9, 1);
    grid->setColumnStretch(4, 1);

    connect(resolution_, &QComboBox::activated, this, &CWelcomePage1::OnResolutionChosen);
    connect(limitNumber_, &QCheckBox::clicked, this, &CWelcomePage1::OnLimitNumberClicked);
    connect(limitSize_, &QCheckBox::clicked, this, &CWelcomePage1::OnLimitSizeClicked);
    for (QLineEdit* edit : {width_, height_, limitSizeValue_, limitNumberValue_})
        connect(edit, &QLineEdit::textEdited, this, &CWelcomePage1::MarkChanged);
    for (QLineEdit* edit : {width_, height_})
        connect(edit, &QLineEdit::textEdited, this, &CWelcomePage1::ShowMatchingResolution);
    connect(unit_, &QComboBox::activated, this, &CWelcomePage1::MarkChanged);
    connect(jpeg_, &QCheckBox::clicked, this, &CWelcomePage1::MarkChanged);
    DoDataExchange(false);
}

void CWelcomePage1::MarkChanged()
{
    if (ProjectSettings* record = CurrentProject())
        record->unchanged = 0;
}

bool CWelcomePage1::DoDataExchange(bool saveAndValidate)
{
    if (!saveAndValidate) {
        width_->setText(QString::number(editWidth));
        height_->setText(QString::number(editHeight));
        jpeg_->setChecked(checkJpeg != 0);
        limitSize_->setChecked(checkLimitSize != 0);
        limitNumber_->setChecked(checkLimitNumber != 0);
        limitSizeValue_->setText(QString::number(editLimitSize));
        limitNumberValue_->setText(QString::number(editLimitNumber));
        unit_->setCurrentIndex(comboUnit);
        ShowMatchingResolution();
        return true;
    }
    auto width = readUnsigned(width_, FieldNameOf(width_), kMaxFrameSide);
    if (!width)
        return false;
    auto height = readUnsigned(height_, FieldNameOf(height_), kMaxFrameSide);
    if (!height)
        return false;
    auto limitSize = readUnsigned(limitSizeValue_, kLimitSizeField, kMaxLimit);
    if (!limitSize)
        return false;
    auto limitNumber = readUnsigned(limitNumberValue_, kLimitNumberField, kMaxLimit);
    if (!limitNumber)
        return false;
    editWidth = *width;
    editHeight = *height;
    checkLimitSize = limitSize_->isChecked();
    checkLimitNumber = limitNumber_->isChecked();
    checkJpeg = jpeg_->isChecked();
    editLimitSize = *limitSize;
    editLimitNumber = *limitNumber;
    comboUnit = unit_->currentIndex();
    return true;
}

void CWelcomePage1::ShowMatchingResolution()
{
    // The list names the size shown in the two edits; a size of its own names no entry.
    int match = -1;
    for (int i = 0; i < static_cast<int>(std::size(kResolutions)); ++i)
        if (width_->text().trimmed() == QString::number(kResolutions[i].width) &&
            height_->text().trimmed() == QString::number(kResolutions[i].height))
            match = i;
    resolution_->setCurrentIndex(match);
}

void CWelcomePage1::EnableLimitControls()
{
    limitSizeValue_->setEnabled(checkLimitSize != 0);
    unit_->setEnabled(checkLimitSize != 0);
    limitNumberValue_->setEnabled(checkLimitNumber != 0);
    limitNumberSpin_->setEnabled(checkLimitNumber != 0);
}

void CWelcomePage1::StepLimitNumber(int step)
{
    bool ok = false;
    const qulonglong value = limitNumberValue_->text().trimmed().toULongLong(&ok);
    // Text that is no number starts again from 0, as the arrows cannot step it.
    const qlonglong current = ok ? static_cast<qlonglong>(std::min<qulonglong>(value, kMaxLimit)) : -step;
    const qlonglong next = std::clamp<qlonglong>(current + step, 0, kMaxLimit);
    limitNumberValue_->setText(QString::number(next));
    MarkChanged();
}

void CWelcomePage1::OnInitDialog()
{
    LoadFromProject();
}

void CWelcomePage1::LoadFromProject()
{
    if (const ProjectSettings* record = CurrentProject()) {
        // Values from a file are kept inside what the controls can show.
        editWidth = static_cast<unsigned>(std::clamp(record->resolutionX, 0, static_cast<int>(kMaxFrameSide)));
        editHeight = static_cast<unsigned>(std::clamp(record->resolutionY, 0, static_cast<int>(kMaxFrameSide)));
        // A limit that is off shows 0, not what an earlier project had.
        checkLimitNumber = record->limitNumber != 0;
        editLimitNumber = checkLimitNumber ? static_cast<unsigned>(std::max(record->limitNumber, 0)) : 0;
        checkLimitSize = record->limitSize != 0;
        editLimitSize = checkLimitSize ? static_cast<unsigned>(std::max(record->limitSize, 0)) : 0;
        if (checkLimitSize)
            comboUnit = std::clamp(record->limitUnit, 0, 2);
        checkJpeg = record->jpegOnly != 0;
    }
    DoDataExchange(false);
    EnableLimitControls();
}

void CWelcomePage1::OnResolutionChosen(int index)
{
    MarkChanged();
    if (index < 0 || index >= static_cast<int>(std::size(kResolutions)))
        return;
    editWidth = static_cast<unsigned>(kResolutions[index].width);
    editHeight = static_cast<unsigned>(kResolutions[index].height);
    // Only the two sizes are shown anew: what the user typed elsewhere stays.
    width_->setText(QString::number(editWidth));
    height_->setText(QString::number(editHeight));
}

void CWelcomePage1::OnLimitNumberClicked()
{
    MarkChanged();
    checkLimitNumber = limitNumber_->isChecked();
    EnableLimitControls();
}

void CWelcomePage1::OnLimitSizeClicked()
{
    checkLimitSize = limitSize_->isChecked();
    EnableLimitControls();
    MarkChanged();
}

bool CWelcomePage1::OnWizardNext()
{
    return StoreInProject();
}

// What the page shows is what the user sees as the project's: leaving it backwards keeps it too,
// or closing the program from the welcome page would drop it after the save question.
bool CWelcomePage1::OnWizardBack()
{
    return StoreInProject();
}

bool CWelcomePage1::OnQueryCancel()
{
    return StoreInProject();
}

bool CWelcomePage1::KeepShownValues()
{
    return StoreInProject();
}

bool CWelcomePage1::StoreInProject()
{
    if (!DoDataExchange(true))
        return false;
    if ((checkLimitNumber && editLimitNumber == 0) || (checkLimitSize && editLimitSize == 0)) {
        const char* field = checkLimitNumber && editLimitNumber == 0 ? kLimitNumberField : kLimitSizeField;
        platform::MessageBox(FieldMessage(field, LoadResString(res::IDS_ENTER_VALID_NUMBER)), {}, platform::MB_OK);
        return false;
    }
    ProjectSettings* record = CurrentProject();
    if (!record)
        return false;
    // A value that differs from the project's is a change to save, however it came there.
    const auto store = [record](int& field, int value) {
        if (field != value) {
            field = value;
            record->unchanged = 0;
        }
    };
    store(record->jpegOnly, checkJpeg);
    store(record->limitNumber, checkLimitNumber ? static_cast<int>(editLimitNumber) : 0);
    platform::WriteProfileInt("Welcome", "number", record->limitNumber);
    if (checkLimitSize) {
        store(record->limitSize, static_cast<int>(editLimitSize));
        store(record->limitUnit, comboUnit);
        platform::WriteProfileInt("Welcome", "size", record->limitSize);
        platform::WriteProfileInt("Welcome", "unit", record->limitUnit);
    } else {
        store(record->limitSize, 0);
        platform::WriteProfileInt("Welcome", "size", 0);
    }
    store(record->resolutionX, static_cast<int>(editWidth));
    store(record->resolutionY, static_cast<int>(editHeight));
    platform::WriteProfileInt("Background", "x", record->resolutionX);
    platform::WriteProfileInt("Background", "y", record->resolutionY);
    return true;
}

} // namespace app
