// A fixture for tests of the editing view: a running engine with the interactive tools
// registered, an application object, no key held, and white documents made on request.
#pragma once

#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/document/BucketTool.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/CloneSmudgeTools.h"
#include "engine/document/CropTool.h"
#include "engine/document/MoveTool.h"
#include "engine/document/PaintTools.h"
#include "engine/pixel/measure_tool.h"
#include "engine/pixel/tools.h"
#include "platform/keystate.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/ui/view_fixture.h"

#include <QApplication>

#include <memory>
#include <vector>

namespace enginetest {

// Every pixel of the image, row by row, for comparing whole pictures.
inline std::vector<platform::COLORREF> ImagePixels(const engine::CDibImage& image)
{
    std::vector<platform::COLORREF> out;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            platform::COLORREF c = 0;
            image.GetPixelRGB(x, y, &c);
            out.push_back(c);
        }
    return out;
}

class EditingViewFixture : public EngineFixture {
public:
    static constexpr platform::COLORREF kWhite = 0xFFFFFF;

    void SetUp() override
    {
        EngineFixture::SetUp();
        saved_ = engine::GetEngineSettings();
        app_ = std::make_unique<QApplication>(argc_, argv_);
        engine::RegisterBucketTool();
        engine::RegisterPaintTools();
        engine::RegisterCloneSmudgeTools();
        engine::RegisterMoveTool();
        engine::RegisterCropTool();
        engine::RegisterMeasureTool();
        engine::InstallDocumentServices();
        previousKeys_ = platform::SetKeyStateSource([](int) { return false; });
    }
    void TearDown() override
    {
        engine::ActiveToolFree();
        engine::QuickPaintOn = 0;
        platform::SetKeyStateSource(previousKeys_);
        for (auto& each : docs_)
            each->DeleteContents();
        docs_.clear();
        app_.reset();
        engine::GetEngineSettings() = saved_;
        EngineFixture::TearDown();
    }
    // A new white document of the size, opened as the editor opens a new picture.
    engine::CImageDoc& document(int w, int h)
    {
        docs_.push_back(NewWhiteDocument(w, h));
        return *docs_.back();
    }

    engine::EngineSettings saved_;
    std::unique_ptr<QApplication> app_;
    std::vector<std::unique_ptr<engine::CImageDoc>> docs_;
    platform::KeyStateSource previousKeys_;

private:
    int argc_ = 1;
    char name_[5] = "test";
    char* argv_[2] = { name_, nullptr };
};

} // namespace enginetest
