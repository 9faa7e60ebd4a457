// The adjustment dialogs' common window behaviour and their value fields.
#include "engine/dialogs/ui/CAdjustmentDlg.h"

#include "engine/dialogs/document/AdjustmentDialogRules.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/ui/numedit.h"
#include "platform/ui/sliderpairing.h"

#include <QLabel>
#include <QLineEdit>
#include <QMoveEvent>
#include <QSlider>

namespace engine {

// Gives the adjustment dialogs their window name, caption and remembered position, and binds an
// edit, a spin and an optional slider into one ranged value. A change of the edit's text goes
// through OnEdited, which passes on only a valid whole number and moves the slider along; Show
// goes the other way with quiet_ raised, so that nothing is announced. CheckValues is the test to
// make before an OK is carried out.
CAdjustmentDlg::CAdjustmentDlg(unsigned templateId, const std::string& caption, std::string section, QWidget* parent)
    : QDialog(parent)
    , templateId_(templateId)
    , section_(std::move(section))
{
    setObjectName(QString::number(templateId));
    setWindowTitle(QString::fromStdString(caption));
}

void CAdjustmentDlg::PlaceFromProfile()
{
    rememberedX = platform::GetProfileInt(section_, "x", 0);
    rememberedY = platform::GetProfileInt(section_, "y", 0);
    if (const auto at = ReadRememberedPosition(section_))
        move(at->x, at->y);
    // Until this is set moveEvent stores nothing, so moves during the set-up leave the remembered
    // position alone.
    placed_ = true;
}

QLabel* CAdjustmentDlg::Label(const char* text, QWidget* buddy)
{
    auto* label = new QLabel(QString::fromUtf8(text), this);
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

void CAdjustmentDlg::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    if (placed_)
        RememberMovedPosition(section_, pos().x(), pos().y());
}

ValueTrio::ValueTrio(QWidget* parent, int editId, int spinId, int sliderId, int minimum_, int maximum_, int value_)
    : QObject(parent)
    , minimum(minimum_)
    , maximum(maximum_)
    , value(value_)
{
    edit = new QLineEdit(QString::number(value), parent);
    edit->setObjectName(QString::number(editId));
    edit->setMaximumWidth(48);
    spin = new platform::CIntSpinButton(edit, parent);
    spin->setObjectName(QString::number(spinId));
    spin->SetRange(minimum, maximum);
    spin->setFixedSize(16, 22);
    if (sliderId > 0) {
        slider = new QSlider(Qt::Horizontal, parent);
        slider->setObjectName(QString::number(sliderId));
        slider->setRange(minimum, maximum);
        slider->setValue(value);
        // The edit shows where the slider settles and passes it on like typing.
        platform::SliderPairing::Pair(slider, edit);
    }
    // Connected after the first text and slider value are in place, so building the trio announces
    // nothing.
    connect(edit, &QLineEdit::textChanged, this, &ValueTrio::OnEdited);
}

std::optional<int> ValueTrio::Read() const
{
    return ReadWholeNumber(edit->text().toStdString(), minimum, maximum);
}

void ValueTrio::Show(int shown)
{
    // setText calls OnEdited at once; without the flag it would emit changed for a value the
    // program set itself.
    quiet_ = true;
    value = shown;
    edit->setText(QString::number(shown));
    if (slider)
        slider->setValue(shown);
    quiet_ = false;
}

void ValueTrio::OnEdited()
{
    if (quiet_)
        return;
    const std::optional<int> typed = Read();
    if (!typed)
        return;
    value = *typed;
    if (slider) {
        // The slider follows the typing with its signals blocked, so they cannot come back as
        // another change.
        const QSignalBlocker block(slider);
        slider->setValue(*typed);
    }
    emit changed(*typed);
}


bool CheckValues(std::initializer_list<ValueTrio*> values)
{
    for (ValueTrio* value : values) {
        // The first bad value ends the test, so several bad fields still give one message.
        if (value->Read())
            continue;
        platform::MessageBox(WholeNumberRangeMessage(value->minimum, value->maximum));
        value->edit->setFocus();
        value->edit->selectAll();
        return false;
    }
    return true;
}

bool CheckValues(const std::vector<ValueTrio*>& values)
{
    // Each value goes through the list overload alone, which shows the message and moves the
    // focus.
    for (ValueTrio* value : values)
        if (!CheckValues({ value }))
            return false;
    return true;
}

} // namespace engine
