// The main program's TIFF pictures over the shared codec (platform/tiff.h): the first image is
// read into a one-layer layered picture and flattened.
#include "app/imagefiles/TiffFile.h"

#include "app/image/CDibImage.h"
#include "app/image/ImageDocument.h"
#include "app/image/NamedDataBlock.h"
#include "app/image/PackedDib.h"
#include "app/imagefiles/LayeredImage.h"
#include "app/imagefiles/PixelRegion.h"
#include "app/imagefiles/SaveDispatcher.h"
#include "platform/exif.h"
#include "platform/tiff.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace app {

using namespace platform;

namespace {

// Decoded rows go into the layer through its pixel region.
class LayerSink : public TiffPixelSink {
public:
    explicit LayerSink(PixelRegion* region) : region_(region) { }
    void StoreRow(int x, int y, int count, const std::uint8_t* pixels) override
    {
        PixelRegionSetRect(region_, x, y, count, 1, pixels);
    }
    std::uint8_t* DirectRow(int y) override
    {
        std::uint8_t *color = nullptr, *alpha = nullptr;
        return PixelRegionRow(region_, y, color, alpha) && !alpha ? color : nullptr;
    }

private:
    PixelRegion* region_;
};

void ReadDocumentFields(const TiffFileReader& reader, ImageDocument* document)
{
    const TiffFileFields f = reader.Fields();
    if (!f.iccProfile.empty())
        document->AddMetadataBlock(NewMetadataBlock("tif_icc_profile", 0, f.iccProfile.data(), f.iccProfile.size()));
    document->m_tiffCompression = f.compression;
    if (f.hasDescription)
        document->AddMetadataBlock(NewMetadataBlock("comment", 1, f.description.c_str(), f.description.size() + 1));
    if (f.hasResolution) {
        document->m_resolutionX = static_cast<int>(f.resolutionX);
        document->m_resolutionY = static_cast<int>(f.resolutionY);
    }
}

} // namespace

CDibImage* ReadTiffFile(const std::string& path, ImageDocument* document)
{
    TiffFileReader reader;
    if (!reader.Open(path))
        return nullptr;
    const TiffLayout& l = reader.Layout();
    const bool rgba = l.rgbaPath;
    const ImageBaseType base = rgba || l.photometric == 2 ? kBaseRgb
        : l.photometric == 3                              ? kBaseIndexed
                                                          : kBaseGrey;
    const DrawableType type = base == kBaseRgb ? (l.alpha ? kDrawableRgbAlpha : kDrawableRgb)
        : base == kBaseIndexed                 ? (l.alpha ? kDrawableIndexedAlpha : kDrawableIndexed)
                                               : (l.alpha ? kDrawableGreyAlpha : kDrawableGrey);
    LayeredImage* image = NewLayeredImage(l.width, l.height, base);
    // Thumbnails and the wizard's pictures have no document: the pixels alone are read.
    if (document)
        ReadDocumentFields(reader, document);
    if (l.photometric == 3 && !rgba) {
        std::vector<std::uint8_t> map;
        if (!reader.Colormap(map)) {
            FreeLayeredImage(image);
            return nullptr;
        }
        SetColormap(image, static_cast<int>(map.size()), map.data());
    }
    // Every pixel of every row is stored below (or the layer goes with the image).
    ImageLayer* layer = CreateImageLayer(image, l.width, l.height, type, 100, 0, "Background", true);
    if (!layer) {
        FreeLayeredImage(image);
        return nullptr;
    }
    AddLayer(image, layer, 0);
    PixelRegion region;
    PixelRegionInit(&region, layer->pixels.get(), 0, 0, l.width, l.height, 1);
    LayerSink sink(&region);
    const bool filled = reader.ReadPixels(sink);
    reader.Close();
    if (!filled) {
        FreeLayeredImage(image);
        return nullptr;
    }
    // A picture is shown, framed and saved as its orientation says it stands, whichever road
    // decoded it; turned on its side, its density across is the one the file gave down.
    std::unique_ptr<CDibImage> picture(TakeFlattenedPicture(image));
    if (!picture || !TurnPictureUpright(*picture, l.orientation))
        return nullptr;
    if (document && OrientationSwapsAxes(l.orientation))
        std::swap(document->m_resolutionX, document->m_resolutionY);
    return picture.release();
}

int CTif::Write(const SaveImageParams& params, HGLOBAL dib, const std::uint8_t* alpha, ImageDocument* document)
{
    {
        GlobalLockGuard lock(dib);
        if (!lock || !IsDibBlockSound(lock.data(), GlobalSize(dib)))
            return 0;
        // One byte a pixel for palettes: 1 and 4-bit pictures come to 8 bits first.
        const int bitCount = DibBitCountOf(lock.data());
        if (bitCount != 8 && bitCount != 24)
            return 0;
    }
    TiffWriteOptions options;
    options.compression = document ? document->m_tiffCompression : 1;
    options.documentName = params.fileName;
    std::string description;
    if (document && document->m_resolutionX > 0 && document->m_resolutionY > 0) {
        options.resolution = true;
        options.resolutionX = float(document->m_resolutionX);
        options.resolutionY = float(document->m_resolutionY);
    }
    if (document) {
        if (NamedDataBlock* comment = document->FindMetadataBlock("comment"); comment && !comment->data.empty()) {
            description.assign(comment->data.begin(), std::find(comment->data.begin(), comment->data.end(), 0));
            options.description = description.c_str();
        }
        if (NamedDataBlock* profile = document->FindMetadataBlock("tif_icc_profile"); profile && !profile->data.empty())
            options.iccProfile = &profile->data;
    }
    return WriteTiffPicture(params.fileName, dib, alpha, options);
}

} // namespace app
