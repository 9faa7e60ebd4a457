// The windows a document's save asks through: the Save Image dialog that shows the picture as it
// will be written, and the option dialog of the save format. The editor's dialogs implement it;
// without them every question takes its default answer (OK, the picture as shown).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class CDibImage;
class CImageDoc;

struct SaveImageAnswer {
    bool ok = false;
    // The picture to write when the dialog changed it; null: the one it was shown.
    std::unique_ptr<CDibImage> image;
    std::int32_t matteColor = 0;
    std::int32_t transparency = 0;
};

class SaveDialogs {
public:
    virtual ~SaveDialogs() = default;
    // The Save Image dialog over the picture to save (indexed: the format needs a palette).
    virtual SaveImageAnswer RunSaveImage(
        CImageDoc& document, const CDibImage& image, bool indexed, const std::string& prompt) = 0;
    // The option dialog of the save format of the save in progress; false when cancelled.
    virtual bool AskSaveOptions(CImageDoc& document) = 0;
};

// Installs the dialogs (null: none, the defaults answer).
void SetSaveDialogs(SaveDialogs* dialogs);
SaveDialogs* GetSaveDialogs();

} // namespace engine
