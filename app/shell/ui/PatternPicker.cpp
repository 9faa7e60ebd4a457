// The pattern picker button and its drop-down grid.
#include "app/shell/ui/PatternPicker.h"

#include "app/image/FileTypeTable.h"
#include "app/image/folders.h"
#include "app/image/paths.h"
#include "app/image/ui/DibImageUi.h"
#include "app/imagefiles/Patterns.h"
#include "app/shell/ui/OpenFileDialog.h"
#include "platform/profile.h"

#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace app {
namespace {

// Cells of the image strip's pictures and of the image files' group of the file-type table.
constexpr int kImageFileGroup = 3;
constexpr int kDefaultPatternFilterIndex = 9;

// The twenty fixed entries of a system palette (first ten and last ten); a screen here has no
// palette, so the cells between have no colour of their own and show black.
constexpr platform::COLORREF kStaticPalette[20] = {
    platform::RGB(0, 0, 0),       platform::RGB(128, 0, 0),     platform::RGB(0, 128, 0),
    platform::RGB(128, 128, 0),   platform::RGB(0, 0, 128),     platform::RGB(128, 0, 128),
    platform::RGB(0, 128, 128),   platform::RGB(192, 192, 192), platform::RGB(192, 220, 192),
    platform::RGB(166, 202, 240), platform::RGB(255, 251, 240), platform::RGB(160, 160, 164),
    platform::RGB(128, 128, 128), platform::RGB(255, 0, 0),     platform::RGB(0, 255, 0),
    platform::RGB(255, 255, 0),   platform::RGB(0, 0, 255),     platform::RGB(255, 0, 255),
    platform::RGB(0, 255, 255),   platform::RGB(255, 255, 255),
};

QColor toQ(platform::COLORREF c) { return QColor(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c)); }

void sunkenFrame(QPainter& painter, const QRect& r, const QPalette& palette)
{
    painter.setPen(palette.color(QPalette::Dark));
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(palette.color(QPalette::Light));
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
}

CButtonCombo2::MenuChooser& menuChooser()
{
    static CButtonCombo2::MenuChooser chooser = [](QWidget* owner, QPoint screen) {
        QMenu menu(owner);
        menu.addAction("&Change Pattern...")->setData(ID_CHANGE_PATTERN);
        menu.addAction("&Reset All Patterns")->setData(ID_RESET_ALL_PATTERNS);
        QAction* chosen = menu.exec(screen);
        return chosen ? chosen->data().toInt() : 0;
    };
    return chooser;
}

CButtonCombo2::FileChooser& fileChooser()
{
    static CButtonCombo2::FileChooser chooser = [](QWidget* owner, const std::string& folder, int& filterIndex,
                                                   std::string& file) {
        QStringList filters;
        for (const FileTypeGroupItem& item : FileTypeGroupItems(kImageFileGroup))
            filters << QString::fromStdString(item.name) + " ("
                           + QString::fromStdString(item.patterns).replace(';', ' ') + ")";
        std::vector<std::string> files;
        if (!ChooseFilesToOpen(owner, "Get File Name", folder, filters, false, false, filterIndex, files) || files.empty())
            return false;
        file = files.front();
        return true;
    };
    return chooser;
}

} // namespace

// --- CWndCombo

CWndCombo::CWndCombo(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true);
}

bool CWndCombo::Create(int x, int y, int columns, int rows, const QImage& strip, int count, const QString& tips)
{
    if (m_created || count < 1)
        return false;
    m_columns = columns;
    m_rows = rows;
    m_count = count;
    m_strip = strip;
    m_cellWidth = strip.isNull() ? 0 : strip.width() / count;
    m_cellHeight = strip.isNull() ? 0 : strip.height();
    if (!tips.isEmpty()) {
        SetTipList(tips);
        m_tipFont = QFont(font().family());
        m_tipFont.setStyleHint(QFont::SansSerif);
        m_tipFont.setPointSize(8);
    }
    const int height = m_tips.isEmpty() ? rows * (m_cellHeight + 9) + 3
                                        : rows * (m_cellHeight + 9) + 4 + nameLineHeight();
    setGeometry(x, y, columns * (m_cellWidth + 9) + 3, height);
    m_created = true;
    return true;
}

int CWndCombo::nameLineHeight() const { return m_tips.isEmpty() ? 0 : QFontMetrics(m_tipFont).height(); }

void CWndCombo::SetTipList(const QString& text)
{
    if (text.isEmpty())
        return;
    m_tips.clear();
    QStringList parts = text.split(';');
    parts.removeLast(); // what follows the last ';' ends no tip
    m_tips = parts;
}

void CWndCombo::SetTipAt(const QString& text, int cell)
{
    if (cell >= 0 && cell < m_tips.size())
        m_tips[cell] = text;
}

platform::COLORREF CWndCombo::GetCellColor(int cell) const
{
    if (cell >= 0 && cell < 10)
        return kStaticPalette[cell];
    if (cell >= 246 && cell < 256)
        return kStaticPalette[cell - 236];
    return platform::RGB(0, 0, 0);
}

QRect CWndCombo::CellBox(int cell) const
{
    const bool image = !m_strip.isNull();
    const int boxW = image ? m_cellWidth + 8 : m_cellWidth, boxH = image ? m_cellHeight + 8 : m_cellHeight;
    const int column = cell % std::max(m_columns, 1), row = cell / std::max(m_columns, 1);
    return QRect(2 + column * (boxW + 1), 2 + row * (boxH + 1), boxW, boxH);
}

int CWndCombo::HitTest(QPoint point) const
{
    if (!rect().contains(point) || m_columns < 1)
        return -1;
    int row = -1, column = -1;
    for (int r = 0; r < m_rows && row < 0; ++r)
        if (CellBox(r * m_columns).bottom() >= point.y())
            row = r;
    for (int c = 0; c < m_columns && column < 0; ++c)
        if (CellBox(c).right() >= point.x())
            column = c;
    if (row < 0 || column < 0)
        return -1;
    const int cell = row * m_columns + column;
    return cell < m_count ? cell : -1;
}

void CWndCombo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(frame.topLeft(), frame.topRight());
    painter.drawLine(frame.topLeft(), frame.bottomLeft());
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawLine(frame.bottomLeft(), frame.bottomRight());
    painter.drawLine(frame.topRight(), frame.bottomRight());
    for (int cell = 0; cell < m_columns * m_rows; ++cell) {
        const QRect box = CellBox(cell);
        if (!m_strip.isNull()) {
            if (cell >= m_count)
                continue;
            const QPoint topLeft = box.center() + QPoint(1, 1) - QPoint(m_cellWidth / 2, m_cellHeight / 2);
            painter.drawImage(topLeft, m_strip, QRect(cell * m_cellWidth, 0, m_cellWidth, m_cellHeight));
            sunkenFrame(painter, box.adjusted(0, 0, -1, -1), palette());
        } else {
            sunkenFrame(painter, box.adjusted(0, 0, -1, -1), palette());
            painter.fillRect(box.adjusted(1, 1, -1, -1), toQ(GetCellColor(cell)));
        }
    }
    if (m_highlight >= 0 && m_highlight < m_count) {
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(CellBox(m_highlight).adjusted(-1, -1, 0, 0));
    }
    if (!m_tips.isEmpty()) {
        const int top = 2 + m_rows * (CellBox(0).height() + 1);
        QRect line(2, top, width() - 4, height() - 2 - top);
        painter.fillRect(line, Qt::white);
        sunkenFrame(painter, line.adjusted(0, 0, -1, -1), palette());
        if (m_highlight >= 0 && m_highlight < m_tips.size()) {
            painter.setFont(m_tipFont);
            painter.setPen(Qt::black);
            painter.drawText(line, Qt::AlignCenter | Qt::TextSingleLine, m_tips[m_highlight]);
        }
    }
}

void CWndCombo::mouseMoveEvent(QMouseEvent* event)
{
    const int cell = HitTest(event->position().toPoint());
    if (cell >= 0)
        m_highlight = cell;
    repaint();
}

void CWndCombo::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton)
        return;
    m_menuBusy = true;
    emit patternMenu(m_highlight, event->globalPosition().toPoint());
    m_menuBusy = false;
}

void CWndCombo::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_menuBusy)
        return;
    releaseMouse();
    if (m_highlight >= 0)
        emit itemChanged(m_strip.isNull() ? int(GetCellColor(m_highlight)) : m_highlight, m_highlight);
    m_highlight = -1;
    hide();
}

// --- CButtonCombo2

CButtonCombo2::CButtonCombo2(QWidget* owner)
    : QWidget(owner)
    , m_grid(new CWndCombo(this))
{
    setMouseTracking(true);
    connect(m_grid, &CWndCombo::itemChanged, this, [this](int value, int cell) { OnItemChanged(value, cell); });
    connect(m_grid, &CWndCombo::patternMenu, this, &CButtonCombo2::OnPatternMenu);
}

CButtonCombo2::MenuChooser CButtonCombo2::SetMenuChooser(MenuChooser chooser)
{
    MenuChooser previous = std::move(menuChooser());
    menuChooser() = std::move(chooser);
    return previous;
}

CButtonCombo2::FileChooser CButtonCombo2::SetFileChooser(FileChooser chooser)
{
    FileChooser previous = std::move(fileChooser());
    fileChooser() = std::move(chooser);
    return previous;
}

bool CButtonCombo2::SetPatternSource(const QRect& rect, int columns, int rows, const QImage& strip, int count,
                                     int controlId, const QString& tips)
{
    m_controlId = controlId;
    m_current = m_selection = g_currentPatternIndex;
    setObjectName(QString::number(controlId));
    setGeometry(rect);
    show();
    if (!m_grid->Create(rect.left(), rect.bottom() + 1, columns, rows, strip, count, tips))
        return false;
    if (!strip.isNull() && count > 0) {
        m_strip = strip;
        m_cellSize = QSize(strip.width() / count, strip.height());
    }
    return true;
}

void CButtonCombo2::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    int right = width() - 1, bottom = height() - 1;
    if (m_pressed || m_hover) {
        painter.setPen(Qt::white);
        painter.drawLine(0, 0, right, 0);
        painter.drawLine(0, 0, 0, bottom);
        painter.setPen(QColor(128, 128, 128));
        painter.drawLine(right, 0, right, bottom);
        painter.drawLine(0, bottom, right, bottom);
        ++right;
        ++bottom;
        painter.setPen(Qt::white);
        painter.drawLine(right - 10, -1, right - 10, bottom - 2);
        painter.setPen(QColor(128, 128, 128));
        painter.drawLine(right - 11, -1, right - 11, bottom - 2);
    }
    const int m = bottom / 2;
    if (isEnabled()) {
        painter.setPen(Qt::black);
        painter.drawLine(right - 4, m - 1, right - 9, m - 1);
        painter.drawLine(right - 5, m, right - 8, m);
        painter.drawPoint(right - 6, m + 1);
        if (!m_strip.isNull() && m_current >= 0) {
            const QRect cell(m_current * m_cellSize.width(), 0, m_cellSize.width(), m_cellSize.height());
            painter.drawImage(QPoint(16 - m_cellSize.width() / 2, 16 - m_cellSize.height() / 2), m_strip, cell);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            painter.drawEllipse(QRect(QPoint(7, 6), QPoint(right - 17, bottom - 6)));
        }
    } else {
        painter.setPen(QColor(128, 128, 128));
        painter.drawLine(right - 4, m - 1, right - 9, m - 1);
        painter.drawLine(right - 5, m, right - 8, m);
        painter.setPen(Qt::white);
        painter.drawPoint(right - 4, m - 1);
        painter.drawPoint(right - 5, m);
        painter.drawPoint(right - 6, m + 1);
    }
}

void CButtonCombo2::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

void CButtonCombo2::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    if (!rect().contains(point)) {
        m_pressed = m_dropped = false;
    } else if (point.x() < width() - 15) {
        m_pressed = true;
        m_dropped = false;
    } else {
        m_dropped = !m_dropped;
    }
    if (m_dropped) {
        m_grid->move(mapToGlobal(QPoint(0, height())));
        m_grid->SetSelection(m_selection);
        m_grid->show();
        m_hover = false;
    }
    update();
}

void CButtonCombo2::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_dropped)
        m_grid->grabMouse();
    m_pressed = false;
    update();
}

void CButtonCombo2::mouseMoveEvent(QMouseEvent* event)
{
    const bool inside = rect().contains(event->position().toPoint());
    if (inside != m_hover) {
        m_hover = inside;
        update();
    }
}

void CButtonCombo2::showCell(int cell, int selection)
{
    m_current = cell;
    m_selection = selection;
    m_pressed = m_dropped = false;
    m_grid->SetSelection(selection);
    m_grid->hide();
    update();
}

void CButtonCombo2::OnItemChanged(int cell, int selection)
{
    showCell(cell, selection);
    if (m_current < 0)
        return;
    g_currentPatternIndex = m_current;
    platform::WriteProfileInt("pattern", "index", m_current);
    emit patternChosen(m_controlId, m_current);
}

void CButtonCombo2::ApplySelection(int cell, int selection) { showCell(cell, selection); }

void CButtonCombo2::RebuildPatterns()
{
    std::unique_ptr<CDibImage> strip = BuildPatternStrip();
    if (!strip)
        return;
    m_strip = CreateBitmap(*strip);
    m_grid->SetStripBitmap(m_strip);
    m_grid->SetTipList(QString::fromStdString(GetPatternNameList()));
    update();
    m_grid->update();
}

void CButtonCombo2::OnPatternMenu(int cell, QPoint screen)
{
    m_menuCell = cell;
    const int command = menuChooser() ? menuChooser()(this, screen) : 0;
    if (command == ID_CHANGE_PATTERN)
        ChangePattern();
    else if (command == ID_RESET_ALL_PATTERNS)
        ResetAllPatternsCommand();
    m_grid->releaseMouse();
}

void CButtonCombo2::ResetAllPatternsCommand()
{
    ResetAllPatterns();
    LoadPatterns();
    RebuildPatterns();
}

void CButtonCombo2::ChangePattern()
{
    int filterIndex = platform::GetProfileInt("open", "pattern index", kDefaultPatternFilterIndex);
    std::string folder = platform::GetProfileString("open", "pattern folder", GetMyPicturesFolder());
    std::string file;
    if (!fileChooser() || !fileChooser()(this, folder, filterIndex, file))
        return;
    platform::WriteProfileInt("open", "pattern index", filterIndex);
    if (file.empty())
        return;
    platform::WriteProfileString("open", "pattern folder", GetFolderPart(file));
    CDibImage* picture = SetCustomPattern(file, m_menuCell);
    if (!picture)
        return;
    // The strip is drawn through the image model, then shown again.
    std::unique_ptr<CDibImage> strip = BuildPatternStrip();
    if (strip) {
        m_strip = CreateBitmap(*strip);
        m_grid->SetStripBitmap(m_strip);
    }
    m_grid->SetTipAt(QString::fromStdString(GetPatternLabel(m_menuCell)), m_menuCell);
    update();
    OnItemChanged(m_menuCell, m_menuCell);
}

} // namespace app
