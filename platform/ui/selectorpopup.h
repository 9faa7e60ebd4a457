// The drop-down grid of the small picker buttons (brush, pattern, and colour in the main
// program): the cells of an image strip, or without one the system palette's colours, with an
// optional name line for the cell under the mouse.
#pragma once

#include "platform/gdi.h"

#include <QFont>
#include <QImage>
#include <QStringList>
#include <QWidget>

namespace platform {

class CSelectorPopup : public QWidget {
    Q_OBJECT
public:
    explicit CSelectorPopup(QWidget* owner);

    // False when the grid is already made, and for a cell count below 1 (the strip is shared out
    // among the cells).
    bool Create(int x, int y, int columns, int rows, const QImage& strip, int count, const QString& tips);
    bool IsCreated() const { return m_created; }
    void SetSelection(int cell) { m_highlight = cell; }
    int Highlight() const { return m_highlight; }
    void SetStripBitmap(const QImage& strip) { m_strip = strip; }
    // One tip per ';'-ended part; text after the last ';' is left out. Empty text changes nothing.
    void SetTipList(const QString& text);
    void SetTipAt(const QString& text, int cell);
    const QStringList& Tips() const { return m_tips; }
    COLORREF GetCellColor(int cell) const;
    // The box of a cell and the cell under a point (-1 for none).
    QRect CellBox(int cell) const;
    int HitTest(QPoint point) const;

signals:
    // A cell was picked: the value (the cell, or its colour in colour mode) and the cell.
    void itemChanged(int value, int cell);
    // A right click: the highlighted cell and the screen point, for the owner's menu.
    void patternMenu(int cell, QPoint screen);
    // The grid lost the focus with the mouse away from its owner and closed without a pick.
    void closedWithoutPick();

protected:
    void showEvent(QShowEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int nameLineHeight() const;
    void onFocusLost();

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

} // namespace platform
