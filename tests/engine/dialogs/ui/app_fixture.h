// A window test with the engine running: the engine's fixture and an application, whose start
// also starts the engine with its hidden editor frame.
#pragma once

#include "tests/engine/engine_fixture.h"

#include <QApplication>

#include <memory>

namespace enginetest {

class AppFixture : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        app_ = std::make_unique<QApplication>(argc_, argv_);
        // The engine starts from the event loop once there is an application.
        QApplication::processEvents();
    }
    void TearDown() override
    {
        EngineFixture::TearDown();
        app_.reset();
    }

private:
    int argc_ = 1;
    char name_[5] = "test";
    char* argv_[2] = { name_, nullptr };
    std::unique_ptr<QApplication> app_;
};

} // namespace enginetest
