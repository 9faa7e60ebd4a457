// The colour table window of a document: its colour table as a 16 x 16 grid of cells, with
// buttons to add the foreground colour, delete or snap the selected colours, and the "More >"
// menu of selections, reductions and palette files.
#pragma once

#include "engine/document/ColorTable.h"

#include <QDialog>
#include <QImage>

class QMenu;
class QPushButton;

namespace engine {

constexpr unsigned IDD_COLOR_TABLE = 155;
constexpr int IDC_TABLE_WEB = 38000;
constexpr int IDC_TABLE_ADD = 37999;
constexpr int IDC_TABLE_DELETE = 37996;
constexpr int IDC_TABLE_MORE = 37995;
inline constexpr const char* kColorTableSection = "color table";

class CColorTableDlg : public QDialog {
public:
    // The window of the document's colour table (which the document keeps).
    CColorTableDlg(QWidget* parent, CColorTable& table);

    // Reloads the grid from the master palette block and redraws it.
    void LoadPalette();
    // The first entry of exactly the colour becomes the only selected one (see the table's
    // SelectExactColor), and the grid shows it.
    void MarkExactColor(platform::COLORREF colour);
    // The entry nearest to the colour joins the selection (see the table's SelectColor).
    void MarkNearestColor(platform::COLORREF colour);
    // The cell under a point of the window, -1 for none.
    static int CellAt(QPoint point);
    // Runs a command of the buttons and the "More >" menu.
    void OnCommand(unsigned command);
    // The "More >" menu as it would open now.
    QMenu* BuildMoreMenu();

    const QImage& gridBitmap() const { return grid_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void DrawAllCells();
    void DrawCell(unsigned cell);
    void UpdateEntryButtons();
    void changed();
    // The double click's edit of the current entry through the "Select Color" sheet.
    void EditCurrentColor();
    // Takes back the document's last step and shows the palette of the optimize view's picture.
    void UndoPaletteChange();
    // The picture the document's optimize view shows, or null.
    CDibImage* IndexViewImage() const;

    CColorTable& table_;
    QImage grid_;
    QPushButton* web_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* more_ = nullptr;
    bool placed_ = false;
};

} // namespace engine
