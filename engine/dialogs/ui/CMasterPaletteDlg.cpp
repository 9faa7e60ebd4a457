// The "Color Table" dialog over the master palette, and the Show Master Palette command that
// runs it over the master colour list.
#include "engine/dialogs/ui/CMasterPaletteDlg.h"

#include "engine/core/Dib.h"
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/MasterPalette.h"
#include "engine/core/Utilities.h"
#include "engine/document/CEngineApp.h"
#include "engine/res/resource.h"
#include "engine/ui/ChooseColorSheet.h"
#include "engine/ui/FrameDialogs.h"
#include "engine/ui/PaletteFileDialogs.h"
#include "platform/msgbox.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <memory>

namespace engine {

namespace {

// Edits a working copy of the master palette as a 16 x 16 grid of cells. The constructor copies
// the settings' palette block into the entries inherited from ColorGridState, and accept writes
// them back, so leaving by Cancel changes nothing in the block. Buttons and menu both go through
// OnCommand, which lets the inherited methods change the entries and then redraws grid_, the
// off-screen image that paintEvent copies to the window. Marks, current entry and entry count are
// shared by all of this, so a change to them has to be followed by the matching redraw, ShowEntry
// and button updates. The end of the file registers a frame command that fills the block from the
// master colour list, runs the dialog and takes the block back after OK.
constexpr int kCellSize = 16;
constexpr int kCellGap = 1;
constexpr int kPitch = kCellSize + kCellGap;
constexpr int kOrigin = 10; // the grid's top left corner in the window
constexpr int kGridWidth = kPitch * 16;
// The image is 30 pixels taller than the sixteen rows. That strip holds no cells, which is why
// CellAt tests y against kPitch * 16 and not against this height.
constexpr int kGridHeight = kPitch * 16 + 30;
constexpr int kColumnX = kOrigin + kGridWidth + 10;

constexpr int IDC_ADD = 37999;
constexpr int IDC_DELETE = 37996;
constexpr int IDC_MORE = 37995;
constexpr int IDC_WEB = 38000;
constexpr int kValueIds[4] = { 1049, 1050, 1051, 1054 };
constexpr int kHexIds[3] = { 1377, 1378, 1379 };
constexpr int IDC_PREVIEW = 1366;
constexpr unsigned kShowMasterPalette = 43809;

// Also the fill of unused cells and the outline of unmarked ones, so both merge into the grid's
// background.
QColor buttonFace()
{
    return QGuiApplication::palette().color(QPalette::Button);
}

QString text(unsigned id)
{
    return QString::fromStdString(LoadResCString(id));
}

} // namespace

CMasterPaletteDlg::CMasterPaletteDlg(QWidget* parent)
    : QDialog(parent)
    , grid_(kGridWidth, kGridHeight, QImage::Format_RGB32)
{
    setObjectName(QString::number(IDD_MASTER_PALETTE));
    setWindowTitle("Color Table");
    setFixedSize(kColumnX + 100, kOrigin * 2 + kGridHeight);

    auto makeButton = [&](const char* label, int id, int y, const char* tip) {
        auto* button = new QPushButton(label, this);
        button->setObjectName(QString::number(id));
        button->setGeometry(kColumnX, y, 90, 24);
        if (tip)
            button->setToolTip(tip);
        return button;
    };
    add_ = makeButton("&Add", IDC_ADD, kOrigin, "Add foreground color");
    delete_ = makeButton("&Delete", IDC_DELETE, kOrigin + 28, "Delete selected colors");
    web_ = makeButton("&Web", IDC_WEB, kOrigin + 56, "Shift to web safe colors ");
    more_ = makeButton("More >", IDC_MORE, kOrigin + 84, "Pop-up menu for more functions ");
    connect(add_, &QPushButton::clicked, this, [this] { OnCommand(IDC_ADD); });
    connect(delete_, &QPushButton::clicked, this, [this] { OnCommand(IDC_DELETE); });
    connect(web_, &QPushButton::clicked, this, [this] { OnCommand(IDC_WEB); });
    // The menu has the dialog as parent, yet the unique_ptr deletes it after each use, so menus
    // don't pile up until the dialog closes. The chosen action belongs to the menu, so its data is
    // read while the menu still exists. exec gives null when the menu is dismissed, and no command
    // runs.
    connect(more_, &QPushButton::clicked, this, [this] {
        std::unique_ptr<QMenu> menu(BuildMoreMenu());
        if (QAction* chosen = menu->exec(more_->mapToGlobal(QPoint(more_->width(), 0))))
            OnCommand(chosen->data().toUInt());
    });

    const char* const captions[4] = { "R:", "G:", "B:", "Index:" };
    for (int i = 0; i < 4; ++i) {
        const int y = kOrigin + 122 + i * 26;
        auto* caption = new QLabel(captions[i], this);
        caption->setGeometry(kColumnX, y, 36, 22);
        values_[i] = new QLineEdit(this);
        values_[i]->setObjectName(QString::number(kValueIds[i]));
        values_[i]->setReadOnly(true);
        values_[i]->setGeometry(kColumnX + 36, y, i == 3 ? 54 : 30, 22);
        if (i < 3) {
            hex_[i] = new QLabel(this);
            hex_[i]->setObjectName(QString::number(kHexIds[i]));
            hex_[i]->setGeometry(kColumnX + 70, y, 24, 22);
        }
    }
    // Part of the dialog's template, but nothing reads it.
    auto* preview = new QCheckBox("&Preview", this);
    preview->setObjectName(QString::number(IDC_PREVIEW));
    preview->hide();

    // The numbers 1 and 2 are just object names here. To OnCommand they would mean
    // ID_MASTER_SELECT_ALL and ID_MASTER_SELECT_WEB, so these two buttons are wired to accept and
    // reject directly.
    auto* ok = makeButton("OK", 1, kOrigin + kGridHeight - 52, nullptr);
    auto* cancel = makeButton("Cancel", 2, kOrigin + kGridHeight - 24, nullptr);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    const platform::LOGPALETTE& master = GetEngineSettings().masterPalette;
    // The grid has 256 cells, so a longer palette is cut to its first 256 colours before the copy.
    entryCount = std::min<unsigned>(master.palNumEntries, 256);
    std::copy_n(master.palPalEntry, entryCount, entries.begin());
    DrawAllCells();
    ShowEntry(currentEntry);
    UpdateAddButton();
    UpdateEntryButtons();
}

// Takes off the grid's origin and divides by the pitch of 17. The point (30, 50) becomes (20, 40),
// which is column 1, row 2 and so cell 33. With x = 26 the remainder is 16, which is the gap, and
// the answer is -1.
int CMasterPaletteDlg::CellAt(QPoint point)
{
    const int x = point.x() - kOrigin;
    const int y = point.y() - kOrigin;
    // The negative tests are needed: -5 / 17 is 0 in C++ and -5 % 17 is -5, so a point just left
    // of the grid would pass the remainder test and count as column 0.
    if (x < 0 || y < 0 || x >= kGridWidth || y >= kPitch * 16 || x % kPitch >= kCellSize || y % kPitch >= kCellSize)
        return -1;
    return (y / kPitch) * 16 + x / kPitch;
}

// Draws into grid_ alone; the callers ask for the repaint once all cells are done. White outlines
// show marked cells. With outlineOnly the fill already in the image is left as it is, so the
// colours must have been drawn before.
void CMasterPaletteDlg::DrawCell(unsigned cell, bool outlineOnly)
{
    QPainter painter(&grid_);
    const int left = static_cast<int>(cell % 16) * kPitch;
    const int top = static_cast<int>(cell / 16) * kPitch;
    painter.setPen(QPen(marks[cell] ? Qt::white : buttonFace(), 1));
    if (outlineOnly) {
        painter.setBrush(Qt::NoBrush);
    } else {
        const platform::PALETTEENTRY& e = entries[cell];
        painter.setBrush(cell < entryCount ? QColor(e.peRed, e.peGreen, e.peBlue) : buttonFace());
    }
    painter.drawRect(QRect(left + 1, top + 1, kCellSize - 2, kCellSize - 2));
}

void CMasterPaletteDlg::DrawAllCells()
{
    grid_.fill(buttonFace());
    for (unsigned cell = 0; cell < 256; ++cell)
        DrawCell(cell, false);
    update();
}

// Enough when marks changed but colours did not. Once entries have been added, removed, sorted or
// recoloured, DrawAllCells is needed.
void CMasterPaletteDlg::DrawCellOutlines()
{
    for (unsigned cell = 0; cell < 256; ++cell)
        DrawCell(cell, true);
    update();
}

// A negative index means no current entry: the colour fields are emptied and the index field shows
// just the count, as ":12". Entry 5 of 12 reads "5:12", and a channel of 10 shows as 0A in hex.
void CMasterPaletteDlg::ShowEntry(int index)
{
    if (index < 0) {
        values_[3]->setText(QString(":%1").arg(entryCount));
        for (int i = 0; i < 3; ++i) {
            values_[i]->clear();
            hex_[i]->clear();
        }
        return;
    }
    const platform::PALETTEENTRY& e = entries[static_cast<unsigned>(index)];
    values_[3]->setText(QString("%1:%2").arg(index).arg(entryCount));
    const int channels[3] = { e.peRed, e.peGreen, e.peBlue };
    for (int i = 0; i < 3; ++i) {
        values_[i]->setText(QString::number(channels[i]));
        hex_[i]->setText(QString("%1").arg(channels[i], 2, 16, QChar('0')).toUpper());
    }
}

// Goes by currentEntry and not by the marks, so marks set with no current entry do not enable the
// buttons.
void CMasterPaletteDlg::UpdateEntryButtons()
{
    web_->setEnabled(currentEntry != -1);
    delete_->setEnabled(currentEntry != -1);
}

void CMasterPaletteDlg::UpdateAddButton()
{
    add_->setEnabled(entryCount < 256);
}

// Reads currentEntry for the fields, so a caller that resets the entry has to do so before this
// call.
void CMasterPaletteDlg::ApplyChange()
{
    modified = true;
    ShowEntry(currentEntry);
}

// The caller may delete the menu; otherwise the dialog does so as its parent. Each action carries
// its command number as data for OnCommand, and an item with command 0 becomes a separator.
QMenu* CMasterPaletteDlg::BuildMoreMenu()
{
    auto* menu = new QMenu(this);
    const ColorTableMenuItem items[] = { { res::IDS_SELECT_ALL_COLORS, ID_MASTER_SELECT_ALL },
        { res::IDS_SELECT_WEB_SAFE, ID_MASTER_SELECT_WEB }, { res::IDS_SELECT_NON_WEB_SAFE, ID_MASTER_SELECT_NON_WEB },
        { res::IDS_DESELECT_ALL, ID_MASTER_DESELECT }, { 0, 0 }, { res::IDS_LOAD_WEB_SAFE_TABLE, ID_MASTER_LOAD_WEB },
        { res::IDS_LOAD_COLOR_TABLE, ID_COLOR_TABLE_LOAD }, { res::IDS_SAVE_COLOR_TABLE, ID_COLOR_TABLE_SAVE }, { 0, 0 },
        { res::IDS_SORT_HUE, ID_COLOR_TABLE_SORT_HUE }, { res::IDS_SORT_LUMINANCE, ID_COLOR_TABLE_SORT_LUMINANCE } };
    for (const ColorTableMenuItem& item : items) {
        if (!item.command)
            menu->addSeparator();
        else
            menu->addAction(text(item.textId))->setData(item.command);
    }
    return menu;
}

void CMasterPaletteDlg::OnCommand(unsigned command)
{
    switch (command) {
    case IDC_ADD:
        marks.fill(false);
        currentEntry = -1;
        if (!InsertFrontColor(GetEngineSettings().foregroundColor))
            return;
        ShowEntry(-1);
        // The new colour may be the 256th, at which point Add has to go grey.
        UpdateAddButton();
        DrawAllCells();
        ApplyChange();
        return;
    // After its own step Web runs everything Delete does, so RemoveMarkedEntries works on the
    // entries and marks as the snap left them.
    case IDC_WEB:
        SnapMarkedEntriesToWebSafe();
        [[fallthrough]];
    case IDC_DELETE:
        RemoveMarkedEntries();
        UpdateAddButton();
        DrawAllCells();
        ApplyChange();
        UpdateEntryButtons();
        return;
    // The four commands share one rule for the marks. Cells past entryCount are cleared, Deselect
    // clears the rest, and Select All marks every entry. For the other two, an entry is marked
    // when its web-safe test equals "the command is SELECT_WEB", so the non-web command marks
    // those that fail the test.
    case ID_MASTER_SELECT_ALL:
    case ID_MASTER_SELECT_WEB:
    case ID_MASTER_SELECT_NON_WEB:
    case ID_MASTER_DESELECT:
        // The buttons keep their state: after a click, Delete stays offered.
        for (unsigned i = 0; i < 256; ++i)
            marks[i] = i < entryCount && command != ID_MASTER_DESELECT
                && (command == ID_MASTER_SELECT_ALL || IsWebSafeColor(entries[i]) == (command == ID_MASTER_SELECT_WEB));
        currentEntry = -1;
        ShowEntry(-1);
        // The colours are unchanged, so the outlines are all that needs drawing, and ApplyChange
        // is left out because nothing was modified.
        DrawCellOutlines();
        return;
    case ID_MASTER_LOAD_WEB:
        LoadWebSafeEntries();
        UpdateAddButton();
        ShowEntry(-1);
        DrawAllCells();
        ApplyChange();
        return;
    case ID_COLOR_TABLE_LOAD:
        // With no path chosen the optional is empty and the command ends with no change.
        if (const std::optional<std::string> path = ChoosePaletteFile(this, false))
            LoadColorTable(*path);
        return;
    case ID_COLOR_TABLE_SAVE:
        if (const std::optional<std::string> path = ChoosePaletteFile(this, true))
            SaveColorTable(*path);
        return;
    case ID_COLOR_TABLE_SORT_POPULARITY:
    case ID_COLOR_TABLE_SORT_HUE:
    case ID_COLOR_TABLE_SORT_LUMINANCE:
        // When SortEntries returns false, the grid is not redrawn and modified stays as it was.
        if (!SortEntries(command))
            return;
        DrawAllCells();
        ApplyChange();
        return;
    default:
        return;
    }
}

bool CMasterPaletteDlg::LoadColorTable(const std::string& path)
{
    if (!ShowPaletteFileStatus(ReadEntriesFromFile(path)))
        return false; // the colours shown stay
    DrawAllCells();
    // Reset before ApplyChange, whose ShowEntry would otherwise show an index chosen in the old
    // table against the new one.
    currentEntry = -1;
    ApplyChange();
    UpdateEntryButtons();
    UpdateAddButton();
    return true;
}

bool CMasterPaletteDlg::SaveColorTable(const std::string& path)
{
    // The class name is needed: an unqualified call would find this same method and recurse
    // without end.
    if (ColorGridState::SaveColorTable(path))
        return true;
    platform::MessageBox("Unable to open file for writing");
    return false;
}

void CMasterPaletteDlg::EditCurrentColor()
{
    if (currentEntry < 0)
        return;
    const platform::PALETTEENTRY& e = entries[static_cast<unsigned>(currentEntry)];
    // The colour goes in as the sheet's starting value and comes back as the choice. It is a local
    // copy, so the entry stays as it was when the sheet returns false.
    platform::COLORREF colour = platform::RGB(e.peRed, e.peGreen, e.peBlue);
    if (!ChooseColorSheet(&colour))
        return;
    RecolorCurrentEntry(colour);
    DrawAllCells();
    ApplyChange();
    UpdateEntryButtons();
}

void CMasterPaletteDlg::accept()
{
    // Copied before the base call ends the dialog, so the block already holds the edited colours
    // when exec returns. Cancel goes through reject and skips this.
    CopyEntriesToMasterPalette(*this);
    QDialog::accept();
}

void CMasterPaletteDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(kOrigin, kOrigin, grid_);
}

void CMasterPaletteDlg::mousePressEvent(QMouseEvent* event)
{
    // Cleared before the cell is looked up, so after a press on a gap or with another button a
    // double click has nothing to edit.
    clickArmed = false;
    const int cell = event->button() == Qt::LeftButton ? CellAt(event->position().toPoint()) : -1;
    if (cell < 0) {
        QDialog::mousePressEvent(event);
        return;
    }
    ClickCell(cell, event->modifiers() & Qt::ShiftModifier, event->modifiers() & Qt::ControlModifier);
    DrawCellOutlines();
    ShowEntry(currentEntry);
    UpdateEntryButtons();
}

// Qt sends this in place of the second press, so currentEntry and clickArmed are those left by the
// first one.
void CMasterPaletteDlg::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && clickArmed)
        EditCurrentColor();
}

bool RunMasterPaletteDialog(QWidget* parent)
{
    CMasterPaletteDlg dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}

namespace {

// Show Master Palette: the master colour list is edited in the dialog and takes its answer,
// growing with it when the dialog added colours.
void RunShowMasterPalette(CMainFrame&)
{
    // The dialog knows the settings' block and not the master colour list, so the list is copied
    // into the block first and read back just after OK. After Cancel the list is untouched.
    platform::LOGPALETTE& block = GetEngineSettings().masterPalette;
    MasterPaletteToBlock(block);
    if (RunMasterPaletteDialog(nullptr))
        MasterPaletteFromBlock(block);
}

// Registered beside the command as its condition: there must be at least one master colour.
bool MasterPaletteExists(CMainFrame&)
{
    return GetMasterPalette().colorCount > 0;
}

// Registers the command while the program's static objects are initialised. The comma expression
// calls SetFrameDialogCommand and then yields true, which gives the constant a value; nothing
// reads it.
[[maybe_unused]] const bool kInstalled
    = (SetFrameDialogCommand(kShowMasterPalette, { RunShowMasterPalette, MasterPaletteExists }), true);

} // namespace

} // namespace engine
