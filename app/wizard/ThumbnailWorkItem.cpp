// One thumbnail job.
#include "app/wizard/ThumbnailWorkItem.h"

#include "app/shell/messages.h"

namespace app {

ThumbnailWorkItem::ThumbnailWorkItem(platform::MessageTarget* page, PhotoRecordPtr record, ThumbnailMaker maker)
    : page_(page), record_(std::move(record)), maker_(maker)
{
}

void ThumbnailWorkItem::Run(int)
{
    platform::SIZE imageSize {};
    platform::SIZE thumbnailSize {};
    platform::HGLOBAL thumbnail = maker_(record_->workingFile, &imageSize, &thumbnailSize);
    if (thumbnail) {
        // The page reads these fields only while it handles the message below, and never
        // frees or resets them while the job is pending.
        if (record_->thumbnail)
            platform::GlobalFree(record_->thumbnail);
        record_->thumbnail = thumbnail;
        record_->imageSize = imageSize;
        record_->thumbnailSize = thumbnailSize;
    }
    page_->send(UM_ITEM_CHANGED, reinterpret_cast<platform::WPARAM>(record_.get()), thumbnail ? 1 : 0);
    delete this;
}

} // namespace app
