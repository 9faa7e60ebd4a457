// The image-map areas' stored form: read as objects (class record, then the form), stored again
// and read back the same; each area read is drawn on a painter that only checks its calls and
// asked the geometry questions the tools ask.
#include "engine/document/DrawObj.h"
#include "platform/archive.h"

#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

namespace {

class CountingPainter : public engine::AreaPainter {
public:
    platform::COLORREF GetPixel(int, int) override { return 0; }
    void FillSolid(int, int, int, int, platform::COLORREF) override { ++calls; }
    void MoveTo(int, int) override { ++calls; }
    void LineTo(int, int) override { ++calls; }
    void SetPen(bool, platform::COLORREF, int) override { }
    void SetBrush(bool, platform::COLORREF) override { }
    void FillRect(const platform::RECT&) override { ++calls; }
    void RoundRect(const platform::RECT&, int, int) override { ++calls; }
    void Ellipse(const platform::RECT&) override { ++calls; }
    void Polygon(const platform::POINT* points, int count) override
    {
        // Touches every point handed over.
        for (int i = 0; i < count; ++i)
            calls += points[i].x == 0x7FFFFFFF;
    }
    void InvertRect(const platform::RECT&) override { ++calls; }
    long calls = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::CArchive ar(std::span<const std::uint8_t>(data, size));
    // The archive refers back to what it read: the areas live as long as it does, as a
    // document's do.
    std::vector<std::unique_ptr<engine::CDrawObj>> read;
    for (int i = 0; i < 8 && ar.Remaining() > 0; ++i) {
        read.emplace_back(engine::LoadDrawObject(ar, nullptr));
        engine::CDrawObj* area = read.back().get();
        if (!area)
            break;
        std::vector<std::uint8_t> stored;
        platform::CArchive out(stored);
        out.WriteObject(area);
        platform::CArchive again(std::span<const std::uint8_t>(stored.data(), stored.size()));
        std::unique_ptr<engine::CDrawObj> back(engine::LoadDrawObject(again, nullptr));
        if (!back)
            std::abort();
        std::vector<std::uint8_t> storedAgain;
        platform::CArchive out2(storedAgain);
        out2.WriteObject(back.get());
        if (storedAgain != stored)
            std::abort();
        CountingPainter painter;
        area->Draw(painter);
        area->DrawTracker(painter, 1);
        const platform::RECT probe { 0, 0, 64, 48 };
        (void)area->Intersects(probe);
        (void)area->IsWithin(probe);
        (void)area->HitTest(platform::POINT { 10, 10 }, nullptr, true);
        for (int h = 1; h <= area->GetHandleCount() && h <= 64; ++h)
            area->MoveHandleTo(h, platform::POINT { h, -h }, nullptr);
    }
    return 0;
}
