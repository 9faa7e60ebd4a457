// The keyboard's context-menu key of the views that open their own menu (Shift+F10), which the
// view must claim before the frame's window keys see it.
#pragma once

#include <QEvent>
#include <QKeyEvent>

namespace engine {

inline bool IsContextMenuKey(const QKeyEvent& event)
{
    return event.key() == Qt::Key_F10 && (event.modifiers() & Qt::ShiftModifier);
}

// True when the event asks whether the view takes the key (a shortcut override) and the key is
// the context-menu key: the view then takes it, and its key press opens the menu.
inline bool ClaimContextMenuKey(QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride || !IsContextMenuKey(*static_cast<QKeyEvent*>(event)))
        return false;
    event->accept();
    return true;
}

} // namespace engine
