// Private window messages delivered to Qt windows: posted as events, or sent and answered.
#pragma once

#include "platform/messages.h"

#include <QEvent>
#include <QPointer>

#include <functional>

namespace app {

class WindowMessageEvent : public QEvent {
public:
    WindowMessageEvent(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam);
    static QEvent::Type eventType();

    platform::UINT message;
    platform::WPARAM wParam;
    platform::LPARAM lParam;
};

// Queues the message for the receiver, which handles WindowMessageEvent in its event().
void PostWindowMessage(QObject* receiver, platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam);

// A message target for one window: post() queues an event; send() runs the handler on the
// window's thread and waits for its answer (at once when already on that thread). Once the
// window is gone, posts fail and sends answer 0.
class QtMessageTarget : public platform::MessageTarget {
public:
    using Handler = std::function<platform::LRESULT(platform::UINT, platform::WPARAM, platform::LPARAM)>;
    QtMessageTarget(QObject* receiver, Handler handler);

    bool post(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) override;
    platform::LRESULT send(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) override;

private:
    QPointer<QObject> receiver_;
    Handler handler_;
};

} // namespace app
