// Default implementations of the services the image core takes from other engine subsystems.
#include "engine/core/Services.h"

#include "platform/profile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <utility>

namespace engine {

namespace {
// Connects the image core to whichever settings block, document services and pixel cache hooks are
// installed, and falls back to plain behaviour without them. Undo steps and holds on a document's
// work go through the document services, cache calls through the hook table. The installed
// pointers are borrowed and read without a lock, so an installed object must outlive its use here.
// The item id functions turn a path into a list and back, independent of any installed service.
DocumentServices* gDocumentServices = nullptr;
EngineSettings* gInstalledSettings = nullptr;
} // namespace

EngineSettings& GetEngineSettings()
{
    if (gInstalledSettings)
        return *gInstalledSettings;
    // Values written before a block is installed stay in this fallback; installing one does not
    // copy them across.
    static EngineSettings standIn;
    return standIn;
}

void InstallEngineSettings(EngineSettings* block)
{
    gInstalledSettings = block;
}

DocumentServices* SetDocumentServices(DocumentServices* services)
{
    return std::exchange(gDocumentServices, services);
}

DocumentServices* GetDocumentServices()
{
    return gDocumentServices;
}

bool RecordUndoStep(CImageDoc* doc, unsigned descriptionId, void* data, int plain, int kind, int extra, int counts,
    UndoApply apply, UndoFree release)
{
    if (doc && gDocumentServices)
        return gDocumentServices->AddUndoStep(doc, descriptionId, data, plain, kind, extra, counts, apply, release);
    // Ownership of the data has already passed here, so a refused step must still free it, with
    // side 0.
    if (release)
        release(0, kind, data);
    return false;
}

bool UndoStepsKept(const CImageDoc* doc)
{
    return doc && gDocumentServices && gDocumentServices->KeepsUndoSteps(doc);
}

OwnWorkHold::OwnWorkHold(CImageDoc* doc)
{
    if (doc && gDocumentServices) {
        // The services are remembered so that the hold ends at the object that issued it, even if
        // others are installed meanwhile.
        services_ = gDocumentServices;
        hold_ = services_->HoldOwnWork(doc);
    }
}

void OwnWorkHold::end(bool keep)
{
    // Emptying the hold first makes a second end do nothing, so the destructor cannot keep work
    // after TakeBack.
    if (hold_)
        services_->EndOwnWork(std::exchange(hold_, nullptr), keep);
}

PixelEngineHooks& GetPixelEngineHooks()
{
    static PixelEngineHooks hooks;
    return hooks;
}

void PixelCacheForgetImage(CDibImage* image)
{
    if (GetPixelEngineHooks().forgetImage)
        GetPixelEngineHooks().forgetImage(image);
}

void PreviewCacheInvalidate(void** previewCache)
{
    if (!previewCache)
        return;
    if (GetPixelEngineHooks().invalidatePreviews)
        GetPixelEngineHooks().invalidatePreviews(previewCache);
    *previewCache = nullptr;
}

const ITEMIDLIST* PathToItemIdList(const std::string& path)
{
    if (path.empty())
        return nullptr;
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec)
        return nullptr;
    std::vector<std::uint8_t> list;
    for (const auto& part : absolute.lexically_normal()) {
        std::string name = part.string();
        // The root is left out, as is the empty last component that a trailing slash gives.
        if (name.empty() || name == "/")
            continue;
        // Two more bytes for the count itself must still fit in 16 bits: 0xFFFD + 2 = 0xFFFF.
        if (name.size() > 0xFFFD)
            return nullptr;
        // "usr" gives a count of 5, stored as 05 00 and followed by the three letters.
        auto cb = static_cast<std::uint16_t>(name.size() + 2);
        list.push_back(static_cast<std::uint8_t>(cb & 0xFF));
        list.push_back(static_cast<std::uint8_t>(cb >> 8));
        list.insert(list.end(), name.begin(), name.end());
    }
    list.push_back(0);
    list.push_back(0);
    // The shell keeps the lists it hands out; these live as long as the process.
    static std::map<std::string, std::vector<std::uint8_t>> kept;
    // Map nodes stay put, so adding other paths leaves earlier lists valid; the same path again
    // replaces its list.
    auto& stored = kept[path];
    stored = std::move(list);
    return reinterpret_cast<const ITEMIDLIST*>(stored.data());
}

std::string ItemIdListToPath(const ITEMIDLIST* list)
{
    std::string path;
    const auto* p = reinterpret_cast<const std::uint8_t*>(list);
    while (p) {
        std::uint16_t cb;
        std::memcpy(&cb, p, 2);
        // The closing zero count ends the walk here.
        if (cb < 2)
            break;
        path += '/';
        path.append(reinterpret_cast<const char*>(p + 2), cb - 2);
        p += cb;
    }
    return path.empty() ? "/" : path;
}

bool GetProgramFilesDir(std::string& out)
{
    out = platform::GetProfileString("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir");
    if (out.empty())
        out = "/usr/local";
    return true;
}

platform::MessageTarget* EngineMainWindow()
{
    return GetEngineSettings().mainWindow;
}

void SetEngineMainWindow(platform::MessageTarget* window)
{
    GetEngineSettings().mainWindow = window;
}

} // namespace engine
