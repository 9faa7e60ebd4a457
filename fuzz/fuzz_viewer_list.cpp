// The viewer's photo list: any text is read as "tessaline1.xml"; what it accepts must keep every
// photo and banner name inside the folder and the layout within its limits.
#include "viewer/PhotoList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const viewer::PhotoListResult result
        = viewer::ParsePhotoList(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!result.list) {
        if (result.error.empty())
            std::abort();
        return 0;
    }
    const viewer::PhotoList& list = *result.list;
    for (const std::string& name : list.photos) {
        if (!viewer::IsPlainFileName(name))
            std::abort();
    }
    if (!list.logo.empty() && !viewer::IsPlainFileName(list.logo))
        std::abort();
    if (list.width < viewer::kMinCellSize || list.width > viewer::kMaxCellSize || list.height < viewer::kMinCellSize
        || list.height > viewer::kMaxCellSize || list.columns < 1 || list.columns > viewer::kMaxColumns
        || list.rows < 1 || list.rows > viewer::kMaxRows)
        std::abort();
    return 0;
}
