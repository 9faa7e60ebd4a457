// An editor with a picture of colour ramps, and an adjustment in progress on it as a person starts
// one: Levels chosen from the menu bar with a value typed so that it previews, or a move of the dark
// room's bar left pending.
#pragma once

#include "engine/core/EngineSettings.h"
#include "engine/dialogs/document/DarkRoomAdjustments.h"
#include "engine/dialogs/ui/CDarkRoomBar.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/pixel/tools.h"
#include "engine/ui/CImageObjectView.h"
#include "platform/msgbox.h"
#include "tests/engine/dialogs/ui/editor_frame_fixture.h"
#include "tests/engine/document/layer_test_util.h"
#include "tests/engine/ui/adjustments_in_progress.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include <regex>
#include <string>

namespace enginetest {

class AdjustmentRoadsFixture : public EditorFrameFixture {
protected:
    void SetUp() override
    {
        EditorFrameFixture::SetUp();
        // Undo is kept: whether a road made a step of its own, and what Undo then gives back, is
        // what these tests look at.
        engine::GetEngineSettings().undoMode = 0;
        // A changed picture closed by a test is not saved.
        previousBox_ = platform::SetMessageBoxHandler([](const std::string&, const std::string&, unsigned flags) {
            return platform::DefaultMessageBoxAnswer(flags);
        });
    }
    void TearDown() override
    {
        engine::TheDarkRoom().Undo();
        engine::ActiveToolFree();
        platform::SetMessageBoxHandler(previousBox_);
        EditorFrameFixture::TearDown();
    }
    // Colour ramps, painted once so that a press has a picture to work on.
    engine::CImageObjectView* openRamps()
    {
        engine::CImageObjectView* view = OpenView(40, 30, [](engine::CDibImage& image) {
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x)
                    image.SetPixelRGB(x, y, platform::RGB(x * 6, y * 8, 90 + (x + y) % 60));
        });
        (void)view->grab();
        return view;
    }
    // The dialog of that title shown.
    static QDialog* shownDialog(const QString& title)
    {
        return enginetest::VisibleDialog(title);
    }
    // Levels chosen from the menu bar with 60 typed as its low input, so that it previews.
    QDialog* openLevelsPreviewing()
    {
        return enginetest::OpenLevelsPreviewing(frame);
    }
    static QLineEdit* levelsLowInput(QDialog* levels) { return levels->findChild<QLineEdit*>(QStringLiteral("1561")); }
    // A move of the dark room's brightness left pending, the picture's window active again.
    void movePending()
    {
        engine::CDarkRoomBar* bar = engine::EnsureDarkRoomBar(*frame);
        if (!bar->isVisible())
            frame->RouteCommand(8807); // View › Darkroom
        bar->edits[static_cast<std::size_t>(engine::kBrightness)]->setText(QStringLiteral("40"));
        QApplication::processEvents();
        ShowAndFocus(frame, doc);
    }
    // Every open picture as a person could tell them apart, with their change and step counts.
    static std::string pictures()
    {
        static const std::regex address("0x[0-9a-f]+");
        std::string all;
        for (const auto& each : engine::TheEngineApp()->docTemplate()->documents())
            all += std::regex_replace(layertest::Snapshot(*each), address, "@") + "\nchanges "
                + std::to_string(each->changeCount()) + " steps " + std::to_string(each->undoStepCount())
                + "\n----\n";
        return all;
    }
    static std::size_t openDocuments() { return engine::TheEngineApp()->docTemplate()->documents().size(); }
    static bool stillOpen(const engine::CImageDoc* document)
    {
        for (const auto& each : engine::TheEngineApp()->docTemplate()->documents())
            if (each.get() == document)
                return true;
        return false;
    }
    void closeAll()
    {
        while (openDocuments() != 0) {
            engine::CImageDoc* each = engine::TheEngineApp()->docTemplate()->documents().front().get();
            each->SetModifiedFlag(false);
            engine::TheEngineApp()->CloseDocument(each);
        }
        QApplication::processEvents();
    }

    platform::MessageBoxHandler previousBox_;
};

} // namespace enginetest
