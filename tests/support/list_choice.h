// A row of a drop-down list chosen as a person chooses it: a click opens the list, the arrow keys
// go to the row and Return takes it.
#pragma once

#include "tests/support/window_waits.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>

namespace testsupport {

inline void ChooseRow(QComboBox* list, int row)
{
    QTest::mouseClick(list, Qt::LeftButton);
    QAbstractItemView* rows = list->view();
    ASSERT_TRUE(testwait::Until([rows] { return rows->isVisible(); }));
    // The keys move from the row the open list marks (the first when the box shows none).
    const int marked = rows->currentIndex().isValid() ? rows->currentIndex().row() : 0;
    for (int at = marked; at != row; at += row > at ? 1 : -1)
        QTest::keyClick(QApplication::focusWidget(), row > at ? Qt::Key_Down : Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(testwait::Until([rows] { return !rows->isVisible(); }));
    ASSERT_EQ(list->currentIndex(), row);
}

} // namespace testsupport
