// The document manager and the multi-document template.
#include "engine/document/DocTemplate.h"

#include "engine/core/Utilities.h"
#include "engine/document/DocumentCommands.h"
#include "engine/document/DocumentEvents.h"
#include "engine/res/resource.h"
#include "platform/msgbox.h"
#include "platform/waitcursor.h"

#include <algorithm>
#include <new>

namespace engine {

namespace {

void ReportCreateFailure()
{
    platform::MessageBox(LoadResCString(res::IDS_FAILED_TO_CREATE_DOCUMENT), {}, platform::MB_ICONERROR);
}

} // namespace

CMyMultiDocTemplate::CMyMultiDocTemplate(unsigned resourceId, DocumentFactory factory)
    : resourceId_(resourceId)
    , factory_(std::move(factory))
{
}

CMyMultiDocTemplate::~CMyMultiDocTemplate()
{
    CloseAllDocuments();
}

CImageDoc* CMyMultiDocTemplate::OpenDocumentFile(const char* path, bool makeVisible, const ImageFileType* fileType)
{
    CImageDoc* document = nullptr;
    try {
        std::unique_ptr<CImageDoc> made = factory_ ? factory_() : std::make_unique<CImageDoc>();
        if (made) {
            documents_.push_back(std::move(made));
            document = documents_.back().get();
        }
    } catch (const std::bad_alloc&) {
        document = nullptr;
    }
    if (!document) {
        ReportCreateFailure();
        return nullptr;
    }

    if (fileType)
        document->fileType = *fileType;
    if (host_ && !host_->CreateDocumentFrame(*document)) {
        ReportCreateFailure();
        Discard(document);
        return nullptr;
    }

    if (!path) {
        // The template has no document name, so every new document gets the generic title.
        document->SetTitle("Untitled");
        document->embedded = !makeVisible;
        if (!document->OnNewDocument()) {
            Discard(document);
            return nullptr;
        }
        ++untitledCount_;
    } else {
        bool opened = false;
        {
            const platform::WaitCursor wait;
            opened = document->OnOpenDocument(path);
        }
        if (!opened) {
            Discard(document);
            return nullptr;
        }
        document->SetPathName(path);
    }

    if (host_)
        host_->InitialUpdateFrame(*document, makeVisible);
    return document;
}

std::unique_ptr<CImageDoc> CMyMultiDocTemplate::NewWindowlessDocument()
{
    std::unique_ptr<CImageDoc> document;
    try {
        document = factory_ ? factory_() : std::make_unique<CImageDoc>();
    } catch (const std::bad_alloc&) {
        document.reset();
    }
    if (!document) {
        ReportCreateFailure();
        return nullptr;
    }
    document->SetTitle("Untitled");
    if (!document->OnNewDocument())
        return nullptr;
    return document;
}

CImageDoc* CMyMultiDocTemplate::AdoptDocument(std::unique_ptr<CImageDoc> document)
{
    if (!document)
        return nullptr;
    documents_.push_back(std::move(document));
    CImageDoc* adopted = documents_.back().get();
    if (host_ && !host_->CreateDocumentFrame(*adopted)) {
        ReportCreateFailure();
        Discard(adopted);
        return nullptr;
    }
    adopted->SetTitle("Untitled");
    if (host_)
        host_->InitialUpdateFrame(*adopted, true);
    return adopted;
}

void CMyMultiDocTemplate::Discard(CImageDoc* document)
{
    auto it = std::find_if(documents_.begin(), documents_.end(), [&](const auto& d) { return d.get() == document; });
    if (it == documents_.end())
        return;
    NotifyDocumentClosing(document);
    // The frame (and with it the view) goes before the document, so nothing outlives it.
    if (host_)
        host_->DestroyDocumentFrame(*document);
    std::unique_ptr<CImageDoc> owned = std::move(*it);
    documents_.erase(it);
}

bool CMyMultiDocTemplate::CloseDocument(CImageDoc* document)
{
    auto it = std::find_if(documents_.begin(), documents_.end(), [&](const auto& d) { return d.get() == document; });
    if (!document || it == documents_.end())
        return false;
    document->OnCloseDocument();
    Discard(document);
    return true;
}

void CMyMultiDocTemplate::CloseAllDocuments()
{
    while (!documents_.empty())
        CloseDocument(documents_.back().get());
}

void CMyDocManager::AddDocTemplate(std::unique_ptr<CMyMultiDocTemplate> docTemplate)
{
    if (docTemplate)
        templates_.push_back(std::move(docTemplate));
}

void CMyDocManager::CloseAllDocuments()
{
    for (auto& t : templates_)
        t->CloseAllDocuments();
}

std::vector<CImageDoc*> CMyDocManager::ModifiedDocuments() const
{
    std::vector<CImageDoc*> modified;
    for (const auto& t : templates_) {
        for (const auto& d : t->documents()) {
            if (HasUnsavedWork(*d))
                modified.push_back(d.get());
        }
    }
    return modified;
}

} // namespace engine
