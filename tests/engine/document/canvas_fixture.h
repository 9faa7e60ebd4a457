// A document test on a fresh blank canvas, with the engine settings it changes put back.
#pragma once

#include "engine/document/CImageDoc.h"
#include "tests/engine/engine_fixture.h"

#include <gtest/gtest.h>

namespace layertest {

class CanvasFixture : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        saved_ = engine::GetEngineSettings();
    }
    void TearDown() override
    {
        doc.DeleteContents();
        engine::EngineSettings& s = engine::GetEngineSettings();
        s.undoMode = saved_.undoMode, s.newDocumentSource = saved_.newDocumentSource;
        s.backgroundColor = saved_.backgroundColor;
        EngineFixture::TearDown();
    }
    // Empties the document and builds a width x height canvas in the colour; its one layer.
    engine::CSprite* newCanvas(int width, int height, platform::COLORREF colour)
    {
        doc.DeleteContents();
        engine::EngineSettings& s = engine::GetEngineSettings();
        s.newDocumentSource = 2;
        s.backgroundColor = colour;
        s.newCanvasWidth = width, s.newCanvasHeight = height;
        EXPECT_TRUE(doc.OnNewDocument());
        return doc.layers.layers.empty() ? nullptr : doc.layers.layers.front();
    }

    engine::EngineSettings saved_;
    engine::CImageDoc doc;
};

} // namespace layertest
