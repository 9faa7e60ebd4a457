// A project with a working folder and its Resize folder, and the file types known: the ground of
// the Create and Fix step's window tests.
#pragma once

#include "app/image/FileTypeTable.h"

#include "../project_fixture.h"
#include "wizard_ui_support.h"

#include <filesystem>

class ResizeStepFixture : public ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        TestApplication();
        app::BuildFileTypeTable();
        work = root / "work";
        resize = work / "Resize";
        std::filesystem::create_directories(resize);
        record().workFolder = work.string();
        record().resizeFolder = resize.string();
    }
    void TearDown() override
    {
        app::FreeFileTypeTable();
        ProjectFixture::TearDown();
    }

    std::filesystem::path work, resize;
};
