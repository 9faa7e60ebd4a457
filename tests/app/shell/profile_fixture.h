// A fresh, private profile folder for each test.
#pragma once

#include "platform/profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// Gives each test an empty profile folder named after the process and the test, points the profile
// code at it through the environment, and removes it afterwards. A derived fixture that overrides
// SetUp or TearDown has to call these versions too.
class FreshProfile : public ::testing::Test {
protected:
    void SetUp() override
    {
        profileDir = std::filesystem::temp_directory_path() /
                     ("tess-profile-" + std::to_string(::getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(profileDir);
        std::filesystem::create_directories(profileDir);
        setenv("TESSALINE_PROFILE_DIR", profileDir.c_str(), 1);
        platform::SetRegistryKey("Korvelline");
        platform::SetProfileName("Tessaline");
        // Comes last, so that the reload sees the new folder and both names.
        platform::ReloadProfile();
    }
    void TearDown() override
    {
        std::filesystem::remove_all(profileDir);
        platform::ReloadProfile();
    }

    std::filesystem::path profileDir;
};
