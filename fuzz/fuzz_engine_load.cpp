// The engine's loading paths that take no codec of their own: a file through CDibImage::LoadFile
// as a bitmap (its retry by the first bytes and the conversion to 24 bits included), and the
// layered import image driven by the input as a list of steps. The first byte picks.
#include "FuzzInput.h"

#include "engine/core/DibImage.h"
#include "engine/core/ImportImage.h"

#include <climits>
#include <cstring>
#include <vector>

namespace {

// Reads the input front to back; past its end every value is 0.
class Steps {
public:
    Steps(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) { }
    bool More() const { return pos_ < size_; }
    std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    int Int()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | Byte();
        int out;
        std::memcpy(&out, &v, sizeof out);
        return out;
    }
    // A stretch of the input as pixel bytes (zeros where it runs out).
    std::vector<std::uint8_t> Take(std::size_t count)
    {
        std::vector<std::uint8_t> out(count, 0);
        const std::size_t n = pos_ < size_ ? std::min(count, size_ - pos_) : 0;
        if (n)
            std::memcpy(out.data(), data_ + pos_, n);
        pos_ += n;
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

void RunLayers(Steps& in)
{
    engine::ImportImage* image = engine::NewImportImage(1 + in.Byte() % 64, 1 + in.Byte() % 64, in.Byte() % 4);
    if (!image)
        return;
    for (int step = 0; step < 64 && in.More(); ++step) {
        switch (in.Byte() % 7) {
        case 0: {
            const int type = in.Byte() % 7, w = 1 + in.Byte() % 80, h = 1 + in.Byte() % 80;
            engine::ImportLayer* layer
                = engine::NewImportLayer(image, w, h, type, in.Byte() % 110, in.Byte() % 17, "layer");
            if (!layer)
                break;
            const std::vector<std::uint8_t> pixels = in.Take(std::size_t(w) * h * layer->bytesPerPixel);
            engine::WriteImportLayerRows(layer, 0, h, pixels.data());
            engine::AddImportLayer(image, layer, 0);
            break;
        }
        case 1:
            if (image->active)
                engine::TranslateImportLayer(image->active, in.Int(), in.Int());
            break;
        case 2:
            if (image->active) {
                engine::ImportLayerMask* mask = engine::CreateImportLayerMask(image->active, in.Byte() % 3);
                if (mask && !engine::AddImportLayerMask(image, image->active, mask))
                    engine::FreeImportLayerMask(mask);
            }
            break;
        case 3:
            if (!image->layers.empty())
                image->layers[in.Byte() % image->layers.size()]->visible ^= true;
            break;
        case 4: {
            std::vector<engine::ImportLayer*> some;
            const std::uint8_t pick = in.Byte();
            for (std::size_t i = 0; i < image->layers.size(); ++i)
                if (pick >> (i % 8) & 1)
                    some.push_back(image->layers[i]);
            // Merges within the canvas, as the readers make them (a merge that spans the layers
            // wherever they lie is as large as their offsets make it); the merged layers are out
            // of the image then, and the caller's to free.
            const int type = in.Byte() % 2 ? engine::kMergeClipToImage : engine::kMergeFlatten;
            if (engine::MergeImportLayers(image, some, type))
                for (engine::ImportLayer* layer : some)
                    engine::FreeImportLayer(layer);
            break;
        }
        case 5: {
            const int length = in.Byte() * 3 % 800;
            const std::vector<std::uint8_t> map = in.Take(std::size_t(length));
            engine::SetImportColormap(image, map.data(), length);
            break;
        }
        default:
            engine::SetImportResolution(image, in.Int() / 1000.0, in.Int() / 1000.0);
            break;
        }
    }
    delete engine::TakeFlattenedImportImage(image);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] % 2 == 0) {
        const std::string& path = fuzz::InputPath(data + 1, size - 1);
        engine::CDibImage image;
        image.LoadFile(path, 201, 0);
        return 0;
    }
    Steps steps(data + 1, size - 1);
    RunLayers(steps);
    return 0;
}
