// The closing document's announcement.
#include "engine/document/DocumentEvents.h"

#include <map>

namespace engine {

namespace {

struct Listeners {
    std::map<int, DocumentClosingListener> byId;
    int next = 1;
};

Listeners& TheListeners()
{
    // Never destroyed: windows made by the engine may be torn down after this library's own
    // statics, when the program ends its application object on the way out, and they remove
    // their listeners then.
    static Listeners* const listeners = new Listeners;
    return *listeners;
}

} // namespace

int AddDocumentClosingListener(DocumentClosingListener listener)
{
    Listeners& all = TheListeners();
    all.byId.emplace(all.next, std::move(listener));
    return all.next++;
}

void RemoveDocumentClosingListener(int id) { TheListeners().byId.erase(id); }

void NotifyDocumentClosing(CImageDoc* document)
{
    // A listener may remove itself (a window that closes with its last document).
    const std::map<int, DocumentClosingListener> copy = TheListeners().byId;
    for (const auto& [id, listener] : copy)
        if (TheListeners().byId.count(id))
            listener(document);
}

} // namespace engine
