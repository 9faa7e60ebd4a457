// Building the page chains of multi-page files: pages linked next and previous, indexed 0, 1, ...
#pragma once

#include "app/image/CDibImage.h"

#include <memory>

namespace app {

// A chain under construction; the first page owns the rest. Whatever is not released is freed.
class PageChain {
public:
    PageChain() = default;
    PageChain(const PageChain&) = delete;
    PageChain& operator=(const PageChain&) = delete;
    ~PageChain() { FreeDibImageChain(first_); }

    // Appends the page, its index one more than the last page's.
    void Append(std::unique_ptr<CDibImage> page)
    {
        CDibImage* added = page.release();
        if (!last_) {
            first_ = added;
        } else {
            added->SetPrevPage(last_);
            added->SetPageIndex(last_->GetPageIndex() + 1);
            last_->SetNextPage(added);
        }
        last_ = added;
    }
    bool Empty() const { return first_ == nullptr; }
    int Count() const { return last_ ? last_->GetPageIndex() + 1 : 0; }
    // The first page, which now belongs to the caller with the rest of the chain.
    CDibImage* Release()
    {
        CDibImage* first = first_;
        first_ = last_ = nullptr;
        return first;
    }

private:
    CDibImage* first_ = nullptr;
    CDibImage* last_ = nullptr;
};

// A page holding the packed DIB; the DIB is freed when it cannot be attached.
inline std::unique_ptr<CDibImage> PageOf(platform::HGLOBAL dib)
{
    auto page = std::make_unique<CDibImage>();
    if (!page->Attach(dib)) {
        platform::GlobalFree(dib);
        return nullptr;
    }
    return page;
}

} // namespace app
