// A see-through layer over a widget on which outlines are drawn inverted: the widget's own
// pixels are inverted under each shape while it paints, since a window cannot be inverted
// outside its paint event.
#pragma once

#include "app/document/DrawCore.h"

#include <QLine>
#include <QRect>
#include <QWidget>

#include <variant>
#include <vector>

namespace app {

class OutlineOverlay : public QWidget, public OutlineWindow, private OutlineCanvas {
public:
    // Covers the parent and follows its size; mouse events pass through to it.
    explicit OutlineOverlay(QWidget* parent);

    OutlineCanvas* GetOutlineCanvas() override { return this; }
    void ReleaseOutlineCanvas(OutlineCanvas*) override { }
    // Number of shapes now inverted.
    int ShapeCount() const { return int(m_shapes.size()); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Shape = std::variant<QRect, QLine>;
    void InvertFrame(const platform::RECT& rect) override;
    void InvertLine(int x1, int y1, int x2, int y2) override;
    // Inverting a shape that is already inverted puts the pixels back.
    void Toggle(const Shape& shape);

    std::vector<Shape> m_shapes;
};

} // namespace app
