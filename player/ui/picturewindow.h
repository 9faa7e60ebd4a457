// The show's full-screen window: the background colour with the current picture fitted on it,
// faded in, and the outline transitions played over the old picture before a new one appears.
#pragma once

#include "player/outline.h"
#include "player/slideshow.h"
#include "player/transitions.h"
#include "player/ui/loadpicture.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

namespace player {

class PictureWindow : public QWidget {
    Q_OBJECT
public:
    // Timer identifiers; 0 runs the same advance as kNextPictureTimer.
    static constexpr int kAdvanceNow = 0;
    static constexpr int kFadeTimer = 100;
    static constexpr int kNextPictureTimer = 101;
    static constexpr int kNextPictureInterval = 5000;
    // A zero interval would fire at every idle moment and the fade would pass unseen; 10 ms is
    // the shortest period usual for window timers, which gives a fade of about a tenth of a second.
    static constexpr int kFadeInterval = 10;
    static constexpr int kFadeStart = 140;
    static constexpr int kFadeStepSize = 20;

    explicit PictureWindow(Slideshow& show, QWidget* parent = nullptr);
    ~PictureWindow() override;

    // With manual timers nothing runs by itself: a test calls OnTimer() and TransitionTick().
    void SetManualTimers(bool manual) { manualTimers_ = manual; }

    // Runs the first advance; unless that ends the show, shows the window and starts the
    // five-second timer. False when the show has ended already.
    bool Start();

    // What a timer does when it fires.
    void OnTimer(int id);
    // One step of a running transition; false when none runs (any more).
    bool TransitionTick();

    bool IsTimerActive(int id) const;
    bool IsTransitionRunning() const { return transition_ != nullptr; }
    bool HasPicture() const { return !picture_.IsNull(); }
    int FadeLevel() const { return fadeLevel_; }
    // A copy of the frame on screen.
    QImage Frame() const { return frame_.copy(); }

signals:
    // A key, a click or the end of the show: the program ends.
    void quitRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct ShowTimer {
        QTimer timer;
        bool active = false;
    };

    void Advance();
    void FadeStep();
    void BeginTransition();
    void FinishTransition();
    void ShowNewPicture();
    void ComposeFrame();
    void MatchFrameToWindow();
    void Quit();
    void StartTimer(ShowTimer& timer, int interval);
    void StopTimer(ShowTimer& timer);

    Slideshow& show_;
    bool manualTimers_ = false;
    bool quitting_ = false;
    ShowPicture picture_;
    QImage scaled_; // the picture at its fitted size, made once per picture and size
    QImage frame_; // what the window shows
    int fadeLevel_ = 255;
    ShowTimer nextTimer_;
    ShowTimer fadeTimer_;
    ShowTimer transitionTimer_;
    std::unique_ptr<InvertingBuffer> transitionSurface_;
    std::unique_ptr<TransitionAnimator> transition_;
};

} // namespace player
