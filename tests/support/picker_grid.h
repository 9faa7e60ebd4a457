// A pattern picker's grid opened as a person opens it, and a cell of it right-clicked for the
// picker's pattern menu; both programs' pickers drop down the same grid.
#pragma once

#include "platform/ui/selectorpopup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

namespace testsupport {

// A click on the picker's arrow opens its grid; the pointer comes over the cell and the right
// button is pressed there.
inline void RightClickGridCell(QWidget* picker, platform::CSelectorPopup* grid, int cell)
{
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() - 4, picker->height() / 2));
    ASSERT_TRUE(grid->isVisible());
    const QPoint at = grid->CellBox(cell).center();
    QMouseEvent move(QEvent::MouseMove, QPointF(at), grid->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
        Qt::NoModifier);
    QApplication::sendEvent(grid, &move);
    QTest::mousePress(grid, Qt::RightButton, {}, at);
    QTest::mouseRelease(grid, Qt::RightButton, {}, at);
}

} // namespace testsupport
