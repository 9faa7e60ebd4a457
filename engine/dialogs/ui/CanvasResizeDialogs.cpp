// The Canvas Size, Rotate Canvas and Resize dialogs.
#include "engine/dialogs/ui/CanvasResizeDialogs.h"

#include "engine/core/EngineSettings.h"
#include "engine/core/ProfileValues.h"
#include "engine/core/SizeText.h"
#include "engine/core/Utilities.h"
#include "engine/dialogs/ui/EffectDialogKit.h"
#include "engine/document/CImageDoc.h"
#include "engine/pixel/transform.h"
#include "engine/res/resource.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/ui/beep.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace engine {

using effects::WithControlId;

namespace {

// Runs three modal dialogs that ask for a canvas size, a rotation angle and a new image size. Each
// constructor builds its controls and fills them before connecting the signals, and each accept
// reads the controls once more before closing. The two size dialogs keep the sizes in measure
// objects, and their edits are only a rendering of these in the chosen unit: typing updates the
// measure, while a unit change just prints it again. Their accept checks the pixel size first,
// then hands the result to the caller's struct and remembers the choices in the profile.
constexpr unsigned kQualityStrings[] = { 65532, 52852, 52853 };
// The combo index is cast straight to ResizeConstraint, so these strings must stay in the order of
// that enum's values.
constexpr unsigned kConstraintStrings[] = { 54014, 54015, 54016 };

QString text(unsigned id)
{
    return QString::fromStdString(LoadResCString(id));
}

QString qtext(const std::string& value)
{
    return QString::fromStdString(value);
}

// A size the document can take: positive, and small enough for the engine to hold its pixels.
bool usableSize(std::int32_t width, std::int32_t height)
{
    return TransformSizeAllowed(width, height);
}

} // namespace

// ---- Canvas Size ----

CCanvasSizeDlg::CCanvasSizeDlg(QWidget* parent, CanvasSizeValues& values)
    : CPositionedDialog(parent, kCanvasSection)
    , values_(values)
{
    setObjectName(QString::number(IDD_CANVAS_SIZE));
    setWindowTitle(QStringLiteral("Canvas Size"));
    const char* s = kCanvasSection;
    // The remembered contents and anchor replace whatever the caller passed in these two fields.
    // Width, height and resolution do come from the caller.
    values_.contents = ReadProfileChoice(s, "new canvas", 0, 1);
    values_.anchor = ReadProfileChoice(s, "canvas position", kAnchorUpperLeft, kAnchorBottomRight);
    // The pixel counts must be set first, because MeasureFromPixels derives the other units from
    // them and the resolution.
    widthMeasure.pixels = values_.width;
    heightMeasure.pixels = values_.height;
    MeasureFromPixels(widthMeasure, values_.res);
    MeasureFromPixels(heightMeasure, values_.res);
    widthUnit_ = static_cast<SizeUnit>(ReadProfileChoice(s, "wunit", kSizePixels, kSizeCm));
    heightUnit_ = static_cast<SizeUnit>(ReadProfileChoice(s, "hunit", kSizePixels, kSizeCm));

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // The edit and combo come back through references to the member pointers, so one lambda can
    // fill both rows.
    auto addRow = [&](int row, const char* label, int editId, int unitId, QLineEdit*& edit, QComboBox*& unit) {
        auto* caption = new QLabel(QString::fromUtf8(label), this);
        grid->addWidget(caption, row, 0);
        edit = WithControlId(new QLineEdit(this), editId);
        // The buddy link makes the label's mnemonic work: Alt+W puts the focus in the width edit.
        caption->setBuddy(edit);
        grid->addWidget(edit, row, 1);
        unit = WithControlId(new QComboBox(this), unitId);
        // The item order must match SizeUnit, since the selected index is cast to it in
        // readControls.
        unit->addItems({ text(res::IDS_UNIT_PIXELS), text(res::IDS_UNIT_INCHES), text(res::IDS_UNIT_CM) });
        grid->addWidget(unit, row, 2);
    };
    addRow(0, "&Width:", IDC_SIZE_WIDTH, IDC_SIZE_WIDTH_UNIT, widthEdit_, widthUnitCombo_);
    addRow(1, "&Height:", IDC_SIZE_HEIGHT, IDC_SIZE_HEIGHT_UNIT, heightEdit_, heightUnitCombo_);
    layout->addLayout(grid);
    contents_ = new QButtonGroup(this);
    auto* white = WithControlId(new QRadioButton(QStringLiteral("White &contents"), this), IDC_CANVAS_WHITE);
    auto* background = WithControlId(new QRadioButton(QStringLiteral("&Background color contents"), this), IDC_CANVAS_BACKGROUND);
    // The button ids 0 and 1 are the very values kept in contents and written to the profile under
    // "new canvas"; changing them would change what a stored setting means.
    contents_->addButton(white, 0);
    contents_->addButton(background, 1);
    layout->addWidget(white);
    layout->addWidget(background);
    layout->addWidget(new QLabel(QStringLiteral("Position of original image or canvas:"), this));
    anchorCombo_ = WithControlId(new QComboBox(this), IDC_CANVAS_POSITION);
    // Relies on nine consecutive string ids, in the order of the anchor values, because the combo
    // index is stored as the anchor.
    for (unsigned i = 0; i < 9; ++i)
        anchorCombo_->addItem(text(res::IDS_ANCHOR_FIRST + i));
    layout->addWidget(anchorCombo_);
    layout->addWidget(ButtonRow(false));
    AnswerHelpKey();

    widthEdit_->setText(qtext(FormatDimension(widthMeasure, widthUnit_)));
    heightEdit_->setText(qtext(FormatDimension(heightMeasure, heightUnit_)));
    contents_->button(values_.contents)->setChecked(true);
    anchorCombo_->setCurrentIndex(values_.anchor);
    widthUnitCombo_->setCurrentIndex(widthUnit_);
    heightUnitCombo_->setCurrentIndex(heightUnit_);
    RestorePosition();
    // Only what the user types or picks recomputes, so switching units never drifts.
    connect(widthEdit_, &QLineEdit::textEdited, this, [this] { OnSizeTyped(true); });
    connect(heightEdit_, &QLineEdit::textEdited, this, [this] { OnSizeTyped(false); });
    // Unlike textEdited, currentIndexChanged also fires for changes made by the program, so the
    // combos are connected only after their first index has been set.
    connect(widthUnitCombo_, &QComboBox::currentIndexChanged, this, [this] { OnUnitChanged(true); });
    connect(heightUnitCombo_, &QComboBox::currentIndexChanged, this, [this] { OnUnitChanged(false); });
    // The handlers return at once until this is set, so nothing that happens during construction
    // can recompute a size.
    bound_ = true;
}

// Takes the choices but not the size texts, which reach the measures only through OnSizeTyped. Qt
// reports -1 for no selection, and max turns that into 0, the first entry. Contents and anchor go
// directly into the caller's struct, even before the dialog is accepted.
void CCanvasSizeDlg::readControls()
{
    values_.contents = std::max(contents_->checkedId(), 0);
    values_.anchor = std::max(anchorCombo_->currentIndex(), 0);
    widthUnit_ = static_cast<SizeUnit>(std::max(widthUnitCombo_->currentIndex(), 0));
    heightUnit_ = static_cast<SizeUnit>(std::max(heightUnitCombo_->currentIndex(), 0));
}

// Parses the edit in the unit just read and updates that side's measure, pixels included. The edit
// is not rewritten, so the caret stays put while the user types. The two sides are independent
// here; no proportion is kept.
void CCanvasSizeDlg::OnSizeTyped(bool width)
{
    if (!bound_)
        return;
    // The unit has to be current before the text is parsed: the same "10" means a different size
    // in pixels and in inches.
    readControls();
    if (width)
        TypeDimension(widthMeasure, widthUnit_, widthEdit_->text().toStdString(), values_.res);
    else
        TypeDimension(heightMeasure, heightUnit_, heightEdit_->text().toStdString(), values_.res);
}

// Prints the kept measure in the new unit and never parses the text. Going from pixels to
// centimetres and back therefore shows the same pixel count, without rounding the size on the way.
void CCanvasSizeDlg::OnUnitChanged(bool width)
{
    if (!bound_)
        return;
    readControls();
    if (width)
        widthEdit_->setText(qtext(FormatDimension(widthMeasure, widthUnit_)));
    else
        heightEdit_->setText(qtext(FormatDimension(heightMeasure, heightUnit_)));
}

void CCanvasSizeDlg::accept()
{
    readControls();
    // Negative sizes and sizes beyond what the engine can hold are refused like a zero one.
    if (!usableSize(widthMeasure.pixels, heightMeasure.pixels)) {
        platform::MessageBox(LoadResCString(res::IDS_NO_ZERO_SIZE));
        // Returning without the base accept leaves the dialog open for a correction; width, height
        // and the profile have not been touched at this point.
        return;
    }
    // Only the pixel counts are handed over; the units matter to the dialog alone and are
    // remembered for its next opening.
    values_.width = widthMeasure.pixels;
    values_.height = heightMeasure.pixels;
    const char* s = kCanvasSection;
    platform::WriteProfileInt(s, "new canvas", values_.contents);
    platform::WriteProfileInt(s, "canvas position", values_.anchor);
    platform::WriteProfileInt(s, "wunit", widthUnit_);
    platform::WriteProfileInt(s, "hunit", heightUnit_);
    CPositionedDialog::accept();
}

// ---- Rotate Canvas ----

CRotateCanvasDlg::CRotateCanvasDlg(QWidget* parent)
    : CPositionedDialog(parent, "rotate canvas")
{
    setObjectName(QString::number(IDD_ROTATE_CANVAS));
    setWindowTitle(QStringLiteral("Rotate Canvas"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Angle:"), this), 0, 0);
    angleEdit_ = WithControlId(new QLineEdit(QStringLiteral("0"), this), IDC_ROTATE_ANGLE);
    layout->addWidget(angleEdit_, 0, 1);
    // The slider covers half a turn in either direction in whole degrees; a fraction such as 12.5
    // has to be typed.
    slider_ = AddSlider(IDC_ROTATE_SLIDER, -180, 180);
    layout->addWidget(slider_, 1, 0, 1, 2);
    antialias_ = WithControlId(new QCheckBox(QStringLiteral("Antialiasing"), this), IDC_ROTATE_ANTIALIAS);
    antialias_->setChecked(antialias);
    layout->addWidget(antialias_, 2, 0, 1, 2);
    layout->addWidget(ButtonRow(true), 3, 0, 1, 2);
    connect(slider_, &QSlider::valueChanged, this, [this](int position) {
        angle = position;
        angleEdit_->setText(QString::number(position));
    });
    RestorePosition();
}

// The text has the last word, since typing alone does not update the angle. With the slider moved
// to 45 and the text then edited to 45.5, angle is still 45 until this line of control reads 45.5.
void CRotateCanvasDlg::accept()
{
    angle = ParseLeadingReal(angleEdit_->text().toStdString());
    antialias = antialias_->isChecked();
    CPositionedDialog::accept();
}

// ---- Resize ----

CResizeDlg::CResizeDlg(QWidget* parent, ResizeDialogValues& values)
    : CPositionedDialog(parent, kResizeSection)
    , values_(values)
    , sizes_(MakeResizeValues(values.width, values.height, values.fileSize, values.res))
{
    setObjectName(QString::number(IDD_RESIZE));
    setWindowTitle(QStringLiteral("Resize"));
    const char* s = kResizeSection;
    // The units are restored before any side or resolution is printed, because showSide and
    // FormatResolution choose the form of the text by them.
    sizes_.resolutionUnit = static_cast<ResolutionUnit>(ReadProfileChoice(s, "runit", 0, kResolutionPerCm));
    sizes_.width.unit = static_cast<ResizeUnit>(ReadProfileChoice(s, "wunit", 0, kResizeCm));
    sizes_.height.unit = static_cast<ResizeUnit>(ReadProfileChoice(s, "hunit", 0, kResizeCm));
    // The proportion choice is kept in the default section, while the three units are kept in this
    // dialog's own section.
    const std::string defaults = LoadResCString(res::IDS_DEFAULT_SECTION);

    auto* layout = new QVBoxLayout(this);
    auto* original = new QGroupBox(QStringLiteral("Original"), this);
    auto* originalGrid = new QGridLayout(original);
    const struct {
        const char* label;
        int id;
    } facts[] = { { "Width:", IDC_RESIZE_PRESENT_WIDTH }, { "Height:", IDC_RESIZE_PRESENT_HEIGHT },
        { "Size:", IDC_RESIZE_FILE_SIZE } };
    // Indexed like facts: 0 is the width, 1 the height and 2 the file size. The values are filled
    // in further down by these positions.
    QLabel* factLabels[3] = {};
    for (int i = 0; i < 3; ++i) {
        originalGrid->addWidget(new QLabel(QString::fromUtf8(facts[i].label), original), i, 0);
        factLabels[i] = WithControlId(new QLabel(original), facts[i].id);
        originalGrid->addWidget(factLabels[i], i, 1);
    }
    layout->addWidget(original);

    auto* fresh = new QGroupBox(QStringLiteral("New"), this);
    auto* grid = new QGridLayout(fresh);
    auto addRow = [&](int row, const char* label, int editId, int unitId, QLineEdit*& edit, QComboBox*& unit) {
        auto* caption = new QLabel(QString::fromUtf8(label), fresh);
        grid->addWidget(caption, row, 0);
        edit = WithControlId(new QLineEdit(fresh), editId);
        caption->setBuddy(edit);
        grid->addWidget(edit, row, 1);
        unit = WithControlId(new QComboBox(fresh), unitId);
        grid->addWidget(unit, row, 2);
    };
    addRow(0, "&Width:", IDC_SIZE_WIDTH, IDC_SIZE_WIDTH_UNIT, widthEdit_, widthUnitCombo_);
    addRow(1, "&Height:", IDC_SIZE_HEIGHT, IDC_SIZE_HEIGHT_UNIT, heightEdit_, heightUnitCombo_);
    addRow(2, "Resolution:", IDC_RESIZE_RESOLUTION, IDC_RESIZE_RESOLUTION_UNIT, resolutionEdit_, resolutionUnitCombo_);
    grid->addWidget(new QLabel(QStringLiteral("Constraint proportions:"), fresh), 3, 0);
    constraintCombo_ = WithControlId(new QComboBox(fresh), IDC_RESIZE_CONSTRAINT);
    grid->addWidget(constraintCombo_, 3, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Estimated size:"), fresh), 4, 0);
    estimate_ = WithControlId(new QLabel(fresh), IDC_RESIZE_ESTIMATE);
    grid->addWidget(estimate_, 4, 1, 1, 2);
    layout->addWidget(fresh);
    auto* qualityRow = new QGridLayout;
    qualityRow->addWidget(new QLabel(QStringLiteral("Quality:"), this), 0, 0);
    qualityCombo_ = WithControlId(new QComboBox(this), IDC_RESIZE_QUALITY);
    qualityRow->addWidget(qualityCombo_, 0, 1);
    layout->addLayout(qualityRow);
    layout->addWidget(ButtonRow(true));

    // The item order must match ResizeUnit, which has percent in second place; the Canvas Size
    // list has no such entry, so the two sets of indices are not interchangeable.
    for (QComboBox* combo : { widthUnitCombo_, heightUnitCombo_ })
        combo->addItems({ text(res::IDS_UNIT_PIXELS), text(res::IDS_UNIT_PERCENT), text(res::IDS_UNIT_INCHES),
            text(res::IDS_UNIT_CM) });
    for (unsigned id : kQualityStrings)
        qualityCombo_->addItem(text(id));
    for (unsigned id : kConstraintStrings)
        constraintCombo_->addItem(text(id));
    resolutionUnitCombo_->addItems({ text(res::IDS_UNIT_PIXELS_PER_INCH), text(res::IDS_UNIT_PIXELS_PER_CM) });
    // A file size of 0 leaves both labels empty. Otherwise the estimate starts as the present
    // size, as nothing has been changed yet.
    if (sizes_.fileSize != 0) {
        factLabels[2]->setText(qtext(FormatSizeKB(sizes_.fileSize)));
        estimate_->setText(qtext(FormatSizeKB(sizes_.fileSize)));
    }
    factLabels[0]->setText(QString::number(values_.width));
    factLabels[1]->setText(QString::number(values_.height));
    showSide(true);
    showSide(false);
    resolutionEdit_->setText(qtext(FormatResolution(sizes_.resolution, sizes_.resolutionUnit)));
    // The engine's interpolation setting decides the quality first shown, translated into an index
    // of the combo.
    qualityCombo_->setCurrentIndex(QualityForInterpolation(GetEngineSettings().interpolation));
    widthUnitCombo_->setCurrentIndex(sizes_.width.unit);
    heightUnitCombo_->setCurrentIndex(sizes_.height.unit);
    resolutionUnitCombo_->setCurrentIndex(sizes_.resolutionUnit);
    // Set before its signal is connected, so restoring the choice does not run OnConstraintChanged
    // and re-parse a side.
    constraintCombo_->setCurrentIndex(ReadProfileChoice(defaults, "image proportion", kConstraintWidth, kConstraintHeight));
    widthText_ = widthEdit_->text();
    heightText_ = heightEdit_->text();
    RestorePosition();

    connect(widthEdit_, &QLineEdit::textEdited, this, [this] { OnSizeTyped(true); });
    connect(heightEdit_, &QLineEdit::textEdited, this, [this] { OnSizeTyped(false); });
    connect(constraintCombo_, &QComboBox::currentIndexChanged, this, [this] { OnConstraintChanged(); });
    connect(widthUnitCombo_, &QComboBox::currentIndexChanged, this, [this] { OnUnitChanged(true); });
    connect(heightUnitCombo_, &QComboBox::currentIndexChanged, this, [this] { OnUnitChanged(false); });
    connect(resolutionEdit_, &QLineEdit::textEdited, this, [this] { OnResolutionTyped(); });
    connect(resolutionUnitCombo_, &QComboBox::currentIndexChanged, this, [this] { OnResolutionUnitChanged(); });
    // From here on the handlers act; before this they return without touching sizes_.
    bound_ = true;
}

// Refreshes only the units, with no selection (-1) taken as the first entry. The sizes and the
// resolution in sizes_ change through the typing handlers, so calling this often loses nothing.
void CResizeDlg::readControls()
{
    sizes_.width.unit = static_cast<ResizeUnit>(std::max(widthUnitCombo_->currentIndex(), 0));
    sizes_.height.unit = static_cast<ResizeUnit>(std::max(heightUnitCombo_->currentIndex(), 0));
    sizes_.resolutionUnit = static_cast<ResolutionUnit>(std::max(resolutionUnitCombo_->currentIndex(), 0));
}

ResizeConstraint CResizeDlg::constraint() const
{
    return static_cast<ResizeConstraint>(std::max(constraintCombo_->currentIndex(), 0));
}

// Prints one side from sizes_ and keeps the same text as the one to return to when a later entry
// is refused. Both must change together, or a refusal would bring back a text that no longer fits
// the size.
void CResizeDlg::showSide(bool width)
{
    QLineEdit* edit = width ? widthEdit_ : heightEdit_;
    edit->setText(qtext(FormatResizeSide(width ? sizes_.width : sizes_.height)));
    (width ? widthText_ : heightText_) = edit->text();
}

void CResizeDlg::showEstimate()
{
    // Works from the new and the present pixel counts, so it has to run after TypeResizeSide has
    // updated the sides.
    const std::uint64_t estimate = EstimateResizedSize(sizes_.fileSize, sizes_.width.measure.pixels,
        sizes_.height.measure.pixels, sizes_.width.present.pixels, sizes_.height.present.pixels);
    // With an estimate of 0 the label keeps what it showed before.
    if (estimate != 0)
        estimate_->setText(qtext(FormatSizeKB(estimate)));
}

// Lets TypeResizeSide parse the text and update sizes_, then refreshes whatever depends on it. The
// typed edit itself is left alone on success so that the caret does not jump; if a proportion is
// in force, the opposite edit is rewritten from sizes_.
void CResizeDlg::OnSizeTyped(bool width)
{
    if (!bound_)
        return;
    readControls();
    QLineEdit* edit = width ? widthEdit_ : heightEdit_;
    QString& kept = width ? widthText_ : heightText_;
    if (!TypeResizeSide(sizes_, width, constraint(), edit->text().toStdString())) {
        platform::MessageBeep();
        // Puts back the last accepted text: if "40" was kept and the next keystroke is refused,
        // the edit shows "40" again. setText does not emit textEdited, so this does not call the
        // handler a second time.
        edit->setText(kept);
        return;
    }
    kept = edit->text();
    // Without a constraint the other side is independent and its text stays as the user left it.
    if (constraint() != kConstraintNone)
        showSide(!width);
    showEstimate();
}

// Treats the text of the side named by the new constraint as if it had just been typed, so that
// the other side follows it at once. Choosing the width keeps the width and rewrites the height.
// Choosing no constraint leaves both sides as they are.
void CResizeDlg::OnConstraintChanged()
{
    if (!bound_)
        return;
    readControls();
    const ResizeConstraint tie = constraint();
    if (tie == kConstraintNone)
        return;
    const bool width = tie == kConstraintWidth;
    if (!TypeResizeSide(sizes_, width, tie, (width ? widthEdit_ : heightEdit_)->text().toStdString())) {
        platform::MessageBeep();
        return;
    }
    showEstimate();
    showSide(!width);
}

// Only the text changes form; the pixel count stays, so the estimate needs no update. showSide
// also renews the kept text, otherwise a refused entry would restore a number written in the
// previous unit.
void CResizeDlg::OnUnitChanged(bool width)
{
    if (!bound_)
        return;
    readControls();
    showSide(width);
}

void CResizeDlg::OnResolutionTyped()
{
    if (!bound_)
        return;
    readControls();
    // The resolution is parsed first, in the unit just read, because ApplyResizeResolution then
    // carries the new value from sizes_ over to the sides.
    TypeResolution(sizes_.resolution, sizes_.resolutionUnit, resolutionEdit_->text().toStdString());
    ApplyResizeResolution(sizes_);
}

// Prints the kept resolution in the other unit without parsing the edit. 254 pixels per inch and
// 100 per centimetre are the same resolution, so the number changes while the value does not.
void CResizeDlg::OnResolutionUnitChanged()
{
    if (!bound_)
        return;
    readControls();
    resolutionEdit_->setText(qtext(FormatResolution(sizes_.resolution, sizes_.resolutionUnit)));
}

// The size comes from sizes_, that is from the last entry TypeResizeSide accepted, and not from a
// new parse of the edits. Only the units and the quality are read from the controls here.
void CResizeDlg::accept()
{
    readControls();
    // A size that a tiny percentage made 0, a negative one, or one too big to hold never
    // reaches the document.
    if (!usableSize(sizes_.width.measure.pixels, sizes_.height.measure.pixels)) {
        platform::MessageBox(LoadResCString(res::IDS_NO_ZERO_SIZE));
        // The dialog stays open, and neither the caller's values nor the profile have been
        // changed.
        return;
    }
    values_.width = sizes_.width.measure.pixels;
    values_.height = sizes_.height.measure.pixels;
    values_.res = sizes_.resolution.res;
    values_.quality = std::max(qualityCombo_->currentIndex(), 0);
    const std::string defaults = LoadResCString(res::IDS_DEFAULT_SECTION);
    // Quality and proportion go to the default section, the units below to the dialog's own,
    // matching where the constructor reads the proportion and the units.
    platform::WriteProfileInt(defaults.c_str(), "image quality", values_.quality);
    platform::WriteProfileInt(defaults.c_str(), "image proportion", constraint());
    const char* s = kResizeSection;
    platform::WriteProfileInt(s, "wunit", sizes_.width.unit);
    platform::WriteProfileInt(s, "hunit", sizes_.height.unit);
    platform::WriteProfileInt(s, "runit", sizes_.resolutionUnit);
    CPositionedDialog::accept();
}

} // namespace engine
