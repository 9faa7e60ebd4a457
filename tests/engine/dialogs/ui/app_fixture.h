// A window test with the engine running: the engine's fixture and an application, whose start
// also starts the engine with its hidden editor frame.
#pragma once

#include "engine/ui/CImageObjectView.h"
#include "tests/engine/engine_fixture.h"

#include <QApplication>
#include <QMainWindow>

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

// A document's editing view in a frame window of its own, sized and updated once.
struct FramedView {
    explicit FramedView(engine::CImageDoc& document)
        : view(new engine::CImageObjectView(document, &frame))
    {
        frame.setCentralWidget(view);
        view->resize(200, 200);
        view->OnInitialUpdate();
    }
    // The view goes before its document's contents do.
    void Close()
    {
        frame.setCentralWidget(nullptr);
        delete view;
        view = nullptr;
    }
    ~FramedView()
    {
        if (view)
            Close();
    }
    QMainWindow frame;
    engine::CImageObjectView* view;
};

} // namespace enginetest
