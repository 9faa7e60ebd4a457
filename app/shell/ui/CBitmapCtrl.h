// A child window showing one picture at its natural size, with scroll bars when it is larger than
// the window and scrolling by dragging with the left button.
#pragma once

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

class QScrollBar;

namespace app {

class CBitmapCtrl : public QWidget {
public:
    explicit CBitmapCtrl(QWidget* parent = nullptr);
    ~CBitmapCtrl() override;

    // Places the control over the rectangle of the parent and makes its off-screen picture;
    // clears the centring flag. False when the off-screen picture cannot be made.
    virtual bool Create(const QRect& rect, QWidget* parent);
    // A new picture (a null one shows nothing): scroll position reset, scroll bars fitted.
    void ShowImage(const QPixmap& bitmap);
    void SetBitmap(const QPixmap& bitmap);
    // A picture of the same size: size, offsets and scroll bars stay. A null one only repaints.
    void ReplaceBitmap(const QPixmap& bitmap);

    // When set, a picture smaller than the view in a direction is centred in that direction.
    void SetCentered(bool centre) { m_centre = centre; }
    QPoint Offset() const { return { m_offsetX, m_offsetY }; }
    QRect ViewRect() const { return m_view; }
    QScrollBar* HorizontalBar() const { return m_horizontal; }
    QScrollBar* VerticalBar() const { return m_vertical; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Redraw();
    void FillView();
    void Scrolled(bool horizontal, int position);
    void PageStep(QScrollBar* bar, int action);
    void PlaceBars(bool horizontal, bool vertical);

    QRect m_view;
    int m_barWidth = 0;
    int m_offsetX = 0;
    int m_offsetY = 0;
    QSize m_bitmapSize;
    QPixmap m_bitmap;
    bool m_centre = false;
    bool m_dragging = false;
    QPoint m_last;
    QPixmap m_memory;
    QScrollBar* m_horizontal = nullptr;
    QScrollBar* m_vertical = nullptr;
    bool m_updatingBars = false;
};

} // namespace app
