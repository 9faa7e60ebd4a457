// The viewer's window: the banner, then the photos as a wall of cells seen in perspective,
// paged with the keys and the wheel, and one photo full size on a click or Enter.
#pragma once

#include "viewer/PhotoList.h"
#include "viewer/ViewerSettings.h"

#include <QImage>
#include <QPolygonF>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <map>
#include <optional>
#include <string>

class QVariantAnimation;

namespace viewer {

class ViewerWindow : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Message, Banner, Wall, Photo };

    // Reads the photo list and the settings file from `folder`.
    explicit ViewerWindow(const std::string& folder, QWidget* parent = nullptr);

    Mode CurrentMode() const { return mode_; }
    // The reason shown instead of the photos when the list cannot be used.
    QString Message() const { return message_; }
    const PhotoList* List() const { return list_ ? &*list_ : nullptr; }
    const ViewerSettings& Settings() const { return settings_; }

    int Page() const { return page_; }
    int PageCount() const;
    int CellsPerPage() const;
    // The photo that Enter shows, an index into the list; -1 with none.
    int CurrentPhoto() const { return current_; }
    bool Flipping() const;
    // Where cell `cell` (0 = top left, by rows) of the page on show lies on the screen.
    QPolygonF CellQuad(int cell) const;

    // Pages back or forward (-1, 1); with the list's flip on, as an animated turn of the wall.
    void TurnPage(int direction);
    void ShowWall();
    void ShowPhoto(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct Projection;

    Projection WallProjection() const;
    QPolygonF CellQuadAt(const Projection& projection, double angle, int cell) const;
    int CellAt(const QPointF& point) const;
    const QImage& CellImage(int index);
    void PaintMessage(QPainter& painter, const QString& text);
    void PaintBanner(QPainter& painter);
    void PaintWall(QPainter& painter);
    void PaintPage(QPainter& painter, const Projection& projection, int page, double angle);
    void PaintPhoto(QPainter& painter);
    QString PathOf(const std::string& name) const;

    std::string folder_;
    std::optional<PhotoList> list_;
    ViewerSettings settings_;
    Mode mode_ = Mode::Message;
    QString message_;
    QImage logo_;
    QTimer bannerTimer_;
    int page_ = 0;
    int current_ = -1;
    // A turn in progress: the page left behind and the direction of the turn.
    int previousPage_ = 0;
    int flipDirection_ = 1;
    double flipProgress_ = 1.0;
    QVariantAnimation* flip_ = nullptr;
    // Photos fitted to one cell, by list index; only the pages near the one on show are kept.
    std::map<int, QImage> cellImages_;
    QImage photo_;
    int wheelDelta_ = 0;
};

} // namespace viewer
