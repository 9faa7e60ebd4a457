// Private window messages delivered to Qt windows.
#include "app/shell/ui/WindowMessage.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace app {

// Every event carries the one type from eventType(), by which a receiver's event() can tell these
// messages from Qt's own events.
WindowMessageEvent::WindowMessageEvent(platform::UINT m, platform::WPARAM w, platform::LPARAM l)
    : QEvent(eventType()), message(m), wParam(w), lParam(l)
{
}

QEvent::Type WindowMessageEvent::eventType()
{
    // registerEventType() hands out a new number on each call, so the static keeps the first one
    // for the whole run.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostWindowMessage(QObject* receiver, platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam)
{
    if (receiver)
        QCoreApplication::postEvent(receiver, new WindowMessageEvent(message, wParam, lParam));
}

QtMessageTarget::QtMessageTarget(QObject* receiver, Handler handler) : receiver_(receiver), handler_(std::move(handler))
{
}

bool QtMessageTarget::post(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam)
{
    if (!receiver_)
        return false;
    PostWindowMessage(receiver_, message, wParam, lParam);
    return true;
}

platform::LRESULT QtMessageTarget::send(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam)
{
    QObject* receiver = receiver_;
    if (!receiver)
        return 0;
    // A blocking queued call to the current thread would wait for itself for ever, so here the
    // handler is called directly.
    if (receiver->thread() == QThread::currentThread())
        return handler_(message, wParam, lParam);
    platform::LRESULT result = 0;
    // The lambda may capture the locals by reference because the call does not return before it
    // has run.
    QMetaObject::invokeMethod(
        receiver, [&] { result = handler_(message, wParam, lParam); }, Qt::BlockingQueuedConnection);
    return result;
}

} // namespace app
