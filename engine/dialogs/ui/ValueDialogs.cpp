// The one-value and two-value parameter dialogs with their previews.
#include "engine/dialogs/ui/ValueDialogs.h"

#include "engine/core/Utilities.h"
#include "engine/document/FilterCommands.h"
#include "engine/res/resource.h"
#include "platform/ui/numedit.h"
#include "platform/ui/sliderpairing.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace engine::effects {

namespace {

// Runs the parameter dialogs of the filters over a record held by reference, keeping edits,
// sliders and preview in step. The constructor builds and connects the controls, including rows a
// given filter does not use; OnInitDialog then fills them from the record, whose title decides
// which rows stay visible. From then on a text change is read into the record, and a valid one
// starts computePreview, which asks for the filter fitting the record and runs it if there is one.
// writing_ marks texts the dialog sets itself, so they are not taken for input.
QLabel* labelWithId(QWidget* parent, int id)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::number(id));
    return label;
}

// The progress bar and Undo button that the templates carry but never show.
void addHiddenControls(QWidget* dialog, QLayout* layout)
{
    // hide is called before the dialog is shown, so showing the dialog does not bring these two
    // up, and a layout gives hidden widgets no room.
    auto* progress = new QProgressBar(dialog);
    progress->setObjectName(QString::number(IDC_PROGRESS));
    progress->hide();
    auto* undo = new QPushButton(QStringLiteral("&Undo"), dialog);
    undo->setObjectName(QString::number(IDC_UNDO_BUTTON));
    undo->hide();
    layout->addWidget(progress);
    layout->addWidget(undo);
}

} // namespace

// ---- two values ----

CTwoValueDlg::CTwoValueDlg(QWidget* parent, CImageDoc& document, engine::CTwoValueDlg& values)
    : CFilterPreviewDlg(parent, "one", document)
    , values_(values)
{
    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* grid = new QGridLayout;
    label1_ = labelWithId(this, IDC_LABEL1);
    label2_ = labelWithId(this, IDC_LABEL2);
    edit1_ = AddIntEdit(IDC_VALUE1);
    edit2_ = AddIntEdit(IDC_VALUE2);
    spin1_ = new platform::CIntSpinButton(edit1_, this);
    spin1_->setObjectName(QString::number(IDC_SPIN1));
    spin2_ = new platform::CIntSpinButton(edit2_, this);
    spin2_->setObjectName(QString::number(IDC_SPIN2));
    // 0 to 500 only holds until OnInitDialog sets the record's own limits; the second slider gets
    // them for Wave alone.
    slider1_ = AddSlider(IDC_SLIDER1, 0, 500);
    slider2_ = AddSlider(IDC_SLIDER2, 0, 500);
    grid->addWidget(label1_, 0, 0, 1, 3);
    grid->addWidget(edit1_, 1, 0);
    grid->addWidget(spin1_, 1, 1);
    grid->addWidget(slider1_, 1, 2);
    grid->addWidget(label2_, 2, 0, 1, 3);
    grid->addWidget(edit2_, 3, 0);
    grid->addWidget(spin2_, 3, 1);
    grid->addWidget(slider2_, 3, 2);
    shading_ = new QCheckBox(QStringLiteral("Color shading"), this);
    shading_->setObjectName(QString::number(IDC_SHADING));
    grid->addWidget(shading_, 4, 0, 1, 3);
    left->addLayout(grid);
    left->addStretch();
    addHiddenControls(this, left);
    left->addWidget(ButtonRow());
    outer->addWidget(AddPreviewFrame());
    outer->addLayout(left);

    connect(edit1_, &QLineEdit::textChanged, this, [this] {
        // Text set by writeValues, or arriving before the dialog is initialised, must not be read
        // back into the record.
        if (writing_ || !Initialised())
            return;
        // prompt is false because every keystroke lands here, and a number that is still being
        // typed should not bring up a message.
        if (ReadIntField(edit1_, values_.minimum1, values_.maximum1, &values_.value1, false)) {
            // QSlider emits valueChanged only for a new value, so a change that came from the
            // slider is not sent round again.
            slider1_->setValue(values_.value1);
            computePreview();
        }
    });
    connect(edit2_, &QLineEdit::textChanged, this, [this] {
        if (writing_ || !Initialised())
            return;
        if (ReadIntField(edit2_, values_.minimum2, values_.maximum2, &values_.value2, false)) {
            slider2_->setValue(values_.value2);
            computePreview();
        }
    });
    platform::SliderPairing::Pair(slider1_, edit1_);
    platform::SliderPairing::Pair(slider2_, edit2_);
}

void CTwoValueDlg::OnInitDialog()
{
    setWindowTitle(QString::fromStdString(values_.title));
    label1_->setText(QString::fromStdString(values_.label1));
    spin1_->SetRange(values_.minimum1, values_.maximum1);
    // The range comes before the value because QSlider clamps to its current range: 600 set while
    // it is still 0 to 500 would end up as 500.
    slider1_->setRange(values_.minimum1, values_.maximum1);
    slider1_->setValue(values_.value1);
    // Only Wave has a second value; none of these filters reads the shading box.
    const bool wave = values_.title == LoadResCString(res::IDS_TITLE_WAVE);
    // ReadValues later asks isHidden on the second edit, so this visibility also decides whether
    // that value is read.
    for (QWidget* w : std::initializer_list<QWidget*> { label2_, edit2_, spin2_, slider2_ })
        w->setVisible(wave);
    shading_->hide();
    if (wave) {
        label2_->setText(QString::fromStdString(values_.label2));
        spin2_->SetRange(values_.minimum2, values_.maximum2);
        slider2_->setRange(values_.minimum2, values_.maximum2);
        slider2_->setValue(values_.value2);
    }
    if (SetUpPreview()) {
        writeValues();
        computePreview();
    }
    RestorePosition();
}

// Reads the first field and stops there if it is refused. A hidden second edit counts as valid
// without being read, so a filter with one value cannot fail on a field the user does not see.
bool CTwoValueDlg::ReadValues(bool prompt)
{
    if (!ReadIntField(edit1_, values_.minimum1, values_.maximum1, &values_.value1, prompt))
        return false;
    return edit2_->isHidden()
        || ReadIntField(edit2_, values_.minimum2, values_.maximum2, &values_.value2, prompt);
}

void CTwoValueDlg::writeValues()
{
    writing_ = true;
    edit1_->setText(QString::number(values_.value1));
    edit2_->setText(QString::number(values_.value2));
    writing_ = false;
}

void CTwoValueDlg::computePreview()
{
    if (const std::optional<ValueFilter> filter = TwoValueFilter(values_))
        RunPreview(filter->call, filter->failure);
}

// ---- one value ----

COneValueFloatDlg::COneValueFloatDlg(QWidget* parent, CImageDoc& document, engine::COneValueFloatDlg& values)
    : CFilterPreviewDlg(parent, "one float", document)
    , values_(values)
{
    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* grid = new QGridLayout;
    label1_ = labelWithId(this, IDC_LABEL1);
    label2_ = labelWithId(this, IDC_LABEL2);
    label3_ = labelWithId(this, IDC_LABEL3);
    valueEdit_ = new platform::CNumEdit(this);
    valueEdit_->setObjectName(QString::number(IDC_VALUE1));
    valueEdit_->setMaximumWidth(70);
    valueSpin_ = new platform::CNumSpinCtrl(this);
    valueSpin_->setObjectName(QString::number(IDC_VALUE_SPIN));
    edit2_ = AddIntEdit(IDC_VALUE2);
    edit3_ = AddIntEdit(IDC_VALUE3);
    spin2_ = new platform::CIntSpinButton(edit2_, this);
    spin2_->setObjectName(QString::number(IDC_SPIN2));
    spin3_ = new platform::CIntSpinButton(edit3_, this);
    spin3_->setObjectName(QString::number(IDC_SPIN3));
    grid->addWidget(label1_, 0, 0, 1, 2);
    grid->addWidget(valueEdit_, 1, 0);
    grid->addWidget(valueSpin_, 1, 1);
    grid->addWidget(label2_, 2, 0, 1, 2);
    grid->addWidget(edit2_, 3, 0);
    grid->addWidget(spin2_, 3, 1);
    grid->addWidget(label3_, 4, 0, 1, 2);
    grid->addWidget(edit3_, 5, 0);
    grid->addWidget(spin3_, 5, 1);
    left->addLayout(grid);
    left->addStretch();
    addHiddenControls(this, left);
    left->addWidget(ButtonRow());
    outer->addWidget(AddPreviewFrame());
    outer->addLayout(left);

    // The cast gives the list one element type, as valueEdit_ is a CNumEdit and the others are
    // QLineEdits. All three share one handler, which reads the whole set.
    for (QLineEdit* edit : { static_cast<QLineEdit*>(valueEdit_), edit2_, edit3_ })
        connect(edit, &QLineEdit::textChanged, this, [this] {
            if (writing_ || !Initialised())
                return;
            // A half-typed or refused number leaves the preview on the last valid values.
            if (ReadValues(false))
                computePreview();
        });
}

void COneValueFloatDlg::OnInitDialog()
{
    setWindowTitle(QString::fromStdString(values_.title));
    label1_->setText(QString::fromStdString(values_.label));
    const bool unsharp = values_.title == LoadResCString(res::IDS_TITLE_UNSHARP_MASK);
    for (QWidget* w : std::initializer_list<QWidget*> { label2_, edit2_, spin2_, label3_, edit3_, spin3_ })
        w->setVisible(unsharp);
    if (unsharp) {
        label2_->setText(QString::fromStdString(values_.amountLabel));
        spin2_->SetRange(values_.amountMinimum, values_.amountMaximum);
        label3_->setText(QString::fromStdString(values_.thresholdLabel));
        spin3_->SetRange(values_.thresholdMinimum, values_.thresholdMaximum);
    }
    const bool cropped = SetUpPreview();
    // Any text that attaching the spin or setting steps and limits puts into the edit must not
    // count as input. The flag drops before writeValues, which raises and clears it on its own.
    writing_ = true;
    valueSpin_->SetBuddy(valueEdit_);
    valueSpin_->SetStep(0.1f);
    valueSpin_->SetRange(values_.minimum, values_.maximum);
    valueEdit_->SetStep(0.1f);
    valueEdit_->SetRange(values_.minimum, values_.maximum);
    writing_ = false;
    writeValues();
    if (cropped)
        computePreview();
    RestorePosition();
}

// Checks the decimal value first, then, when the Unsharp Mask rows are visible, amount and
// threshold, stopping at the first refusal. Error display is switched on only for a prompting read
// and off again right after CheckText, so checks made while typing stay quiet. CheckText gives 0
// for a valid text.
bool COneValueFloatDlg::ReadValues(bool prompt)
{
    if (prompt)
        valueEdit_->SetShowErrors(1);
    const bool valueValid = valueEdit_->CheckText() == 0;
    valueEdit_->SetShowErrors(0);
    if (!valueValid) {
        if (prompt)
            valueEdit_->setFocus();
        return false;
    }
    const float value = valueEdit_->GetValue();
    if (!edit2_->isHidden()) {
        // Reads into copies so the record changes as a whole: if the amount is accepted but the
        // threshold refused, the record keeps its old amount, threshold and value.
        int amount = values_.amount, threshold = values_.threshold;
        if (!ReadIntField(edit2_, values_.amountMinimum, values_.amountMaximum, &amount, prompt)
            || !ReadIntField(edit3_, values_.thresholdMinimum, values_.thresholdMaximum, &threshold, prompt))
            return false;
        values_.amount = amount, values_.threshold = threshold;
    }
    values_.value = value;
    return true;
}

// The shared handler reads all three edits, so the flag has to cover the whole sequence: run after
// SetValue alone, it would find the old amount and threshold texts and could store them over the
// record's values still to be written.
void COneValueFloatDlg::writeValues()
{
    writing_ = true;
    valueEdit_->SetValue(values_.value);
    edit2_->setText(QString::number(values_.amount));
    edit3_->setText(QString::number(values_.threshold));
    writing_ = false;
}

void COneValueFloatDlg::computePreview()
{
    if (const std::optional<ValueFilter> filter = OneValueFilter(values_))
        RunPreview(filter->call, filter->failure);
}

} // namespace engine::effects
