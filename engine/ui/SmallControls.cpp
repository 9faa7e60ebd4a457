// Small controls of the engine's control library.
#include "engine/ui/SmallControls.h"

#include "platform/ui/beep.h"
#include "platform/spawn.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cctype>

namespace engine {

using platform::RGB;

// Paints a coloured label, a clickable link and a flat image button, and answers visual-style
// queries with failure. Handlers of the controls change public state flags and call update(), and
// the paint handlers derive the whole look from those flags, so code that sets a flag directly
// must ask for the repaint itself. A link passes IsOpenableLink before its opener sees it. The
// button needs Create and then m_bEnabled before it reacts, and its release handler turns a click
// into a queued command signal. The theme queries all rest on one flag that Open leaves false.
CStaticColor::CStaticColor(QWidget* parent)
    : QLabel(parent)
    , m_crNormal(RGB(255, 0, 0))
    , m_crAlternate(RGB(255, 0, 0))
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void CStaticColor::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    dc.setPen(ToQColor(CurrentColor()));
    dc.setFont(font());
    // The alignment is passed as an int because drawText takes alignment and wrapping in one set
    // of flags.
    dc.drawText(contentsRect(), static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0), text());
}

bool IsOpenableLink(const std::string& link)
{
    std::string lower = link;
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes above 0x7F would give where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const bool web = lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
    const bool mail = lower.rfind("mailto:", 0) == 0;
    if (!(web ? lower.size() > (lower[4] == 's' ? 8u : 7u) : mail && lower.size() > 7))
        return false;
    // Spaces and control characters belong to no address; they only hide what follows.
    return std::none_of(link.begin(), link.end(), [](unsigned char c) { return c <= ' ' || c == 0x7F; });
}

CStaticLink::CStaticLink(QWidget* parent)
    : QLabel(parent)
    , opener([](const std::string& link) { return platform::StartProcess("xdg-open", { link }); })
{
    setCursor(Qt::PointingHandCursor);
}

void CStaticLink::OnClicked()
{
    // The label's text is stored as the link on the first click, so a later change of the text
    // does not change what opens.
    if (m_link.empty())
        m_link = text().toStdString();
    // The order counts: the opener runs only for an accepted link, and an empty std::function is
    // caught before the call, which would throw.
    if (!IsOpenableLink(m_link) || !opener || !opener(m_link)) {
        platform::MessageBeep();
        return;
    }
    m_bVisited = true;
    update();
}

void CStaticLink::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the label that took the press, even when the pointer has moved off,
    // so the rectangle test lets the user cancel by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        OnClicked();
    QLabel::mouseReleaseEvent(event);
}

void CStaticLink::paintEvent(QPaintEvent*)
{
    // Blue and underlined until opened, purple after.
    QPainter dc(this);
    QFont underlined = font();
    underlined.setUnderline(true);
    dc.setFont(underlined);
    dc.setPen(m_bVisited ? QColor(128, 0, 128) : QColor(0, 0, 255));
    dc.drawText(contentsRect(), static_cast<int>(alignment()), text());
}

CFlatImageButton::CFlatImageButton(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
}

bool CFlatImageButton::Create(const std::string& caption, const QRect& rect, QWidget* parent, unsigned id,
    const std::vector<QPixmap>* images, int image)
{
    // Only the pointer to the image list is kept, so the list must outlive the button or be
    // replaced by another Create. setParent hides the widget, so the owner has to show it
    // afterwards.
    m_pTarget = parent ? parent->parentWidget() : nullptr;
    images_ = images;
    m_nImage = image;
    m_strCaption = caption;
    m_nID = id;
    setParent(parent);
    setObjectName(QString::number(id));
    setGeometry(rect);
    return true;
}

void CFlatImageButton::SetSelected(bool selected)
{
    m_bSelected = selected;
    update();
}

void CFlatImageButton::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    // A press that started elsewhere does not light the button.
    if (!m_bEnabled || ((QApplication::mouseButtons() & Qt::LeftButton) && !m_bHover))
        return;
    m_bHover = true;
    update();
}

void CFlatImageButton::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // There is no test of m_bEnabled here, so a button disabled under the mouse still loses its
    // highlight.
    if (m_bHover) {
        m_bHover = false;
        update();
    }
}

void CFlatImageButton::mousePressEvent(QMouseEvent* event)
{
    if (m_bEnabled && event->button() == Qt::LeftButton) {
        m_bPressed = true;
        update();
    }
    QWidget::mousePressEvent(event);
}

void CFlatImageButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_bEnabled && event->button() == Qt::LeftButton) {
        // A release outside clears the pressed look but sends no command. Inside, hover is dropped
        // too, so the button shows its selected colours until the mouse enters again.
        if (rect().contains(event->position().toPoint())) {
            m_bSelected = true;
            m_bHover = false;
            // Posted, as the command reaches its target after the click has been handled.
            QMetaObject::invokeMethod(
                this, [this] { emit command(m_nID); }, Qt::QueuedConnection);
        }
        m_bPressed = false;
        update();
    }
    QWidget::mouseReleaseEvent(event);
}

void CFlatImageButton::paintEvent(QPaintEvent*)
{
    const int W = width(), H = height();
    QPixmap canvas(W, H);
    const QPalette& colours = palette();
    const bool lit = m_bHover || m_bSelected || m_bPressed;
    // Hover outranks selected and pressed in the fill, while the frame and the one-pixel shift
    // have their own conditions.
    canvas.fill(m_bHover                ? QColor(133, 146, 181)
            : m_bSelected || m_bPressed ? QColor(182, 189, 210)
                                        : colours.color(QPalette::Button));
    QPainter dc(&canvas);
    if (lit) {
        dc.setPen(QColor(10, 36, 106));
        dc.drawRect(0, 0, W - 4 - 1, H - 1);
    }
    // The right four columns stay outside the frame and the centring. At 100 by 80 unshifted, w is
    // 96, the icon sits at (32, 16) and the caption box runs from y 36 for 40 rows. Selected or
    // pressed, the icon moves to (33, 17), while the caption moves only right, as its y takes the
    // shift back out.
    const int w = W - 4;
    const int shift = m_bSelected || m_bPressed ? 1 : 0;
    const int x = (w - 32) / 2 + shift;
    const int y = (H - 32) / 2 - 8 + shift;
    // A missing list or an index outside it leaves the button with its caption alone.
    if (images_ && m_nImage >= 0 && m_nImage < static_cast<int>(images_->size())) {
        const QPixmap icon = (*images_)[m_nImage].scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (m_bEnabled)
            dc.drawPixmap(x, y, icon);
        else
            dc.drawPixmap(x, y, QIcon(icon).pixmap(32, 32, QIcon::Disabled));
    }
    const QRect textRect(shift, y - shift + 20, w, 40);
    const QString caption = QString::fromStdString(m_strCaption);
    const int flags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine;
    dc.setFont(QApplication::font());
    if (m_bEnabled) {
        dc.setPen(colours.color(m_bHover ? QPalette::Light : QPalette::ButtonText));
        dc.drawText(textRect, flags, caption);
    } else {
        // Engraved: dark text with a light copy one pixel down and right.
        dc.setPen(colours.color(QPalette::ButtonText));
        dc.drawText(textRect, flags, caption);
        dc.setPen(colours.color(QPalette::Light));
        dc.drawText(textRect.translated(1, 1), flags, caption);
    }
    // The canvas must have no active painter when it is copied to the widget. Composing it off
    // screen shows the finished button in one step.
    dc.end();
    QPainter(this).drawPixmap(0, 0, canvas);
}

bool CThemeLoader::Open(QWidget* window, const std::wstring&)
{
    // No visual-style module: themes count as switched off, and a second Open still fails.
    (void)window;
    return false;
}

// Like the four queries after it, this reports the open flag and never writes to its output, so
// callers must test the result before reading the value.
bool CThemeLoader::GetThemeColor(int, int, int, platform::COLORREF*) const
{
    return themeOpen_;
}
bool CThemeLoader::GetThemeEnumValue(int, int, int, int*) const
{
    return themeOpen_;
}
bool CThemeLoader::GetThemeInt(int, int, int, int*) const
{
    return themeOpen_;
}
bool CThemeLoader::GetThemeMargins(int, int, int, int*) const
{
    return themeOpen_;
}
bool CThemeLoader::GetThemeFilename(int, int, int, wchar_t*, int) const
{
    return themeOpen_;
}

QPixmap CThemeLoader::LoadThemeBitmap(const std::wstring&) const
{
    return {};
}

// Maps one character to one, keeping the case: L"Blue\\Button.bmp" in source becomes
// "Blue_Button_bmp".
std::string CThemeLoader::ThemeBitmapResourceName(const std::wstring& name)
{
    std::string out;
    out.reserve(name.size());
    for (wchar_t c : name) {
        if (c == L'\\' || c == L'.')
            out += '_';
        else if (c < 0x80)
            out += static_cast<char>(c);
        else
            out += '?'; // no ANSI code page holds it
    }
    return out;
}

} // namespace engine
