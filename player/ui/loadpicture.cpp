// Picture decoding through Qt's image reader, and metafiles through the readers both programs
// share.
#include "player/ui/loadpicture.h"

#include "platform/bmp.h"
#include "platform/codecdib.h"
#include "platform/files.h"
#include "platform/pathnames.h"
#include "platform/pcx.h"
#include "platform/png.h"
#include "platform/strings.h"
#include "platform/tga.h"
#include "platform/tiff.h"
#include "platform/ui/metafilerender.h"
#include "platform/wmf.h"

#include <QByteArray>
#include <QImageReader>
#include <QPainter>

#include <cstring>
#include <optional>
#include <span>

namespace player {

namespace {

// A packed DIB from the shared readers, through the BMP form Qt reads; the DIB is freed.
QImage DibToImage(platform::HGLOBAL dib)
{
    // A null handle from a reader becomes a null image, which the callers take as failure.
    if (!dib)
        return {};
    QImage image;
    {
        // The guard has a block of its own so that the lock is released before GlobalFree.
        platform::GlobalLockGuard lock(dib);
        platform::BITMAPFILEHEADER file {};
        // The last test keeps the copy below within the allocated block: the BMP size less its
        // file header is the number of bytes taken from it.
        if (lock && platform::IsPlainCodecDib(lock.data(), platform::GlobalSize(dib))
            && platform::MakeBmpFileHeader(lock.data(), &file)
            && file.bfSize - sizeof file <= platform::GlobalSize(dib)) {
            // The struct is copied byte for byte to the front of the BMP, so padding in it would
            // displace the DIB that follows.
            static_assert(sizeof file == 14);
            QByteArray bytes(reinterpret_cast<const char*>(&file), sizeof file);
            bytes.append(static_cast<const char*>(lock.data()), qsizetype(file.bfSize - sizeof file));
            image = QImage::fromData(bytes, "BMP");
        }
    }
    platform::GlobalFree(dib);
    return image;
}

// TIFF pixels come as layer bytes (colour first, then alpha); each row is written as ARGB.
class ImageSink : public platform::TiffPixelSink {
public:
    // The image and the layout are held by reference and must outlive the sink; the colour map is
    // moved in and owned.
    ImageSink(QImage& image, const platform::TiffLayout& layout, std::vector<std::uint8_t> colormap)
        : image_(image)
        , layout_(layout)
        , colormap_(std::move(colormap))
    {
    }
    void StoreRow(int x, int y, int count, const std::uint8_t* pixels) override
    {
        // A run that does not fit is dropped whole, not clipped, so the writes below stay inside
        // the scan line.
        if (y < 0 || y >= image_.height() || x < 0 || count < 0 || x + count > image_.width())
            return;
        auto* row = reinterpret_cast<QRgb*>(image_.scanLine(y)) + x;
        const int step = layout_.layerBytes;
        for (int i = 0; i < count; ++i, pixels += step) {
            // One sample serves as grey for all three channels unless the layout has three colour
            // samples or a colour map replaces it.
            int r = pixels[0], g = r, b = r;
            if (layout_.colorSamples == 3) {
                g = pixels[1];
                b = pixels[2];
            } else if (!colormap_.empty()) {
                // The map holds three bytes an entry, so index 5 reads bytes 15 to 17; an index
                // beyond the map gives black.
                const std::size_t at = std::size_t(pixels[0]) * 3;
                r = at + 2 < colormap_.size() ? colormap_[at] : 0;
                g = at + 2 < colormap_.size() ? colormap_[at + 1] : 0;
                b = at + 2 < colormap_.size() ? colormap_[at + 2] : 0;
            }
            // The alpha byte follows the colour samples: offset 1 after grey or an index, offset 3
            // after RGB.
            row[i] = qRgba(r, g, b, layout_.alpha ? pixels[layout_.colorSamples] : 255);
        }
    }

private:
    QImage& image_;
    const platform::TiffLayout& layout_;
    std::vector<std::uint8_t> colormap_;
};

QImage ReadTiffImage(const std::string& path)
{
    platform::TiffFileReader reader;
    if (!reader.Open(path))
        return {};
    const platform::TiffLayout& layout = reader.Layout();
    std::vector<std::uint8_t> colormap;
    // Photometric 3 is TIFF's palette colour: without its map the samples are mere indices, so a
    // missing map fails the whole read.
    if (layout.photometric == 3 && !layout.rgbaPath && !reader.Colormap(colormap))
        return {};
    QImage image(layout.width, layout.height, QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    ImageSink sink(image, layout, std::move(colormap));
    // When reading fails part way, the rows already stored are thrown away with the image.
    return reader.ReadPixels(sink) ? image : QImage();
}

// TGA has no signature: it is known by the names the main program gives Targa files.
bool HasTargaName(const std::string& path)
{
    const std::string extension = platform::GetFileExtension(path);
    for (const char* targa : { "tga", "vda", "icb", "vst" })
        if (platform::EqualsIgnoreCase(extension, targa))
            return true;
    return false;
}

// The formats the main program may write framed photos in that Qt has no reader for here: TIFF
// and PCX told by their first bytes, TGA by its name.
QImage ReadWithSharedReaders(const std::string& path)
{
    std::optional<std::string> bytes = platform::ReadFileBytes(path);
    if (!bytes || bytes->size() < 4)
        return {};
    const std::string& b = *bytes;
    // The length is given because both signatures contain a zero byte; II marks little-endian and
    // MM big-endian TIFF.
    if (b.compare(0, 4, "II*\0", 4) == 0 || b.compare(0, 4, "MM\0*", 4) == 0)
        return ReadTiffImage(path);
    if (static_cast<unsigned char>(b[0]) == 0x0A)
        return DibToImage(platform::ReadPcxFile(path));
    if (HasTargaName(path))
        return DibToImage(platform::CTga().Read(path));
    return {};
}

} // namespace

QImage LoadPictureFile(const std::string& path)
{
    // This test comes before any decoding, so a file that fails it reaches neither Qt nor the
    // shared readers.
    if (!platform::PngChunksFitFile(path))
        return {};
    QImageReader reader(QString::fromStdString(path));
    // The content decides the format, so a picture with the wrong extension can still be read.
    reader.setDecideFormatFromContent(true);
    // Orientation stored in the file's metadata is not applied; the pixels keep the order they
    // were saved in.
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull())
        image = ReadWithSharedReaders(path);
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return {};
    return image;
}

ShowPicture ShowPicture::Load(const std::string& path)
{
    ShowPicture picture;
    // Metafiles are told by their headers; the bytes are kept to be drawn at the screen's size.
    if (std::optional<std::string> bytes = platform::ReadFileBytes(path)) {
        const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
        const platform::SIZE enhanced = platform::EnhMetafileSize(view);
        // The Windows size is asked for only when the enhanced reader reports no width, so the
        // enhanced form takes precedence.
        const platform::SIZE windows = enhanced.cx > 0 ? platform::SIZE {} : platform::WindowsMetafileSize(view);
        if (enhanced.cx > 0 && enhanced.cy > 0) {
            picture.kind_ = Kind::Enhanced;
            picture.size_ = QSize(enhanced.cx, enhanced.cy);
        } else if (windows.cx > 0 && windows.cy > 0) {
            picture.kind_ = Kind::Windows;
            picture.size_ = QSize(windows.cx, windows.cy);
        }
        if (picture.kind_ != Kind::Photo) {
            picture.metafile_.assign(view.begin(), view.end());
            return picture;
        }
    }
    // Reached as well when the file could not be read or neither metafile size was usable; a
    // failed load leaves a null photo and an empty size.
    picture.photo_ = LoadPictureFile(path);
    picture.size_ = picture.photo_.size();
    return picture;
}

QImage ShowPicture::Render(QSize size) const
{
    if (IsNull() || size.isEmpty())
        return {};
    const std::span<const std::uint8_t> bytes(metafile_);
    switch (kind_) {
    case Kind::Photo:
        // The size is filled exactly, so the caller has to settle the proportions first, as
        // FitPicture does.
        return photo_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    case Kind::Enhanced: {
        QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels, and whatever the metafile does not paint must stay
        // transparent.
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        if (!platform::PaintEnhMetafile(painter, bytes, QRectF(0, 0, size.width(), size.height())))
            return {};
        return drawn;
    }
    case Kind::Windows: {
        platform::HGLOBAL dib = platform::RenderWindowsMetafile(bytes, size.width(), size.height());
        if (!dib)
            return {};
        // Three bytes a pixel in blue, green, red order, so the rows of the rendered DIB can be
        // copied without conversion.
        QImage drawn(size, QImage::Format_BGR888);
        {
            platform::GlobalLockGuard lock(dib);
            // Rows are copied one by one because QImage pads its scan lines to four bytes: a width
            // of 101 copies 303 bytes into a line of 304.
            if (lock)
                for (int y = 0; y < size.height(); ++y)
                    std::memcpy(
                        drawn.scanLine(y), platform::CodecDibRow(lock.data(), y), std::size_t(size.width()) * 3);
        }
        platform::GlobalFree(dib);
        return drawn;
    }
    }
    return {};
}

} // namespace player
