// A fixture for tests that start the engine: an empty profile under the engine's names, and
// message boxes recorded instead of shown.
#pragma once

#include "engine/document/CEngineApp.h"
#include "platform/msgbox.h"
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace enginetest {

// The undo settings the engine starts with: limited to no levels, so that no step is kept. Every
// engine test runs under them unless it says otherwise.
inline void UseStartingUndo()
{
    engine::GetEngineSettings().undoMode = 1;
    engine::GetEngineSettings().undoLevels = 0;
}
// Unlimited undo, for a test that takes its steps back or looks at them.
inline void UseUnlimitedUndo()
{
    engine::GetEngineSettings().undoMode = 0;
}

class EngineFixture : public testing::Test {
protected:
    void SetUp() override
    {
        platform::SetRegistryKey(engine::kRegistryKey);
        platform::SetProfileName(engine::kProfileName);
        std::filesystem::remove(platform::ProfileFilePath());
        platform::ReloadProfile();
        UseStartingUndo();
        previous_ = platform::SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            messages_.push_back(text);
            return platform::IDOK;
        });
    }
    void TearDown() override
    {
        engine::StopEngine();
        platform::SetMessageBoxHandler(previous_);
    }

    std::vector<std::string> messages_;
    platform::MessageBoxHandler previous_;
};

} // namespace enginetest
