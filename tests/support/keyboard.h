// Keys as a person presses them: on whatever widget has the keyboard, never on one the test
// names. A window is brought forward by asking the window system to activate it; the widget
// that then has the keyboard is the product's doing.
#pragma once

#include "tests/support/window_waits.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace testkeys {

// The widget that has the keyboard; fails the test when none has.
inline QWidget* FocusedWidget()
{
    QWidget* focus = QApplication::focusWidget();
    EXPECT_NE(focus, nullptr) << "no widget has the keyboard";
    return focus;
}

// The widget's window shown and activated as a person brings it forward; returns the widget
// that then has the keyboard.
inline QWidget* BringForward(QWidget* widget)
{
    QWidget* top = widget->window();
    if (!top->isVisible())
        top->show();
    EXPECT_TRUE(testwait::Active(top));
    QApplication::processEvents();
    return FocusedWidget();
}

inline void Click(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (QWidget* focus = FocusedWidget())
        QTest::keyClick(focus, key, modifiers);
}

inline void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (QWidget* focus = FocusedWidget())
        QTest::keyPress(focus, key, modifiers);
}

inline void Release(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (QWidget* focus = FocusedWidget())
        QTest::keyRelease(focus, key, modifiers);
}

} // namespace testkeys
