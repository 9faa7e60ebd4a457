// A stand-in for the documents and views the path code talks to: one document with a canvas
// size, a selection and a path, one view whose stroke operation and commands are recorded.
#pragma once

#include "engine/core/DibImage.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/paint_core.h"
#include "engine/pixel/paths.h"

#include <memory>
#include <vector>

namespace pathtest {

// Stands in for the global path services and paint core services for as long as it lives: the
// constructor saves the services in place and installs itself and viewSide, and the destructor
// puts the saved ones back. Lookups compare their argument with the addresses that document() and
// view() return, and answer null or false for any other. What the path code does to its view is
// kept in counters and vectors for a test to compare.
class RecordingPathServices : public engine::PathServices {
public:
    RecordingPathServices(int width, int height)
        : width(width)
        , height(height)
        , selection(engine::NewSelectionMask(width, height, nullptr))
    {
        // The old services must be fetched before SetPathServices replaces them, or the destructor
        // would have nothing to restore.
        previous_ = &engine::GetPathServices();
        engine::SetPathServices(this);
        previousView_ = &engine::GetPaintCoreServices();
        engine::SetPaintCoreServices(&viewSide);
    }
    ~RecordingPathServices() override
    {
        engine::SetPathServices(previous_ == this ? nullptr : previous_);
        engine::SetPaintCoreServices(previousView_ == &viewSide ? nullptr : previousView_);
    }

    engine::CImageDoc* ViewDocument(engine::CImageObjectView* v) override { return v == view() ? document() : nullptr; }
    engine::CImageObjectView* DocumentView(engine::CImageDoc* d) override { return d == document() ? view() : nullptr; }
    bool CanvasSize(engine::CImageDoc* d, int* w, int* h) override
    {
        if (d != document())
            return false;
        *w = width, *h = height;
        return true;
    }
    engine::PathRecord* DocumentPath(engine::CImageDoc* d) override { return d == document() ? path.get() : nullptr; }
    // Takes ownership of the new path. For a foreign document the path is simply destroyed and the
    // counter stays as it was.
    void ReplaceDocumentPath(engine::CImageDoc* d, std::unique_ptr<engine::PathRecord> made) override
    {
        if (d == document())
            path = std::move(made), ++replaced;
    }
    engine::CChannel* DocumentSelection(engine::CImageDoc* d) override
    {
        return d == document() ? selection.get() : nullptr;
    }
    void FinishToolStroke(engine::CImageObjectView*) override { ++finished; }
    // Clears the mask but keeps the object, so DocumentSelection still returns the same pointer
    // afterwards.
    void RemoveSelection(engine::CImageObjectView*) override { selection->Clear(false); }
    void SendCommand(engine::CImageObjectView*, unsigned id) override { commands.push_back(id); }
    void PaintStrokePoints(engine::CImageObjectView*, engine::CDibImage* on, const std::vector<double>& points) override
    {
        // Both vectors grow together, so strokes[i] was painted on strokeImages[i].
        strokes.push_back(points);
        strokeImages.push_back(on);
    }

    // Only the address counts as an identity; there is no CImageDoc behind it, so it must not be
    // dereferenced.
    engine::CImageDoc* document() { return reinterpret_cast<engine::CImageDoc*>(&documentTag_); }
    engine::CImageObjectView* view() { return reinterpret_cast<engine::CImageObjectView*>(&viewTag_); }

    int width, height;
    std::unique_ptr<engine::CChannel> selection;
    std::unique_ptr<engine::PathRecord> path;
    engine::CDibImage image;
    int replaced = 0;
    int finished = 0;
    std::vector<unsigned> commands;
    std::vector<std::vector<double>> strokes;
    std::vector<engine::CDibImage*> strokeImages;

    // The view's side: its active image.
    struct ViewSide : engine::PaintCoreServices {
        // Only binds the reference, which is why it can take *this while the outer object is still
        // under construction.
        explicit ViewSide(RecordingPathServices& owner)
            : owner(owner)
        {
        }
        engine::CDibImage* ActiveImage(engine::CImageObjectView* v) override
        {
            return v == owner.view() ? &owner.image : nullptr;
        }
        RecordingPathServices& owner;
    } viewSide { *this };

private:
    engine::PathServices* previous_ = nullptr;
    engine::PaintCoreServices* previousView_ = nullptr;
    int documentTag_ = 0;
    int viewTag_ = 0;
};

} // namespace pathtest
