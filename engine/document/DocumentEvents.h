// Windows that keep documents of the template (Photo Print's list, the undo history, the
// navigator) hear here that one is closing, before it is freed. Only the template's documents
// are announced, on the thread of the windows.
#pragma once

#include <functional>

namespace engine {

class CImageDoc;

using DocumentClosingListener = std::function<void(CImageDoc* document)>;
// Returns a number for the removal.
int AddDocumentClosingListener(DocumentClosingListener listener);
void RemoveDocumentClosingListener(int id);
void NotifyDocumentClosing(CImageDoc* document);

} // namespace engine
