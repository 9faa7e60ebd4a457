// The editor's swatch panel: up to 256 colours as a grid of small cells. A click makes a swatch
// the foreground colour, a right click the background colour, a double click edits it; buttons
// add the foreground colour, delete or move the selected swatches to web-safe colours, and a
// menu selects by kind, loads the web-safe or halftone set, loads and saves palette files and
// sorts.
#pragma once

#include "engine/document/ColorTable.h"
#include "engine/ui/DialogBars.h"
#include "platform/gdi.h"
#include "platform/memory.h"

#include <QImage>

#include <array>
#include <string>

class QToolButton;

namespace engine {

class CImageDoc;

constexpr unsigned IDD_SWATCH_BAR = 30248;
constexpr unsigned ID_SWATCH_MORE = 37995;
constexpr unsigned ID_SWATCH_DELETE = 37996;
constexpr unsigned ID_SWATCH_ADD = 37999;
constexpr unsigned ID_SWATCH_WEB = 38000;
constexpr unsigned ID_SWATCH_LOAD = 38001;
constexpr unsigned ID_SWATCH_SAVE = 38002;
constexpr unsigned ID_SWATCH_SORT_FLAGS = 10808;
constexpr unsigned ID_SWATCH_SORT_HUE = 10809;
constexpr unsigned ID_SWATCH_SORT_LUMINANCE = 10810;
// The menu's own commands.
constexpr unsigned ID_SWATCH_SELECT_ALL = 1;
constexpr unsigned ID_SWATCH_SELECT_WEB = 2;
constexpr unsigned ID_SWATCH_SELECT_NON_WEB = 3;
constexpr unsigned ID_SWATCH_DESELECT = 4;
constexpr unsigned ID_SWATCH_LOAD_WEB = 5;
constexpr unsigned ID_SWATCH_LOAD_HALFTONE = 6;

class CSwatchBar : public CInitDialogBar, public ColorGridState {
    Q_OBJECT
public:
    static constexpr int kColumns = 10;
    static constexpr int kRows = 26;
    static constexpr int kCellWidth = 12;
    static constexpr int kCellHeight = 9;

    explicit CSwatchBar(QWidget* parent = nullptr);
    ~CSwatchBar() override;

    // Fills the master palette from the stored swatch choice and shows it.
    bool OnInitDialogBar() override;

    // Cell k's rectangle in the grid picture; the picture sits at (1, 1) of the grid's window.
    static QRect CellRect(int cell);
    // The cell 0..259 under a point of the grid's window, -1 for none.
    static int HitTest(QPoint point);

    void OnLButtonDown(QPoint point, Qt::KeyboardModifiers modifiers);
    void OnRButtonDown(QPoint point);
    void OnLButtonDblClk(QPoint point);
    // Runs a command of the buttons and the ">" menu.
    void OnCommand(unsigned command);
    bool IsCommandEnabled(unsigned command) const;
    // The ">" menu at the button, as the user sees it.
    void OnMoreMenu();

    // Palette files: a load replaces the swatches (false, with the reader's message shown, when
    // the file cannot be read); a save writes them. Both remember the file as the swatch set.
    bool LoadSwatches(const std::string& path);
    bool SaveSwatches(const std::string& path);

    // The document whose custom optimize palette and optimize view follow the swatches; none
    // unless one is set, and whoever sets it clears it before the document closes.
    void SetLinkedDocument(CImageDoc* document);
    // The swatches become the master palette block.
    virtual void CommitToMasterPalette();
    // After the swatches changed the linked document: its optimize palette and the picture of
    // its optimize view go back to what they were before the swatches' first change. The
    // document's history is not touched (the swatches add no steps to it).
    virtual void RevertDocument();

    const QImage& GridPicture() const { return grid_; }
    QWidget* Grid() const { return gridWindow_; }

signals:
    // The information bar's WM_SHOWCOLORINFO: a right-clicked swatch's colour and index.
    void showColorInfo(platform::COLORREF colour, int index);
    // The user closed the panel (it is hidden and "color swatch" is 0).
    void barClosed();
    // The panel was hidden by the program or the user.
    void barHidden();

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fillMasterPalette();
    void readEntriesFrom(const platform::LOGPALETTE& block);
    void clearMarks() { marks.fill(false); }
    void drawAllCells();
    void drawCellOutlines();
    void drawCell(int cell, bool outlineOnly);
    void editCurrentColor();
    void addColor();
    void deleteColors();
    void shiftToWebSafe();
    void loadWebSafe();
    void loadHalftone();
    void sort(unsigned command);
    void loadOrSave(bool load);
    // Every applied change: the linked document takes the swatches as its palette, and the
    // picture of its optimize view is remapped to them or given them as its colour table.
    void ApplyRemap() { applyToDocument(true); }
    void ApplyColorTable() { applyToDocument(false); }
    void applyToDocument(bool remap);
    void rememberFile(const std::string& path);

    QImage grid_;
    QWidget* gridWindow_ = nullptr;
    CImageDoc* linkedDocument_ = nullptr;
    // The linked document as the swatches' first change found it.
    struct DocumentBefore {
        bool taken = false;
        bool hadPalette = false;
        platform::LOGPALETTE palette {};
        int paletteType = 0;
        platform::HGLOBAL preview = nullptr;
    };
    DocumentBefore before_;
    void forgetDocumentBefore();
    QToolButton* buttons_[4] = {};
    int x_ = 0, y_ = 0;
};

} // namespace engine
