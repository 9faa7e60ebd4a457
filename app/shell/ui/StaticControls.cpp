// Hyperlink text, self-coloured status text and base-colour slider.
#include "app/shell/ui/StaticControls.h"

#include "app/image/openwith.h"
#include "app/shell/ui/Beep.h"
#include "platform/colorhls.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

namespace app {

QColor ToQColor(platform::COLORREF color)
{
    return QColor(platform::GetRValue(color), platform::GetGValue(color), platform::GetBValue(color));
}

namespace {

CStaticLink::Opener& opener()
{
    static CStaticLink::Opener current = [](const std::string& target) { return OpenWithShell(target); };
    return current;
}

Qt::Alignment textAlignment(unsigned style)
{
    Qt::Alignment horizontal = (style & SS_TYPEMASK) == SS_CENTER ? Qt::AlignHCenter
                             : (style & SS_TYPEMASK) == SS_RIGHT  ? Qt::AlignRight
                                                                  : Qt::AlignLeft;
    return horizontal | ((style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop);
}

platform::COLORREF fromQColor(const QColor& color) { return platform::RGB(color.red(), color.green(), color.blue()); }

// Relative luminance, as the common rules for readable text measure it.
double relativeLuminance(const QColor& color)
{
    const auto linear = [](int channel) {
        const double v = channel / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.red()) + 0.7152 * linear(color.green()) + 0.0722 * linear(color.blue());
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour with its hue kept, made lighter on a dark background (darker on a light one) until
// text in it reads: blue and purple links stay themselves on light styles and become pale blue
// and pale purple on the dark one.
QColor readableOn(const QColor& color, const QColor& background)
{
    constexpr double kReadable = 4.5;
    const bool darkBackground = relativeLuminance(background) < 0.18;
    QColor shown = color.toHsl();
    for (int step = 0; step < 20 && contrastRatio(shown, background) < kReadable; ++step) {
        const double lightness = std::clamp(shown.lightnessF() + (darkBackground ? 0.05 : -0.05), 0.0, 1.0);
        shown = QColor::fromHslF(shown.hslHueF(), shown.hslSaturationF(), lightness);
    }
    return shown.toRgb();
}

} // namespace

// --- CStaticLink

CStaticLink::CStaticLink(QWidget* parent)
    : QLabel(parent)
    , m_colorUnvisited(platform::RGB(0, 0, 255))
    , m_colorVisited(platform::RGB(128, 0, 128))
{
}

CStaticLink::Opener CStaticLink::SetOpener(Opener next)
{
    Opener previous = std::move(opener());
    opener() = std::move(next);
    return previous;
}

void CStaticLink::OnClicked()
{
    if (m_link.empty())
        m_link = text().toStdString();
    if (!opener() || !opener()(m_link)) {
        MessageBeep();
        return;
    }
    m_bVisited = true;
    update();
}

void CStaticLink::paintEvent(QPaintEvent* event)
{
    // Clicks are only reported by a static that notifies.
    m_style |= SS_NOTIFY;
    if ((m_style & SS_TYPEMASK) > SS_RIGHT) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QFont linkFont = font();
    linkFont.setUnderline(true);
    painter.setFont(linkFont);
    painter.setPen(readableOn(ToQColor(CurrentColor()), palette().color(backgroundRole())));
    painter.drawText(contentsRect(), int(textAlignment(m_style)) | Qt::TextWordWrap, text());
}

void CStaticLink::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        OnClicked();
}

// --- CXColorStatic

CXColorStatic::CXColorStatic(QWidget* parent)
    : QWidget(parent)
    , m_textColor(fromQColor(palette().color(QPalette::ButtonText)))
    , m_background(fromQColor(palette().color(QPalette::Button)))
{
}

void CXColorStatic::redrawNow()
{
    if (isVisible())
        repaint();
    else
        update();
}

void CXColorStatic::SetWindowText(const QString& text)
{
    m_text = text;
    redrawNow();
}

void CXColorStatic::SetBackgroundColor(platform::COLORREF color, bool redraw)
{
    m_background = color;
    if (redraw)
        redrawNow();
}

void CXColorStatic::SetTextColor(platform::COLORREF color, bool redraw)
{
    m_textColor = color;
    if (redraw)
        redrawNow();
}

void CXColorStatic::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(m_background));
    if (!m_icon.isNull()) {
        const int size = style()->pixelMetric(QStyle::PM_LargeIconSize);
        QRect place((width() - size) / 2, (height() - size) / 2, size, size);
        m_icon.paint(&painter, place);
        return;
    }
    if (!m_imageList.empty() && m_imageIndex >= 0 && m_imageIndex < int(m_imageList.size())) {
        const QPixmap& image = m_imageList[std::size_t(m_imageIndex)];
        painter.drawPixmap((width() - image.width()) / 2, (height() - image.height()) / 2, image);
        return;
    }
    painter.setPen(ToQColor(m_textColor));
    painter.setFont(font());
    QRect area = rect().adjusted(m_leftMargin, m_topMargin, 0, 0);
    int flags = int(textAlignment(m_style));
    flags |= (m_style & SS_CENTERIMAGE) ? Qt::TextSingleLine : Qt::TextWordWrap;
    painter.drawText(area, flags, m_text);
}

// --- CCustomDrawSliderCtrl

CCustomDrawSliderCtrl::CCustomDrawSliderCtrl(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent)
{
    SetColor(platform::RGB(82, 142, 181));
}

void CCustomDrawSliderCtrl::SetColor(platform::COLORREF base)
{
    m_crPrimary = base;
    m_crHilite = platform::ColorAdjustLuma(base, -333, true);
    m_crMidShadow = platform::ColorAdjustLuma(base, 500, true);
    m_crShadow = platform::ColorAdjustLuma(base, -210, true);
    m_crDarkerShadow = platform::ColorAdjustLuma(base, -500, true);
    m_normalBrush = QBrush(ToQColor(base));
    // A pressed thumb shows a checkerboard of the base and light colours.
    QImage checker(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            checker.setPixelColor(x, y, ((x + y) & 1) ? ToQColor(base) : ToQColor(m_crMidShadow));
    m_focusBrush = QBrush(checker);
    update();
}

QRect CCustomDrawSliderCtrl::StartSquare() const
{
    const int w = width(), h = height();
    if (orientation() == Qt::Horizontal)
        return tickPosition() == TicksAbove ? QRect(QPoint(1, h - 8), QPoint(8, h - 1)) : QRect(QPoint(1, 1), QPoint(8, 8));
    return tickPosition() == TicksLeft ? QRect(QPoint(w - 8, 1), QPoint(w - 1, 8)) : QRect(QPoint(1, 1), QPoint(8, 8));
}

QRect CCustomDrawSliderCtrl::EndSquare() const
{
    const int w = width(), h = height();
    if (orientation() == Qt::Horizontal)
        return tickPosition() == TicksAbove ? QRect(QPoint(w - 8, h - 8), QPoint(w - 1, h - 1))
                                            : QRect(QPoint(w - 8, 1), QPoint(w - 1, 8));
    return tickPosition() == TicksLeft ? QRect(QPoint(w - 8, h - 8), QPoint(w - 1, h - 1))
                                       : QRect(QPoint(1, h - 8), QPoint(8, h - 1));
}

void CCustomDrawSliderCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);

    // Tics as the style draws them.
    QStyleOptionSlider tics = option;
    tics.subControls = QStyle::SC_SliderTickmarks;
    style()->drawComplexControl(QStyle::CC_Slider, &tics, &painter, this);

    // The channel: sunken in the shadow and light shades.
    QRect channel = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    if (orientation() == Qt::Horizontal)
        channel = QRect(channel.left(), channel.center().y() - 2, channel.width(), 5);
    else
        channel = QRect(channel.center().x() - 2, channel.top(), 5, channel.height());
    QRect inner = channel.adjusted(1, 1, -1, -1);
    painter.fillRect(inner, palette().color(QPalette::Base));
    painter.setPen(ToQColor(m_crShadow));
    painter.drawLine(inner.topLeft(), inner.topRight());
    painter.drawLine(inner.topLeft(), inner.bottomLeft());
    painter.setPen(ToQColor(m_crMidShadow));
    painter.drawLine(inner.bottomLeft(), inner.bottomRight());
    painter.drawLine(inner.topRight(), inner.bottomRight());

    // The thumb: base colour, or the checkerboard while pressed, focused or hovered.
    QRect thumb = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const bool active = isSliderDown() || hasFocus() || underMouse();
    painter.setPen(QPen(ToQColor(m_crHilite), 1));
    if (active) {
        painter.setBrushOrigin(thumb.right() % 8, thumb.top() % 8);
        painter.setBrush(m_focusBrush);
    } else {
        painter.setBrush(m_normalBrush);
    }
    if (!isEnabled())
        painter.setOpacity(0.45);
    painter.drawRect(thumb.adjusted(0, 0, -1, -1));
    painter.setOpacity(1);

    // Squares marking the ends of the scale.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ToQColor(m_crPrimary), 1));
    painter.fillRect(StartSquare(), Qt::white);
    painter.fillRect(EndSquare(), ToQColor(m_crDarkerShadow));
    painter.drawRect(StartSquare());
    painter.drawRect(EndSquare());
}

} // namespace app
