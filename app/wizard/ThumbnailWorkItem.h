// The background job that makes one photo's thumbnail for the Add Photos step.
#pragma once

#include "app/shell/WorkQueue.h"
#include "app/wizard/ProcessedPhoto.h"
#include "platform/messages.h"

namespace app {

using ThumbnailMaker = platform::HGLOBAL (*)(const std::string& path, platform::SIZE* imageSize,
                                             platform::SIZE* thumbnailSize);

// Holds its record until it has finished, so that a list item removed meanwhile frees nothing
// the job still writes. Run makes the thumbnail, stores it with both sizes in the record, then
// sends UM_ITEM_CHANGED to the page (wParam the record, lParam 1 when a thumbnail was made),
// which sees the record complete while it handles the message.
class ThumbnailWorkItem : public WorkItemBase {
public:
    ThumbnailWorkItem(platform::MessageTarget* page, PhotoRecordPtr record, ThumbnailMaker maker = MakePhotoThumbnail);

    void Run(int threadParameter) override;
    void Abort() override { delete this; }

private:
    platform::MessageTarget* page_;
    PhotoRecordPtr record_;
    ThumbnailMaker maker_;
};

} // namespace app
