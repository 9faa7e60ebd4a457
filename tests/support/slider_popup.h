// Where a slider edit's pop-up opens: at the edit, for a press on any point of its button and for
// Ctrl+".", wherever the mouse is.
#pragma once

#include "platform/ui/slideredit.h"

#include <QApplication>
#include <QCursor>
#include <QTest>

#include <string>
#include <vector>

namespace testsupport {

// Left of the button by the value's place in the range and half the button, and then by the
// thumb's offset and the track's margin; just below the edit.
inline QPoint PopupPlaceAtTheEdit(const platform::wcSliderButton& edit)
{
    const QRect button = edit.ButtonRect();
    const int percent = edit.GetPercent();
    const int x = edit.mapToGlobal(QPoint(button.left() - percent - button.width() / 2, 0)).x();
    const int y = edit.mapToGlobal(QPoint(0, button.bottom() + 1)).y();
    return { x - percent - 13, y };
}

// The roads that opened the pop-up elsewhere, or that opened none; empty when all is well.
inline std::vector<std::string> PopupRoadsAwayFromTheEdit(platform::wcSliderButton& edit)
{
    std::vector<std::string> wrong;
    auto check = [&](const char* road) {
        platform::wcSliderPopup* popup = edit.Popup();
        if (!popup)
            wrong.push_back(std::string(road) + ": no pop-up");
        else {
            if (popup->pos() != PopupPlaceAtTheEdit(edit))
                wrong.push_back(road);
            popup->Close();
        }
        QApplication::processEvents();
    };
    const QRect button = edit.ButtonRect();
    QTest::mousePress(&edit, Qt::LeftButton, {}, QPoint(button.left() + 1, button.center().y()));
    check("press at the button's left");
    QTest::mouseRelease(&edit, Qt::LeftButton, {}, QPoint(button.left() + 1, button.center().y()));
    QTest::mousePress(&edit, Qt::LeftButton, {}, QPoint(button.right() - 1, button.center().y()));
    check("press at the button's right");
    QTest::mouseRelease(&edit, Qt::LeftButton, {}, QPoint(button.right() - 1, button.center().y()));
    QCursor::setPos(edit.mapToGlobal(QPoint(-200, 150)));
    QTest::keyClick(&edit, Qt::Key_Period, Qt::ControlModifier);
    check("Ctrl+.");
    return wrong;
}

} // namespace testsupport
