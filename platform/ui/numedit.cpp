// The numeric edit and its spin control.
#include "platform/ui/numedit.h"

#include "platform/msgbox.h"
#include "platform/numbertext.h"

#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform {
namespace {

constexpr int kSpinRange = 1000;

} // namespace

CNumEdit::CNumEdit(QWidget* parent)
    : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (CheckFloatText(text.toStdString(), m_min, m_max) == kNumberValid) {
            m_lastValid = ReadFloatText(text.toStdString());
            m_hasLastValid = true;
        }
    });
    connect(this, &QLineEdit::textEdited, this, &CNumEdit::followEditedText);
}

void CNumEdit::followEditedText(const QString& text)
{
    // Typed characters are put right by the key handler.
    if (m_typing)
        return;
    const NumberTextCheck check = CheckFloatText(text.toStdString(), m_min, m_max);
    if (check != kNumberOutOfRange && check != kNumberNotANumber)
        return;
    // Otherwise the text would stay shown while the value in use is the minimum.
    if (m_hasLastValid && SetValue(m_lastValid))
        selectAll();
}

int CNumEdit::CheckText(const QString& text) const
{
    NumberTextCheck result = CheckFloatText(text.toStdString(), m_min, m_max);
    if (m_showErrors && result == kNumberOutOfRange)
        platform::MessageBox("Given value is out of range.\n", {}, platform::MB_OK | platform::MB_ICONERROR);
    else if (m_showErrors && result == kNumberNotANumber)
        platform::MessageBox("Characters must be a number.\n", {}, platform::MB_OK | platform::MB_ICONERROR);
    return result;
}

float CNumEdit::GetValue() const
{
    if (CheckText() != kNumberValid)
        return m_min;
    return ReadFloatText(text().toStdString());
}

QString CNumEdit::BuildFormat(float value)
{
    int decimals = GDecimals(value);
    if (decimals > m_decimalPlaces)
        m_decimalPlaces = std::uint8_t(std::min(decimals, 255));
    return QString("%.%1f").arg(m_decimalPlaces);
}

bool CNumEdit::SetValue(float value)
{
    // Not-a-number passes every range test and an infinity has no digits to show.
    if (!std::isfinite(value) || value > m_max || value < m_min)
        return false;
    BuildFormat(value);
    setText(QString::fromStdString(FormatFixed(value, m_decimalPlaces)));
    return true;
}

void CNumEdit::StepValue(int steps)
{
    // The range is stored as given, so it is not assumed to be ordered.
    const float value = GetValue() + float(steps) * m_step;
    if (value > m_max)
        SetValue(m_max);
    else if (value < m_min)
        SetValue(m_min);
    else
        SetValue(value);
}

void CNumEdit::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    // Backspace counts as a typed character, so deleting every digit is checked too.
    const bool character = event->key() == Qt::Key_Backspace || (!typed.isEmpty() && typed.at(0).isPrint());
    if (!character) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (typed == " ")
        return;
    const float remembered = GetValue();
    m_typing = true;
    QLineEdit::keyPressEvent(event);
    m_typing = false;
    switch (CheckText()) {
    case kNumberValid:
        BuildFormat(ReadFloatText(text().toStdString()));
        break;
    case kNumberLoneSign:
        break;
    default:
        SetValue(remembered);
        selectAll();
        break;
    }
}

// --- CNumSpinCtrl

CNumSpinCtrl::CNumSpinCtrl(QWidget* parent)
    : QWidget(parent)
    , m_up(new QToolButton(this))
    , m_down(new QToolButton(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (QToolButton* button : { m_up, m_down }) {
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        column->addWidget(button);
    }
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    connect(m_up, &QToolButton::clicked, this, [this] { DeltaPos(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { DeltaPos(-1); });
}

CNumEdit* CNumSpinCtrl::numericBuddy() const { return qobject_cast<CNumEdit*>(m_buddy.data()); }

void CNumSpinCtrl::SetStep(float step)
{
    if (CNumEdit* edit = numericBuddy())
        edit->SetStep(step);
}

float CNumSpinCtrl::GetStep() const
{
    CNumEdit* edit = numericBuddy();
    return edit ? edit->GetStep() : 0.0f;
}

void CNumSpinCtrl::SetBuddy(QWidget* buddy)
{
    m_buddy = buddy;
    if (CNumEdit* edit = numericBuddy())
        edit->SetValue(0);
}

void CNumSpinCtrl::GetRange(float& minimum, float& maximum) const
{
    if (CNumEdit* edit = numericBuddy())
        edit->GetRange(minimum, maximum);
}

void CNumSpinCtrl::SetRange(float minimum, float maximum)
{
    m_position = std::clamp(m_position, 0, kSpinRange);
    if (CNumEdit* edit = numericBuddy())
        edit->SetRange(minimum, maximum);
}

float CNumSpinCtrl::GetPos() const
{
    CNumEdit* edit = numericBuddy();
    return edit ? edit->GetValue() : 0.0f;
}

void CNumSpinCtrl::SetPos(float value)
{
    m_position = kSpinRange / 2;
    if (CNumEdit* edit = numericBuddy())
        edit->SetValue(value);
}

void CNumSpinCtrl::DeltaPos(int delta)
{
    // The position only makes steps: keep it away from both ends, whichever way it moves, so
    // that it never stops at one.
    const int size = std::abs(delta);
    if (m_position <= size || m_position >= kSpinRange - size)
        m_position = kSpinRange / 2;
    if (CNumEdit* edit = numericBuddy())
        edit->StepValue(delta);
    m_position = std::clamp(m_position + delta, 0, kSpinRange);
}

CIntSpinButton::CIntSpinButton(QLineEdit* buddy, QWidget* parent)
    : QWidget(parent)
    , m_buddy(buddy)
{
    auto* up = new QToolButton(this);
    auto* down = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : { up, down }) {
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
    }
    up->setGeometry(0, 0, 16, 11);
    down->setGeometry(0, 11, 16, 11);
    setFixedSize(16, 22);
    connect(up, &QToolButton::clicked, this, [this] { step(1); });
    connect(down, &QToolButton::clicked, this, [this] { step(-1); });
}

void CIntSpinButton::SetRange(int minimum, int maximum)
{
    m_min = minimum;
    m_max = maximum;
}

void CIntSpinButton::SetPos(int value)
{
    m_buddy->setText(QString::number(std::clamp(value, m_min, m_max)));
}

void CIntSpinButton::step(int delta)
{
    SetPos(ReadLeadingInt(m_buddy->text().toStdString()) + delta);
}

} // namespace platform
