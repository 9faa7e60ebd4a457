// The checkerboard preview of a picture with transparency.
#include "app/image/CDibImage.h"
#include "app/image/ImageDocument.h"
#include "app/imagefiles/DepthConversion.h"

#include <memory>

namespace app {

CDibImage* CreateCheckerboardPreview(const CDibImage& image)
{
    ImageDocument* document = image.GetDocument();
    if (!document || !image.GetHandle())
        return nullptr;
    // The matte goes onto a copy: showing a picture must not change the picture the user keeps.
    CDibImage flattened(image, 1);
    if (!flattened.GetHandle())
        return nullptr;
    ApplyTransparencyMatte(flattened.GetHandle(), document->m_transparentValue, flattened.GetAlphaBuffer());
    auto preview = std::make_unique<CDibImage>();
    const platform::SIZE size = image.GetSize();
    if (!preview->Create(size.cx, size.cy, 24, nullptr))
        return nullptr;
    preview->FillCheckerboard();
    flattened.CompositeOnto(*preview, 0, 0, size.cx, size.cy, 0, 0);
    return preview.release();
}

} // namespace app
