// The marching ants: timers, pauses and the dash drawn onto the view's overlay.
#include "engine/ui/CSelection.h"

#include "engine/document/CImageDoc.h"
#include "engine/ui/CImageObjectView.h"

#include <algorithm>

namespace engine {

CSelection::CSelection(CImageObjectView* view)
    : view_(view)
{
    wait_.setSingleShot(true);
    connect(&wait_, &QTimer::timeout, this, [this] { StartMarching(); });
    connect(&march_, &QTimer::timeout, this, [this] { March(); });
}

CSelection::~CSelection()
{
    FreeBuffers();
}

void CSelection::Start(bool recomputeOutline)
{
    if (recomputeOutline)
        recompute_ = true;
    if (pauseCount_ > 0)
        return;
    if (running_)
        KillTimers();
    running_ = true;
    wait_.start(15);
}

bool CSelection::StartMarching()
{
    if (recompute_) {
        // Cleared first: an outline too large for memory is told of in a message box, whose
        // loop must not start the same outline again.
        recompute_ = false;
        // The dots of the outline as it was (before a scroll, say) go with it.
        if (view_)
            view_->AntsOverlay().fill(Qt::transparent);
        FreeBuffers();
        GenerateSegments();
    }
    if (segments_.empty())
        return false;
    phase_ = 0;
    Draw();
    march_.start(kSpeed);
    return true;
}

void CSelection::March()
{
    phase_ = phase_ == 7 ? 0 : phase_ + 1;
    Draw();
}

void CSelection::Pause()
{
    if (running_)
        KillTimers();
    ++pauseCount_;
}

void CSelection::Resume()
{
    if (pauseCount_ == 1) {
        running_ = true;
        wait_.start(15);
    }
    if (pauseCount_ > 0)
        --pauseCount_;
}

void CSelection::Stop()
{
    if (running_) {
        KillTimers();
        running_ = false;
    }
    // Erasing the ants is repainting the area under them without the overlay's dots.
    if (view_) {
        view_->AntsOverlay().fill(Qt::transparent);
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        view_->GetDocument().GetSelectionBox(&x1, &y1, &x2, &y2);
        const QPoint a = view_->CanvasToClient(x1 - 1, y1 - 1), b = view_->CanvasToClient(x2 + 1, y2 + 1);
        view_->update(QRect(a, b));
    }
}

void CSelection::ToggleHidden()
{
    Stop();
    hidden_ = !hidden_;
    Start(true);
}

void CSelection::KillTimers()
{
    wait_.stop();
    march_.stop();
}

std::vector<ScreenSegment> CSelection::CurrentSegments() const
{
    const std::vector<BoundarySegment>* inside = nullptr;
    const std::vector<BoundarySegment>* outside = nullptr;
    if (!view_ || !view_->GetDocument().GetSelectionBoundary(&inside, &outside) || !inside)
        return {};
    return TransformSegments(*inside, [this](int x, int y) {
        const QPoint p = view_->CanvasToClient(x, y);
        return AntsPoint { p.x(), p.y() };
    });
}

void CSelection::GenerateSegments()
{
    segments_ = CurrentSegments();
    buckets_ = RenderPoints(segments_);
}

bool CSelection::ShowsCurrentOutline() const
{
    if (recompute_)
        return true;
    const std::vector<ScreenSegment> now = CurrentSegments();
    return std::equal(
        now.begin(), now.end(), segments_.begin(), segments_.end(), [](const ScreenSegment& a, const ScreenSegment& b) {
            return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
        });
}

void CSelection::FreeBuffers()
{
    segments_ = {};
    buckets_ = {};
}

void CSelection::Draw()
{
    if (hidden_ || segments_.empty() || !view_)
        return;
    QImage& overlay = view_->AntsOverlay();
    const AntsStep step = AntsStepForPhase(phase_);
    auto paint = [&](const std::vector<int>& which, QRgb colour) {
        for (int b : which)
            for (const AntsPoint& p : buckets_[static_cast<std::size_t>(b)])
                if (overlay.valid(p.x, p.y))
                    overlay.setPixel(p.x, p.y, colour);
    };
    paint(step.white, qRgb(255, 255, 255));
    paint(step.black, qRgb(0, 0, 0));
    view_->update();
}

} // namespace engine
