// A fixture for tests of the engine's windows and controls: an empty profile, recorded message
// boxes and beeps, and a running engine under a fresh application object.
#pragma once

#include "engine/document/CEngineApp.h"
#include "platform/ui/beep.h"
#include "tests/engine/engine_fixture.h"

#include <QApplication>
#include <QString>
#include <QWidget>

#include <memory>
#include <string>

namespace enginetest {

class UiFixture : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        app_ = std::make_unique<QApplication>(argc_, argv_);
        previousBeep_ = platform::SetBeepHandler([this] { ++beeps_; });
        ASSERT_TRUE(engine::StartEngine());
    }
    void TearDown() override
    {
        platform::SetBeepHandler(previousBeep_);
        EngineFixture::TearDown();
        app_.reset();
    }
    // Saves a picture of the widget where a person can look at it.
    static void SaveGrab(QWidget& widget, const std::string& name)
    {
        widget.grab().save(QString::fromStdString(std::string(TESS_BUILD_DIR) + "/" + name + ".png"));
    }

    int beeps_ = 0;

private:
    int argc_ = 1;
    char name_[5] = "test";
    char* argv_[2] = { name_, nullptr };
    std::unique_ptr<QApplication> app_;
    std::function<void()> previousBeep_;
};

} // namespace enginetest
