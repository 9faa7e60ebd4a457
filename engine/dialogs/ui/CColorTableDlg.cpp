// The colour table window of a document.
#include "engine/dialogs/ui/CColorTableDlg.h"

#include "engine/core/DibImage.h"
#include "engine/core/Utilities.h"
#include "engine/dialogs/ui/CInfoBar.h"
#include "engine/dialogs/ui/EffectDialogWindows.h"
#include "engine/document/CImageDoc.h"
#include "engine/res/resource.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageViewIndex.h"
#include "engine/ui/ChooseColorSheet.h"
#include "engine/ui/EngineWindows.h"
#include "engine/ui/PaletteFileDialogs.h"
#include "platform/msgbox.h"
#include "platform/profile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace engine {

namespace {

// Shows a document's colour table as a 16 x 16 grid and turns clicks, buttons and menu choices
// into calls on the CColorTable it refers to, which holds the entries, the marks and the current
// entry. The grid is drawn into an image of its own and painting only copies that image, so a
// change in the table shows only after the cells are redrawn and an update is requested. Commands
// that alter the table run through OnCommand and end in changed(), which does both and sets the
// buttons; undo reloads the whole table instead.
constexpr int kCell = 16;
constexpr int kGridLeft = 10;
constexpr int kGridTop = 10;
constexpr int kGridWidth = 16 * kCell;
// 286 pixels: 256 for the sixteen rows and a strip of 30 below them, which DrawAllCells leaves in
// the button colour behind the push buttons.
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
        // Built anew for each opening, so the items match the table as it is now. The unique_ptr
        // deletes the menu after the command has run; otherwise each one would stay a child of the
        // window until that is destroyed.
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
    // Set after the move above, so that a move event delivered while the constructor still runs is
    // not written to the profile.
    placed_ = true;
    LoadPalette();
}

// The table is loaded first, because the cells and the buttons are set from its entry count and
// current entry.
void CColorTableDlg::LoadPalette()
{
    table_.LoadPalette();
    DrawAllCells();
    add_->setEnabled(table_.entryCount < 256);
    UpdateEntryButtons();
    update();
}

// The left and top edges are tested on the point itself, since integer division rounds towards
// zero: x = 3 gives (3 - 10) / 16 = 0 and would pass for column 0. The point (30, 50) gives column
// 20 / 16 = 1 and row 40 / 16 = 2, so cell 33.
int CColorTableDlg::CellAt(QPoint point)
{
    const int column = (point.x() - kGridLeft) / kCell;
    const int row = (point.y() - kGridTop) / kCell;
    if (point.x() < kGridLeft || point.y() < kGridTop || column > 15 || row > 15)
        return -1;
    return row * 16 + column;
}

// Takes a cell from 0 to 255; cell 33 lies at x 16, y 32 of the grid image. A cell at or past the
// entry count is filled with the button colour and so looks empty.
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

// Both buttons follow the current entry, where -1 stands for none, and not the marks.
void CColorTableDlg::UpdateEntryButtons()
{
    web_->setEnabled(table_.currentEntry != -1);
    delete_->setEnabled(table_.currentEntry != -1);
}

// Redraws all 256 cells, since one command can move or remove many entries. The drawing comes
// before update(), which only schedules the copy to the screen.
void CColorTableDlg::changed()
{
    add_->setEnabled(table_.entryCount < 256);
    DrawAllCells();
    UpdateEntryButtons();
    update();
}

// A command of 0 in the table's list stands for a separator. Each action carries its command id as
// data, which the "More >" handler reads back and passes to OnCommand.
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

// A case that breaks goes on to changed(); a case that returns leaves the grid as it is, because
// nothing changed or because it has refreshed the window itself.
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
        const std::optional<std::string> path = ChoosePaletteFile(this, false);
        if (!path || !ShowPaletteFileStatus(table_.LoadColorTable(*path)))
            return; // after a read error the grid is not refreshed
        break;
    }
    // UndoPaletteChange reloads and redraws the table itself when the undo succeeds.
    case ID_COLOR_TABLE_UNDO:
        UndoPaletteChange();
        return;
    case ID_COLOR_TABLE_SORT_POPULARITY:
    case ID_COLOR_TABLE_SORT_HUE:
    case ID_COLOR_TABLE_SORT_LUMINANCE: {
        // The order is taken from the optimize view's picture, so without one, or when the table
        // cannot be ordered like it, the grid stays untouched.
        const CDibImage* image = IndexViewImage();
        if (!image || !table_.OrderLikeImagePalette(*image, command))
            return;
        break;
    }
    case ID_COLOR_TABLE_SAVE:
        // A cancelled dialog stops at the test of path, so the message appears only for a failed
        // save.
        if (const std::optional<std::string> path = ChoosePaletteFile(this, true); path && !table_.SaveColorTable(*path))
            platform::MessageBox("Unable to open file for writing");
        return;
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

void CColorTableDlg::MarkNearestColor(platform::COLORREF colour)
{
    table_.SelectColor(colour);
    DrawAllCells();
    UpdateEntryButtons();
    update();
}

void CColorTableDlg::mousePressEvent(QMouseEvent* event)
{
    // Cleared before anything else, so that a press outside the grid or with another button leaves
    // it off and a double click that follows opens no colour sheet.
    table_.clickArmed = false;
    const int cell = event->button() == Qt::LeftButton ? CellAt(event->position().toPoint()) : -1;
    if (cell < 0) {
        QDialog::mousePressEvent(event);
        return;
    }
    // CellAt does not look at the entry count, so the cell passed on here may be an empty one.
    table_.ClickCell(cell, event->modifiers() & Qt::ShiftModifier, event->modifiers() & Qt::ControlModifier);
    table_.SetForegroundFromEntry(cell);
    DrawAllCells();
    UpdateEntryButtons();
    update();
}

void CColorTableDlg::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && table_.clickArmed)
        EditCurrentColor();
}

void CColorTableDlg::EditCurrentColor()
{
    if (table_.currentEntry < 0)
        return;
    const platform::PALETTEENTRY& e = table_.entries[static_cast<unsigned>(table_.currentEntry)];
    // The sheet starts from the entry's own colour and overwrites this copy; the table is touched
    // only after the sheet is accepted.
    platform::COLORREF colour = platform::RGB(e.peRed, e.peGreen, e.peBlue);
    if (!ChooseColorSheet(&colour))
        return;
    table_.SetCurrentEntryColor(colour);
    changed();
}

// Null when there is no document, no optimize view, no picture or a picture without a bitmap, so
// callers need only one test.
CDibImage* CColorTableDlg::IndexViewImage() const
{
    CImageViewIndex* view = table_.document ? ImageViewIndexOf(*table_.document) : nullptr;
    CDibImage* image = view ? view->preview() : nullptr;
    return image && image->dib ? image : nullptr;
}

void CColorTableDlg::UndoPaletteChange()
{
    CImageDoc* document = table_.document;
    if (!document || !IndexViewImage() || !document->CanUndo())
        return;
    // The wait cursor covers the undo alone and is gone before a message box can open.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool undone = document->UndoSteps(true, true, nullptr) != 0;
    QApplication::restoreOverrideCursor();
    if (!undone) {
        platform::MessageBox(LoadResCString(res::IDS_UNDO_FAILED));
        return;
    }
    // The undo may have given the view a new picture.
    if (const CDibImage* image = IndexViewImage(); image && image->palette) {
        if (!table_.ReloadFromImagePalette(*image)) {
            platform::MessageBox(LoadResCString(res::IDS_PALETTE_FAILED));
            return;
        }
    }
    LoadPalette();
    table_.RequestPreview();
}

// A position is stored only when both coordinates differ from 0: (300, 200) is written, (0, 200)
// is not and the earlier one stays.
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

// The host, its main frame and the info bar may each be absent; the colour is then dropped without
// a message.
void effects::EffectDialogWindows::ShowColorInfo(platform::COLORREF colour, int index)
{
    QtEngineWindowHost* host = EngineWindows();
    if (CInfoBar* info = host && host->mainFrame() ? FindInfoBar(*host->mainFrame()) : nullptr)
        info->OnShowColorInfo(colour, index);
}

} // namespace engine
