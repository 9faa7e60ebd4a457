// The show's full-screen window.
#include "player/ui/picturewindow.h"

#include "player/ui/loadpicture.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace player {

// Plays the show from one off-screen image, the frame, which painting merely copies to the window.
// Each advance loads the next readable picture, then either plays an outline transition over the
// old frame or composes the new picture at once, after which a fade may raise its opacity tick by
// tick. Three timers drive the advance, the fade and the transition. While a transition runs,
// picture_ already holds the new picture but frame_ still shows the old one, so the transition has
// to be finished before anything composes or replaces the frame. A key, a click or the end of the
// show leads to Quit.
PictureWindow::PictureWindow(Slideshow& show, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint)
    , show_(show)
{
    setWindowTitle(QStringLiteral("ZarnWindow"));
    setCursor(Qt::ArrowCursor);
    // Qt need not clear the window before painting, because the frame has the window's size and
    // covers every pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    connect(&nextTimer_.timer, &QTimer::timeout, this, [this] { OnTimer(kNextPictureTimer); });
    connect(&fadeTimer_.timer, &QTimer::timeout, this, [this] { OnTimer(kFadeTimer); });
    connect(&transitionTimer_.timer, &QTimer::timeout, this, [this] { TransitionTick(); });
    frame_ = QImage(size(), QImage::Format_RGB32);
    ComposeFrame();
}

PictureWindow::~PictureWindow() = default;

bool PictureWindow::Start()
{
    // The first advance runs while the window is hidden, so a show with no picture to load ends
    // without the window appearing.
    OnTimer(kAdvanceNow);
    if (quitting_)
        return false;
    show();
    StartTimer(nextTimer_, kNextPictureInterval);
    return true;
}

void PictureWindow::OnTimer(int id)
{
    if (quitting_)
        return;
    if (id == kAdvanceNow || id == kNextPictureTimer)
        Advance();
    else if (id == kFadeTimer)
        FadeStep();
}

void PictureWindow::Advance()
{
    // A fade still running stops at its level; a transition still running ends at once.
    FinishTransition();
    // Must follow FinishTransition, whose last tick may show the pending picture and start the
    // fade timer again.
    StopTimer(fadeTimer_);
    MatchFrameToWindow();
    const AdvanceResult result = show_.Advance([this](const std::string& path) {
        picture_ = ShowPicture();
        // ComposeFrame compares sizes alone, so a new picture that fits to the same size would
        // otherwise be drawn from the old scaled copy.
        scaled_ = QImage();
        picture_ = ShowPicture::Load(PictureFilePath(show_.ScriptPath(), path));
        return !picture_.IsNull();
    });
    if (result != AdvanceResult::Shown) {
        Quit();
        return;
    }
    // Set before the picture is first composed, so it appears at 140/255, about 55 percent, and
    // not at the full level left by the last fade.
    if (show_.Settings().fadeIn)
        fadeLevel_ = kFadeStart;
    if (show_.Settings().effect)
        BeginTransition();
    else
        ShowNewPicture();
}

void PictureWindow::ShowNewPicture()
{
    ComposeFrame();
    if (show_.Settings().fadeIn)
        StartTimer(fadeTimer_, kFadeInterval);
    update();
}

void PictureWindow::FadeStep()
{
    fadeLevel_ += kFadeStepSize;
    // From 140 the level climbs 160, 180, 200, 220, 240; the sixth tick makes 260, which is cut to
    // 255 and ends the fade.
    if (fadeLevel_ > 255) {
        fadeLevel_ = 255;
        StopTimer(fadeTimer_);
    }
    ComposeFrame();
    update();
}

void PictureWindow::BeginTransition()
{
    // The outlines invert the old frame in place; each is drawn twice, so the frame is whole
    // again when the transition ends and the new picture is composed.
    transitionSurface_ = std::make_unique<InvertingBuffer>(frame_.bits(), frame_.bytesPerLine(), frame_.width(),
                                                           frame_.height());
    transition_ = std::make_unique<TransitionAnimator>(*transitionSurface_);
    transition_->SetKind(show_.Settings().effectKind);
    if (!transition_->Begin({0, 0, frame_.width(), frame_.height()})) {
        // The animator was built on the surface, so it is released first.
        transition_.reset();
        transitionSurface_.reset();
        ShowNewPicture();
        return;
    }
    TransitionTick();
}

bool PictureWindow::TransitionTick()
{
    if (!transition_)
        return false;
    if (transition_->Step()) {
        // Each step sets its own delay; the true result tells FinishTransition that more steps
        // remain.
        StartTimer(transitionTimer_, transition_->Delay());
        update();
        return true;
    }
    StopTimer(transitionTimer_);
    transition_.reset();
    transitionSurface_.reset();
    ShowNewPicture();
    return false;
}

void PictureWindow::FinishTransition()
{
    // Runs the remaining steps without waiting; the tick that ends the transition also shows the
    // new picture. With no transition the first call returns false and nothing happens.
    while (TransitionTick()) {
    }
}

void PictureWindow::ComposeFrame()
{
    const QColor background(platform::GetRValue(show_.Settings().color), platform::GetGValue(show_.Settings().color),
                            platform::GetBValue(show_.Settings().color));
    // Refilling each time keeps the fade exact: the picture is blended onto plain background, not
    // onto its own fainter image.
    frame_.fill(background);
    if (picture_.IsNull())
        return;
    const platform::RECT fit
        = FitPicture(picture_.Size().width(), picture_.Size().height(), frame_.width(), frame_.height());
    const QRect target(fit.left, fit.top, fit.right - fit.left, fit.bottom - fit.top);
    if (target.isEmpty())
        return;
    // Fade ticks reuse the scaled copy, so rendering happens again just when the picture or its
    // fitted size changes.
    if (scaled_.size() != target.size())
        scaled_ = picture_.Render(target.size());
    QPainter painter(&frame_);
    if (show_.Settings().fadeIn)
        painter.setOpacity(fadeLevel_ / 255.0);
    painter.drawImage(target.topLeft(), scaled_);
}

void PictureWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, frame_);
}

void PictureWindow::resizeEvent(QResizeEvent*)
{
    // A transition draws into the frame, which is about to be replaced.
    if (frame_.size() != size())
        FinishTransition();
    MatchFrameToWindow();
}

void PictureWindow::MatchFrameToWindow()
{
    // A hidden window learns its size before it gets the resize event, so advances check too.
    if (frame_.size() == size())
        return;
    // This frees the pixels a transition surface would point to, so both callers finish any
    // transition before a change of size gets here.
    frame_ = QImage(size(), QImage::Format_RGB32);
    ComposeFrame();
}

void PictureWindow::keyPressEvent(QKeyEvent* event)
{
    // Keys that type a character end the show; arrows, function and modifier keys do not.
    if (!event->text().isEmpty())
        Quit();
    else
        QWidget::keyPressEvent(event);
}

void PictureWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Quit();
    else
        QWidget::mousePressEvent(event);
}

void PictureWindow::Quit()
{
    if (quitting_)
        return;
    // Set before the signal goes out, so a second key or click cannot emit it again and late timer
    // calls do nothing.
    quitting_ = true;
    StopTimer(nextTimer_);
    StopTimer(fadeTimer_);
    StopTimer(transitionTimer_);
    emit quitRequested();
}

void PictureWindow::StartTimer(ShowTimer& timer, int interval)
{
    // The flag is kept apart from the QTimer so that IsTimerActive answers the same with manual
    // timers, when the QTimer is not started.
    timer.active = true;
    if (!manualTimers_)
        timer.timer.start(interval);
}

void PictureWindow::StopTimer(ShowTimer& timer)
{
    timer.active = false;
    timer.timer.stop();
}

bool PictureWindow::IsTimerActive(int id) const
{
    switch (id) {
    case kFadeTimer: return fadeTimer_.active;
    case kNextPictureTimer: return nextTimer_.active;
    default: return false;
    }
}

} // namespace player
