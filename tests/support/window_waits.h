// Waits for windows and for events that do not depend on how busy the machine is. Qt's own waits
// give up after a few seconds, which a loaded machine (a sanitizer build beside other work) can
// take just to lay out a frame; these keep going until the condition holds, and give up only
// after a bound that exists to end a hang, not to measure speed.
#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <utility>

namespace testwait {

// How long a wait may last before the test is taken to hang.
inline constexpr int kHangBoundMs = 180000;

// Runs events until the condition holds; false only when the hang bound ran out first. The
// second argument, a time Qt's waits take, is accepted and ignored, so that no call site keeps
// a bound that a loaded machine can overrun.
template <typename Condition> bool Until(Condition&& condition, int /*ignoredMs*/ = 0)
{
    QDeadlineTimer deadline(kHangBoundMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

// The widget's window shown on the (offscreen) screen.
inline bool Exposed(QWidget* widget)
{
    return Until([widget] {
        QWindow* window = widget->window()->windowHandle();
        return window && window->isExposed();
    });
}

// The widget's window made the active one, asked of the window system as a person's click on it
// asks (the application's own idea of the active window is never set by hand). Another window
// that a busy machine shows late (a popup closing, a dialog of an earlier step) can take the
// activation after it was asked for, so it is asked for again until it holds.
inline bool Active(QWidget* widget)
{
    QWidget* top = widget->window();
    return Until([top] {
        if (top->isActiveWindow() && top->windowHandle() && top->windowHandle()->isActive())
            return true;
        if (!top->isVisible())
            top->show();
        top->raise();
        top->activateWindow();
        return false;
    });
}

// Acts on the next modal window once it shows, however long the way to it takes (a question a
// worker thread asks reaches the window thread only when that thread next runs its events).
inline void WhenModal(std::function<void(QWidget&)> act)
{
    auto* poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        poll->stop();
        poll->deleteLater();
        act(*modal);
    });
    poll->start();
}

} // namespace testwait
