// The side-panel tab strip.
#include "engine/ui/CToolBoxTabCtrl.h"

#include "engine/ui/SmallControls.h"

#include <QApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <new>

namespace engine {

namespace {

constexpr unsigned WS_VISIBLE = 0x10000000;

// The arrow glyphs, seven rows of four bytes, most significant bit leftmost, 0 a glyph pixel.
constexpr unsigned char kGlyphRows[7][4] = {
    { 0xBD, 0xFB, 0xDF, 0xBD },
    { 0xB9, 0xF3, 0xCF, 0x9D },
    { 0xB1, 0xE3, 0xC7, 0x8D },
    { 0xA3, 0xC7, 0xE3, 0xC5 },
    { 0xB1, 0xE3, 0xC7, 0x8D },
    { 0xB9, 0xF3, 0xCF, 0x9D },
    { 0xBD, 0xFB, 0xDF, 0xBD },
};

int width(const platform::RECT& r)
{
    return r.right - r.left;
}

void offset(platform::RECT& r, int dx)
{
    r.left += dx;
    r.right += dx;
}

QRect toQRect(const platform::RECT& r)
{
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

std::int64_t now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

// The strip's window: paints and passes the mouse on to the strip.
class ToolBoxTabWindow : public QWidget {
public:
    ToolBoxTabWindow(CToolBoxTabCtrl* strip, QWidget* parent)
        : QWidget(parent)
        , strip_(strip)
    {
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
        repeat_.setInterval(100);
        connect(&repeat_, &QTimer::timeout, this, [this] { strip_->OnTimer(1); });
        drag_.setSingleShot(true);
        connect(&drag_, &QTimer::timeout, this, [this] { strip_->OnTimer(2); });
    }

    QTimer repeat_; // timer 1: auto-repeat of a held scroll button
    QTimer drag_; // timer 2: a held tab turns into a drag

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPixmap canvas(size());
        {
            QPainter dc(&canvas);
            strip_->Paint(dc);
        }
        QPainter(this).drawPixmap(0, 0, canvas);
    }
    void resizeEvent(QResizeEvent*) override
    {
        if (width() && height())
            strip_->UpdateLayout(3, 0);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        strip_->ctrl_ = event->modifiers() & Qt::ControlModifier;
        const QPoint at = event->position().toPoint();
        const int hit = strip_->HitTest(at.x(), at.y());
        if (event->button() == Qt::LeftButton) {
            strip_->Notify(TBTN_CLICK, hit, at.x(), at.y());
            strip_->PressAt(hit, at.x(), at.y());
        } else if (event->button() == Qt::RightButton) {
            strip_->Notify(TBTN_RCLICK, hit, at.x(), at.y());
        }
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        strip_->ctrl_ = event->modifiers() & Qt::ControlModifier;
        if (event->button() == Qt::LeftButton)
            strip_->OnDoubleClick(event->position().toPoint().x(), event->position().toPoint().y());
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        strip_->ctrl_ = event->modifiers() & Qt::ControlModifier;
        strip_->OnMouseMove(
            event->position().toPoint().x(), event->position().toPoint().y(), event->buttons() & Qt::LeftButton);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        strip_->ctrl_ = event->modifiers() & Qt::ControlModifier;
        if (event->button() == Qt::LeftButton)
            strip_->OnLButtonUp();
    }
    void leaveEvent(QEvent*) override { strip_->OnMouseLeave(); }
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            QString text;
            if ((strip_->style_ & TBTS_TOOLTIPS) && strip_->toolTipsCreated_) {
                const int hit = strip_->HitTest(help->pos().x(), help->pos().y());
                if (hit >= 0 && toQRect(strip_->tabs_[hit]->textRect).contains(help->pos()))
                    text = strip_->tabs_[hit]->toolTip;
                else if (hit < 0 && hit >= TBHT_LAST)
                    text = strip_->buttonTips_[-hit - 1];
            }
            if (text.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), text, this);
            return true;
        }
        if (event->type() == QEvent::StyleChange)
            strip_->ReadTheme();
        return QWidget::event(event);
    }

private:
    CToolBoxTabCtrl* strip_;
};

CToolBoxTabCtrl::CToolBoxTabCtrl()
    : arrowGlyphs_(ArrowGlyphs())
{
    QFont font("Microsoft Sans Serif");
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    SetFont(font, false);
}

CToolBoxTabCtrl::~CToolBoxTabCtrl()
{
    CancelRename();
    delete window_.data();
}

QImage CToolBoxTabCtrl::ArrowGlyphs()
{
    QImage glyphs(32, 7, QImage::Format_Mono);
    for (int y = 0; y < 7; ++y)
        std::memcpy(glyphs.scanLine(y), kGlyphRows[y], 4);
    return glyphs;
}

bool CToolBoxTabCtrl::Create(unsigned style, const QRect& rect, QWidget* parent, unsigned id)
{
    if (window_)
        return false;
    style_ = style;
    id_ = id;
    window_ = new ToolBoxTabWindow(this, parent);
    window_->setObjectName(QString::number(id));
    window_->setGeometry(rect);
    ReadTheme();
    UpdateLayout(3, 0);
    if (style & WS_VISIBLE)
        window_->show();
    return true;
}

QWidget* CToolBoxTabCtrl::window() const
{
    return window_.data();
}
QLineEdit* CToolBoxTabCtrl::renameBox() const
{
    return renameBox_.data();
}

void CToolBoxTabCtrl::ReadTheme()
{
    // The spin buttons' visual style; with none to be had (always, here) the buttons keep the
    // classic drawing.
    CThemeLoader theme;
    if (!window_ || !theme.Open(window_, L"SPIN"))
        return;
}

int CToolBoxTabCtrl::clientWidth() const
{
    return window_ ? window_->width() : 0;
}
int CToolBoxTabCtrl::clientHeight() const
{
    return window_ ? window_->height() : 0;
}

int CToolBoxTabCtrl::buttonAreaWidth() const
{
    const int n = style_ & TBTS_FOURBUTTONS ? 4 : 2;
    return n * (clientHeight() - 3) + 3;
}

void CToolBoxTabCtrl::repaint()
{
    if (window_)
        window_->update();
}

int CToolBoxTabCtrl::MeasureTabs()
{
    const int H = clientHeight();
    const QFontMetrics metrics(boldFont_);
    std::vector<int> widths;
    widths.reserve(tabs_.size());
    for (const auto& tab : tabs_)
        widths.push_back(metrics.horizontalAdvance(tab->caption));
    if (style_ & TBTS_EQUALWIDTH && !widths.empty())
        std::fill(widths.begin(), widths.end(), *std::max_element(widths.begin(), widths.end()));
    int x = 0, right = 0;
    for (std::size_t i = 0; i < tabs_.size(); ++i) {
        const int w = widths[i];
        tabs_[i]->tabRect = { x, 1, x + H + w + 4, H - 1 };
        tabs_[i]->textRect = { x + H / 2, 1, x + H / 2 + w + 4, H - 1 };
        right = x + H + w + 4;
        x += H + w + 4 - H / 2;
    }
    return right;
}

void CToolBoxTabCtrl::PositionTabs(int x0)
{
    const int H = clientHeight();
    const int f = m_nFirstVisible;
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        ToolBoxTabItem& tab = *tabs_[i];
        const int measured = width(tab.tabRect);
        if (i < f - 1) {
            tab.shape = 0;
            tab.textRect = {};
            x0 -= measured - H / 2;
        } else if (i == f - 1) {
            // Only its right slant shows, as a stub next to the buttons.
            tab.shape = tab.selected ? 1 : 2;
            tab.tabRect = { 0, 1, H / 2, H - 1 };
            offset(tab.tabRect, buttonAreaWidth());
            tab.textRect = {};
            x0 -= measured - H / 2;
        } else {
            tab.shape = tab.selected || i == count - 1 ? 3 : 4;
            offset(tab.tabRect, x0);
            offset(tab.textRect, x0);
        }
        RebuildRegion(tab);
    }
}

void CToolBoxTabCtrl::RebuildRegion(ToolBoxTabItem& tab) const
{
    const int L = tab.tabRect.left, T = tab.tabRect.top, R = tab.tabRect.right, B = tab.tabRect.bottom;
    const int K = B - T;
    switch (tab.shape) {
    case 1:
        tab.region
            = QPolygon({ { L, T }, { L, B }, { L + K / 2, T }, { L + K / 2, T }, { L + K / 2, T }, { L + K / 2, T } });
        break;
    case 2:
        tab.region = QPolygon({ { L, T }, { L + K / 4, K / 2 }, { L, B }, { L, B }, { L, B }, { L, B } });
        break;
    case 3:
    case 4:
        tab.region = QPolygon({ { L, T }, { L + K / 4, K / 2 }, { L + K / 2, B }, { R - K / 2, B },
            { R - K / 4, K / 2 }, { tab.shape == 3 ? R : R - K / 2, T } });
        break;
    default:
        tab.region = QPolygon(6);
        break;
    }
}

void CToolBoxTabCtrl::UpdateLayout(int request, int index)
{
    const int total = MeasureTabs();
    const int client = clientWidth();
    const int count = GetItemCount();
    const bool shown = !(style_ & TBTS_AUTOHIDEBUTTONS && (count < 2 || client >= total));
    if (!shown) {
        m_nButtonState.fill(0);
        m_nFirstVisible = 0;
        PositionTabs(0);
        if (request == 6)
            PositionLabelEditor(0, index);
        return;
    }
    for (int& state : m_nButtonState)
        if (state == 0)
            state = 1;
    if (count == 0)
        return;
    const int W = buttonAreaWidth();
    PositionTabs(W);
    const ToolBoxTabItem& last = *tabs_.back();
    switch (request) {
    case 0:
        if (m_nFirstVisible > 0)
            --m_nFirstVisible;
        break;
    case 1:
        if (last.tabRect.right > client && m_nFirstVisible < count - 1)
            ++m_nFirstVisible;
        break;
    case 2: {
        if (index < 0 || index >= count)
            return;
        const ToolBoxTabItem& tab = *tabs_[index];
        if (tab.shape == 1 || tab.shape == 2) {
            --m_nFirstVisible;
            break;
        }
        while (m_nFirstVisible < index && tab.shape == 3 && tab.tabRect.right > client && tab.tabRect.left > W) {
            ++m_nFirstVisible;
            MeasureTabs();
            PositionTabs(W);
        }
        return;
    }
    case 4:
        m_nFirstVisible = 0;
        break;
    case 6:
        PositionLabelEditor(W, index);
        return;
    case 5:
        m_nFirstVisible = count - 1;
        [[fallthrough]];
    default:
        if (last.tabRect.right >= client)
            break;
        // As many tabs as fit, the last one wholly visible.
        do {
            --m_nFirstVisible;
            MeasureTabs();
            PositionTabs(W);
        } while (last.tabRect.right < client && m_nFirstVisible >= 0);
        ++m_nFirstVisible;
        break;
    }
    MeasureTabs();
    PositionTabs(W);
}

void CToolBoxTabCtrl::PositionLabelEditor(int x0, int)
{
    const int renamed = renameIndex_;
    if (!renameBox_ || renamed < 0 || renamed >= GetItemCount())
        return;
    const QFontMetrics metrics(boldFont_);
    const int line = metrics.boundingRect(tabs_[renamed]->caption + "X").height();
    auto boxRect = [&] {
        platform::RECT r = tabs_[renamed]->textRect;
        if (line < r.bottom - r.top) {
            r.top += (r.bottom - r.top - line) / 2;
            r.bottom = r.top + line;
        }
        r.left += 2;
        return r;
    };
    platform::RECT r = boxRect();
    while (r.right > clientWidth() && m_nFirstVisible < renamed) {
        ++m_nFirstVisible;
        MeasureTabs();
        PositionTabs(x0);
        r = boxRect();
    }
    r.right = std::min<int>(r.right, clientWidth());
    renameBox_->setGeometry(toQRect(r));
    if (!renameBox_->hasSelectedText() && renameBox_->cursorPosition() == renameBox_->text().size()) {
        renameBox_->setCursorPosition(0);
        renameBox_->end(false);
    }
}

void CToolBoxTabCtrl::followRename()
{
    // An open rename box stays over its tab when the tabs before it come and go.
    if (renameBox_)
        UpdateLayout(6, renameIndex_);
}

int CToolBoxTabCtrl::Notify(unsigned code, int index, int x, int y)
{
    NMTOOLBOXTAB info;
    std::memset(&info, 0, sizeof info);
    info.hwndFrom = this;
    info.idFrom = id_;
    info.code = code;
    info.index = index;
    info.x = x;
    info.y = y;
    if (index >= 0 && index < GetItemCount()) {
        const ToolBoxTabItem& tab = *tabs_[index];
        const QByteArray caption = tab.caption.toUtf8();
        std::strncpy(info.caption, caption.constData(), sizeof info.caption - 1);
        info.itemData = tab.itemData;
        info.textRect = tab.textRect;
        info.selected = tab.selected;
        info.marked = tab.marked;
    }
    int reply = 0;
    emit notify(info, &reply);
    return reply;
}

int CToolBoxTabCtrl::InsertItem(int index, const QString& caption, std::uint32_t itemData)
{
    if (index < 0 || index > GetItemCount())
        return TBERR_RANGE;
    if (caption.size() > kMaxInsertedCaption)
        return TBERR_TOOLONG;
    try {
        auto tab = std::make_unique<ToolBoxTabItem>();
        tab->caption = caption;
        tab->itemData = itemData;
        tabs_.insert(tabs_.begin() + index, std::move(tab));
    } catch (const std::bad_alloc&) {
        return TBERR_NOMEMORY;
    }
    if (m_nSelected >= index)
        ++m_nSelected;
    if (m_nLastReported >= index)
        ++m_nLastReported;
    if (renameIndex_ >= index)
        ++renameIndex_;
    UpdateLayout(3, 0);
    followRename();
    repaint();
    return index;
}

int CToolBoxTabCtrl::DeleteItem(int index)
{
    const int count = GetItemCount();
    if (index < 0 || index >= count)
        return TBERR_RANGE;
    if (renameBox_ && index == renameIndex_)
        CancelRename();
    if (count == 1)
        m_nSelected = -1;
    else if (index == m_nSelected && index == count - 1)
        m_nSelected = index - 1;
    else if (index < m_nSelected)
        --m_nSelected;
    tabs_.erase(tabs_.begin() + index);
    if (m_nSelected >= 0)
        tabs_[m_nSelected]->selected = true;
    // The next selection change must not report a tab that is gone, nor its neighbour in its place.
    if (m_nLastReported == index)
        m_nLastReported = -1;
    else if (m_nLastReported > index)
        --m_nLastReported;
    if (m_nPressed >= GetItemCount())
        m_nPressed = TBHT_NOWHERE;
    if (renameIndex_ > index)
        --renameIndex_;
    UpdateLayout(3, 0);
    followRename();
    repaint();
    return 0;
}

int CToolBoxTabCtrl::GetItemData(int index, std::uint32_t& value) const
{
    if (index < 0 || index >= GetItemCount())
        return TBERR_RANGE;
    value = tabs_[index]->itemData;
    return 0;
}

int CToolBoxTabCtrl::SetItemData(int index, std::uint32_t value)
{
    if (index < 0 || index >= GetItemCount())
        return TBERR_RANGE;
    tabs_[index]->itemData = value;
    return 0;
}

int CToolBoxTabCtrl::SetItemToolTip(int index, const QString& text)
{
    if (!(style_ & TBTS_TOOLTIPS))
        return TBERR_NOTOOLTIPS;
    if (index < TBHT_LAST || index >= GetItemCount())
        return TBERR_RANGE;
    toolTipsCreated_ = true;
    if (index >= 0)
        tabs_[index]->toolTip = text;
    else
        buttonTips_[-index - 1] = text;
    UpdateLayout(3, 0);
    return 0;
}

int CToolBoxTabCtrl::SetCurSel(int index, bool byUser, bool ctrl)
{
    if (index < 0 || index >= GetItemCount())
        return TBERR_RANGE;
    if (m_nSelected >= 0)
        tabs_[m_nSelected]->selected = false;
    m_nSelected = index;
    tabs_[index]->selected = true;
    if (byUser) {
        UpdateLayout(2, index);
    } else {
        m_nFirstVisible = index;
        UpdateLayout(3, 0);
    }
    repaint();
    UpdateMarks(index, byUser, ctrl);
    return 0;
}

int CToolBoxTabCtrl::UnselectItem(int index, int)
{
    if (index < 0 || index >= GetItemCount())
        return TBERR_RANGE;
    if (index == m_nSelected) {
        tabs_[index]->selected = false;
        m_nSelected = -1;
        m_nFirstVisible = 0;
        UpdateLayout(3, 0);
    }
    return 0;
}

int CToolBoxTabCtrl::UpdateMarks(int index, bool byUser, bool ctrl)
{
    if (!(style_ & TBTS_MULTIMARK))
        return TBERR_NOMULTIMARK;
    if (index < 0 || index >= GetItemCount())
        return TBERR_RANGE;
    for (auto& tab : tabs_)
        tab->markChanged = false;
    ToolBoxTabItem& tab = *tabs_[index];
    if (!ctrl) {
        if (!tab.marked) {
            tab.marked = tab.markChanged = true;
            for (int i = 0; i < GetItemCount(); ++i)
                if (i != index && i != m_nSelected && tabs_[i]->marked) {
                    tabs_[i]->marked = false;
                    tabs_[i]->markChanged = byUser;
                }
        }
    } else if (index != m_nSelected) {
        tab.marked = !tab.marked;
        if (!byUser) {
            repaint();
            return 0;
        }
        tab.markChanged = true;
    }
    if (byUser)
        UpdateLayout(2, index);
    repaint();
    return 0;
}

int CToolBoxTabCtrl::MoveItem(int from, int to, bool notify)
{
    const int count = GetItemCount();
    if (from < 0 || from >= count || to < 0 || to > count)
        return TBERR_RANGE;
    if (to == from || to == from + 1)
        return from;
    const int dest = to > from ? to - 1 : to;
    // Rotating in place needs no memory, so the strip is never left half-moved.
    if (dest > from)
        std::rotate(tabs_.begin() + from, tabs_.begin() + from + 1, tabs_.begin() + dest + 1);
    else
        std::rotate(tabs_.begin() + dest, tabs_.begin() + from, tabs_.begin() + from + 1);
    auto follow = [&](int i) {
        if (i == from)
            return dest;
        if (from < dest && i > from && i <= dest)
            return i - 1;
        if (dest < from && i >= dest && i < from)
            return i + 1;
        return i;
    };
    if (m_nLastReported >= 0)
        m_nLastReported = follow(m_nLastReported);
    if (renameIndex_ >= 0)
        renameIndex_ = follow(renameIndex_);
    if (m_nSelected >= 0)
        tabs_[follow(m_nSelected)]->selected = false;
    m_nSelected = dest;
    tabs_[dest]->selected = true;
    UpdateLayout(2, dest);
    followRename();
    repaint();
    if (notify)
        Notify(TBTN_MOVED, dest);
    return dest;
}

QString CToolBoxTabCtrl::UniqueCopyCaption(const QString& c) const
{
    const auto L = c.size();
    auto digit = [](QChar ch, char low) { return ch >= QChar(low) && ch <= QChar('9'); };
    QString base = c;
    QString separator = " ";
    if (L > 3 && c.endsWith(')')) {
        if (digit(c[L - 2], '2') && c[L - 3] == '(') {
            base = c.left(L - 3);
            separator.clear();
        } else if (digit(c[L - 2], '0') && digit(c[L - 3], '1') && c[L - 4] == '(') {
            base = c.left(L - 4);
            separator.clear();
        }
    }
    for (int n = 2;; ++n) {
        const QString name = QString("%1%2(%3)").arg(base, separator).arg(n);
        if (std::none_of(tabs_.begin(), tabs_.end(), [&](const auto& tab) { return tab->caption == name; }))
            return name;
    }
}

int CToolBoxTabCtrl::CopyItem(int from, int to, bool notify)
{
    const int count = GetItemCount();
    if (from < 0 || from >= count || to < 0 || to > count)
        return TBERR_RANGE;
    QString caption;
    try {
        caption = UniqueCopyCaption(tabs_[from]->caption);
    } catch (const std::bad_alloc&) {
        if (notify)
            Notify(TBTN_OUTOFMEMORY, from);
        return TBERR_NOMEMORY;
    }
    const int result = InsertItem(to, caption, tabs_[from]->itemData);
    if (result >= 0) {
        SelectItem(result);
        if (notify)
            Notify(TBTN_COPIED, result);
    } else if (result == TBERR_NOMEMORY && notify) {
        Notify(TBTN_OUTOFMEMORY, -1);
    }
    return result;
}

int CToolBoxTabCtrl::HitTest(int x, int y) const
{
    const int H = clientHeight();
    const bool four = style_ & TBTS_FOURBUTTONS;
    auto inside = [&](int l, int r) { return x >= l && x < r && y >= 0 && y < H; };
    if (four) {
        if (m_nButtonState[0] && inside(0, H - 2))
            return TBHT_FIRST;
        if (m_nButtonState[1] && inside(H - 2, 2 * H - 5))
            return TBHT_PREVIOUS;
        if (m_nButtonState[2] && inside(2 * H - 5, 3 * H - 7))
            return TBHT_NEXT;
        if (m_nButtonState[3] && inside(3 * H - 7, 4 * H - 9))
            return TBHT_LAST;
    } else {
        if (m_nButtonState[1] && inside(0, H - 2))
            return TBHT_PREVIOUS;
        if (m_nButtonState[2] && inside(H - 2, 2 * H - 3))
            return TBHT_NEXT;
    }
    for (int i = 0; i < GetItemCount(); ++i)
        if (tabs_[i]->shape != 0 && tabs_[i]->region.containsPoint(QPoint(x, y), Qt::WindingFill))
            return i;
    return TBHT_NOWHERE;
}

void CToolBoxTabCtrl::SetFont(const QFont& font, bool redraw)
{
    normalFont_ = font;
    boldFont_ = font;
    boldFont_.setWeight(QFont::Bold);
    if (redraw) {
        UpdateLayout(3, 0);
        repaint();
    }
}

void CToolBoxTabCtrl::SetDragCursors(const QCursor& move, const QCursor& copy)
{
    moveCursor_ = move;
    copyCursor_ = copy;
}

bool CToolBoxTabCtrl::ModifyStyle(unsigned remove, unsigned add)
{
    if (remove & TBTS_TOOLTIPS) {
        toolTipsCreated_ = false;
        for (auto& tab : tabs_)
            tab->toolTip.clear();
        buttonTips_.fill({});
    }
    if (remove & TBTS_MULTIMARK)
        for (auto& tab : tabs_)
            tab->marked = false;
    if (add & TBTS_MULTIMARK && m_nSelected >= 0)
        tabs_[m_nSelected]->marked = true;
    style_ = (style_ & ~remove) | add;
    UpdateLayout(3, 0);
    repaint();
    return true;
}

void CToolBoxTabCtrl::Step(int hit)
{
    static constexpr int requests[4] = { 4, 0, 1, 5 }; // first, previous, next, last
    UpdateLayout(requests[-hit - 1], m_nSelected);
}

int CToolBoxTabCtrl::PressAt(int hit, int, int)
{
    if (hit < 0 && hit >= TBHT_LAST) {
        m_nPressed = hit;
        m_nButtonState[-hit - 1] = 3;
        Step(hit);
        repaint();
        m_dwLastStep = now();
        if (window_)
            window_->repeat_.start();
        return hit;
    }
    if (hit < 0) {
        m_nPressed = TBHT_NOWHERE;
        return hit;
    }
    if ((style_ & TBTS_DRAGMOVE && !ctrl_ && moveCursor_) || (style_ & TBTS_DRAGCOPY && ctrl_ && copyCursor_)) {
        m_nPressed = m_nDropIndex = hit;
        if (window_)
            window_->drag_.start(300);
    } else {
        m_nPressed = TBHT_NOWHERE;
    }
    if (style_ & TBTS_MULTIMARK && ctrl_) {
        UpdateMarks(hit, true, true);
    } else {
        const int before = m_nSelected;
        SetCurSel(hit, true, ctrl_);
        if (m_nSelected != before) {
            if (m_nLastReported >= 0)
                Notify(TBTN_SELCHANGE, m_nLastReported);
            Notify(TBTN_SELCHANGE, m_nSelected);
            m_nLastReported = m_nSelected;
        }
    }
    for (int i = 0; i < GetItemCount(); ++i)
        if (tabs_[i]->markChanged)
            Notify(TBTN_MARKCHANGE, i);
    return hit;
}

void CToolBoxTabCtrl::OnTimer(int id)
{
    if (id == 1) {
        for (int b = 0; b < 4; ++b)
            if (m_nButtonState[b] == 3 && now() - m_dwLastStep >= 250) {
                Step(-b - 1);
                repaint();
                m_dwLastStep = now();
                break;
            }
        return;
    }
    window_->drag_.stop();
    if (m_nPressed < 0)
        return;
    window_->drag_.start(10);
    if (style_ & TBTS_DRAGCOPY && ctrl_ && copyCursor_) {
        dragCursor_ = DragCursor::Copy;
        window_->setCursor(*copyCursor_);
    } else if (style_ & TBTS_DRAGMOVE && !ctrl_ && moveCursor_) {
        dragCursor_ = DragCursor::Move;
        window_->setCursor(*moveCursor_);
    } else {
        // Ctrl changed to a kind of drag the strip does not do: the drag is off.
        m_nPressed = TBHT_NOWHERE;
        dragCursor_ = DragCursor::None;
        window_->drag_.stop();
        window_->unsetCursor();
    }
    repaint();
}

void CToolBoxTabCtrl::OnMouseMove(int x, int y, bool leftDown)
{
    const int H = clientHeight();
    const bool four = style_ & TBTS_FOURBUTTONS;
    struct Span {
        int button, l, r;
    };
    const std::vector<Span> spans = four ? std::vector<Span> { { 0, 0, H - 2 }, { 1, H - 2, 2 * H - 5 },
        { 2, 2 * H - 5, 3 * H - 7 }, { 3, 3 * H - 7, 4 * H - 9 } }
                                         : std::vector<Span> { { 1, 0, H - 2 }, { 2, H - 2, 2 * H - 3 } };
    for (const Span& span : spans) {
        int& state = m_nButtonState[span.button];
        if (state == 0)
            continue;
        const bool inside = x >= span.l && x < span.r && y >= 0 && y < H;
        const int code = -span.button - 1;
        const int next = !inside ? 1 : m_nPressed == code ? 3 : m_nPressed == TBHT_NOWHERE && !leftDown ? 2 : 1;
        if (next != state) {
            state = next;
            repaint();
        }
    }
    if (m_nPressed < 0 || m_nPressed >= GetItemCount())
        return;
    const int count = GetItemCount();
    m_nDropIndex = std::min(m_nDropIndex, count - 1);
    const ToolBoxTabItem& t = *tabs_[m_nDropIndex];
    if (x < clientWidth()) {
        if (x >= t.textRect.right + H / 4) {
            ++m_nDropIndex;
            UpdateLayout(2, std::min(m_nDropIndex, count - 1));
            repaint();
        } else if (x < t.textRect.left - H / 4 && m_nDropIndex > 0) {
            --m_nDropIndex;
            UpdateLayout(2, m_nDropIndex);
            repaint();
        }
    } else {
        ++m_nDropIndex;
        UpdateLayout(1, 0);
        repaint();
    }
}

void CToolBoxTabCtrl::OnMouseLeave()
{
    if (m_nButtonState[1] || m_nButtonState[2]) {
        m_nButtonState.fill(1);
        repaint();
        window_->repeat_.stop();
    }
}

void CToolBoxTabCtrl::OnLButtonUp()
{
    if (std::any_of(m_nButtonState.begin(), m_nButtonState.end(), [](int s) { return s != 0; })) {
        m_nButtonState.fill(1);
        repaint();
        window_->repeat_.stop();
    }
    if (m_nPressed >= 0) {
        const int pressed = m_nPressed, drop = m_nDropIndex;
        const DragCursor cursor = dragCursor_;
        m_nPressed = TBHT_NOWHERE;
        if (cursor == DragCursor::Copy && ctrl_)
            CopyItem(pressed, drop, true);
        else if (cursor == DragCursor::Move && !ctrl_)
            MoveItem(pressed, drop, true);
    }
    m_nPressed = TBHT_NOWHERE;
    dragCursor_ = DragCursor::None;
    window_->drag_.stop();
    window_->unsetCursor();
    repaint();
}

void CToolBoxTabCtrl::OnDoubleClick(int x, int y)
{
    const int r = PressAt(HitTest(x, y), x, y);
    if (r >= 0) {
        m_nPressed = TBHT_NOWHERE;
        window_->drag_.stop();
        if (HitTest(x, y) == r)
            EditLabel(r, true);
    }
}

// ---- renaming ----

// Watches the whole application while a rename box is open, so that a click elsewhere ends the
// rename as the strip's rules say, without a message loop of its own.
class RenameFilter : public QObject {
public:
    explicit RenameFilter(CToolBoxTabCtrl* strip)
        : strip_(strip)
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override { return strip_->FilterRenameEvent(watched, event); }

private:
    CToolBoxTabCtrl* strip_;
};

int CToolBoxTabCtrl::EditLabel(int index, bool byMouse)
{
    if (index < 0 || index >= GetItemCount())
        return TBERR_RANGE;
    if (!(style_ & TBTS_EDITLABELS))
        return TBERR_NOEDIT;
    if (index != m_nSelected)
        return TBERR_NOTSELECTED;
    if (renameBox_)
        return TBERR_EDITING;
    if (!window_) {
        if (byMouse)
            Notify(TBTN_OUTOFMEMORY, index);
        return TBERR_NOMEMORY;
    }
    renameIndex_ = index;
    renameOldCaption_ = tabs_[index]->caption;
    auto* box = new QLineEdit(window_);
    box->setObjectName("1");
    box->setFrame(false);
    box->setFont(boldFont_);
    box->setMaxLength(kMaxRenamedCaption);
    box->setText(tabs_[index]->caption);
    renameBox_ = box;
    UpdateLayout(6, index);
    box->show();
    box->setFocus();
    box->selectAll();
    // The box writes into the tab it renames, wherever the owner's changes have put that tab.
    connect(box, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (renameIndex_ < 0 || renameIndex_ >= GetItemCount())
            return;
        tabs_[renameIndex_]->caption = text;
        UpdateLayout(6, renameIndex_);
        repaint();
    });
    auto* filter = new RenameFilter(this);
    filter->setParent(box);
    qApp->installEventFilter(filter);
    return 0;
}

bool CToolBoxTabCtrl::AskEndRename()
{
    return Notify(TBTN_ENDLABELEDIT, renameIndex_) == 0;
}

void CToolBoxTabCtrl::CommitRename()
{
    if (renameBox_)
        CloseRenameBox(renameBox_->text().left(kMaxRenamedCaption));
}

void CToolBoxTabCtrl::CancelRename()
{
    if (renameBox_)
        CloseRenameBox(renameOldCaption_);
}

void CToolBoxTabCtrl::CloseRenameBox(const QString& caption)
{
    QLineEdit* box = renameBox_;
    renameBox_ = nullptr;
    box->blockSignals(true);
    box->hide();
    box->deleteLater();
    if (renameIndex_ >= 0 && renameIndex_ < GetItemCount())
        tabs_[renameIndex_]->caption = caption;
    renameIndex_ = -1;
    UpdateLayout(3, 0);
    repaint();
}

bool CToolBoxTabCtrl::FilterRenameEvent(QObject* watched, QEvent* event)
{
    if (!renameBox_ || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    const bool inBox = widget == renameBox_ || renameBox_->isAncestorOf(widget);
    switch (event->type()) {
    case QEvent::KeyPress: {
        if (!inBox)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            CancelRename();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // A refusal keeps the box open and swallows the key.
            if (AskEndRename())
                CommitRename();
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return true;
        if (inBox)
            return false;
        if (widget == window_) {
            const QPoint at = mouse->position().toPoint();
            if (HitTest(at.x(), at.y()) == m_nSelected && m_nSelected >= 0)
                return true;
            if (!AskEndRename())
                return true;
            CommitRename();
            return false;
        }
        if (AskEndRename())
            CommitRename();
        return true;
    }
    case QEvent::MouseButtonRelease:
        return !inBox;
    case QEvent::MouseButtonDblClick:
        return true;
    default:
        return false;
    }
}

// ---- painting ----

void CToolBoxTabCtrl::DrawArrowGlyph(QPainter& dc, int x, int y, int glyph, int colourIndex) const
{
    dc.setPen(glyphColours_[colourIndex]);
    for (int row = 0; row < 7; ++row)
        for (int column = 0; column < 8; ++column)
            if (arrowGlyphs_.pixelIndex(glyph * 8 + column, row) == 0)
                dc.drawPoint(x + column, y + row);
}

void CToolBoxTabCtrl::DrawTab(QPainter& dc, const ToolBoxTabItem& tab, const QFont& font) const
{
    const QPalette& colours = window_->palette();
    const bool light = tab.selected || tab.marked;
    const QColor fill = colours.color(light ? QPalette::Base : QPalette::Button);
    const QColor text = colours.color(light ? QPalette::Text : QPalette::ButtonText);
    const QColor dark = colours.color(QPalette::ButtonText);
    const QColor shadow = colours.color(QPalette::Dark);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addPolygon(tab.region);
    dc.fillPath(path, fill);
    const int L = tab.tabRect.left, T = tab.tabRect.top, R = tab.tabRect.right, B = tab.tabRect.bottom;
    const int K = B - T;
    if (tab.shape == 1 || tab.shape == 2) {
        dc.setPen(dark);
        dc.drawLine(L, B, L + K / 2, T);
        if (!tab.selected) {
            dc.setPen(shadow);
            dc.drawLine(L - 1, B, L + K / 2 - 1, T);
        }
        return;
    }
    const QPoint p0(L, T), p1(L + K / 2, B), p2(R - K / 2, B), p3(R, T);
    dc.setPen(dark);
    dc.drawLine(p0, p1);
    dc.setPen(shadow);
    dc.drawLine(p1, p2);
    if (!tab.selected)
        dc.drawLine(p2 - QPoint(1, 0), p3 - QPoint(1, 0));
    dc.setPen(dark);
    dc.drawLine(p2, p3);
    const QRect captionRect = toQRect(tab.tabRect).adjusted(K / 2, 2, -K / 2, -2);
    dc.setFont(font);
    dc.setPen(text);
    dc.drawText(captionRect, Qt::AlignCenter | Qt::TextSingleLine, tab.caption);
}

void CToolBoxTabCtrl::Paint(QPainter& dc)
{
    const QPalette& colours = window_->palette();
    const int H = clientHeight(), client = clientWidth();
    const bool four = style_ & TBTS_FOURBUTTONS;
    glyphColours_.fill(colours.color(QPalette::ButtonText));
    dc.fillRect(0, 0, client, H, colours.color(QPalette::Button));
    const bool buttons = m_nButtonState[1] && m_nButtonState[2];
    if (buttons) {
        const int W = buttonAreaWidth();
        dc.setPen(colours.color(QPalette::ButtonText));
        dc.setBrush(Qt::white);
        dc.drawRect(0, 1, W - 1, H - 2);
        dc.setBrush(Qt::NoBrush);
        struct Face {
            int button, glyph;
            platform::RECT r;
        };
        std::vector<Face> faces;
        if (four) {
            faces = { { 0, 0, { 1, 2, H - 2, H - 1 } }, { 3, 3, { 3 * H - 7, 2, 4 * H - 10, H - 1 } },
                { 1, 1, { H - 2, 2, 2 * H - 5, H - 1 } }, { 2, 2, { 2 * H - 4, 2, 3 * H - 7, H - 1 } } };
        } else {
            faces = { { 1, 1, { 1, 2, H - 2, H - 1 } }, { 2, 2, { H - 1, 2, 2 * H - 4, H - 1 } } };
        }
        for (const Face& face : faces) {
            const int state = std::max(1, m_nButtonState[face.button]);
            QRect r = toQRect(face.r);
            if (face.button == 2)
                r.adjust(-1, 0, 0, 0);
            // The classic push button: raised, or sunken while pressed.
            dc.fillRect(r, colours.color(QPalette::Button));
            const bool down = state == 3;
            dc.setPen(colours.color(down ? QPalette::Dark : QPalette::Light));
            dc.drawLine(r.topLeft(), r.topRight());
            dc.drawLine(r.topLeft(), r.bottomLeft());
            dc.setPen(colours.color(down ? QPalette::Light : QPalette::Shadow));
            dc.drawLine(r.bottomLeft(), r.bottomRight());
            dc.drawLine(r.topRight(), r.bottomRight());
            const int w = face.r.right - face.r.left, h = face.r.bottom - face.r.top;
            DrawArrowGlyph(dc, face.r.left + (w - 8) / 2, face.r.top + (h - 7) / 2, face.glyph, state - 1);
        }
    }
    for (const auto& tab : tabs_)
        if (tab->shape != 0 && !tab->selected)
            DrawTab(dc, *tab, tab->marked ? boldFont_ : normalFont_);
    const ToolBoxTabItem* selected = m_nSelected >= 0 ? tabs_[m_nSelected].get() : nullptr;
    if (selected && selected->shape != 0)
        DrawTab(dc, *selected, boldFont_);
    const int x0 = buttons ? buttonAreaWidth() : 0;
    dc.setPen(colours.color(QPalette::ButtonText));
    if (selected && selected->shape != 0) {
        if (selected->tabRect.left > x0)
            dc.drawLine(x0, 1, selected->tabRect.left - 1, 1);
        dc.drawLine(selected->tabRect.right, 1, client - 1, 1);
    } else {
        dc.drawLine(x0, 1, client - 1, 1);
    }
    if (m_nPressed >= 0 && dragCursor_ != DragCursor::None && !tabs_.empty()) {
        const int count = GetItemCount();
        int q = m_nDropIndex >= count ? tabs_.back()->textRect.right + H / 4 - 3
                                      : tabs_[m_nDropIndex]->textRect.left - H / 4 - 3;
        q = std::min(q, client - 7);
        dc.setPen(colours.color(QPalette::ButtonText));
        for (int row = 0; row < 4; ++row)
            dc.drawLine(q + row, 1 + row, q + 6 - row, 1 + row);
    }
}

} // namespace engine
