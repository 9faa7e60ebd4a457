// The modal "Color Table" dialog over the engine's master palette block: a 16 x 16 grid of
// colour cells in which entries are selected, added, deleted, recoloured, moved to web-safe
// colours, sorted, and loaded from and saved to palette files. OK writes the grid back into the
// block; Cancel leaves the block as it was.
#pragma once

#include "engine/document/ColorTable.h"

#include <QDialog>
#include <QImage>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace engine {

constexpr unsigned IDD_MASTER_PALETTE = 30236;
// The "More >" menu's own commands.
constexpr unsigned ID_MASTER_SELECT_ALL = 1;
constexpr unsigned ID_MASTER_SELECT_WEB = 2;
constexpr unsigned ID_MASTER_SELECT_NON_WEB = 3;
constexpr unsigned ID_MASTER_DESELECT = 4;
constexpr unsigned ID_MASTER_LOAD_WEB = 5;

class CMasterPaletteDlg : public QDialog, public ColorGridState {
public:
    explicit CMasterPaletteDlg(QWidget* parent = nullptr);

    // The cell under a point of the window; -1 for none (the one-pixel gaps between cells too).
    static int CellAt(QPoint point);
    // Runs a command of the buttons and the "More >" menu.
    void OnCommand(unsigned command);
    // The "More >" menu as it opens.
    QMenu* BuildMoreMenu();
    // Palette files: a load replaces the entries (false, with the reader's message shown, when
    // the file cannot be read whole); a save writes them.
    bool LoadColorTable(const std::string& path);
    bool SaveColorTable(const std::string& path);

    const QImage& gridBitmap() const { return grid_; }

    // OK: the grid becomes the master palette block.
    void accept() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void DrawCell(unsigned cell, bool outlineOnly);
    void DrawAllCells();
    void DrawCellOutlines();
    void ShowEntry(int index);
    void UpdateEntryButtons();
    void UpdateAddButton();
    // Every change of the colours; without a document only `modified` records it.
    void ApplyChange();
    void EditCurrentColor();

    QImage grid_;
    QPushButton* add_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* more_ = nullptr;
    QPushButton* web_ = nullptr;
    QLineEdit* values_[4] = {}; // red, green, blue, index
    QLabel* hex_[3] = {};
};

// Runs the dialog over the master palette block (no document); true after OK, with the edited
// colours in the block. The entry point of Show Master Palette and of the Convert and Optimize
// dialog's palette editing.
bool RunMasterPaletteDialog(QWidget* parent);

} // namespace engine
