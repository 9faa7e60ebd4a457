// The pop-up tip: which tool lies under the cursor, the delay and display timers, the text asked
// from the owner, and the placement that keeps the tip on the screen.
#include "engine/dialogs/ui/CPopupTipWnd.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <map>

namespace engine {

namespace {

constexpr int kTimerDelay = 1;
constexpr int kTimerTick = 2;
// A string resource is read into a buffer of 1512 characters with its terminating zero.
constexpr std::size_t kResourceTextMax = 1511;
constexpr int kTextFlags = Qt::TextWordWrap | Qt::TextExpandTabs;

class QtTipClock : public TipClock {
public:
    ~QtTipClock() override
    {
        for (auto& [id, timer] : timers_)
            delete timer;
    }
    void Start(CPopupTipWnd& tip, int id, unsigned ms) override
    {
        QTimer*& timer = timers_[id];
        if (!timer) {
            timer = new QTimer;
            QObject::connect(timer, &QTimer::timeout, &tip, [&tip, id] { tip.OnTimer(id); });
        }
        timer->start(static_cast<int>(ms));
    }
    void Kill(int id) override
    {
        auto it = timers_.find(id);
        if (it != timers_.end())
            it->second->stop();
    }
    QPoint CursorPos() const override { return QCursor::pos(); }
    QSize ScreenSize() const override
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->geometry().size() : QSize();
    }

private:
    std::map<int, QTimer*> timers_;
};

QColor qcolor(platform::COLORREF c, QColor fallback)
{
    if (c == CLR_DEFAULT)
        return fallback;
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The field of a text between its k-th and (k + 1)-th carriage return.
std::string field(const std::string& text, int k)
{
    std::size_t start = 0;
    for (int i = 0; i < k; ++i) {
        start = text.find('\r', start);
        if (start == std::string::npos)
            return {};
        ++start;
    }
    return text.substr(start, text.find('\r', start) - start);
}

} // namespace

CPopupTipWnd::CPopupTipWnd()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
}

CPopupTipWnd::~CPopupTipWnd()
{
    if (m_clock) {
        m_clock->Kill(kTimerDelay);
        m_clock->Kill(kTimerTick);
    }
}

TipClock& CPopupTipWnd::clock() const
{
    return *m_clock;
}

void CPopupTipWnd::SetClock(TipClock* clock)
{
    if (!clock) {
        m_ownClock = std::make_unique<QtTipClock>();
        clock = m_ownClock.get();
    }
    m_clock = clock;
}

bool CPopupTipWnd::Create(QWidget* owner)
{
    if (!owner)
        return false;
    m_owner = owner;
    if (!m_clock)
        SetClock(nullptr);
    setGeometry(0, 0, 10, 10);
    const QFont status = GetStatusFont();
    SetFont(&status, false);
    qApp->installEventFilter(this);
    return true;
}

bool CPopupTipWnd::AddTool(QWidget* tool, const char* text, const QRect* rect, platform::UINT id)
{
    if (!tool || !m_owner)
        return false;
    auto record = std::make_unique<TipTool>();
    record->window = tool;
    record->id = id;
    if (text == LPSTR_TEXTCALLBACK)
        record->textFromOwner = true;
    else if (text)
        record->text = text;
    const QRect local = rect ? *rect : tool->rect();
    const QPoint origin = tool == m_owner ? QPoint() : tool->mapTo(m_owner, QPoint());
    record->rect = local.translated(origin);
    record->textWidth = m_defaultTextWidth;
    record->textColour = m_defaultText;
    record->backColour = m_defaultBack;
    m_tools.push_back(std::move(record));
    return true;
}

QFont CPopupTipWnd::GetStatusFont()
{
    return QApplication::font("QStatusBar");
}

bool CPopupTipWnd::SetFont(const QFont* font, bool redraw)
{
    if (!font)
        return false;
    m_systemFont = *font == GetStatusFont();
    QWidget::setFont(*font);
    if (redraw)
        update();
    return true;
}

bool CPopupTipWnd::event(QEvent* event)
{
    // The system's font change reaches a widget here only: it never becomes a change event.
    if (event->type() == QEvent::ApplicationFontChange && m_systemFont) {
        QWidget::setFont(GetStatusFont());
        update();
    }
    return QWidget::event(event);
}

TipTool* CPopupTipWnd::toolAt(QPoint ownerPoint)
{
    if (!m_owner)
        return nullptr;
    QWidget* window = m_owner->childAt(ownerPoint);
    if (!window || window == m_owner)
        return nullptr;
    // The first tool of that window or of one of its ancestors decides.
    for (const auto& tool : m_tools) {
        if (tool->window && (tool->window == window || tool->window->isAncestorOf(window)))
            return tool->rect.contains(ownerPoint) ? tool.get() : nullptr;
    }
    return nullptr;
}

TipTool* CPopupTipWnd::toolUnderCursor()
{
    return m_owner ? toolAt(m_owner->mapFromGlobal(clock().CursorPos())) : nullptr;
}

bool CPopupTipWnd::cursorOverTip(QPoint screenPoint) const
{
    return isVisible() && geometry().contains(screenPoint);
}

bool CPopupTipWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_owner)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && (widget == this || widget == m_owner || m_owner->isAncestorOf(widget)))
        RelayEvent(watched, event);
    // Moves over children that do not track the mouse reach only the window.
    else if (watched->isWindowType() && watched == m_owner->window()->windowHandle() && event->type() == QEvent::MouseMove)
        RelayEvent(watched, event);
    return false;
}

void CPopupTipWnd::RelayEvent(QObject*, QEvent* event)
{
    if (!m_owner || !event)
        return;
    switch (event->type()) {
    case QEvent::MouseMove: {
        const QPoint screen = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        TipTool* tool = toolAt(m_owner->mapFromGlobal(screen));
        if (!tool) {
            if (m_hidden)
                m_current = nullptr;
        } else if (tool != m_current && !(m_current && cursorOverTip(screen))) {
            start(tool);
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !cursorOverTip(mouse->globalPosition().toPoint()))
            hideTip();
        break;
    }
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        hideTip();
        break;
    default:
        break;
    }
}

void CPopupTipWnd::start(TipTool* tool)
{
    clock().Kill(kTimerDelay);
    clock().Kill(kTimerTick);
    hideTip();
    m_hidden = false;
    m_current = tool;
    clock().Start(*this, kTimerDelay, m_initialDelay);
}

void CPopupTipWnd::hideTip()
{
    hide();
    m_hidden = true;
}

void CPopupTipWnd::OnTimer(int id)
{
    if (!m_current || m_hidden) {
        clock().Kill(id);
        hideTip();
        return;
    }
    if (id == kTimerDelay) {
        clock().Kill(kTimerDelay);
        const QPoint cursor = clock().CursorPos();
        if (toolUnderCursor() == m_current) {
            showAt(cursor + m_offset, false);
            m_shownTime = 0;
            clock().Start(*this, kTimerTick, m_tick);
        }
        return;
    }
    if (id != kTimerTick)
        return;
    m_shownTime += m_tick;
    TipTool* under = toolUnderCursor();
    const bool onCurrent = under == m_current;
    const bool stays = (under == nullptr || onCurrent)
        && ((onCurrent && m_shownTime < m_autoPop) || cursorOverTip(clock().CursorPos()));
    if (!stays) {
        clock().Kill(kTimerTick);
        hideTip();
    }
}

std::string CPopupTipWnd::composeText()
{
    std::string text;
    if (m_current->textFromOwner) {
        TOOLTIPTEXTA record {};
        QWidget* window = m_current->window;
        record.hdr = { this, window ? window->objectName().toUInt() : 0, TTN_NEEDTEXTA };
        emit NeedText(m_current->id, &record);
        if (record.hinst) {
            const char* found = record.hinst->Find(static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(record.lpszText)));
            text = found ? std::string(found).substr(0, kResourceTextMax) : std::string();
            m_autoPop = text.size() > 500 ? 50000 : 5000;
        } else if (record.lpszText && record.lpszText != LPSTR_TEXTCALLBACK) {
            text = record.lpszText;
        } else {
            // The owner's buffer need not end in a zero.
            text.assign(record.szText, strnlen(record.szText, sizeof record.szText));
        }
    } else {
        text = m_current->text;
    }
    m_twoPart = text.find('\r') != std::string::npos;
    if (m_twoPart)
        text = m_secondPart ? "  " + field(text, 1) : field(text, 0) + "  ";
    return text;
}

void CPopupTipWnd::showAt(QPoint point, bool secondPart)
{
    if (!m_enabled || !m_current)
        return;
    m_secondPart = secondPart;
    const std::string text = composeText();
    if (text.empty())
        return;
    m_shownText = text;
    const QRect r = CalcTipRect(point, *m_current, CalcTextRect(text, m_current->textWidth));
    hide();
    setGeometry(r);
    show();
    update();
}

QRect CPopupTipWnd::CalcTextRect(const std::string& text, int width) const
{
    const QFontMetrics metrics(font());
    const QString qtext = QString::fromStdString(text);
    if (width == 0)
        for (const QString& line : qtext.split('\n'))
            width = std::max(width, metrics.horizontalAdvance(line + QStringLiteral("  ")));
    const QRect bounds = metrics.boundingRect(QRect(0, 0, width, 0), kTextFlags, qtext);
    return QRect(0, 0, std::max(width, bounds.width()) + m_margins[0] + m_margins[2],
        bounds.height() + m_margins[1] + m_margins[3]);
}

QRect CPopupTipWnd::CalcTipRect(QPoint point, const TipTool& tool, QRect textRect) const
{
    QRect r = textRect.translated(point - textRect.topLeft());
    const QSize screen = clock().ScreenSize();
    // Right and bottom as edges (one past the last pixel), as the screen's size counts them.
    if (r.x() + r.width() > screen.width())
        r.moveLeft(screen.width() - r.width());
    if (r.x() < 0)
        r.moveLeft(0);
    if (r.y() + r.height() > screen.height() && tool.window) {
        const int toolTop = tool.window->mapToGlobal(QPoint()).y();
        r.moveTop(toolTop - r.height());
    }
    return r;
}

void CPopupTipWnd::mousePressEvent(QMouseEvent* event)
{
    // The tip never takes the focus, so there is no focus to give back.
    if (event->button() == Qt::LeftButton && m_current && !m_hidden && m_twoPart)
        showAt(geometry().topLeft(), !m_secondPart);
}

void CPopupTipWnd::paintEvent(QPaintEvent*)
{
    if (!m_current || m_shownText.empty())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), qcolor(m_current->backColour, palette().color(QPalette::ToolTipBase)));
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(qcolor(m_current->textColour, palette().color(QPalette::ToolTipText)));
    painter.setFont(font());
    const QRect inner = rect().adjusted(m_margins[0], m_margins[1], -m_margins[2], -m_margins[3]);
    painter.drawText(inner, kTextFlags, QString::fromStdString(m_shownText));
    if (!m_twoPart)
        return;
    const QFontMetrics metrics(font());
    const int internalLeading = metrics.ascent() + metrics.descent() - QFontInfo(font()).pixelSize();
    const int d = std::max(metrics.leading() + internalLeading, metrics.descent());
    const int a = metrics.averageCharWidth();
    const int sx = metrics.horizontalAdvance(QStringLiteral("  "));
    const int sy = metrics.height() & ~1;
    const int l = inner.left(), t = inner.top(), r = inner.left() + inner.width();
    const int tipX = m_secondPart ? l : r;
    const int g = m_secondPart ? l + sx - a / 2 : r + a / 2 - sx;
    painter.setPen(Qt::black);
    painter.setBrush(Qt::black);
    painter.drawPolygon(QPolygon({ QPoint(g, t + d), QPoint(tipX, t + sy / 2), QPoint(g, t + sy - d) }));
}

} // namespace engine
