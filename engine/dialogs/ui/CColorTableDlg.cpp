// The colour table window of a document.
#include "engine/dialogs/ui/CColorTableDlg.h"

#include "engine/core/Utilities.h"
#include "platform/msgbox.h"
#include "platform/profile.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace engine {

namespace {

constexpr int kCell = 16;
constexpr int kGridLeft = 10;
constexpr int kGridTop = 10;
constexpr int kGridWidth = 16 * kCell;
constexpr int kGridHeight = 16 * kCell + 30;

QColor buttonFace()
{
    return QGuiApplication::palette().color(QPalette::Button);
}

QString text(unsigned id)
{
    return QString::fromStdString(LoadResCString(id));
}

} // namespace

CColorTableDlg::CColorTableDlg(QWidget* parent, CColorTable& table)
    : QDialog(parent)
    , table_(table)
    , grid_(kGridWidth, kGridHeight, QImage::Format_RGB32)
{
    setObjectName(QString::number(IDD_COLOR_TABLE));
    setWindowTitle("Color Table");
    setFixedSize(kGridLeft * 2 + kGridWidth, kGridTop + 16 * kCell + 40);
    auto makeButton = [&](const char* label, int id, int x, const char* tip) {
        auto* button = new QPushButton(label, this);
        button->setObjectName(QString::number(id));
        button->setGeometry(x, kGridTop + 16 * kCell + 8, 60, 24);
        button->setToolTip(tip);
        return button;
    };
    web_ = makeButton("&Web", IDC_TABLE_WEB, kGridLeft, "Shift to web safe colors ");
    add_ = makeButton("&Add", IDC_TABLE_ADD, kGridLeft + 66, "Add foreground color");
    delete_ = makeButton("&Delete", IDC_TABLE_DELETE, kGridLeft + 132, "Delete selected colors");
    more_ = makeButton("More >", IDC_TABLE_MORE, kGridLeft + 198, "Pop-up menu for more functions ");
    connect(web_, &QPushButton::clicked, this, [this] { OnCommand(IDC_TABLE_WEB); });
    connect(add_, &QPushButton::clicked, this, [this] { OnCommand(IDC_TABLE_ADD); });
    connect(delete_, &QPushButton::clicked, this, [this] { OnCommand(IDC_TABLE_DELETE); });
    connect(more_, &QPushButton::clicked, this, [this] {
        std::unique_ptr<QMenu> menu(BuildMoreMenu());
        if (QAction* chosen = menu->exec(more_->mapToGlobal(QPoint(more_->width(), 0))))
            OnCommand(chosen->data().toUInt());
    });

    // The stored position is used only when it lies on the screen.
    const int x = platform::GetProfileInt(kColorTableSection, "x", 0);
    const int y = platform::GetProfileInt(kColorTableSection, "y", 0);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen && screen->geometry().contains(QPoint(x, y)))
        move(x, y);
    placed_ = true;
    LoadPalette();
}

void CColorTableDlg::LoadPalette()
{
    table_.LoadPalette();
    DrawAllCells();
    add_->setEnabled(table_.entryCount < 256);
    UpdateEntryButtons();
    update();
}

int CColorTableDlg::CellAt(QPoint point)
{
    const int column = (point.x() - kGridLeft) / kCell;
    const int row = (point.y() - kGridTop) / kCell;
    if (point.x() < kGridLeft || point.y() < kGridTop || column > 15 || row > 15)
        return -1;
    return row * 16 + column;
}

void CColorTableDlg::DrawCell(unsigned cell)
{
    QPainter painter(&grid_);
    const QRect box((cell % 16) * kCell, (cell / 16) * kCell, kCell, kCell);
    QColor fill = buttonFace();
    if (cell < table_.entryCount) {
        const platform::PALETTEENTRY& e = table_.entries[cell];
        fill = QColor(e.peRed, e.peGreen, e.peBlue);
    }
    painter.fillRect(box, fill);
    // The outline, two pixels wide, one pixel inside the cell: white when selected.
    painter.setPen(QPen(table_.marks[cell] ? Qt::white : buttonFace(), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box.adjusted(2, 2, -2, -2));
}

void CColorTableDlg::DrawAllCells()
{
    grid_.fill(buttonFace());
    for (unsigned cell = 0; cell < 256; ++cell)
        DrawCell(cell);
}

void CColorTableDlg::UpdateEntryButtons()
{
    web_->setEnabled(table_.currentEntry != -1);
    delete_->setEnabled(table_.currentEntry != -1);
}

void CColorTableDlg::changed()
{
    add_->setEnabled(table_.entryCount < 256);
    DrawAllCells();
    UpdateEntryButtons();
    update();
}

QMenu* CColorTableDlg::BuildMoreMenu()
{
    auto* menu = new QMenu(this);
    for (const ColorTableMenuItem& item : table_.MoreMenuItems()) {
        if (!item.command) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(text(item.textId));
        action->setData(item.command);
    }
    return menu;
}

void CColorTableDlg::OnCommand(unsigned command)
{
    switch (command) {
    case IDC_TABLE_ADD:
        table_.AddForegroundColor();
        break;
    case IDC_TABLE_DELETE:
        table_.DeleteMarkedColors();
        break;
    case IDC_TABLE_WEB:
        table_.SnapMarkedToWebSafe();
        break;
    case ID_COLOR_TABLE_128:
        table_.TruncateEntries(128);
        break;
    case ID_COLOR_TABLE_64:
        table_.TruncateEntries(64);
        break;
    case ID_COLOR_TABLE_32:
        table_.TruncateEntries(32);
        break;
    case ID_COLOR_TABLE_SELECT_ALL:
        table_.SelectAllColors();
        break;
    case ID_COLOR_TABLE_SELECT_WEB:
        table_.SelectWebSafeColors(true);
        break;
    case ID_COLOR_TABLE_SELECT_NON_WEB:
        table_.SelectWebSafeColors(false);
        break;
    case ID_COLOR_TABLE_DESELECT:
        table_.DeselectAllColors();
        break;
    case ID_COLOR_TABLE_LOAD: {
        const QString path = QFileDialog::getOpenFileName(this, {}, QString::fromStdString(GetColorTablesFolder()),
            "Palette files (*.PAL *.pal)");
        if (path.isEmpty())
            return;
        PaletteFileStatus status = table_.LoadColorTable(path.toStdString());
        if (status == PaletteFileStatus::OpenFailed)
            platform::MessageBox("Unable to open file for reading");
        else if (status == PaletteFileStatus::ReadError)
            platform::MessageBox("Error during reading");
        break;
    }
    case ID_COLOR_TABLE_SAVE: {
        QString path = QFileDialog::getSaveFileName(this, {}, QString::fromStdString(GetColorTablesFolder()),
            "Palette files (*.PAL *.pal)");
        if (path.isEmpty())
            return;
        if (!path.contains('.'))
            path += ".PAL";
        if (!table_.SaveColorTable(path.toStdString()))
            platform::MessageBox("Unable to open file for writing");
        return;
    }
    default:
        return;
    }
    changed();
}

void CColorTableDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(kGridLeft, kGridTop, grid_);
}

void CColorTableDlg::MarkExactColor(platform::COLORREF colour)
{
    table_.SelectExactColor(colour);
    DrawAllCells();
    UpdateEntryButtons();
    update();
}

void CColorTableDlg::mousePressEvent(QMouseEvent* event)
{
    table_.clickArmed = false;
    const int cell = event->button() == Qt::LeftButton ? CellAt(event->position().toPoint()) : -1;
    if (cell < 0) {
        QDialog::mousePressEvent(event);
        return;
    }
    const auto modifiers = event->modifiers();
    if ((modifiers & Qt::ShiftModifier) && table_.currentEntry != -1) {
        table_.marks.fill(false);
        for (int i = std::min(cell, table_.currentEntry); i <= std::max(cell, table_.currentEntry); ++i)
            table_.marks[static_cast<unsigned>(i)] = true;
    } else if (modifiers & Qt::ControlModifier) {
        table_.marks[static_cast<unsigned>(cell)] = true;
    } else {
        table_.marks.fill(false);
        table_.marks[static_cast<unsigned>(cell)] = true;
        table_.clickArmed = true;
    }
    table_.currentEntry = cell;
    table_.SetForegroundFromEntry(cell);
    DrawAllCells();
    UpdateEntryButtons();
    update();
}

void CColorTableDlg::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    const QPoint at = pos();
    if (placed_ && at.x() != 0 && at.y() != 0) {
        platform::WriteProfileInt(kColorTableSection, "x", at.x());
        platform::WriteProfileInt(kColorTableSection, "y", at.y());
    }
}

void CColorTableDlg::closeEvent(QCloseEvent* event)
{
    // Closing only hides the window; the table stays with its document.
    event->ignore();
    hide();
}

} // namespace engine
