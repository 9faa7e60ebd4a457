// The editing view of a document frame. Here it is made, updated once and destroyed with its
// frame, converts canvas to client coordinates and shows the selection's marching ants on an
// overlay; painting the picture and the tools' input are the editing view's own work.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <memory>

namespace engine {

class CImageDoc;
class CSelection;

class CImageObjectView : public QWidget {
    Q_OBJECT
public:
    explicit CImageObjectView(CImageDoc& document, QWidget* parent = nullptr);
    ~CImageObjectView() override;

    CImageDoc& GetDocument() const { return document_; }
    void OnInitialUpdate() { initialUpdateDone_ = true; }
    bool initialUpdateDone() const { return initialUpdateDone_; }

    // The client point of canvas pixel (x, y): trunc(x * zoom) - scroll + origin.
    QPoint CanvasToClient(int x, int y) const;
    float zoom = 1.0f;
    QPoint scroll;
    QPoint origin;

    // The marching ants (made on first use) and the layer they are drawn on.
    CSelection* Selection();
    QImage& AntsOverlay();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CImageDoc& document_;
    bool initialUpdateDone_ = false;
    std::unique_ptr<CSelection> selection_;
    QImage overlay_;
};

} // namespace engine
