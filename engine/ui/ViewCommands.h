// The editing view as a link of the editor's command chain.
#pragma once

#include "engine/document/DocumentCommands.h"

namespace engine {

class CImageObjectView;

class ViewCommandTarget : public CCmdTarget {
public:
    explicit ViewCommandTarget(CImageObjectView& view)
        : view_(view)
    {
    }
    bool OnUpdateCommand(unsigned id, CCmdUI& ui) override;
    void OnCommand(unsigned id) override;
    bool WorksOnDocument() const override { return true; }

private:
    CImageObjectView& view_;
};

} // namespace engine
