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
        StopEngine();
        ASSERT_TRUE(StartEngineWithWindows());
        frame = EngineWindows()->EnsureMainFrame();
        ASSERT_NE(frame, nullptr);
        EngineSettings& s = GetEngineSettings();
        s.undoMode = 0;
        s.newDocumentSource = 0;
        s.newCanvasWidth = width, s.newCanvasHeight = height;
        s.transparencyFlag = transparent ? 1 : 0;
        s.transparentColor = -1;
        doc = TheEngineApp()->NewImageDocument();
        ASSERT_NE(doc, nullptr);
        if (prepare)
            prepare(*doc);
        frame->resize(1100, 800);
        frame->show();
        auto* child = static_cast<CDockChildWnd*>(doc->frame);
        child->resize(760, 620);
        doc->OnImageMapMode();
        QApplication::processEvents();
        view = child->mapView();
        ASSERT_NE(view, nullptr);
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
