// A window test over the running editor: its main frame made, and a document opened in it with
// its editing view focused and filling the frame.
#pragma once

#include "tests/engine/ui/focused_document.h"
#include "tests/engine/ui/ui_fixture.h"

#include "engine/core/DibImage.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

namespace enginetest {

class EditorFrameFixture : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        frame = StartEditorFrame();
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override
    {
        engine::StopEngineWithWindows();
        UiFixture::TearDown();
    }
    // A new document of the size with the picture painted on its image, its view focused and
    // maximised in the shown frame.
    engine::CImageObjectView* OpenView(int width, int height, const std::function<void(engine::CDibImage&)>& paint = {})
    {
        doc = OpenFocused(frame, width, height);
        if (engine::CDibImage* image = doc->GetActiveImage(); image && paint) {
            paint(*image);
            image->InvalidateArea(0, 0, width, height);
            const platform::RECT whole { 0, 0, width, height };
            doc->InvalidateAreas(&whole, nullptr);
            doc->CompositeArea(0, 0, width, height);
        }
        auto* child = static_cast<engine::CDockChildWnd*>(doc->frame);
        child->showMaximized();
        QApplication::processEvents();
        return child->view();
    }

    // Acts on the next modal dialog once it runs.
    static void Answer(std::function<void(QDialog&)> act)
    {
        QTimer::singleShot(0, [act] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                act(*dialog);
        });
    }

    engine::CMainFrame* frame = nullptr;
    engine::CImageDoc* doc = nullptr;
};

} // namespace enginetest
