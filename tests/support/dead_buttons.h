// Finding the buttons of a window that are connected to nothing: a press of them reaches no
// handler, no button group, menu or action, and no dialog button box that anyone hears.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include <string>
#include <vector>

namespace testsupport {

// The number of connections to a signal of any object: QObject keeps the count to itself, but a
// member pointer named through a class of our own may reach it.
struct SignalReceivers : QObject {
    static int of(const QObject* object, const char* signal)
    {
        return (object->*(&SignalReceivers::receivers))(signal);
    }
};

// Whether a press of the button reaches anything: a connection to one of its signals, a button
// group, a menu or an action of its own, or the dialog button box it sits in.
inline bool ButtonReachesSomething(QAbstractButton* button)
{
    for (const char* signal :
        { SIGNAL(clicked(bool)), SIGNAL(clicked()), SIGNAL(pressed()), SIGNAL(released()), SIGNAL(toggled(bool)) })
        if (SignalReceivers::of(button, signal) > 0)
            return true;
    if (qobject_cast<QCheckBox*>(button) && SignalReceivers::of(button, SIGNAL(stateChanged(int))) > 0)
        return true;
    if (button->group())
        return true;
    if (auto* push = qobject_cast<QPushButton*>(button); push && push->menu())
        return true;
    if (auto* tool = qobject_cast<QToolButton*>(button); tool && (tool->menu() || tool->defaultAction()))
        return true;
    for (QObject* up = button->parent(); up; up = up->parent())
        if (auto* box = qobject_cast<QDialogButtonBox*>(up))
            return SignalReceivers::of(box, SIGNAL(accepted())) + SignalReceivers::of(box, SIGNAL(rejected()))
                + SignalReceivers::of(box, SIGNAL(clicked(QAbstractButton*)))
                > 0;
    return false;
}

// The push and tool buttons of a window that reach nothing, as "window: button". A dialog reads
// its check boxes when it ends; a window that never ends (a tool panel) asks for them too.
inline std::vector<std::string> DeadButtons(QWidget& window, bool checkBoxes = false)
{
    std::vector<std::string> dead;
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        // Radio buttons are read by their group; Qt's own windows are Qt's.
        const bool walked = qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button)
            || (checkBoxes && qobject_cast<QCheckBox*>(button));
        if (!walked)
            continue;
        if (!button->isVisibleTo(&window) || !button->isEnabled())
            continue;
        bool insideQt = false;
        for (QObject* up = button->parent(); up && up != &window; up = up->parent())
            insideQt = insideQt || up->inherits("QFileDialog") || up->inherits("QMessageBox")
                || up->inherits("QColorDialog") || up->inherits("QAbstractScrollArea") || up->inherits("QTabBar")
                || up->inherits("QCalendarWidget") || up->inherits("QAbstractSpinBox");
        if (insideQt || qobject_cast<QAbstractButton*>(button->parent()))
            continue;
        if (!ButtonReachesSomething(button))
            dead.push_back(window.windowTitle().toStdString() + ": "
                + (button->text().isEmpty() ? button->objectName() : button->text()).toStdString());
    }
    return dead;
}

} // namespace testsupport
