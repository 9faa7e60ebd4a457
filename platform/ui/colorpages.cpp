/*
 * Builds a tabbed colour dialog from two clickable grids and a custom page, all working through
 * pointers to one colour and one text held by the dialog. The shared grid class maps points to
 * cells, paints and answers tips, asking each page for its cell colours. A click runs the page's
 * pickCell, which writes through the pointers and refreshes the page's own texts and outline. The
 * other pages catch up later, when their tab is shown and OnSetActive reads the colour again.
 * AskForColor copies the results to its caller only after OK.
 */
#include "platform/ui/colorpages.h"

#include "platform/webcolors.h"
#include "platform/ui/colorpicker.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>

namespace platform {

namespace {

constexpr int kWebColumns = 18, kWebRows = 12;
// The pages' templates and controls, as both programs number them.
constexpr unsigned kWebSafeColorsPageId = 30247;
constexpr unsigned kNamedColorsPageId = 30246;
constexpr unsigned kColorGridId = 1005;
constexpr unsigned kColorTextId = 1403;
constexpr unsigned kColorRgbId = 1404;
constexpr unsigned kUseNameId = 1339;
constexpr int kNamedColumns = 14, kNamedRows = 10;

QString hexCode(COLORREF color)
{
    return QString::fromStdString(CColorHls(color).ToHexString());
}

} // namespace

QString HexDisplayText(COLORREF color)
{
    return "(#" + hexCode(color) + ")";
}

QString RgbText(COLORREF color)
{
    // The arguments go in as red, green, blue; red is the lowest byte of a COLORREF, so 0x000080FF
    // gives "(255, 128, 0)".
    return QString("(%1, %2, %3)")
        .arg(GetRValue(color))
        .arg(GetGValue(color))
        .arg(GetBValue(color));
}

CColorGridPage::CColorGridPage(int columns, int rows, COLORREF* color, std::string* text, QWidget* parent)
    : QWidget(parent)
    , m_colorOut(color)
    , m_textOut(text)
    , m_columns(columns)
    , m_rows(rows)
{
    // The controls are placed at fixed pixel positions without a layout, so the page must not
    // change size.
    setFixedSize(460, 340);
}

// Must run before OnInitDialog, which reads the marker's geometry, and before any text is shown,
// since it creates both edits.
void CColorGridPage::buildControls(const QString& gridLabel)
{
    auto* label = new QLabel(gridLabel, this);
    label->setGeometry(10, 8, 300, 18);
    // Only marks where the grid goes; the page paints the cells itself.
    m_gridMarker = new QWidget(this);
    m_gridMarker->setObjectName(QString::number(kColorGridId));
    m_gridMarker->setGeometry(10, 28, 440, 244);
    // Lets presses and tip requests over the grid reach the page itself, where CellAt works in
    // page coordinates.
    m_gridMarker->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Both texts are set by the page, never typed.
    auto addText = [this](const char* label, unsigned id, int y) {
        (new QLabel(label, this))->setGeometry(10, y, 50, 22);
        auto* edit = new QLineEdit(this);
        // The control number becomes the object name, so the edit can be looked up by it.
        edit->setObjectName(QString::number(id));
        edit->setGeometry(60, y, 200, 22);
        edit->setReadOnly(true);
        return edit;
    };
    m_textEdit = addText("Color:", kColorTextId, 284);
    m_rgbEdit = addText("RGB:", kColorRgbId, 312);
}

void CColorGridPage::OnInitDialog()
{
    // Tips appear even while the page's window is not the active one.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    const QRect marker = m_gridMarker->geometry();
    // Integer division drops the leftover pixels: the 440 x 244 marker gives 24 x 20 cells and a
    // 432 x 240 grid for 18 x 12, or 31 x 24 cells and a 434 x 240 grid for 14 x 10.
    m_cell = QSize(marker.width() / m_columns, marker.height() / m_rows);
    m_grid = QRect(marker.topLeft(), QSize(m_cell.width() * m_columns, m_cell.height() * m_rows));
}

void CColorGridPage::DoDataExchange(bool save)
{
    // Saving overwrites m_displayText with what the edit shows, so a new text must be set after a
    // save and before the exchange back to the controls.
    if (save)
        m_displayText = m_textEdit->text();
    else
        m_textEdit->setText(m_displayText);
}

int CColorGridPage::CellAt(QPoint point) const
{
    // The empty-cell test also keeps the divisions below from dividing by zero.
    if (!m_grid.contains(point) || m_cell.isEmpty())
        return -1;
    // Whole columns to the left count m_rows cells each, then the row is added. On the web-safe
    // page, point (60, 50) is column 50 / 24 = 2 and row 22 / 20 = 1, so cell 2 * 12 + 1 = 25.
    return (point.x() - m_grid.left()) / m_cell.width() * m_rows + (point.y() - m_grid.top()) / m_cell.height();
}

int CColorGridPage::ToolHitTest(QPoint point, QString* tip) const
{
    const int cell = CellAt(point);
    if (cell < 0)
        return 0;
    if (tip)
        *tip = CellTip(cell);
    // The offset keeps cell 0 (1005) distinct from the 0 that means no cell.
    return static_cast<int>(kColorGridId) + cell;
}

void CColorGridPage::showRgbText(COLORREF color)
{
    m_rgbEdit->setText(RgbText(color));
}

void CColorGridPage::repaintGrid()
{
    // A visible grid is painted before this returns, so a pick shows at once; a hidden page is
    // painted when it is next shown.
    if (isVisible())
        repaint(m_grid);
    else
        update(m_grid);
}

void CColorGridPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPen grey(QColor(0x84, 0x84, 0x84), 1);
    const QPen white(Qt::white, 1);
    for (int column = m_columns - 1; column >= 0; --column)
        for (int row = m_rows - 1; row >= 0; --row) {
            const int index = column * m_rows + row;
            const COLORREF color = CellColor(index);
            // A selection of -1 matches no index, so every cell then gets the grey outline.
            painter.setPen(index == m_selected ? white : grey);
            painter.setBrush(
                QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
            // The outline lies inside the cell, so neighbours never paint over each other.
            painter.drawRect(m_grid.left() + column * m_cell.width(), m_grid.top() + row * m_cell.height(),
                m_cell.width() - 1, m_cell.height() - 1);
        }
}

void CColorGridPage::mousePressEvent(QMouseEvent* event)
{
    const int cell = event->button() == Qt::LeftButton ? CellAt(event->position().toPoint()) : -1;
    // pickCell writes through both pointers without checking them, so a page made without either
    // one ignores clicks.
    if (cell >= 0 && m_colorOut && m_textOut)
        pickCell(cell);
    QWidget::mousePressEvent(event);
}

void CColorGridPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Showing is what brings in a colour picked on another tab. It also keeps the virtual call out
    // of the base constructor, where the derived page does not exist yet.
    OnSetActive();
}

bool CColorGridPage::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QString tip;
        const int id = ToolHitTest(help->pos(), &tip);
        if (id == 0) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        // Bounded by the cell, so the tip is asked for again in the next one.
        const int cell = id - static_cast<int>(kColorGridId);
        // Reverses CellAt: with 12 rows, cell 25 is column 25 / 12 = 2 and row 25 % 12 = 1.
        const QRect cellRect(m_grid.left() + cell / m_rows * m_cell.width(),
            m_grid.top() + cell % m_rows * m_cell.height(), m_cell.width(), m_cell.height());
        QToolTip::showText(help->globalPos(), tip, this, cellRect);
        return true;
    }
    return QWidget::event(event);
}

CWebSafeColorPage::CWebSafeColorPage(COLORREF* color, std::string* text, QWidget* parent)
    : CColorGridPage(kWebColumns, kWebRows, color, text, parent)
{
    setObjectName(QString::number(kWebSafeColorsPageId));
    setWindowTitle("Web Safe Colors");
    buildControls("Web Safe Colors:");
    OnInitDialog();
}

CWebSafeColorPage::~CWebSafeColorPage() = default;

COLORREF CWebSafeColorPage::CellColor(int index) const
{
    // An index outside the 216 cells gives 0, which is also the value of black.
    if (index < 0 || index >= kWebColumns * kWebRows)
        return 0;
    return WebSafeColor(index);
}

QString CWebSafeColorPage::CellTip(int index) const
{
    return HexDisplayText(CellColor(index));
}

void CWebSafeColorPage::OnSetActive()
{
    if (!m_colorOut)
        return;
    const COLORREF color = *m_colorOut;
    m_displayText = HexDisplayText(color);
    showRgbText(color);
    // Stays -1 when the colour is not in the grid, which leaves no cell outlined; otherwise the
    // first matching cell wins.
    m_selected = -1;
    for (int i = 0; i < kWebColumns * kWebRows; ++i)
        if (CellColor(i) == color) {
            m_selected = i;
            break;
        }
    DoDataExchange(false);
    repaintGrid();
}

void CWebSafeColorPage::pickCell(int index)
{
    const COLORREF color = CellColor(index);
    *m_textOut = hexCode(color).toStdString();
    m_displayText = HexDisplayText(color);
    m_selected = index;
    showRgbText(color);
    *m_colorOut = color;
    // Comes after m_displayText is set, because this is the step that puts it into the edit.
    DoDataExchange(false);
    repaintGrid();
}

CNamedColorPage::CNamedColorPage(COLORREF* color, std::string* text, QWidget* parent)
    : CColorGridPage(kNamedColumns, kNamedRows, color, text, parent)
{
    setObjectName(QString::number(kNamedColorsPageId));
    setWindowTitle("Named Web Colors");
    buildControls("Named Web Colors:");
    m_useNameBox = new QCheckBox("&Use name", this);
    m_useNameBox->setObjectName(QString::number(kUseNameId));
    m_useNameBox->setGeometry(280, 284, 170, 22);
    m_useNameBox->setChecked(m_useName);
    // clicked comes from the user's action and not from setChecked, so DoDataExchange can set the
    // box without running OnUseName.
    connect(m_useNameBox, &QCheckBox::clicked, this, &CNamedColorPage::OnUseName);
    OnInitDialog();
}

COLORREF CNamedColorPage::CellColor(int index) const
{
    // Does no range check of its own; painting and CellAt pass only 0 to 139.
    return NamedColorAt(index).GetRGB();
}

QString CNamedColorPage::CellTip(int index) const
{
    return QString::fromStdString(NamedColorName(index)) + " " + HexDisplayText(CellColor(index));
}

void CNamedColorPage::DoDataExchange(bool save)
{
    CColorGridPage::DoDataExchange(save);
    if (save)
        m_useName = m_useNameBox->isChecked();
    else
        m_useNameBox->setChecked(m_useName);
}

void CNamedColorPage::buildTexts()
{
    // Callers must have checked m_colorOut. A colour without a name falls back to the hexadecimal
    // form even while names are in use.
    const COLORREF color = *m_colorOut;
    std::string name;
    if (m_useName && FindNamedColor(color, name) >= 0)
        m_displayText = QString::fromStdString(name) + " " + HexDisplayText(color);
    else
        m_displayText = HexDisplayText(color);
    showRgbText(color);
}

void CNamedColorPage::OnSetActive()
{
    if (!m_colorOut)
        return;
    buildTexts();
    CColorHls found;
    // Only the returned index is used, as the cell to outline; the colour put into found is not
    // needed.
    m_selected = FindNamedWebColor(*m_colorOut, found);
    DoDataExchange(false);
    repaintGrid();
}

void CNamedColorPage::OnUseName()
{
    // Reads the new state of the box into m_useName, which buildTexts depends on.
    DoDataExchange(true);
    if (m_colorOut)
        buildTexts();
    DoDataExchange(false);
}

void CNamedColorPage::pickCell(int index)
{
    // Must come first: it fetches the state of the box but also reloads m_displayText from the
    // edit, which would undo the new text set below.
    DoDataExchange(true);
    m_selected = index;
    const COLORREF color = CellColor(index);
    // Taken by index and not searched by colour, so if two cells share a colour, the clicked
    // cell's name is reported.
    const QString name = QString::fromStdString(NamedColorName(index));
    m_displayText = m_useName ? name + " " + HexDisplayText(color) : HexDisplayText(color);
    *m_colorOut = color;
    showRgbText(color);
    *m_textOut = m_useName ? name.toStdString() : hexCode(color).toStdString();
    DoDataExchange(false);
    repaintGrid();
}

CSelectColorSheet::CSelectColorSheet(COLORREF color, QWidget* owner, const QString& caption, CustomColorStyle style)
    : QDialog(owner)
    , m_color(color)
    , m_pages(new QTabWidget)
    , m_picker(new CColorPickerDlg(&m_color, &m_text, nullptr, style))
{
    // The pages are created without a parent; addTab and the layout hand them and the tab widget
    // to the sheet, which deletes them with itself.
    setWindowTitle(caption);
    m_pages->addTab(m_picker, m_picker->windowTitle());
    for (QWidget* page : { static_cast<QWidget*>(new CWebSafeColorPage(&m_color, &m_text)),
                           static_cast<QWidget*>(new CNamedColorPage(&m_color, &m_text)) })
        m_pages->addTab(page, page->windowTitle());
    // The grid pages take the colour again whenever they are shown; the custom page is told.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_pages->widget(index) == m_picker)
            m_picker->OnSetActive();
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(buttons);
    // Adding the first tab already made the picker current, before currentChanged was connected,
    // so its first activation has to be done by hand.
    m_picker->OnSetActive();
}

CSelectColorSheet::~CSelectColorSheet() = default;

bool AskForColor(QWidget* owner, COLORREF& color, const QString& caption, CustomColorStyle style)
{
    // Starts empty and is dropped afterwards, for callers that want only the colour.
    std::string text;
    return AskForColor(owner, color, text, caption, style);
}

bool AskForColor(QWidget* owner, COLORREF& color, std::string& text, const QString& caption, CustomColorStyle style)
{
    CSelectColorSheet sheet(color, owner, caption, style);
    sheet.SetText(text);
    // The sheet works on its own copies, so on Cancel the caller's colour and text are left as
    // they were.
    if (sheet.exec() != QDialog::Accepted)
        return false;
    color = sheet.Color();
    text = sheet.Text();
    return true;
}

} // namespace platform
