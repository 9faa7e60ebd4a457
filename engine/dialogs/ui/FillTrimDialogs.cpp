// The Fill and Trim dialogs.
#include "engine/dialogs/ui/FillTrimDialogs.h"

#include "engine/core/DibImage.h"
#include "engine/core/ProfileValues.h"
#include "engine/dialogs/ui/EffectDialogKit.h"
#include "engine/dialogs/ui/ToolPanel.h"
#include "engine/pixel/patterns.h"
#include "engine/ui/PickerStrips.h"
#include "platform/profile.h"
#include "platform/ui/numedit.h"
#include "platform/ui/sliderpairing.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace engine {

using effects::WithControlId;

// ---- Fill ----

CFillDlg::CFillDlg(CImageDoc& document, FillDialogValues& values)
    : CPositionedDialog(nullptr, kFillSection)
    , values_(values)
{
    (void)document;
    setObjectName(QString::number(IDD_FILL));
    setWindowTitle(QStringLiteral("Fill"));
    const char* s = kFillSection;
    values_.content = ReadProfileChoice(s, "content", 0, 7);
    values_.opacity = ReadProfileChoice(s, "opacity", 100, 100);
    values_.preserveTransparency = ReadProfileSwitch(s, "trans", 1) != 0;
    values_.colour = ReadProfileColor(s, "color", 0xFFFFFF);
    values_.blend = ReadProfileChoice(s, "blend", 0, 15);

    auto* layout = new QVBoxLayout(this);
    auto* contents = new QGroupBox(QStringLiteral("Contents"), this);
    auto* grid = new QGridLayout(contents);
    content_ = new QButtonGroup(this);
    const struct {
        const char* label;
        int id;
    } radios[] = { { "White", IDC_FILL_WHITE }, { "Black", IDC_FILL_BLACK }, { "&Select color:", IDC_FILL_SELECT_COLOR },
        { "Foreground color", IDC_FILL_FOREGROUND }, { "Background color", IDC_FILL_BACKGROUND },
        { "Pattern:", IDC_FILL_PATTERN }, { "Transparent", IDC_FILL_TRANSPARENT },
        { "Opened image", IDC_FILL_OPENED_IMAGE } };
    for (int i = 0; i < 8; ++i) {
        auto* radio = WithControlId(new QRadioButton(QString::fromUtf8(radios[i].label), contents), radios[i].id);
        content_->addButton(radio, i);
        grid->addWidget(radio, i, 0);
    }
    // Filling from another open image is not offered.
    content_->button(7)->setEnabled(false);
    content_->button(7)->hide();
    swatch_ = new effects::CColorButton(contents);
    swatch_->SetColour(values_.colour);
    grid->addWidget(swatch_, 2, 1, Qt::AlignLeft);
    // The picker sits in a box of its own beside its radio; it works on the current pattern.
    auto* pickerHolder = new QWidget(contents);
    pickerHolder->setFixedSize(40, 32);
    grid->addWidget(pickerHolder, 5, 1, Qt::AlignLeft);
    if (const PickerServices& pickers = GetPickerServices(); pickers.make)
        picker_ = pickers.make(PickerKind::Pattern, pickerHolder, QRect(0, 0, 40, 32), IDC_FILL_PATTERN_PICKER);
    layout->addWidget(contents);

    auto* blending = new QGroupBox(QStringLiteral("Blending"), this);
    auto* form = new QGridLayout(blending);
    form->addWidget(new QLabel(QStringLiteral("Blend mode:"), blending), 0, 0);
    blend_ = WithControlId(new QComboBox(blending), IDC_FILL_BLEND);
    blend_->addItems(PaintModeNames());
    form->addWidget(blend_, 0, 1, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("Opacity:"), blending), 1, 0);
    opacity_ = AddIntEdit(IDC_FILL_OPACITY, blending);
    form->addWidget(opacity_, 1, 1);
    auto* spin = WithControlId(new platform::CIntSpinButton(opacity_, blending), IDC_FILL_OPACITY_SPIN);
    spin->SetRange(0, 100);
    form->addWidget(spin, 1, 2, Qt::AlignLeft);
    // Kept hidden: its stored value goes back to the profile as it came, and the fill does not
    // look at it, so a fill on a transparent layer is never held back by a box no one sees.
    preserve_ = WithControlId(new QCheckBox(QStringLiteral("Preserve Transparency"), blending), IDC_FILL_PRESERVE);
    preserve_->hide();
    form->addWidget(preserve_, 2, 0, 1, 3);
    layout->addWidget(blending);
    layout->addWidget(ButtonRow(false));

    if (QAbstractButton* chosen = content_->button(values_.content))
        chosen->setChecked(true);
    opacity_->setText(QString::number(values_.opacity));
    preserve_->setChecked(values_.preserveTransparency);
    blend_->setCurrentIndex(values_.blend);
    RestorePosition();
}

void CFillDlg::accept()
{
    int opacity = values_.opacity;
    if (!effects::ReadIntField(opacity_, 0, 100, &opacity, true))
        return;
    values_.opacity = opacity;
    values_.content = std::max(content_->checkedId(), 0);
    values_.preserveTransparency = preserve_->isChecked();
    values_.colour = swatch_->Colour();
    values_.blend = std::max(blend_->currentIndex(), 0);
    const char* s = kFillSection;
    platform::WriteProfileInt(s, "content", values_.content);
    platform::WriteProfileInt(s, "opacity", values_.opacity);
    platform::WriteProfileInt(s, "trans", values_.preserveTransparency ? 1 : 0);
    platform::WriteProfileInt(s, "color", static_cast<int>(values_.colour));
    platform::WriteProfileInt(s, "blend", values_.blend);
    CPositionedDialog::accept();
}

// ---- Trim ----

CTrimDlg::CTrimDlg(TrimDialogValues& values)
    : CPositionedDialog(nullptr, kTrimSection)
    , values_(values)
{
    setObjectName(QString::number(IDD_TRIM));
    setWindowTitle(QStringLiteral("Trim"));
    const char* s = kTrimSection;
    // Bits of the sides in the order of the check boxes: top, bottom, left, right.
    const int bits[4] = { kTrimTop, kTrimBottom, kTrimLeft, kTrimRight };
    const char* keys[4] = { "top", "bottom", "left", "right" };
    const char* labels[4] = { "&Top", "&Bottom", "&Left", "&Right" };
    const int ids[4] = { IDC_TRIM_TOP, IDC_TRIM_BOTTOM, IDC_TRIM_LEFT, IDC_TRIM_RIGHT };
    values_.fuzziness = ReadProfileChoice(s, "fuzz", 40, 200);
    values_.corner = ReadProfileChoice(s, "corner", 0, 3);

    auto* layout = new QVBoxLayout(this);
    auto* sides = new QGroupBox(QStringLiteral("Trim away"), this);
    auto* sideRow = new QHBoxLayout(sides);
    for (int i = 0; i < 4; ++i) {
        sides_[i] = WithControlId(new QCheckBox(QString::fromUtf8(labels[i]), sides), ids[i]);
        sides_[i]->setChecked(ReadProfileSwitch(s, keys[i], 1) != 0);
        sides_[i]->setProperty("trimBit", bits[i]);
        sideRow->addWidget(sides_[i]);
    }
    layout->addWidget(sides);

    auto* based = new QGroupBox(QStringLiteral("Based on"), this);
    auto* basedColumn = new QVBoxLayout(based);
    corner_ = new QButtonGroup(this);
    const struct {
        const char* label;
        int id;
    } corners[] = { { "&Color of top left pixel", IDC_TRIM_TOP_LEFT },
        { "C&olor of bottom right pixel", IDC_TRIM_BOTTOM_RIGHT }, { "Co&lor of top right pixel", IDC_TRIM_TOP_RIGHT },
        { "Colo&r of bottom left pixel", IDC_TRIM_BOTTOM_LEFT } };
    for (int i = 0; i < 4; ++i) {
        auto* radio = WithControlId(new QRadioButton(QString::fromUtf8(corners[i].label), based), corners[i].id);
        corner_->addButton(radio, i);
        basedColumn->addWidget(radio);
    }
    corner_->button(values_.corner)->setChecked(true);
    layout->addWidget(based);

    auto* fuzzRow = new QHBoxLayout;
    fuzzRow->addWidget(new QLabel(QStringLiteral("Fuzziness:"), this));
    slider_ = AddSlider(IDC_TRIM_FUZZ_SLIDER, 0, 200);
    slider_->setValue(values_.fuzziness);
    fuzzRow->addWidget(slider_);
    fuzz_ = AddIntEdit(IDC_TRIM_FUZZ);
    fuzz_->setText(QString::number(values_.fuzziness));
    fuzzRow->addWidget(fuzz_);
    auto* spin = WithControlId(new platform::CIntSpinButton(fuzz_, this), IDC_TRIM_FUZZ_SPIN);
    spin->SetRange(0, 200);
    fuzzRow->addWidget(spin);
    layout->addLayout(fuzzRow);
    layout->addWidget(ButtonRow(true));
    platform::SliderPairing::Pair(slider_, fuzz_);
    effects::SliderFollowsEdit(fuzz_, slider_);
    RestorePosition();
}

void CTrimDlg::accept()
{
    int fuzziness = values_.fuzziness;
    if (!effects::ReadIntField(fuzz_, 0, 200, &fuzziness, true))
        return;
    values_.fuzziness = fuzziness;
    values_.corner = std::max(corner_->checkedId(), 0);
    values_.sides = 0;
    const char* keys[4] = { "top", "bottom", "left", "right" };
    const char* s = kTrimSection;
    for (int i = 0; i < 4; ++i) {
        if (sides_[i]->isChecked())
            values_.sides |= sides_[i]->property("trimBit").toInt();
        platform::WriteProfileInt(s, keys[i], sides_[i]->isChecked() ? 1 : 0);
    }
    platform::WriteProfileInt(s, "fuzz", values_.fuzziness);
    platform::WriteProfileInt(s, "corner", values_.corner);
    CPositionedDialog::accept();
}

} // namespace engine
