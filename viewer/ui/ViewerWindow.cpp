// The viewer's window: banner, perspective wall with page turns, and the full-size photo.
#include "viewer/ui/ViewerWindow.h"

#include "platform/png.h"

#include <QFile>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTransform>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace viewer {

namespace {

// Photos on the wall are read no larger than this, whatever cell size the list asks for.
constexpr int kMaxCellImageSide = 1024;
// The banner image is read no larger than this.
constexpr int kMaxLogoSide = 2048;
// Wheel travel that turns one page. Qt's angleDelta counts eighths of a degree, so 120 is 15
// degrees, one notch of a common mouse.
constexpr int kWheelStep = 120;

QColor Colour(unsigned rgb)
{
    return QColor::fromRgb(static_cast<QRgb>(0xFF000000u | rgb));
}

// Blends each channel linearly: share 0 gives `a`, 1 gives `b`. With the default colours a share
// of 0.12 takes a channel from 16 to 16 + 224 * 0.12, about 43.
QColor Mix(const QColor& a, const QColor& b, double share)
{
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * share),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * share),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * share));
}

// Reads a picture, scaled down on reading to fit `limit` when it is larger.
QImage ReadPicture(const QString& path, QSize limit)
{
    // This check comes before Qt opens the file. A failure gives a null image, the same result as
    // a picture Qt cannot read, so callers need only test isNull().
    if (!platform::PngChunksFitFile(QFile::encodeName(path).toStdString()))
        return {};
    QImageReader reader(path);
    // Applies the orientation stored in the photo's metadata, so sideways camera pictures come out
    // upright.
    reader.setAutoTransform(true);
    // Taken from the header without decoding the pixels. Some formats give no size here; such a
    // picture is read unscaled.
    const QSize size = reader.size();
    // A 6000x4000 picture with a limit of 640x480 is read as 640x426. A very long, thin one could
    // round to a side of 0, which expandedTo lifts to 1.
    if (size.isValid() && (size.width() > limit.width() || size.height() > limit.height()))
        reader.setScaledSize(size.scaled(limit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return reader.read();
}

// `inner` of the given aspect, as large as fits in `outer` and centred in it.
QRectF FitCentred(QSizeF inner, const QRectF& outer)
{
    // A 640x426 photo in a 640x480 cell keeps its size and starts 27 below the cell's top.
    const QSizeF size = inner.scaled(outer.size(), Qt::KeepAspectRatio);
    return QRectF(outer.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

} // namespace

// The wall in its own plane, turned about its vertical centre line and seen from a camera in
// front of it; `scale` and `centre` fit the wall at rest into the window.
struct ViewerWindow::Projection {
    // These lengths are in the list's pixels; only `scale` turns them into window pixels.
    double cellWidth = 0;
    double cellHeight = 0;
    double gap = 0;
    double wallWidth = 0;
    double wallHeight = 0;
    // From the camera to the wall's centre line. WallProjection sets it to 1.2 times the longer
    // side W, so the nearest edge is still at least 1.2W - 0.5W = 0.7W away and Project never
    // divides by zero.
    double distance = 1;
    double scale = 1;
    // The window point where the wall's own centre lands.
    QPointF centre;

    // `u` runs right and `v` down from the wall's centre; `angle` is in radians, and a positive
    // one pushes the right side away. At distance 1200 and 25 degrees, u = 500 lands at about x =
    // 385, while u = -500 comes nearer and lands at about -550.
    QPointF Project(double u, double v, double angle) const
    {
        const double depth = distance + u * std::sin(angle);
        const double k = distance / depth;
        return centre + QPointF(u * std::cos(angle) * k, v * k) * scale;
    }
};

ViewerWindow::ViewerWindow(const std::string& folder, QWidget* parent) : QWidget(parent), folder_(folder)
{
    // Without tracking, Qt sends move events only while a button is held, and hovering would not
    // move the selection.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(QStringLiteral("tessaline3d"));
    // Must precede the animation and the banner timer, which take their durations from it.
    settings_ = ReadViewerSettings(folder_ + "/" + kSettingsFileName);

    flip_ = new QVariantAnimation(this);
    flip_->setStartValue(0.0);
    flip_->setEndValue(1.0);
    flip_->setDuration(settings_.flipTime);
    flip_->setEasingCurve(QEasingCurve::InOutSine);
    // Each step stores the eased progress and repaints; PaintWall works out the page and its angle
    // from that number alone.
    connect(flip_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        flipProgress_ = value.toDouble();
        update();
    });
    // PaintWall treats exactly 1.0 as a wall at rest, so the end value is set outright.
    connect(flip_, &QVariantAnimation::finished, this, [this] {
        flipProgress_ = 1.0;
        update();
    });
    bannerTimer_.setSingleShot(true);
    connect(&bannerTimer_, &QTimer::timeout, this, &ViewerWindow::ShowWall);

    PhotoListResult result = ReadPhotoList(folder_ + "/" + kPhotoListName);
    // Without a list only the text for the screen is kept. `list_` stays empty, and ShowWall,
    // ShowPhoto and TurnPage test it before acting.
    if (!result.list) {
        message_ = QString::fromStdString(result.error);
        return;
    }
    list_ = std::move(result.list);
    if (!list_->name.empty())
        setWindowTitle(QString::fromStdString(list_->name));
    if (!list_->logo.empty())
        logo_ = ReadPicture(PathOf(list_->logo), QSize(kMaxLogoSide, kMaxLogoSide));
    // -1 means no selection: ShowPhoto refuses it and PaintWall draws no frame for it.
    current_ = list_->photos.empty() ? -1 : 0;
    // A BannerTime of 0 skips the banner and opens on the wall.
    if (settings_.bannerTime > 0) {
        mode_ = Mode::Banner;
        bannerTimer_.start(settings_.bannerTime);
    } else {
        mode_ = Mode::Wall;
    }
}

int ViewerWindow::CellsPerPage() const
{
    // PageCount divides by this product, so a list must have at least one column and one row.
    return list_ ? static_cast<int>(list_->columns * list_->rows) : 0;
}

int ViewerWindow::PageCount() const
{
    if (!list_)
        return 0;
    const int photos = static_cast<int>(list_->photos.size());
    // Rounds up: 45 photos at 20 cells give (45 + 19) / 20 = 3 pages. An empty list still has one
    // page, so the wall can be drawn.
    return std::max(1, (photos + CellsPerPage() - 1) / CellsPerPage());
}

bool ViewerWindow::Flipping() const
{
    return flip_->state() == QAbstractAnimation::Running;
}

QString ViewerWindow::PathOf(const std::string& name) const
{
    return QString::fromStdString(folder_ + "/" + name);
}

void ViewerWindow::ShowWall()
{
    if (!list_)
        return;
    // A key or click can end the banner early; a timer left running would call ShowWall later and
    // close a photo opened meanwhile.
    bannerTimer_.stop();
    // Frees the full-size picture, which the wall does not use.
    photo_ = QImage();
    mode_ = Mode::Wall;
    update();
}

void ViewerWindow::ShowPhoto(int index)
{
    // Also catches Enter on an empty wall, where `current_` is -1.
    if (!list_ || index < 0 || index >= static_cast<int>(list_->photos.size()))
        return;
    bannerTimer_.stop();
    // The selection follows the opened photo, so the wall frames it on return and PaintPhoto can
    // name it if it cannot be read.
    current_ = index;
    // As large as the screen can use; a picture larger still is read scaled down.
    photo_ = ReadPicture(PathOf(list_->photos[static_cast<std::size_t>(index)]), QSize(8192, 8192));
    // Entered even when reading failed; PaintPhoto then shows a message instead.
    mode_ = Mode::Photo;
    update();
}

void ViewerWindow::TurnPage(int direction)
{
    if (!list_ || mode_ != Mode::Wall)
        return;
    const int target = page_ + (direction < 0 ? -1 : 1);
    // Paging stops at the first and last page; it does not wrap round.
    if (target < 0 || target >= PageCount())
        return;
    // A turn may come while another runs. The new one starts over, from the page the last one was
    // heading for.
    flip_->stop();
    previousPage_ = page_;
    page_ = target;
    flipDirection_ = direction < 0 ? -1 : 1;
    // Selects the new page's first photo: with 20 cells, page index 2 selects photo 40.
    current_ = std::min(page_ * CellsPerPage(), static_cast<int>(list_->photos.size()) - 1);
    // Keep the photos of this page and its neighbours, so paging back and forth reads nothing.
    const int first = (page_ - 1) * CellsPerPage();
    const int last = (page_ + 2) * CellsPerPage();
    // `last` is exclusive: with 20 cells, page index 3 keeps photos 40 to 99. The page being left
    // is always a neighbour, so its photos stay for the turn.
    std::erase_if(cellImages_, [&](const auto& entry) { return entry.first < first || entry.first >= last; });
    if (list_->flip) {
        flipProgress_ = 0.0;
        flip_->start();
    } else {
        flipProgress_ = 1.0;
    }
    update();
}

// Needs a list. It is worked out anew from the window's size on each call, so resizing leaves
// nothing stale.
ViewerWindow::Projection ViewerWindow::WallProjection() const
{
    Projection p;
    p.cellWidth = list_->width;
    p.cellHeight = list_->height;
    p.gap = 0.06 * std::min(p.cellWidth, p.cellHeight);
    // There is one more gap than there are columns, as the wall has a margin at both ends. Cells
    // of 640x480 have a gap of 28.8, so 20 columns make 20 * 668.8 + 28.8 = 13404.8.
    p.wallWidth = list_->columns * (p.cellWidth + p.gap) + p.gap;
    p.wallHeight = list_->rows * (p.cellHeight + p.gap) + p.gap;
    // Far enough that no turn brings any part of the wall behind the camera.
    p.distance = 1.2 * std::max(p.wallWidth, p.wallHeight);

    const double tilt = settings_.tilt * std::numbers::pi / 180.0;
    // The projection keeps straight lines straight, so the four corners bound the whole tilted
    // wall. They are measured while `scale` is still 1 and `centre` is the origin.
    QPolygonF corners;
    for (double u : { -p.wallWidth / 2, p.wallWidth / 2 }) {
        for (double v : { -p.wallHeight / 2, p.wallHeight / 2 })
            corners << p.Project(u, v, tilt);
    }
    const QRectF bounds = corners.boundingRect();
    // Cells are shown at the list's size where the wall fits, smaller where it does not, never
    // larger: the photos are read at that size.
    const double room = 0.9;
    p.scale = std::min({ 1.0, room * width() / std::max(1.0, bounds.width()),
                         room * height() / std::max(1.0, bounds.height()) });
    // The near side looks larger, so the tilted wall is not centred on its own middle. If it spans
    // -550 to 385, its bounds centre at about -82, and at scale 0.5 `centre` moves 41 pixels right
    // to balance it.
    p.centre = QPointF(width() / 2.0, height() / 2.0) - bounds.center() * p.scale;
    return p;
}

// Corners run clockwise from the top left. PaintPage lists its flat cell in the same order, and
// the two are paired corner by corner.
QPolygonF ViewerWindow::CellQuadAt(const Projection& p, double angle, int cell) const
{
    // Cells fill row by row: with 20 columns, cell 43 is column 3 of row 2, both counted from 0.
    const int column = cell % static_cast<int>(list_->columns);
    const int row = cell / static_cast<int>(list_->columns);
    const double u = -p.wallWidth / 2 + p.gap + column * (p.cellWidth + p.gap);
    const double v = -p.wallHeight / 2 + p.gap + row * (p.cellHeight + p.gap);
    return QPolygonF({ p.Project(u, v, angle), p.Project(u + p.cellWidth, v, angle),
                       p.Project(u + p.cellWidth, v + p.cellHeight, angle), p.Project(u, v + p.cellHeight, angle) });
}

// `cell` is a position on the page, not a photo index; one outside the page gives an empty
// polygon.
QPolygonF ViewerWindow::CellQuad(int cell) const
{
    if (!list_ || cell < 0 || cell >= CellsPerPage())
        return {};
    return CellQuadAt(WallProjection(), settings_.tilt * std::numbers::pi / 180.0, cell);
}

int ViewerWindow::CellAt(const QPointF& point) const
{
    // During a turn the cells are not where the resting projection puts them, so nothing is hit.
    if (!list_ || mode_ != Mode::Wall || Flipping())
        return -1;
    const Projection p = WallProjection();
    const double tilt = settings_.tilt * std::numbers::pi / 180.0;
    for (int cell = 0; cell < CellsPerPage(); ++cell) {
        const int index = page_ * CellsPerPage() + cell;
        // The last page may be partly filled; its empty cells cannot be selected.
        if (index >= static_cast<int>(list_->photos.size()))
            break;
        if (CellQuadAt(p, tilt, cell).containsPoint(point, Qt::OddEvenFill))
            return index;
    }
    return -1;
}

// Reads a photo on first request, which happens while painting. `index` must be valid, and the
// reference lasts only until TurnPage drops the entry.
const QImage& ViewerWindow::CellImage(int index)
{
    auto found = cellImages_.find(index);
    if (found == cellImages_.end()) {
        const QSize limit(std::min<int>(static_cast<int>(list_->width), kMaxCellImageSide),
                          std::min<int>(static_cast<int>(list_->height), kMaxCellImageSide));
        // A null image is stored too, so an unreadable file is not tried again at each repaint.
        found = cellImages_.emplace(index, ReadPicture(PathOf(list_->photos[static_cast<std::size_t>(index)]), limit))
                    .first;
    }
    return found->second;
}

void ViewerWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    painter.fillRect(rect(), Colour(settings_.background));
    switch (mode_) {
    case Mode::Message:
        PaintMessage(painter, message_);
        break;
    case Mode::Banner:
        PaintBanner(painter);
        break;
    case Mode::Wall:
        PaintWall(painter);
        break;
    case Mode::Photo:
        PaintPhoto(painter);
        break;
    }
}

void ViewerWindow::PaintMessage(QPainter& painter, const QString& text)
{
    QFont font = painter.font();
    font.setPixelSize(std::max(12, height() / 30));
    painter.setFont(font);
    painter.setPen(Colour(settings_.text));
    painter.drawText(rect().adjusted(width() / 10, 0, -width() / 10, 0), Qt::AlignCenter | Qt::TextWordWrap, text);
}

void ViewerWindow::PaintBanner(QPainter& painter)
{
    // Null both when the list names no logo and when the logo could not be read.
    if (!logo_.isNull()) {
        const QRectF room = QRectF(rect()).adjusted(width() * 0.1, height() * 0.1, -width() * 0.1, -height() * 0.1);
        QSizeF size = logo_.size();
        // A large logo shrinks to the middle 80 percent of the window; a small one is not
        // enlarged.
        if (size.width() > room.width() || size.height() > room.height())
            size = size.scaled(room.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(room.center() - QPointF(size.width() / 2, size.height() / 2), size), logo_);
        return;
    }
    // A text banner, or the project's name when the banner image cannot be shown.
    QString title = QString::fromStdString(list_->title);
    const QString subtitle = QString::fromStdString(list_->subtitle);
    if (title.isEmpty() && subtitle.isEmpty())
        title = QString::fromStdString(list_->name);
    painter.setPen(Colour(settings_.text));
    QFont font = painter.font();
    font.setPixelSize(std::max(14, height() / 9));
    font.setBold(true);
    painter.setFont(font);
    // The title sits on the bottom of its area and the subtitle hangs from the top of its own, so
    // longer texts grow apart. In a window 768 high the title ends at 422 and the subtitle starts
    // at 445.
    const QRect titleRoom(0, 0, width(), height() * 55 / 100);
    painter.drawText(titleRoom, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap, title);
    font.setPixelSize(std::max(10, height() / 20));
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(QRect(0, height() * 58 / 100, width(), height() * 42 / 100),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, subtitle);
}

void ViewerWindow::PaintWall(QPainter& painter)
{
    const Projection p = WallProjection();
    const double tilt = settings_.tilt * std::numbers::pi / 180.0;
    const double half = std::numbers::pi / 2;
    if (flipProgress_ < 1.0) {
        // A revolving turn: the old page swings edge-on, the new one swings in from the other edge.
        const double s = flipProgress_ < 0.5 ? flipProgress_ * 2 : flipProgress_ * 2 - 1;
        // With a tilt of 25 degrees, a forward turn takes the old page from 25 to 90 and the new
        // one from -90 to 25. Going back, the signs of the 90s swap.
        const double edge = flipDirection_ * half;
        if (flipProgress_ < 0.5)
            PaintPage(painter, p, previousPage_, tilt + (edge - tilt) * s);
        else
            PaintPage(painter, p, page_, -edge + (tilt + edge) * s);
    } else {
        PaintPage(painter, p, page_, tilt);
        // The selection's place on this page; its frame is drawn only at rest.
        const int cell = current_ - page_ * CellsPerPage();
        if (current_ >= 0 && cell >= 0 && cell < CellsPerPage()) {
            painter.setPen(QPen(Colour(settings_.text), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawPolygon(CellQuadAt(p, tilt, cell));
        }
    }
    QFont font = painter.font();
    font.setPixelSize(std::max(10, height() / 40));
    painter.setFont(font);
    painter.setPen(Mix(Colour(settings_.background), Colour(settings_.text), 0.6));
    painter.drawText(rect().adjusted(8, 8, -12, -8), Qt::AlignRight | Qt::AlignBottom,
                     QStringLiteral("%1 / %2").arg(page_ + 1).arg(PageCount()));
}

void ViewerWindow::PaintPage(QPainter& painter, const Projection& p, int page, double angle)
{
    const QColor cellColour = Mix(Colour(settings_.background), Colour(settings_.text), 0.12);
    const int photos = static_cast<int>(list_->photos.size());
    for (int cell = 0; cell < CellsPerPage(); ++cell) {
        const QPolygonF quad = CellQuadAt(p, angle, cell);
        painter.setPen(Qt::NoPen);
        painter.setBrush(cellColour);
        // Drawn before the photo is looked up, so empty cells and unreadable photos still show as
        // plain tiles.
        painter.drawPolygon(quad);
        const int index = page * CellsPerPage() + cell;
        if (index >= photos)
            continue;
        const QImage& image = CellImage(index);
        if (image.isNull())
            continue;
        // The photo keeps its shape inside the cell; the cell's plane maps it onto the screen.
        const QRectF cellRect(0, 0, p.cellWidth, p.cellHeight);
        const QRectF fitted = FitCentred(image.size(), cellRect);
        const QPolygonF flat({ cellRect.topLeft(), cellRect.topRight(), cellRect.bottomRight(), cellRect.bottomLeft() });
        QTransform toCell;
        if (!QTransform::quadToQuad(flat, quad, toCell))
            continue; // edge-on
        // Maps image pixels into the cell, scaling first and then moving. A photo read at 1024
        // wide for a cell 2048 wide is stretched by 2 here.
        const QTransform toFitted = QTransform::fromTranslate(fitted.x(), fitted.y())
                                        .scale(fitted.width() / image.width(), fitted.height() / image.height());
        // The next cell's quad is already in window coordinates, so this photo's transform must
        // not outlive its drawing.
        painter.save();
        // Qt applies the left factor first: pixel to cell, then cell to window.
        painter.setTransform(toFitted * toCell);
        painter.drawImage(QPointF(0, 0), image);
        painter.restore();
    }
}

void ViewerWindow::PaintPhoto(QPainter& painter)
{
    if (photo_.isNull()) {
        // `current_` is valid here: ShowPhoto checked it, and hovering cannot change it because
        // CellAt returns -1 outside the wall.
        const std::string& name = list_->photos[static_cast<std::size_t>(current_)];
        PaintMessage(painter, QStringLiteral("The photo %1 cannot be shown.").arg(QString::fromStdString(name)));
        return;
    }
    QSizeF size = photo_.size();
    // Shrinks a photo larger than the window; a smaller one keeps its own size.
    if (size.width() > width() || size.height() > height())
        size = size.scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
    painter.drawImage(QRectF(QRectF(rect()).center() - QPointF(size.width() / 2, size.height() / 2), size), photo_);
}

void ViewerWindow::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Handled ahead of the modes: Escape leaves a photo for the wall, and anywhere else closes the
    // window.
    if (key == Qt::Key_Escape) {
        if (mode_ == Mode::Photo)
            ShowWall();
        else
            close();
        return;
    }
    switch (mode_) {
    case Mode::Message:
        break;
    case Mode::Banner:
        ShowWall();
        break;
    case Mode::Photo:
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_Backspace)
            ShowWall();
        break;
    case Mode::Wall:
        if (key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_PageUp)
            TurnPage(-1);
        else if (key == Qt::Key_Right || key == Qt::Key_Down || key == Qt::Key_PageDown)
            TurnPage(1);
        else if (key == Qt::Key_Return || key == Qt::Key_Enter)
            ShowPhoto(current_);
        else
            QWidget::keyPressEvent(event);
        break;
    }
}

void ViewerWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (mode_ == Mode::Banner || mode_ == Mode::Photo) {
        ShowWall();
    } else if (mode_ == Mode::Wall) {
        const int index = CellAt(event->position());
        if (index >= 0)
            ShowPhoto(index);
    }
}

void ViewerWindow::mouseMoveEvent(QMouseEvent* event)
{
    const int index = CellAt(event->position());
    // Over a gap or outside the wall the last selection stays. Repainting only on a change spares
    // a full redraw for each small movement.
    if (index >= 0 && index != current_) {
        current_ = index;
        update();
    }
}

void ViewerWindow::wheelEvent(QWheelEvent* event)
{
    if (mode_ != Mode::Wall)
        return;
    // Fine-grained wheels and touchpads send small steps, which add up here: two of 60 turn one
    // page, and any remainder waits for the next event.
    wheelDelta_ += event->angleDelta().y();
    // Rolling the wheel away from oneself goes back, towards oneself forward.
    while (wheelDelta_ >= kWheelStep) {
        wheelDelta_ -= kWheelStep;
        TurnPage(-1);
    }
    // The step is used up even when TurnPage refuses at the last page, so no backlog builds up
    // there.
    while (wheelDelta_ <= -kWheelStep) {
        wheelDelta_ += kWheelStep;
        TurnPage(1);
    }
}

} // namespace viewer
