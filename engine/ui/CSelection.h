// The marching ants of an editing view: the selection outline drawn as dots whose dash moves
// every 300 ms, on an overlay above the view's picture.
#pragma once

#include "engine/pixel/marching_ants.h"

#include <QObject>
#include <QTimer>

namespace engine {

class CImageObjectView;

class CSelection : public QObject {
    Q_OBJECT
public:
    explicit CSelection(CImageObjectView* view);
    ~CSelection() override;

    // Goes to waiting (15 ms) unless paused; with the flag the outline is rebuilt first.
    void Start(bool recomputeOutline);
    // The first tick: rebuilds the outline when asked, draws all of it and starts marching;
    // false without an outline.
    bool StartMarching();
    void March();
    void Pause();
    void Resume();
    // Stops and erases the ants.
    void Stop();
    void ToggleHidden();
    void KillTimers();
    // False when the outline drawn is not the one the selection, the zoom and the scroll
    // position give now; true while a rebuild is pending anyway.
    bool ShowsCurrentOutline() const;

    bool running() const { return running_; }
    bool hidden() const { return hidden_; }
    int phase() const { return phase_; }
    int pauseCount() const { return pauseCount_; }
    bool recompute() const { return recompute_; }
    const AntsBuckets& buckets() const { return buckets_; }

    static constexpr int kSpeed = 300;
    static constexpr int kWaitTimer = 10826;
    static constexpr int kMarchTimer = 10824;

private:
    void GenerateSegments();
    std::vector<ScreenSegment> CurrentSegments() const;
    void FreeBuffers();
    void Draw();

    CImageObjectView* view_;
    std::vector<ScreenSegment> segments_;
    AntsBuckets buckets_;
    int phase_ = 0;
    bool running_ = false;
    int pauseCount_ = 0;
    bool recompute_ = true;
    bool hidden_ = false;
    QTimer wait_;
    QTimer march_;
};

} // namespace engine
