// Documents for the editing view's tests.
#pragma once

#include "engine/core/EngineSettings.h"
#include "engine/document/CImageDoc.h"

#include <gtest/gtest.h>

#include <memory>

namespace enginetest {

// A new white RGB document of the size, as File New makes it.
inline std::unique_ptr<engine::CImageDoc> NewWhiteDocument(int width, int height)
{
    engine::EngineSettings& s = engine::GetEngineSettings();
    s.newDocumentSource = 2;
    s.backgroundColor = 0xFFFFFF;
    s.newCanvasWidth = width, s.newCanvasHeight = height;
    auto doc = std::make_unique<engine::CImageDoc>();
    EXPECT_TRUE(doc->OnNewDocument());
    return doc;
}

} // namespace enginetest
