// What the effect dialog tests share: a canvas document with the dialogs installed as its
// service windows, a window system, the modal dialog driven from inside its own loop, and the
// geometry model in Python.
#pragma once

#include "engine/dialogs/ui/EffectDialogWindows.h"
#include "tests/engine/dialogs/effect_model.h"
#include "tests/engine/document/canvas_fixture.h"
#include "tests/engine/document/layer_test_util.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <functional>
#include <memory>

namespace effecttest {

inline int g_argc = 1;
inline char g_name[] = "test";
inline char* g_argv[] = { g_name, nullptr };

class EffectDialogFixture : public layertest::CanvasFixture {
protected:
    void SetUp() override
    {
        CanvasFixture::SetUp();
        if (!QApplication::instance())
            app_ = std::make_unique<QApplication>(g_argc, g_argv);
        // The engine starts with the application and reads its undo settings from the profile.
        enginetest::UseStartingUndo();
        previous_ = engine::SetServiceWindows(&engine::effects::EffectDialogWindows::Instance());
    }
    void TearDown() override
    {
        // The document's windows go with its contents, and closed windows are deleted.
        doc.DeleteContents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        engine::SetServiceWindows(previous_);
        CanvasFixture::TearDown();
        app_.reset();
    }
    // A canvas of the patterned picture (x, y, 7), its layer's image.
    engine::CDibImage* patternedCanvas(int width, int height, bool alpha = false)
    {
        engine::CSprite* layer = newCanvas(width, height, platform::RGB(255, 255, 255));
        EXPECT_TRUE(layer);
        layer->SetImage(layertest::Patterned(width, height, alpha, alpha));
        doc.ClearHistory();
        return layer->image;
    }
    // Runs the command; the script runs inside the dialog's loop on the modal dialog and ends
    // it. True when a dialog came up.
    template <typename Dialog> bool drive(const std::function<void()>& command, const std::function<void(Dialog&)>& script)
    {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shown = true;
            script(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        command();
        return shown;
    }
    template <typename T> static T* control(QWidget& dialog, int id)
    {
        return dialog.findChild<T*>(QString::number(id));
    }

    std::unique_ptr<QApplication> app_;
    engine::ServiceWindows* previous_ = nullptr;
};

} // namespace effecttest
