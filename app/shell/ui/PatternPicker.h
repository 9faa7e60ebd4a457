// The pattern picker: a button showing the current pattern that drops down a grid of all
// patterns, with a right-click menu to change a pattern or reset them all.
#pragma once

#include "platform/gdi.h"
#include "platform/ui/changenews.h"
#include "platform/ui/selectorpopup.h"

#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <string>

namespace app {

// The drop-down grid of the main program's picker buttons: the one grid both programs share.
using CWndCombo = platform::CSelectorPopup;

// Commands of the grid's right-click menu.
constexpr int ID_CHANGE_PATTERN = 8867;
constexpr int ID_RESET_ALL_PATTERNS = 8868;

// The one place every picker hears that the pattern list changed (a pattern replaced, or all
// reset), so that each shows the new pictures and names, not only the one the change came from.
platform::ChangeNews& PatternListNews();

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
    // UM_REBUILD_PATTERNS; every picker does it when the pattern list changes.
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
