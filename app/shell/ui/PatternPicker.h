// The pattern picker: a button showing the current pattern that drops down a grid of all
// patterns, with a right-click menu to change a pattern or reset them all.
#pragma once

#include "platform/gdi.h"

#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <string>

namespace app {

// Commands of the grid's right-click menu.
constexpr int ID_CHANGE_PATTERN = 8867;
constexpr int ID_RESET_ALL_PATTERNS = 8868;

// The drop-down grid: cells cut from an image strip, or, without one, system palette colours.
class CWndCombo : public QWidget {
    Q_OBJECT
public:
    explicit CWndCombo(QWidget* owner);

    // False when the grid is already made; the cell count must be at least 1.
    bool Create(int x, int y, int columns, int rows, const QImage& strip, int count, const QString& tips);
    bool IsCreated() const { return m_created; }
    void SetSelection(int cell) { m_highlight = cell; }
    int Highlight() const { return m_highlight; }
    void SetStripBitmap(const QImage& strip) { m_strip = strip; }
    // One tip per ';'-ended part; text after the last ';' is left out. Empty text changes nothing.
    void SetTipList(const QString& text);
    void SetTipAt(const QString& text, int cell);
    const QStringList& Tips() const { return m_tips; }
    platform::COLORREF GetCellColor(int cell) const;
    // The box of a cell and the cell under a point (-1 for none).
    QRect CellBox(int cell) const;
    int HitTest(QPoint point) const;
    bool IsMenuBusy() const { return m_menuBusy; }

signals:
    // UM_ITEM_CHANGED: the cell (or its colour in colour mode), and the cell.
    void itemChanged(int value, int cell);
    // UM_PATTERN_MENU: the highlighted cell and the screen point of the right click.
    void patternMenu(int cell, QPoint screen);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int nameLineHeight() const;

    int m_columns = 0, m_rows = 0;
    int m_cellWidth = 0, m_cellHeight = 0;
    QColor m_background = Qt::white;
    int m_highlight = 0;
    int m_count = -1;
    QFont m_tipFont;
    QImage m_strip;
    QStringList m_tips;
    bool m_menuBusy = false;
    bool m_created = false;
};

class CButtonCombo2 : public QWidget {
    Q_OBJECT
public:
    explicit CButtonCombo2(QWidget* owner);

    // Places the button in the owner at the rectangle with the id as its name, and makes its
    // grid; the current cell is the pattern list's current pattern.
    bool SetPatternSource(const QRect& rect, int columns, int rows, const QImage& strip, int count, int controlId,
                          const QString& tips);
    void SetTips(const QString& text) { m_grid->SetTipList(text); }
    void SetTipAt(const QString& text, int cell) { m_grid->SetTipAt(text, cell); }

    CWndCombo* Grid() const { return m_grid; }
    int CurrentCell() const { return m_current; }
    int Selection() const { return m_selection; }
    bool IsDropped() const { return m_dropped; }
    const QImage& Strip() const { return m_strip; }

    // UM_ITEM_CHANGED from the grid: choose the cell.
    void OnItemChanged(int cell, int selection);
    // UM_APPLY_SELECTION: show the cell without telling anyone.
    void ApplySelection(int cell, int selection);
    // UM_REBUILD_PATTERNS.
    void RebuildPatterns();
    // UM_PATTERN_MENU: the menu for the cell at the screen point.
    void OnPatternMenu(int cell, QPoint screen);
    void ChangePattern();
    void ResetAllPatternsCommand();

    // How the menu and the file dialog ask the user; tests answer for them.
    using MenuChooser = std::function<int(QWidget* owner, QPoint screen)>;
    using FileChooser = std::function<bool(QWidget* owner, const std::string& folder, int& filterIndex, std::string& file)>;
    static MenuChooser SetMenuChooser(MenuChooser chooser);
    static FileChooser SetFileChooser(FileChooser chooser);

signals:
    // UM_PATTERN_CHOSEN: this button's id and the chosen pattern.
    void patternChosen(int controlId, int pattern);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showCell(int cell, int selection);

    int m_controlId = 0;
    CWndCombo* m_grid;
    bool m_pressed = false;
    bool m_dropped = false;
    int m_current = 0;
    int m_selection = 0;
    bool m_hover = false;
    QImage m_strip;
    QSize m_cellSize;
    int m_menuCell = 0;
};

} // namespace app
