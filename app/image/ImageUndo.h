// The undo step that keeps a picture's earlier state in its owner document.
#pragma once

#include "app/image/CDibImage.h"

namespace app {

class ImageDocument;

// Kind of the document's undo steps that carry an ImageUndoData record.
constexpr int kImageUndoKind = 34;

struct ImageUndoData {
    CDibImage* image = nullptr; // the live picture; not owned
    CDibImage* saved = nullptr; // the state to go back to; owned
    platform::RECT rect { 0, 0, 0, 0 }; // the area saved; empty: the whole picture
    int withPixels = 0; // 0: attributes and alpha only, the live pixels stay
};

// Undo (and redo) callback: swaps the live picture with the saved state. Returns 1.
int RestoreUndoImage(ImageDocument* document, int unused, int kind, void* record);
// Free callback: deletes the saved state and the record.
void FreeUndoImage(int unused, int kind, void* record);

} // namespace app
