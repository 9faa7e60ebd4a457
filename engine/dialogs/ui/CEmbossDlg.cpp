// The Emboss and Bump Map dialog.
#include "engine/dialogs/ui/CEmbossDlg.h"

#include "engine/core/Utilities.h"
#include "engine/dialogs/document/EmbossValues.h"
#include "engine/document/FilterCommands.h"
#include "engine/pixel/paths.h"
#include "engine/ui/CImageObjectView.h"
#include "platform/ui/numedit.h"
#include "platform/ui/roundslider.h"
#include "platform/ui/sliderpairing.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSlider>
#include <QVBoxLayout>

#include <exception>

namespace engine::effects {

namespace {

constexpr unsigned IDS_SAME_IMAGE = 8693;
constexpr unsigned IDS_CLIPBOARD = 8699;
constexpr unsigned IDS_INVERT_BUMP_MAP = 43724;
constexpr unsigned IDS_BUMP_MAP_TITLE = 43726;

QString text(unsigned id)
{
    return QString::fromStdString(LoadResCString(id));
}

} // namespace

// The caller owns the image returned. An error thrown while the clipboard is read ends as null
// like a missing view, so computePreview has one case to handle for no map; only exceptions
// derived from std::exception are caught.
std::unique_ptr<CDibImage> ClipboardBumpMap(CImageDoc& document)
{
    CImageObjectView* view = GetPathServices().DocumentView(&document);
    if (!view)
        return nullptr;
    try {
        return std::unique_ptr<CDibImage>(view->GetClipboardImage());
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Loads the stored settings, builds the controls and wires them; OnInitDialog puts the values into
// the controls later. The values are held by reference, so they must outlive the dialog, and they
// change with each accepted edit, not only on OK.
CEmbossDlg::CEmbossDlg(QWidget* parent, CImageDoc& document, engine::CEmbossDlg& values)
    : CFilterPreviewDlg(parent, "emboss", document)
    , values_(values)
{
    LoadEmbossValues(values_);
    setWindowTitle(QStringLiteral("Emboss"));
    auto* outer = new QHBoxLayout(this);
    auto* right = new QVBoxLayout;
    auto* grid = new QGridLayout;
    mapLabel_ = new QLabel(QStringLiteral("Bump map:"), this);
    mapLabel_->setObjectName(QStringLiteral("1565"));
    map_ = new QComboBox(this);
    map_->setObjectName(QStringLiteral("1019"));
    angle_ = AddIntEdit(118);
    dial_ = new platform::CRoundSliderCtrl(this);
    dial_->setObjectName(QStringLiteral("1462"));
    dial_->setFixedSize(64, 64);
    elevation_ = AddIntEdit(102);
    depth_ = AddIntEdit(101);
    auto* depthSpin = new platform::CIntSpinButton(depth_, this);
    depthSpin->setObjectName(QStringLiteral("1260"));
    depthSpin->SetRange(1, 60);
    auto* elevationSpin = new platform::CIntSpinButton(elevation_, this);
    elevationSpin->setObjectName(QStringLiteral("1261"));
    elevationSpin->SetRange(1, 90);
    depthSlider_ = AddSlider(1460, 1, 60);
    elevationSlider_ = AddSlider(1461, 1, 90);
    shading_ = new QCheckBox(QStringLiteral("Color shading"), this);
    shading_->setObjectName(QStringLiteral("1339"));
    auto* angleLabel = new QLabel(QStringLiteral("&Angle:"), this);
    angleLabel->setBuddy(angle_);
    grid->addWidget(mapLabel_, 0, 0);
    grid->addWidget(map_, 0, 1, 1, 3);
    grid->addWidget(angleLabel, 1, 0);
    grid->addWidget(angle_, 1, 1);
    grid->addWidget(dial_, 1, 2, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Elevation:"), this), 2, 0);
    grid->addWidget(elevation_, 2, 1);
    grid->addWidget(elevationSpin, 2, 2);
    grid->addWidget(elevationSlider_, 2, 3);
    grid->addWidget(new QLabel(QStringLiteral("Depth:"), this), 3, 0);
    grid->addWidget(depth_, 3, 1);
    grid->addWidget(depthSpin, 3, 2);
    grid->addWidget(depthSlider_, 3, 3);
    grid->addWidget(shading_, 4, 0, 1, 4);
    auto* progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("1017"));
    progress->hide();
    right->addLayout(grid);
    right->addStretch();
    right->addWidget(progress);
    right->addWidget(ButtonRow());
    outer->addWidget(AddPreviewFrame());
    outer->addLayout(right);

    // An edit's new text must pass ReadValues before its slider or the dial follows and the
    // preview is redone. Half-typed text therefore leaves the last good values in place: 75 in the
    // depth field fails the limit of 60, and neither the slider nor the preview moves.
    auto whenEdited = [this](QLineEdit* edit, QSlider* slider) {
        connect(edit, &QLineEdit::textChanged, this, [this, slider] {
            if (writing_ || !Initialised() || !ReadValues(false))
                return;
            // The angle edit has no slider and passes null here, which sends its value to the dial
            // instead.
            if (slider)
                slider->setValue(slider == depthSlider_ ? values_.depth : values_.height);
            else
                ShowAngleOnDial(dial_, values_.angle);
            computePreview();
        });
    };
    whenEdited(angle_, nullptr);
    whenEdited(depth_, depthSlider_);
    whenEdited(elevation_, elevationSlider_);
    // Where a slider settles is typed into its edit, which previews it.
    platform::SliderPairing::Pair(depthSlider_, depth_);
    platform::SliderPairing::Pair(elevationSlider_, elevation_);
    FollowDial(
        dial_,
        [this](int position) {
            // The angle is stored first because writeValues fills the edits from values_. It also
            // replaces text not yet accepted: with a stored depth of 20 and 75 typed, turning the
            // dial puts 20 back.
            values_.angle = position;
            writeValues();
        },
        [this] { computePreview(); });
    // The clicked signal comes from the user and not from setChecked, so this handler needs no
    // test of writing_.
    connect(shading_, &QCheckBox::clicked, this, [this] {
        if (ReadValues(false))
            computePreview();
    });
    connect(map_, &QComboBox::currentIndexChanged, this, [this] {
        if (!writing_ && Initialised() && ReadValues(false))
            computePreview();
    });
}

// One window serves both filters. Mode 1 gives it another title, the invert wording on the check
// box and a filled map list; in other modes the list stays empty and hidden.
void CEmbossDlg::OnInitDialog()
{
    const bool bump = values_.mode == 1;
    // Adding the first item to an empty combo box already changes its current index, so writing_
    // keeps the map handler from starting a preview here.
    writing_ = true;
    if (bump) {
        setWindowTitle(text(IDS_BUMP_MAP_TITLE));
        shading_->setText(text(IDS_INVERT_BUMP_MAP));
        map_->addItem(text(IDS_SAME_IMAGE));
        map_->addItem(text(IDS_CLIPBOARD));
        map_->setCurrentIndex(0);
    }
    writing_ = false;
    mapLabel_->setVisible(bump);
    map_->setVisible(bump);
    elevationSlider_->setValue(values_.height);
    depthSlider_->setValue(values_.depth);
    dial_->SetZero(90);
    dial_->SetInverted(true);
    dial_->setValue(values_.angle);
    const bool cropped = SetUpPreview();
    // A slider that already stood at its value sends no signal, so the edits are filled here
    // whether or not the sliders moved.
    writeValues();
    // ReadValues has not run yet, so mapChoice_ is still its initial 0, which agrees with the row
    // selected above for a bump map.
    if (cropped)
        computePreview();
    RestorePosition();
}

// The numbers are read into locals and stored only when all three pass, so values_ never holds
// half of an edit: a new angle of 45 beside an elevation of 95 changes neither. Reading stops at
// the first field that fails.
bool CEmbossDlg::ReadValues(bool prompt)
{
    int angle = values_.angle, height = values_.height, depth = values_.depth;
    if (!ReadIntField(angle_, -360, 360, &angle, prompt) || !ReadIntField(elevation_, 1, 90, &height, prompt)
        || !ReadIntField(depth_, 1, 60, &depth, prompt))
        return false;
    values_.angle = angle, values_.height = height, values_.depth = depth;
    (values_.mode == 1 ? values_.invert : values_.colour) = shading_->isChecked() ? 1 : 0;
    // An empty list has index -1, which is raised to 0 for a bump map; outside mode 1 the choice
    // is -1.
    mapChoice_ = values_.mode == 1 ? std::max(0, map_->currentIndex()) : -1;
    return true;
}

// While writing_ is set, the edits' own handlers return at once, so filling three fields does not
// read them back half written or start three previews.
void CEmbossDlg::writeValues()
{
    writing_ = true;
    angle_->setText(QString::number(values_.angle));
    elevation_->setText(QString::number(values_.height));
    depth_->setText(QString::number(values_.depth));
    // The box stands for invert in mode 1 and for colour otherwise, the same choice ReadValues
    // makes, so the other mode's flag keeps its value.
    shading_->setChecked((values_.mode == 1 ? values_.invert : values_.colour) != 0);
    writing_ = false;
}

// Works from values_ and mapChoice_ as they stand and does not look at the controls, so a handler
// has to store what changed before calling it.
void CEmbossDlg::computePreview()
{
    if (values_.mode == 0) {
        const ValueFilter filter = EmbossFilter(values_);
        RunPreview(filter.call, filter.failure);
        return;
    }
    // The clipboard's picture is taken for this one preview; without one the image is its map.
    std::unique_ptr<CDibImage> clipboard = mapChoice_ == 1 ? ClipboardBumpMap(document_) : nullptr;
    // The clipboard image is freed when this method returns, so its pointer goes into a copy and
    // values_ keeps its own source and map. With the clipboard chosen but no picture on it, the
    // copy gets source 0 and a null map.
    engine::CEmbossDlg bump = values_;
    bump.source = clipboard ? 2 : 0;
    bump.map = clipboard.get();
    SetBumpMapValues(bump);
    RunPreview(EmbossFilter(bump).call, 0);
}

// This is the one place that reads with prompting on. A field that fails keeps the dialog open and
// nothing is saved; settings previewed but not confirmed by OK are not saved here either.
void CEmbossDlg::accept()
{
    if (!ReadValues(true))
        return;
    SaveEmbossValues(values_);
    QDialog::accept();
}

} // namespace engine::effects
