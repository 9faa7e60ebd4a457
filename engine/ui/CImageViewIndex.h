// The optimize view: the document's flattened copy as its optimized export would give it.
#pragma once

#include "engine/ui/COffScreenDIBViewIndex.h"

namespace engine {

class CImageViewIndex : public COffScreenDIBViewIndex {
    Q_OBJECT
public:
    explicit CImageViewIndex(CImageDoc& document, QWidget* parent = nullptr);

    // A change notice of the document: hint 1 with an image converts that image afresh.
    void OnUpdate(int hint, void* hintObject);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace engine
