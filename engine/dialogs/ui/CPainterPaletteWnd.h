// The colour field: a two-dimensional field of one of six colour models in which the user picks
// a colour with the mouse or the keys, announcing each change to two partners and its parent.
#pragma once

#include "platform/gdi.h"
#include "platform/messages.h"

#include <QImage>
#include <QRect>
#include <QWidget>

class QPainter;

namespace engine {

constexpr platform::UINT WM_PAINTERPALETTECHANGED = 1294;

struct PAINTERPALETTENOTIFY {
    QWidget* hwndFrom;
    platform::UINT idFrom;
    platform::COLORREF colour;
};

// Sunken and raised frames and small triangles in the button colours.
class CEdgePainter {
public:
    virtual ~CEdgePainter() = default;
    // Bit 2 of flags: sunken (shadow at the top left); bit 4: a black outline inside.
    virtual void Draw3DFrame(QPainter& painter, int left, int top, int right, int bottom, int flags);
    virtual void Draw3DFrameRect(QPainter& painter, const platform::RECT& rect, int flags);
    // Directions 1..8: apex left, up, right, down, then right angles at the top left, bottom
    // left, top right, bottom right; others draw nothing.
    virtual void DrawTriangle(QPainter& painter, int x, int y, int direction, int size, platform::COLORREF pen,
        platform::COLORREF brush);
};

class CPainterPaletteWnd : public QWidget {
    Q_OBJECT
public:
    CPainterPaletteWnd();

    // Style bits as the control's template gives them; WS_VISIBLE shows it.
    bool Create(platform::DWORD style, const platform::RECT& rect, QWidget* parent, platform::UINT id);
    // 0..5; the same value changes nothing, and 0x80 added forces a reset of the same axis.
    void SetAxis(int axis);
    void SetColor(platform::COLORREF colour);
    platform::COLORREF GetColor() const;
    // The first and second receivers of the change, before the parent; null for none.
    void SetPartners(QObject* partner1, QObject* partner2);
    // Announces the colour to partner 1, partner 2 and the parent, in that order; -1 when the
    // control id is 0 or there is no parent.
    virtual long NotifyColorChanged(platform::COLORREF colour);

    int Axis() const { return m_axis; }
    int Third() const { return m_third; }
    int X() const { return m_x; }
    int Y() const { return m_y; }
    platform::UINT ControlId() const { return m_id; }
    // The field as last painted (blue, green, red bytes).
    const QImage& Dib() const { return m_dib; }

signals:
    // One emission for each receiver, naming it, in the order they are told.
    void PainterPaletteChanged(QObject* receiver, platform::UINT id, const engine::PAINTERPALETTENOTIFY& notify);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    bool inHitRect(QPoint point) const;
    void trackTo(QPoint point);
    void setUserPosition(int x, int y);
    void renderField();

    int m_axis = 5;
    int m_third = -1;
    int m_x = -1;
    int m_y = -1;
    int m_xMax = -1;
    int m_yMax = -1;
    bool m_tracking = false;
    platform::COLORREF m_colour = 0;
    QImage m_dib;
    // Right and bottom are inclusive.
    platform::RECT m_field {};
    platform::RECT m_hit {};
    platform::RECT m_client {};
    QObject* m_partner1 = nullptr;
    QObject* m_partner2 = nullptr;
    platform::UINT m_id = 0;
    CEdgePainter m_edges;
};

} // namespace engine
