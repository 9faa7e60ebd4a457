// The style layer and round-corner dialogs.
#include "engine/dialogs/ui/StyleDialogs.h"

#include "engine/core/Utilities.h"
#include "engine/dialogs/document/StyleDialogValues.h"
#include "engine/res/resource.h"
#include "engine/ui/PickerStrips.h"
#include "platform/ui/numedit.h"
#include "platform/ui/sliderpairing.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace engine::effects {

// ---- rows ----

CValueRowsDlg::CValueRowsDlg(QWidget* parent)
    : QDialog(parent)
    , grid_(new QGridLayout)
{
}

// Answers 1 for OK and 2 for anything else, the same numbers that name the two buttons in
// FinishLayout.
int CValueRowsDlg::DoModal()
{
    return exec() == QDialog::Accepted ? 1 : 2;
}

// Keeps the value's address, not a copy, so the integer must outlive the dialog. The edit stays
// empty until FinishLayout writes the values.
QLineEdit* CValueRowsDlg::AddRow(
    const QString& label, int editId, int spinId, int* value, int low, int high, int spinLow, int spinHigh)
{
    // Taken once before anything is added, because the first widget placed in the row raises the
    // count.
    const int row = grid_->rowCount();
    auto* text = new QLabel(label, this);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::number(editId));
    edit->setMaximumWidth(70);
    text->setBuddy(edit);
    auto* spin = new platform::CIntSpinButton(edit, this);
    spin->setObjectName(QString::number(spinId));
    // The arrows get their own range; low and high, kept in the row, are what ReadValues checks
    // typed text against.
    spin->SetRange(spinLow, spinHigh);
    grid_->addWidget(text, row, 0);
    grid_->addWidget(edit, row, 1);
    grid_->addWidget(spin, row, 2);
    rows_.push_back({ edit, value, low, high });
    return edit;
}

// Adds nothing to rows_, so ReadValues does not see the widget; its value has to be taken some
// other way, as the swatch does by signal and the drop shadow's check box in Save.
void CValueRowsDlg::AddWidgetRow(QWidget* widget, const QString& label, int labelId)
{
    const int row = grid_->rowCount();
    if (!label.isEmpty()) {
        auto* text = new QLabel(label, this);
        if (labelId)
            text->setObjectName(QString::number(labelId));
        grid_->addWidget(text, row, 0);
        // The widget takes the edit and spin columns; without a label it takes the label's column
        // too.
        grid_->addWidget(widget, row, 1, 1, 2);
    } else
        grid_->addWidget(widget, row, 0, 1, 3);
}

// To be called last in a constructor: WriteValues fills the edits of the rows added so far, and
// the buttons go below the grid.
void CValueRowsDlg::FinishLayout()
{
    auto* layout = new QVBoxLayout(this);
    // The grid was made without a parent; this hands it over to the dialog's own layout.
    layout->addLayout(grid_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    // accept is virtual, so the button reaches CValueRowsDlg::accept and its checks although
    // QDialog's is named here.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    WriteValues();
}

void CValueRowsDlg::WriteValues()
{
    for (const Row& row : rows_)
        row.edit->setText(QString::number(*row.value));
}

bool CValueRowsDlg::ReadValues(bool prompt)
{
    // Numbers are gathered here first and stored only after the last row passed. With size 20 and
    // fuzziness 250 in the fuzzy border dialog, the second row fails its 1 to 200 range and the
    // size is not stored either.
    std::vector<int> read(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        read[i] = *rows_[i].value;
        if (!ReadIntField(rows_[i].edit, rows_[i].low, rows_[i].high, &read[i], prompt))
            return false;
    }
    for (std::size_t i = 0; i < rows_.size(); ++i)
        *rows_[i].value = read[i];
    return true;
}

// A refused row leaves the dialog open. Save comes after ReadValues, since it writes the values
// that were just taken.
void CValueRowsDlg::accept()
{
    if (!ReadValues(true))
        return;
    Save();
    QDialog::accept();
}

namespace {

// The swatch, taking the chosen colour into the value.
CColorButton* colourSwatch(QWidget* parent, platform::COLORREF* colour)
{
    auto* swatch = new CColorButton(parent);
    swatch->SetColour(*colour);
    // The colour is taken when it is chosen, not on OK; Save later writes it to the profile. The
    // pointer is captured, so the value must live as long as the parent.
    QObject::connect(swatch, &CColorButton::colourChosen, parent, [colour](platform::COLORREF chosen) { *colour = chosen; });
    return swatch;
}

} // namespace

// ---- the dialogs ----

CFuzzyBorderDlg::CFuzzyBorderDlg(QWidget* parent, engine::CFuzzyBorderDlg& values)
    : CValueRowsDlg(parent)
    , values_(values)
{
    // Loading comes first because the swatch copies the colour when it is made and the edits are
    // filled from the values in FinishLayout.
    LoadStyleValues(values_);
    setWindowTitle(QStringLiteral("Fuzzy Border"));
    AddRow(QStringLiteral("&Size::"), 1308, 1267, &values_.size, 1, 500, 1, 500);
    AddRow(QStringLiteral("&Fuzziness:"), 1426, 1264, &values_.fuzziness, 1, 200, 1, 200);
    AddWidgetRow(colourSwatch(this, &values_.colour), QStringLiteral("Color:"));
    FinishLayout();
}

void CFuzzyBorderDlg::Save()
{
    SaveStyleValues(values_);
}

CDecorativeBorderDlg::CDecorativeBorderDlg(QWidget* parent, engine::CDecorativeBorderDlg& values)
    : CValueRowsDlg(parent)
    , values_(values)
{
    LoadStyleValues(values_);
    setWindowTitle(QStringLiteral("Decorative Border"));
    AddRow(QStringLiteral("&Size::"), 1308, 1267, &values_.size, 1, 200, 1, 200);
    // A 40 x 32 box beside the label; without pictures of the patterns it stays empty.
    auto* box = new QWidget(this);
    box->setFixedSize(40, 32);
    // Without a maker picker_ stays null and PatternPicker answers null; the row is added either
    // way.
    if (const PickerServices& pickers = GetPickerServices(); pickers.make)
        picker_ = pickers.make(PickerKind::Pattern, box, QRect(0, 0, 40, 32), IDC_DECORATIVE_PATTERN);
    AddWidgetRow(box, QStringLiteral("Pattern:"), 1717);
    FinishLayout();
}

void CDecorativeBorderDlg::Save()
{
    SaveStyleValues(values_);
}

CDropShadowDlg::CDropShadowDlg(QWidget* parent, engine::CDropShadowDlg& values)
    : CValueRowsDlg(parent)
    , values_(values)
{
    LoadStyleValues(values_);
    setWindowTitle(QStringLiteral("Drop Shadow"));
    QLineEdit* opacity = AddRow(QStringLiteral("&Opacity:"), 1426, 1268, &values_.opacity, 0, 100, 0, 100);
    // The slider is a second view of the opacity and has no row of its own; OK reads the edit
    // beside it.
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(QStringLiteral("1460"));
    slider->setRange(0, 100);
    slider->setValue(values_.opacity);
    AddWidgetRow(slider);
    AddRow(QStringLiteral("Offset &X:"), 1306, 1265, &values_.offsetX, -4096, 4096, -4096, 4096);
    AddRow(QStringLiteral("Offset &Y::"), 1307, 1266, &values_.offsetY, -4096, 4096, -4096, 4096);
    // The edit takes sizes up to 1000; its arrows stop at 500.
    AddRow(QStringLiteral("&Size::"), 1308, 1267, &values_.size, 1, 1000, 1, 500);
    allow_ = new QCheckBox(QStringLiteral("Allow size change"), this);
    allow_->setObjectName(QStringLiteral("1339"));
    allow_->setChecked(values_.allowSizeChange != 0);
    AddWidgetRow(allow_);
    AddWidgetRow(colourSwatch(this, &values_.colour), QStringLiteral("Color:"));
    // Where the slider settles shows in the edit, which OK reads; a typed opacity moves the
    // slider, so both always show the opacity that OK keeps.
    platform::SliderPairing::Pair(slider, opacity);
    // Wired before FinishLayout, whose WriteValues sets the opacity text, so slider and edit start
    // from the same number.
    SliderFollowsEdit(opacity, slider);
    FinishLayout();
}

void CDropShadowDlg::Save()
{
    // The check box is no row, so its state is moved into the values here, before they are saved.
    values_.allowSizeChange = allow_->isChecked() ? 1 : 0;
    SaveStyleValues(values_);
}

CGlowDlg::CGlowDlg(QWidget* parent, engine::CGlowDlg& values)
    : CValueRowsDlg(parent)
    , values_(values)
{
    LoadStyleValues(values_);
    // One dialog serves both styles: mode 1 takes its title from the string table, any other mode
    // is "Glow", and the rows are the same.
    setWindowTitle(values_.mode == 1 ? QString::fromStdString(LoadResCString(res::IDS_EFFECT_NEON))
                                     : QStringLiteral("Glow"));
    AddRow(QStringLiteral("&Size::"), 1308, 1267, &values_.size, 1, 100, 1, 100);
    AddWidgetRow(colourSwatch(this, &values_.colour), QStringLiteral("Color:"), 1720);
    FinishLayout();
}

void CGlowDlg::Save()
{
    SaveStyleValues(values_);
}

CRoundCornersDlg::CRoundCornersDlg(QWidget* parent, engine::CRoundCornersDlg& values)
    : CValueRowsDlg(parent)
    , values_(values)
{
    LoadStyleValues(values_);
    setWindowTitle(QStringLiteral("Round Corners"));
    AddRow(QStringLiteral("Corner &Radius::"), 1308, 1267, &values_.radius, 1, 200, 1, 200);
    FinishLayout();
}

void CRoundCornersDlg::Save()
{
    SaveStyleValues(values_);
}

} // namespace engine::effects
