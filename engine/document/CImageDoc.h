// The engine's image document: what the document template needs to make and discard one.
// The canvas, its layers, undo and the document file are built on top of this class.
#pragma once

#include "engine/core/EngineSettings.h"

#include <string>

namespace engine {

class CImageDoc {
public:
    CImageDoc() = default;
    virtual ~CImageDoc() = default;
    CImageDoc(const CImageDoc&) = delete;
    CImageDoc& operator=(const CImageDoc&) = delete;

    // Builds the new document from the request in the settings block; false leaves the
    // document to be discarded by the template.
    virtual bool OnNewDocument();
    // Reads the document from a file; false leaves the document to be discarded.
    virtual bool OnOpenDocument(const std::string& path);
    // Runs just before the template discards the document and its frame.
    virtual void OnCloseDocument();

    const std::string& GetPathName() const { return path_; }
    void SetPathName(const std::string& path) { path_ = path; }
    const std::string& GetTitle() const { return title_; }
    void SetTitle(const std::string& title) { title_ = title; }
    bool IsModified() const { return modified_; }
    void SetModifiedFlag(bool modified = true) { modified_ = modified; }

    ImageFileType fileType = 0; // type of the source file; 0 until saved in a format
    bool embedded = false; // made for someone else's use, never shown to the user
    // The window side's record of the document's frame (none without windows).
    void* frame = nullptr;

private:
    std::string path_;
    std::string title_;
    bool modified_ = false;
};

} // namespace engine
