// The slider edit: arrow in the edit's frame, typing kept to numbers in range, pop-up slider.
#include "platform/ui/slideredit.h"

#include "platform/numbertext.h"
#include "platform/ui/beep.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace platform {
namespace {

constexpr int kTrackLeft = 12;   // the track runs from x 12 to x 112 of the pop-up
constexpr int kTrackLength = 100;
constexpr QSize kPopupSize { 124, 20 };

} // namespace

// --- wcSliderButton

wcSliderButton::wcSliderButton(QWidget* parent, bool buttonOnLeft)
    : QLineEdit(parent)
    , m_buttonOnLeft(buttonOnLeft)
{
    connect(this, &QLineEdit::textChanged, this, &wcSliderButton::followText);
    layoutButton();
}

int wcSliderButton::controlId() const { return objectName().toInt(); }

QRect wcSliderButton::ButtonRect() const
{
    // The frame stays outside; the arrow takes 8/10 of the client height in width. The height
    // counted is at most twice an edit's own: an edit given a tall rectangle (a panel not yet
    // laid out is as big as a window) would otherwise keep a text margin that asks its layout
    // for the width of a whole panel.
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    QRect client = rect().adjusted(frame, frame, -frame, -frame);
    const int width = std::min(client.height(), 2 * QLineEdit::sizeHint().height()) * 8 / 10;
    return m_buttonOnLeft ? QRect(client.left(), client.top(), width, client.height())
                          : QRect(client.right() + 1 - width, client.top(), width, client.height());
}

void wcSliderButton::layoutButton()
{
    const int width = ButtonRect().width();
    setTextMargins(m_buttonOnLeft ? width : 0, 0, m_buttonOnLeft ? 0 : width, 0);
    update();
}

void wcSliderButton::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    layoutButton();
}

bool wcSliderButton::SetRange(int minimum, int maximum)
{
    if (minimum >= maximum)
        return false;
    m_min = minimum;
    m_max = maximum;
    return true;
}

void wcSliderButton::SetPos(int value)
{
    if (value < m_min || value > m_max)
        return;
    m_value = value;
    setText(QString::number(value));
}

int wcSliderButton::Validate() const { return CheckIntegerText(text().toStdString(), m_min, m_max); }

void wcSliderButton::followText(const QString& text)
{
    if (m_showingPopupValue)
        return;
    int value = ReadLeadingInt(text.left(511).toStdString());
    if (value < m_min || value > m_max) {
        MessageBeep();
        // Pasted or set text out of range would stay shown while the old value is the one in
        // use; the box shows the value in use again. A typed character is put right by the
        // key handler, which also selects the text.
        if (!m_typing)
            SetPos(m_value);
        return;
    }
    m_value = value;
    emit sliderMoved(value, controlId());
}

void wcSliderButton::DrawButton(int state)
{
    m_buttonState = isEnabled() ? state : 2;
    update();
}

void wcSliderButton::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    QStyleOptionButton button;
    button.initFrom(this);
    button.rect = ButtonRect();
    const int state = isEnabled() ? m_buttonState : 2;
    button.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    if (state == 1)
        button.state |= QStyle::State_Sunken;
    else
        button.state |= QStyle::State_Raised;
    if (state == 2)
        button.state &= ~QStyle::State_Enabled;
    style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &button, &painter, this);
    QStyleOption arrow = button;
    arrow.rect = button.rect.adjusted(2, 2, -2, -2);
    if (state == 1)
        arrow.rect.translate(1, 1);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);
}

void wcSliderButton::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        DrawButton(isEnabled() ? 0 : 2);
}

void wcSliderButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && ButtonRect().contains(event->position().toPoint())) {
        m_buttonPressed = true;
        setFocus(Qt::MouseFocusReason);
        if (m_anchor == PopupAnchor::Mouse)
            OpenPopup(event->globalPosition().toPoint());
        else
            OpenSlider();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void wcSliderButton::mouseMoveEvent(QMouseEvent* event)
{
    if (m_buttonPressed) {
        int state = ButtonRect().contains(event->position().toPoint()) ? 1 : 0;
        if (state != m_buttonState)
            DrawButton(state);
        return;
    }
    QLineEdit::mouseMoveEvent(event);
}

void wcSliderButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_buttonPressed) {
        m_buttonPressed = false;
        if (m_buttonState != 0)
            DrawButton(0);
    }
    QLineEdit::mouseReleaseEvent(event);
}

void wcSliderButton::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    selectAll();
}

void wcSliderButton::keyPressEvent(QKeyEvent* event)
{
    // The keypad's decimal key types a comma under some keyboard layouts; it opens the slider all
    // the same.
    const bool keypadDecimal = (event->modifiers() & Qt::KeypadModifier)
        && (event->key() == Qt::Key_Period || event->key() == Qt::Key_Comma);
    if ((event->modifiers() & Qt::ControlModifier) && (event->key() == Qt::Key_Period || keypadDecimal)) {
        OpenSlider();
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString typed = event->text();
    // Backspace arrives as a character too, so deleting the last digit is checked like typing.
    const bool character = event->key() == Qt::Key_Backspace || (!typed.isEmpty() && typed.at(0).isPrint());
    if (character && typed == " ")
        return;
    if (!character) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const int remembered = m_value;
    m_typing = true;
    QLineEdit::keyPressEvent(event);
    m_typing = false;
    const int check = Validate();
    if (check == kNumberOutOfRange || check == kNumberNotANumber) {
        SetPos(remembered);
        selectAll();
    }
}

void wcSliderButton::ClampValue()
{
    if (m_value < m_min || m_value > m_max) {
        m_value = std::clamp(m_value, m_min, m_max);
        SetPos(m_value);
    }
}

int wcSliderButton::GetPercent() const
{
    // The range is never empty (SetRange refuses that), and the offset counts from the minimum
    // whatever its sign.
    return int((std::int64_t(m_value) - m_min) * 100 / (std::int64_t(m_max) - m_min));
}

QPoint wcSliderButton::buttonAnchor() const
{
    const QRect button = ButtonRect();
    return mapToGlobal(QPoint(button.left() - GetPercent() - button.width() / 2, 0));
}

void wcSliderButton::OpenSlider()
{
    m_value = ReadLeadingInt(text().toStdString());
    ClampValue();
    OpenPopup(m_anchor == PopupAnchor::Mouse ? QCursor::pos() : buttonAnchor());
}

void wcSliderButton::OpenPopup(QPoint anchor)
{
    m_value = ReadLeadingInt(text().toStdString());
    ClampValue();
    DrawButton(1);
    const QPoint below = mapToGlobal(QPoint(0, ButtonRect().bottom() + 1));
    auto* popup = new wcSliderPopup(this, QPoint(anchor.x(), below.y()), m_value, m_min, m_max, m_step);
    // A pop-up that never got a window on the screen is gone at once; the edit hears nothing.
    if (!popup->isVisible()) {
        delete popup;
        return;
    }
    m_popup = popup;
}

void wcSliderButton::OnSliderMoved(int value)
{
    emit sliderMoved(value, controlId());
    // The parent has just heard of this value: the text that follows it says nothing new.
    m_showingPopupValue = true;
    SetPos(value);
    m_showingPopupValue = false;
}

void wcSliderButton::OnSliderClosed(int value)
{
    DrawButton(0);
    emit sliderClosed(value, controlId());
}

// --- wcSliderPopup

wcSliderPopup::wcSliderPopup(wcSliderButton* owner, QPoint anchor, int value, int minimum, int maximum, int step)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint)
    , m_owner(owner)
    , m_value(std::clamp(value, minimum, maximum))
    , m_min(minimum)
    , m_max(maximum)
    , m_step(step)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_thumb = PositionOf(m_value);
    setFixedSize(kPopupSize);
    move(anchor.x() - (m_thumb + 13), anchor.y());
    show();
    grabMouse();
    setFocus(Qt::PopupFocusReason);
    SetValue(m_value, false);
    // Another program taking over closes the pop-up; a window of this one taking focus does not.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            Close();
    });
}

int wcSliderPopup::PositionOf(int value) const
{
    const std::int64_t width = std::llabs(std::int64_t(m_max) - m_min);
    if (width == 0)
        return 0;
    return int((std::int64_t(value) - m_min) * kTrackLength / width);
}

int wcSliderPopup::ValueAt(int position) const
{
    const double width = std::abs(double(m_max) - double(m_min));
    return int(position * width / kTrackLength + m_min);
}

void wcSliderPopup::SetValue(int value, bool notify)
{
    if (value < m_min || value > m_max)
        return;
    m_value = value;
    m_thumb = PositionOf(value);
    if (notify)
        redrawAndNotify();
}

void wcSliderPopup::redrawAndNotify()
{
    repaint();
    if (m_owner)
        m_owner->OnSliderMoved(m_value);
}

void wcSliderPopup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.setPen(QColor(0x66, 0x66, 0x66));
    painter.drawLine(kTrackLeft, 6, kTrackLeft + kTrackLength, 6);
    painter.setPen(Qt::black);
    painter.drawLine(kTrackLeft, 7, kTrackLeft + kTrackLength, 7);
    const int p = m_thumb;
    const QPoint thumb[] = { { p + 7, 14 }, { p + 17, 14 }, { p + 12, 8 }, { p + 7, 14 } };
    painter.drawPolyline(thumb, 4);
    painter.setPen(QColor(0x66, 0x66, 0x66));
    const QPoint shadow[] = { { p + 8, 15 }, { p + 18, 15 }, { p + 13, 9 } };
    painter.drawPolyline(shadow, 3);
    // A raised edge: light on the top and left, dark on the bottom and right.
    QRect edge = rect().adjusted(0, 0, -1, -1);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(edge.topLeft(), edge.topRight());
    painter.drawLine(edge.topLeft(), edge.bottomLeft());
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawLine(edge.bottomLeft(), edge.bottomRight());
    painter.drawLine(edge.topRight(), edge.bottomRight());
}

void wcSliderPopup::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    m_thumb = std::clamp(int(event->position().x()) - kTrackLeft, 0, kTrackLength);
    m_value = ValueAt(m_thumb);
    redrawAndNotify();
}

void wcSliderPopup::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Close();
}

void wcSliderPopup::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right:
        m_value = std::min<std::int64_t>(std::int64_t(m_value) + m_step, m_max);
        break;
    case Qt::Key_Down:
    case Qt::Key_Left:
        m_value = std::max<std::int64_t>(std::int64_t(m_value) - m_step, m_min);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Space:
        Close();
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    m_thumb = PositionOf(m_value);
    redrawAndNotify();
}

void wcSliderPopup::closeEvent(QCloseEvent* event)
{
    // However it closes (a key, the release, another program activated, a click Qt treats as
    // outside), the edit hears of it once.
    if (!m_closed) {
        m_closed = true;
        releaseMouse();
        if (m_owner)
            m_owner->OnSliderClosed(m_value);
    }
    QWidget::closeEvent(event);
}

void wcSliderPopup::focusOutEvent(QFocusEvent* event)
{
    // Another window of this program taking the focus only lets go of the mouse; the pop-up
    // stays open until a release, a key or another program closes it.
    QWidget::focusOutEvent(event);
    releaseMouse();
}

void wcSliderPopup::Close() { close(); }

} // namespace platform
