// An adjustment left in progress on the active picture as a person leaves one: Levels opened from
// the menu bar and moved so that it previews, or the Darkroom's brightness raised with its spin.
#pragma once

#include "engine/dialogs/document/DarkRoomAdjustments.h"
#include "engine/dialogs/ui/CDarkRoomBar.h"
#include "engine/ui/CMainFrame.h"
#include "platform/ui/numedit.h"
#include "tests/engine/ui/focused_document.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace enginetest {

// The shown top-level dialog with the title, or null.
inline QDialog* VisibleDialog(const QString& title)
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowTitle() == title)
            return qobject_cast<QDialog*>(window);
    return nullptr;
}

// Levels chosen from the menu bar with 60 typed as its low input, so that it previews; the
// dialog is left open. Null when it did not come.
inline QDialog* OpenLevelsPreviewing(engine::CMainFrame* frame)
{
    if (!ChooseFromMenuBar(frame, { "&Adjust/Enhance", "Le&vels..." }))
        return nullptr;
    QDialog* dialog = VisibleDialog("Levels");
    auto* lowInput = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("1561")) : nullptr;
    if (!lowInput)
        return nullptr;
    lowInput->selectAll();
    QTest::keyClicks(lowInput, "60");
    return dialog;
}

// The Darkroom shown from the Window menu and its brightness raised by 30 clicks on its spin's up
// arrow: a move left pending.
inline void RaiseDarkroomBrightness(engine::CMainFrame* frame)
{
    engine::CDarkRoomBar* bar = engine::EnsureDarkRoomBar(*frame);
    if (!bar->isVisible())
        EXPECT_TRUE(ChooseFromMenuBar(frame, { "&Window", "&Darkroom" }));
    for (QToolButton* arrow : bar->spins[engine::kBrightness]->findChildren<QToolButton*>())
        if (arrow->arrowType() == Qt::UpArrow)
            for (int i = 0; i < 30; ++i)
                QTest::mouseClick(arrow, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_NE(engine::TheDarkRoom().active, engine::kDarkRoomNone);
}

} // namespace enginetest
