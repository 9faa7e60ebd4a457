// The swatch panel: its grid, clicks, buttons, menu and palette files.
#include "engine/dialogs/ui/CSwatchBar.h"

#include "engine/core/Dib.h"
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/PaletteFile.h"
#include "engine/core/Utilities.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/res/resource.h"
#include "engine/ui/AdjustmentInputGuard.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/PaletteFileDialogs.h"
#include "engine/ui/CImageViewIndex.h"
#include "engine/ui/ChooseColorSheet.h"
#include "engine/ui/FrameFileRoads.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/screen.h"
#include "platform/webcolors.h"

#include <QCloseEvent>
#include <QCursor>
#include <QHideEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace engine {
namespace {

constexpr int kUsableCells = 256;
constexpr int kAllCells = CSwatchBar::kColumns * CSwatchBar::kRows;

std::string defaultSection() { return LoadResCString(res::IDS_DEFAULT_SECTION); }

QColor entryColor(const platform::PALETTEENTRY& e) { return QColor(e.peRed, e.peGreen, e.peBlue); }

platform::COLORREF entryRef(const platform::PALETTEENTRY& e) { return platform::RGB(e.peRed, e.peGreen, e.peBlue); }

// The grid's window: shows the picture at (1, 1) and hands the mouse to the bar.
class SwatchGrid : public QWidget {
public:
    SwatchGrid(CSwatchBar* bar, QWidget* parent)
        : QWidget(parent)
        , bar_(bar)
    {
        setFixedSize(CSwatchBar::kColumns * CSwatchBar::kCellWidth + 2, CSwatchBar::kRows * CSwatchBar::kCellHeight + 3);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Button));
        painter.drawImage(QPoint(1, 1), bar_->GridPicture());
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        const QPoint point = event->position().toPoint();
        if (event->button() == Qt::LeftButton)
            bar_->OnLButtonDown(point, event->modifiers());
        else if (event->button() == Qt::RightButton)
            bar_->OnRButtonDown(point);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            bar_->OnLButtonDblClk(event->position().toPoint());
    }

private:
    CSwatchBar* bar_;
};

void sendToMainWindow(platform::UINT message, platform::COLORREF colour)
{
    if (platform::MessageTarget* main = GetEngineSettings().mainWindow)
        main->send(message, colour, 0);
}

} // namespace

CSwatchBar::CSwatchBar(QWidget* parent)
    : CInitDialogBar(IDD_SWATCH_BAR, parent)
{
    // A colour chosen is the text's colour too while its strip shows.
    MarkInputEffect(this, InputEffect::ChangesTextLayer);
    setObjectName(QString::number(IDD_SWATCH_BAR));
    x_ = platform::GetProfileInt("swatch", "x", 0);
    y_ = platform::GetProfileInt("swatch", "y", 0);
}

CSwatchBar::~CSwatchBar()
{
    forgetDocumentBefore();
}

void CSwatchBar::SetLinkedDocument(CImageDoc* document)
{
    if (document != linkedDocument_)
        forgetDocumentBefore();
    linkedDocument_ = document;
}

void CSwatchBar::forgetDocumentBefore()
{
    if (before_.preview)
        platform::GlobalFree(before_.preview);
    before_ = DocumentBefore {};
}

QRect CSwatchBar::CellRect(int cell)
{
    return QRect((cell % kColumns) * kCellWidth, (cell / kColumns) * kCellHeight, kCellWidth, kCellHeight);
}

int CSwatchBar::HitTest(QPoint point)
{
    for (int cell = 0; cell < kAllCells; ++cell)
        if (CellRect(cell).translated(1, 1).contains(point))
            return cell;
    return -1;
}

void CSwatchBar::fillMasterPalette()
{
    platform::LOGPALETTE& block = GetEngineSettings().masterPalette;
    const std::string section = defaultSection();
    switch (platform::GetProfileInt(section, "swatch type", 0)) {
    case 0: GetHalftonePaletteEntries(&block); break;
    case 1:
        for (int n = 0; n < 216; ++n) {
            const platform::COLORREF c = platform::WebSafeColor(n);
            block.palPalEntry[n] = { platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c), 0 };
        }
        block.palVersion = platform::kPaletteVersion;
        block.palNumEntries = 216;
        break;
    case 2: {
        const std::string file = platform::GetProfileString(section, "swatch file");
        // The reader tells the user what went wrong; the halftone set stands in from then on.
        if (file.empty() || !ReadPaletteFile(file)) {
            GetHalftonePaletteEntries(&block);
            platform::WriteProfileInt(section, "swatch type", 0);
        }
        break;
    }
    default: break;
    }
}

void CSwatchBar::readEntriesFrom(const platform::LOGPALETTE& block)
{
    entries.fill({});
    clearMarks();
    entryCount = std::min<unsigned>(block.palNumEntries, kUsableCells);
    std::copy(block.palPalEntry, block.palPalEntry + entryCount, entries.begin());
}

bool CSwatchBar::OnInitDialogBar()
{
    // The place kept from an earlier run: the bar opens there, floating, while that point is on
    // the screen; elsewhere it docks as the frame places it.
    if (platform::IsPointOnScreen(x_, y_))
        SetOpeningPlace(QPoint(x_, y_));
    fillMasterPalette();
    readEntriesFrom(GetEngineSettings().masterPalette);
    grid_ = QImage(kColumns * kCellWidth, kRows * kCellHeight + 1, QImage::Format_RGB32);

    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(2, 2, 2, 2);
    gridWindow_ = new SwatchGrid(this, content);
    layout->addWidget(gridWindow_);
    auto* row = new QHBoxLayout;
    const struct {
        unsigned id;
        const char* text;
        const char* tip;
    } buttons[4] = {
        { ID_SWATCH_ADD, "+", "Add foreground color" },
        { ID_SWATCH_WEB, "W", "Shift to web safe colors " },
        { ID_SWATCH_DELETE, "-", "Delete selected colors" },
        { ID_SWATCH_MORE, ">", "Pop-up menu for more functions " },
    };
    for (int i = 0; i < 4; ++i) {
        auto* button = new QToolButton(content);
        button->setObjectName(QString::number(buttons[i].id));
        button->setText(buttons[i].text);
        button->setToolTip(buttons[i].tip);
        const unsigned id = buttons[i].id;
        connect(button, &QToolButton::clicked, this, [this, id] { id == ID_SWATCH_MORE ? OnMoreMenu() : OnCommand(id); });
        row->addWidget(button);
        buttons_[i] = button;
    }
    layout->addLayout(row);
    SetContent(content);
    drawAllCells();
    return CInitDialogBar::OnInitDialogBar();
}

void CSwatchBar::drawCell(int cell, bool outlineOnly)
{
    QPainter painter(&grid_);
    const QColor face = palette().color(QPalette::Button);
    const QRect r = CellRect(cell);
    // The cell shrunk by one pixel on each side, so a frame of the background stays between cells.
    const QRect inner(r.left() + 1, r.top() + 1, r.width() - 2, r.height() - 2);
    const bool marked = cell < kUsableCells && marks[cell];
    if (!outlineOnly)
        painter.fillRect(inner, cell < int(entryCount) ? entryColor(entries[cell]) : face);
    painter.setPen(marked ? QColor(Qt::white) : face);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(inner.adjusted(0, 0, -1, -1));
}

void CSwatchBar::drawAllCells()
{
    if (grid_.isNull())
        return;
    grid_.fill(palette().color(QPalette::Button));
    for (int cell = 0; cell < kAllCells; ++cell)
        drawCell(cell, false);
    if (gridWindow_)
        gridWindow_->repaint();
    for (QToolButton* button : buttons_)
        if (button)
            button->setEnabled(IsCommandEnabled(button->objectName().toUInt()));
}

void CSwatchBar::drawCellOutlines()
{
    if (grid_.isNull())
        return;
    for (int cell = 0; cell < kAllCells; ++cell)
        drawCell(cell, true);
    if (gridWindow_)
        gridWindow_->repaint();
    for (QToolButton* button : buttons_)
        if (button)
            button->setEnabled(IsCommandEnabled(button->objectName().toUInt()));
}

void CSwatchBar::OnLButtonDown(QPoint point, Qt::KeyboardModifiers modifiers)
{
    clickArmed = false;
    const int k = HitTest(point);
    // An empty cell has no colour to give; a click there changes nothing.
    if (k < 0 || k >= int(entryCount))
        return;
    const bool plain = ClickCell(k, modifiers & Qt::ShiftModifier, modifiers & Qt::ControlModifier);
    drawCellOutlines();
    if (plain) {
        const platform::COLORREF colour = entryRef(entries[k]);
        GetEngineSettings().foregroundColor = colour;
        sendToMainWindow(WM_FOREGROUNDCOLORCHANGED, colour);
    }
}

void CSwatchBar::OnRButtonDown(QPoint point)
{
    clickArmed = false;
    const int k = HitTest(point);
    if (k < 0 || k >= int(entryCount))
        return;
    const platform::COLORREF colour = entryRef(entries[k]);
    GetEngineSettings().backgroundColor = colour;
    sendToMainWindow(WM_BACKGROUNDCOLORCHANGED, colour);
    emit showColorInfo(colour, k);
}

void CSwatchBar::OnLButtonDblClk(QPoint)
{
    if (clickArmed)
        editCurrentColor();
}

void CSwatchBar::editCurrentColor()
{
    if (currentEntry < 0 || currentEntry >= int(entryCount))
        return;
    platform::COLORREF colour = entryRef(entries[currentEntry]);
    if (!ChooseColorSheet(&colour))
        return;
    RecolorCurrentEntry(colour);
    drawAllCells();
    ApplyColorTable();
}

bool CSwatchBar::IsCommandEnabled(unsigned command) const
{
    switch (command) {
    case ID_SWATCH_ADD: return entryCount < kUsableCells;
    case ID_SWATCH_DELETE:
    case ID_SWATCH_WEB: return currentEntry != -1;
    default: return true;
    }
}

void CSwatchBar::addColor()
{
    if (entryCount >= kUsableCells)
        return;
    clearMarks();
    currentEntry = -1;
    for (int i = int(entryCount); i > 0; --i)
        entries[i] = entries[i - 1];
    const platform::COLORREF fg = GetEngineSettings().foregroundColor;
    entries[0].peRed = platform::GetRValue(fg);
    entries[0].peGreen = platform::GetGValue(fg);
    entries[0].peBlue = platform::GetBValue(fg);
    ++entryCount;
    drawAllCells();
    ApplyRemap();
}

void CSwatchBar::deleteColors()
{
    RemoveMarkedEntries();
    drawAllCells();
    ApplyRemap();
}

void CSwatchBar::shiftToWebSafe()
{
    // Selected swatches move to their nearest web-safe colours, and those web safe already
    // leave the set, as in the colour-table editors.
    SnapMarkedEntriesToWebSafe();
    deleteColors();
}

void CSwatchBar::loadWebSafe()
{
    entries.fill({});
    LoadWebSafeEntries();
    drawAllCells();
    ApplyRemap();
    platform::WriteProfileInt(defaultSection(), "swatch type", 1);
}

void CSwatchBar::loadHalftone()
{
    platform::LOGPALETTE& block = GetEngineSettings().masterPalette;
    GetHalftonePaletteEntries(&block);
    readEntriesFrom(block);
    currentEntry = -1;
    drawAllCells();
    ApplyRemap();
    platform::WriteProfileInt(defaultSection(), "swatch type", 0);
}

void CSwatchBar::sort(unsigned command)
{
    if (!SortEntries(command))
        return;
    drawAllCells();
    ApplyRemap();
}

void CSwatchBar::rememberFile(const std::string& path)
{
    const std::string section = defaultSection();
    platform::WriteProfileInt(section, "swatch type", 2);
    platform::WriteProfileString(section, "swatch file", path);
}

bool CSwatchBar::LoadSwatches(const std::string& path)
{
    if (!ShowPaletteFileStatus(ReadEntriesFromFile(path)))
        return false;
    rememberFile(path);
    // No swatch of the loaded set is the current one; the buttons drawn next show it.
    currentEntry = -1;
    drawAllCells();
    ApplyRemap();
    return true;
}

bool CSwatchBar::SaveSwatches(const std::string& path)
{
    if (!SavePaletteFile(path, entries.data(), entryCount)) {
        platform::MessageBox("Unable to open file for writing");
        return false;
    }
    rememberFile(path);
    return true;
}

void CSwatchBar::loadOrSave(bool load)
{
    const std::optional<std::string> path = ChoosePaletteFile(this, !load);
    if (!path)
        return;
    if (load)
        LoadSwatches(*path);
    else
        SaveSwatches(*path);
}

void CSwatchBar::OnCommand(unsigned command)
{
    switch (command) {
    case ID_SWATCH_ADD: addColor(); return;
    case ID_SWATCH_DELETE: deleteColors(); return;
    case ID_SWATCH_WEB: shiftToWebSafe(); return;
    case ID_SWATCH_SELECT_ALL:
    case ID_SWATCH_SELECT_WEB:
    case ID_SWATCH_SELECT_NON_WEB:
    case ID_SWATCH_DESELECT:
        for (unsigned i = 0; i < kUsableCells; ++i) {
            if (command == ID_SWATCH_DESELECT)
                marks[i] = false;
            else if (i < entryCount) {
                if (command == ID_SWATCH_SELECT_ALL)
                    marks[i] = true;
                else
                    marks[i] = IsWebSafeColor(entries[i]) == (command == ID_SWATCH_SELECT_WEB);
            }
        }
        currentEntry = -1;
        drawCellOutlines();
        return;
    case ID_SWATCH_LOAD_WEB: loadWebSafe(); return;
    case ID_SWATCH_LOAD_HALFTONE: loadHalftone(); return;
    case ID_SWATCH_LOAD: loadOrSave(true); return;
    case ID_SWATCH_SAVE: loadOrSave(false); return;
    case ID_SWATCH_SORT_FLAGS:
    case ID_SWATCH_SORT_HUE:
    case ID_SWATCH_SORT_LUMINANCE: sort(command); return;
    default: return;
    }
}

void CSwatchBar::OnMoreMenu()
{
    QMenu menu(this);
    const struct {
        const char* text;
        unsigned command;
    } items[] = {
        { "Select All Colors", ID_SWATCH_SELECT_ALL },
        { "Select All Web Safe Colors", ID_SWATCH_SELECT_WEB },
        { "Select All Non-Web Safe Colors", ID_SWATCH_SELECT_NON_WEB },
        { "Deselect All Colors", ID_SWATCH_DESELECT },
        { nullptr, 0 },
        { "Load Web Safe Swatches", ID_SWATCH_LOAD_WEB },
        { "Load Windows Swatches", ID_SWATCH_LOAD_HALFTONE },
        { "Load Swatches...", ID_SWATCH_LOAD },
        { "Save Swatches...", ID_SWATCH_SAVE },
        { nullptr, 0 },
        { "Sort by Hue", ID_SWATCH_SORT_HUE },
        { "Sort by Luminance", ID_SWATCH_SORT_LUMINANCE },
    };
    for (const auto& item : items) {
        if (!item.text) {
            menu.addSeparator();
            continue;
        }
        menu.addAction(item.text)->setData(item.command);
    }
    QToolButton* more = buttons_[3];
    const QPoint at = more ? more->mapToGlobal(QPoint(more->width(), 0)) : QCursor::pos();
    if (QAction* chosen = menu.exec(at))
        OnCommand(chosen->data().toUInt());
}

void CSwatchBar::CommitToMasterPalette()
{
    CopyEntriesToMasterPalette(*this);
}

void CSwatchBar::applyToDocument(bool remap)
{
    modified = true;
    if (!linkedDocument_)
        return;
    CImageViewIndex* view = ImageViewIndexOf(*linkedDocument_);
    CDibImage* picture = view ? view->preview() : nullptr;
    if (!before_.taken) {
        const OptimizeSettings& optimize = *linkedDocument_->optimize;
        before_.taken = true;
        before_.hadPalette = optimize.customPalette != nullptr;
        if (before_.hadPalette)
            before_.palette = *optimize.customPalette;
        before_.paletteType = optimize.paletteType;
        before_.preview = picture && picture->dib ? DuplicateDib(picture->dib) : nullptr;
    }
    CommitToMasterPalette();
    linkedDocument_->ApplyMasterPalette();
    if (!picture)
        return;
    HPALETTE palette = platform::CreatePalette(&GetEngineSettings().masterPalette);
    const bool changed = (remap ? picture->RemapToPalette(palette) : picture->SetColorTable(palette)) != 0;
    platform::DeletePalette(palette);
    if (changed)
        view->update();
}

void CSwatchBar::RevertDocument()
{
    if (!modified || !linkedDocument_ || !before_.taken)
        return;
    OptimizeSettings& optimize = *linkedDocument_->optimize;
    if (before_.hadPalette)
        optimize.SetCustomPalette(before_.palette);
    else
        optimize.FreeCustomPalette();
    optimize.paletteType = before_.paletteType;
    if (optimize.window && optimize.window->IsShown())
        optimize.window->SelectPaletteTypeInList(before_.paletteType);
    if (CImageViewIndex* view = ImageViewIndexOf(*linkedDocument_)) {
        if (before_.preview)
            view->SetImage(DuplicateDib(before_.preview));
        view->update();
    }
    forgetDocumentBefore();
}

void CSwatchBar::closeEvent(QCloseEvent* event)
{
    hide();
    platform::WriteProfileInt(defaultSection(), "color swatch", 0);
    event->accept();
    emit barClosed();
}

void CSwatchBar::hideEvent(QHideEvent* event)
{
    CInitDialogBar::hideEvent(event);
    if (!event->spontaneous())
        emit barHidden();
}

} // namespace engine
