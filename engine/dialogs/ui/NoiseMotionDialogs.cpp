// The Add Noise and Motion Blur dialogs.
#include "engine/dialogs/ui/NoiseMotionDialogs.h"

#include "engine/core/Utilities.h"
#include "engine/dialogs/document/NoiseMotionValues.h"
#include "engine/document/FilterCommands.h"
#include "platform/msgbox.h"
#include "platform/ui/numedit.h"
#include "platform/ui/roundslider.h"
#include "platform/ui/sliderpairing.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace engine::effects {

// Two filter dialogs that edit a values object owned by the caller and preview the result as it
// changes. Each constructor loads the stored values, builds the controls and connects them;
// OnInitDialog then shows the values and runs the first preview. After that a change in a control
// goes into values_, and computePreview wraps the values in a filter call for RunPreview. The
// writing_ flag and Initialised() keep text set by the program from being taken for typing. Only
// accept, after a full read with prompts, saves the values.
bool ReadAngleField(QLineEdit* edit, double* angle)
{
    bool ok = false;
    const double value = edit->text().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    // Whole turns change no direction; without them the angle fits the dial and the profile.
    *angle = std::fmod(value, 360.0);
    // 450 gives 90 and -450 gives -90, as fmod keeps the sign of its first argument.
    return true;
}

namespace {

// Radio buttons with the same parent exclude one another, so the group box passed as parent is
// what makes them one choice. The id becomes the object name.
QRadioButton* radio(QWidget* parent, const char* text, int id)
{
    auto* button = new QRadioButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::number(id));
    return button;
}

} // namespace

// ---- Add Noise ----

CAddNoiseDlg::CAddNoiseDlg(QWidget* parent, CImageDoc& document, engine::CAddNoiseDlg& values)
    : CFilterPreviewDlg(parent, "add noise", document)
    , values_(values)
{
    // values_ refers to the caller's object, so loading and later edits change it directly, even
    // if the dialog is then cancelled.
    LoadNoiseValues(values_);
    setWindowTitle(QStringLiteral("Add Noise"));
    auto* outer = new QHBoxLayout(this);
    auto* right = new QVBoxLayout;
    amount_ = AddIntEdit(5126);
    auto* spin = new platform::CIntSpinButton(amount_, this);
    spin->setObjectName(QStringLiteral("1260"));
    spin->SetRange(1, 99);
    slider_ = AddSlider(1460, 1, 99);
    auto* label = new QLabel(QStringLiteral("&Amount (1-99):"), this);
    label->setBuddy(amount_);
    auto* row = new QHBoxLayout;
    row->addWidget(amount_);
    row->addWidget(spin);
    row->addWidget(slider_);
    auto* kinds = new QGroupBox(QStringLiteral("Types of noise:"), this);
    auto* kindsLayout = new QVBoxLayout(kinds);
    poisson_ = radio(kinds, "&Poisson", 102);
    gaussian_ = radio(kinds, "&Gaussian", 101);
    kindsLayout->addWidget(poisson_);
    kindsLayout->addWidget(gaussian_);
    auto* progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("1017"));
    progress->hide();
    auto* undo = new QPushButton(QStringLiteral("&Undo"), this);
    undo->setObjectName(QStringLiteral("1298"));
    undo->hide();
    right->addWidget(label);
    right->addLayout(row);
    right->addWidget(kinds);
    right->addStretch();
    right->addWidget(progress);
    right->addWidget(undo);
    right->addWidget(ButtonRow());
    outer->addWidget(AddPreviewFrame());
    outer->addLayout(right);

    // textChanged fires for setText as well as for typing, hence the two guards. The read does not
    // prompt, so a half-typed number causes no message and no preview.
    connect(amount_, &QLineEdit::textChanged, this, [this] {
        if (writing_ || !Initialised())
            return;
        if (ReadIntField(amount_, 1, 99, &values_.level, false)) {
            slider_->setValue(values_.level);
            computePreview(true);
        }
    });
    platform::SliderPairing::Pair(slider_, amount_);
    // clicked comes from the user only; setChecked in writeValues does not emit it, so showing the
    // values starts no preview.
    for (QRadioButton* button : { poisson_, gaussian_ })
        connect(button, &QRadioButton::clicked, this, [this] {
            if (ReadValues(false))
                computePreview(true);
        });
}

void CAddNoiseDlg::OnInitDialog()
{
    slider_->setValue(values_.level);
    writeValues();
    // The first preview says nothing when the noise fails.
    if (SetUpPreview())
        computePreview(false);
    RestorePosition();
}

bool CAddNoiseDlg::ReadValues(bool prompt)
{
    if (!ReadIntField(amount_, 1, 99, &values_.level, prompt))
        return false;
    // Read only once the amount is valid, so a refused amount leaves the type alone. writeValues
    // mirrors this mapping and shows a type other than 1 as Poisson.
    values_.type = gaussian_->isChecked() ? 1 : 0;
    return true;
}

void CAddNoiseDlg::writeValues()
{
    // setText emits textChanged before it returns, so the flag has to be up around the whole
    // write.
    writing_ = true;
    amount_->setText(QString::number(values_.level));
    (values_.type == 1 ? gaussian_ : poisson_)->setChecked(true);
    writing_ = false;
}

void CAddNoiseDlg::computePreview(bool report)
{
    // The filter is built anew from values_ on each call. A failure value of 0 is passed when the
    // caller wants no report.
    const ValueFilter filter = AddNoiseFilter(values_);
    RunPreview(filter.call, report ? filter.failure : 0);
}

void CAddNoiseDlg::accept()
{
    // A refused field keeps the dialog open and the profile untouched.
    if (!ReadValues(true))
        return;
    SaveNoiseValues(values_);
    QDialog::accept();
}

// ---- Motion Blur ----

CMotionBlurDlg::CMotionBlurDlg(QWidget* parent, CImageDoc& document, engine::CMotionBlurDlg& values)
    : CFilterPreviewDlg(parent, "motion blur", document)
    , values_(values)
{
    LoadMotionValues(values_);
    setWindowTitle(QStringLiteral("Motion Blur"));
    auto* outer = new QHBoxLayout(this);
    auto* right = new QVBoxLayout;
    auto* grid = new QGridLayout;
    angle_ = AddIntEdit(118);
    dial_ = new platform::CRoundSliderCtrl(this);
    dial_->setObjectName(QStringLiteral("1460"));
    dial_->setFixedSize(64, 64);
    distance_ = AddIntEdit(101);
    auto* spin = new platform::CIntSpinButton(distance_, this);
    spin->setObjectName(QStringLiteral("1260"));
    spin->SetRange(1, 99);
    distanceSlider_ = AddSlider(1461, 1, 99);
    auto* angleLabel = new QLabel(QStringLiteral("&Angle:"), this);
    angleLabel->setBuddy(angle_);
    auto* distanceLabel = new QLabel(QStringLiteral("&Distance:"), this);
    distanceLabel->setBuddy(distance_);
    grid->addWidget(angleLabel, 0, 0);
    grid->addWidget(angle_, 0, 1);
    grid->addWidget(dial_, 0, 2);
    grid->addWidget(distanceLabel, 1, 0);
    grid->addWidget(distance_, 1, 1);
    grid->addWidget(spin, 1, 2);
    grid->addWidget(distanceSlider_, 2, 0, 1, 3);
    auto* kinds = new QGroupBox(QStringLiteral("Type"), this);
    auto* kindsLayout = new QHBoxLayout(kinds);
    // The position in kinds_ is the value stored as type; ReadValues and writeValues both rely on
    // this order.
    kinds_[0] = radio(kinds, "Linear", 980);
    kinds_[1] = radio(kinds, "Radial", 981);
    kinds_[2] = radio(kinds, "Zoom", 982);
    for (QRadioButton* button : kinds_)
        kindsLayout->addWidget(button);
    right->addLayout(grid);
    right->addWidget(kinds);
    right->addStretch();
    right->addWidget(ButtonRow());
    outer->addWidget(AddPreviewFrame());
    outer->addLayout(right);

    // A drag rewrites the angle as it goes; the blur waits for the end of it.
    FollowDial(
        dial_,
        [this](int position) {
            // The dial gives whole numbers, so a drag replaces a typed 12.5 with an integer.
            // writeValues keeps the angle edit's handler quiet, which would otherwise preview at
            // every step.
            values_.angle = position;
            writeValues();
        },
        [this] { computePreview(); });
    platform::SliderPairing::Pair(distanceSlider_, distance_);
    // The guards stand before ReadAngleField because it writes straight into values_.angle.
    connect(angle_, &QLineEdit::textChanged, this, [this] {
        if (writing_ || !Initialised() || !ReadAngleField(angle_, &values_.angle))
            return;
        ShowAngleOnDial(dial_, values_.angle);
        computePreview();
    });
    connect(distance_, &QLineEdit::textChanged, this, [this] {
        if (writing_ || !Initialised())
            return;
        if (ReadIntField(distance_, 1, 99, &values_.distance, false)) {
            distanceSlider_->setValue(values_.distance);
            computePreview();
        }
    });
    for (QRadioButton* button : kinds_)
        connect(button, &QRadioButton::clicked, this, [this] {
            if (ReadValues(false))
                computePreview();
        });
}

void CMotionBlurDlg::OnInitDialog()
{
    dial_->SetZero(90);
    dial_->SetInverted(true);
    // The cast cuts toward zero: 12.75 puts the dial at 12, and -12.75 at -12.
    dial_->setValue(static_cast<int>(values_.angle));
    distanceSlider_->setValue(values_.distance);
    // The result is kept so that the fields are filled in even when no preview can run.
    const bool cropped = SetUpPreview();
    writeValues();
    if (cropped)
        computePreview();
    RestorePosition();
}

bool CMotionBlurDlg::ReadValues(bool prompt)
{
    // The angle is read into a local and stored only after the distance passes too, so a bad
    // distance does not change it.
    double angle = values_.angle;
    if (!ReadAngleField(angle_, &angle)) {
        if (prompt) {
            platform::MessageBox(LoadResCString(IDS_PARSE_REAL), {}, platform::MB_OK | platform::MB_ICONWARNING);
            angle_->setFocus();
        }
        return false;
    }
    if (!ReadIntField(distance_, 1, 99, &values_.distance, prompt))
        return false;
    values_.angle = angle;
    // With no button checked, type keeps its earlier value.
    for (int i = 0; i < 3; ++i)
        if (kinds_[i]->isChecked())
            values_.type = i;
    return true;
}

void CMotionBlurDlg::writeValues()
{
    writing_ = true;
    // QString::number shows six significant digits, so 123.45678 appears as 123.457.
    angle_->setText(QString::number(values_.angle));
    distance_->setText(QString::number(values_.distance));
    // A loaded type outside 0 to 2 would index past kinds_; 7 checks the last button.
    kinds_[std::clamp(values_.type, 0, 2)]->setChecked(true);
    writing_ = false;
}

void CMotionBlurDlg::computePreview()
{
    // Failures are reported for each preview here, the first included.
    const ValueFilter filter = MotionBlurFilter(values_);
    RunPreview(filter.call, filter.failure);
}

void CMotionBlurDlg::accept()
{
    if (!ReadValues(true))
        return;
    SaveMotionValues(values_);
    QDialog::accept();
}

} // namespace engine::effects
