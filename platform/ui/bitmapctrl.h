// A child window showing one picture at its natural size, with scroll bars when it is larger than
// the window. It draws into an off-screen image of its own, so a paint is one copy. The main
// program's pages also scroll it by dragging; the engine's preview has a sunken frame, its own
// fill under a new picture and a text in place of a missing one: those are settings here.
#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QScrollBar;

namespace platform {

class CBitmapCtrl : public QAbstractScrollArea {
public:
    explicit CBitmapCtrl(QWidget* parent = nullptr);
    ~CBitmapCtrl() override;

    // Places the control over the rectangle of the parent and makes its off-screen image, filled
    // grey; clears the centring flag and forgets any picture. False when the image cannot be made.
    virtual bool Create(const QRect& rect, QWidget* parent);
    // A new picture: scroll position reset, scroll bars fitted. A null one shows the fill and
    // the missing-picture text.
    void ShowImage(const QPixmap& bitmap);
    void SetBitmap(const QPixmap& bitmap);
    // A picture of the same size: size, offsets and scroll bars stay. A null one only repaints.
    void ReplaceBitmap(const QPixmap& bitmap);

    // When set, a picture smaller than the view in a direction is centred in that direction.
    void SetCentered(bool centre) { m_centre = centre; }
    // Dragging with the left button scrolls the picture (on unless switched off).
    void SetDragScrolling(bool drag) { m_dragScrolling = drag; }
    // What the off-screen image is filled with before a new picture or none is shown.
    void SetShowFill(const QColor& fill) { m_showFill = fill; }
    // Drawn at the top left when there is no picture to show; empty draws nothing.
    void SetMissingText(const QString& text) { m_missingText = text; }

    // The picture point shown at the view's top left (negative when centred).
    QPoint Offset() const { return { m_offsetX, m_offsetY }; }
    // The part of the control that shows the picture, without the frame and the scroll bars.
    QRect ViewRect() const { return m_view.translated(contentsRect().topLeft()); }
    QScrollBar* HorizontalBar() const { return horizontalScrollBar(); }
    QScrollBar* VerticalBar() const { return verticalScrollBar(); }
    // What a paint copies from.
    const QImage& OffScreen() const { return m_memory; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Redraw();
    void FillView(const QColor& fill);
    void Scrolled(bool horizontal, int position);
    void StepAction(QScrollBar* bar, int action);
    void PlaceBars(bool horizontal, bool vertical);

    QRect m_view; // relative to the inside of the frame
    int m_barWidth = 0;
    int m_offsetX = 0;
    int m_offsetY = 0;
    QSize m_bitmapSize;
    QPixmap m_bitmap;
    bool m_centre = false;
    bool m_dragScrolling = true;
    QColor m_showFill { 128, 128, 128 };
    QString m_missingText;
    bool m_dragging = false;
    QPoint m_last;
    QImage m_memory;
    bool m_updatingBars = false;
};

} // namespace platform
