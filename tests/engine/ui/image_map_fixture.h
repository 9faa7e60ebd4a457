// A fixture for the image-map windows: the engine with its windows, a shown main frame and a
// document of the size in the image-map mode, with its image-map view.
#pragma once

#include "engine/core/EngineSettings.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/DrawObj.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageMapView.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/EngineWindows.h"
#include "tests/engine/ui/focused_document.h"
#include "tests/engine/ui/ui_fixture.h"

#include <QApplication>

#include <functional>

#include <gtest/gtest.h>

namespace enginetest {

class ImageMapFixture : public UiFixture {
protected:
    // The document (transparent when asked) is made, given to prepare (when there is one), then
    // shown in its image-map view.
    void OpenImageMap(
        int width, int height, const std::function<void(engine::CImageDoc&)>& prepare = {}, bool transparent = false)
    {
        using namespace engine;
        frame = StartEditorFrame();
        ASSERT_NE(frame, nullptr);
        GetEngineSettings().transparentColor = -1;
        frame->resize(1100, 800);
        doc = OpenFocused(frame, width, height, transparent);
        ASSERT_NE(doc, nullptr);
        if (prepare)
            prepare(*doc);
        auto* child = static_cast<CDockChildWnd*>(doc->frame);
        child->showNormal();
        child->resize(760, 620);
        // The general bar's Image Map button, as a person enters the mode.
        ASSERT_TRUE(ClickBarButton(frame->generalToolBar(), 10848));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        view = child->mapView();
        ASSERT_NE(view, nullptr);
        // The map list shows beside the picture without taking the activation; the offscreen
        // platform activates every window it shows, where a window system leaves the frame active.
        ShowFrame(frame);
        ASSERT_EQ(QApplication::focusWidget(), view) << "the image-map view takes the picture's keyboard";
        CurrentDrawShape = kDrawSelect;
    }
    void TearDown() override
    {
        engine::CurrentDrawShape = engine::kDrawSelect;
        engine::StopEngineWithWindows();
        UiFixture::TearDown();
    }

    engine::CMainFrame* frame = nullptr;
    engine::CImageDoc* doc = nullptr;
    engine::CImageMapView* view = nullptr;
};

} // namespace enginetest
