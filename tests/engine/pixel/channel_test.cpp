// Channels: bounds, copies, names, editing operations against independent computations, undo
// and redo of each, and the stored form.
#include "engine/core/Services.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/morphology.h"
#include "engine/pixel/preview_cache.h"

#include "pixel_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <tuple>
#include <vector>

namespace engine {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A document stand-in that keeps channel steps and runs them for undo and redo.
class StepRecorder : public DocumentServices {
public:
    struct Step {
        unsigned id;
        void* data;
        int kind;
        UndoApply apply;
        UndoFree release;
    };
    ~StepRecorder() override
    {
        for (auto& s : steps)
            s.release(0, s.kind, s.data);
    }
    bool AddUndo(CImageDoc*, unsigned, void*, int, UndoCallback, UndoCallback) override { return false; }
    bool AddUndoStep(
        CImageDoc*, unsigned id, void* data, int, int kind, int, int, UndoApply apply, UndoFree release) override
    {
        steps.push_back({ id, data, kind, apply, release });
        return true;
    }
    bool UndoSteps(CImageDoc*) override { return false; }
    void InvalidateAreas(CImageDoc*, const RECT*, const RECT*) override { }
    int HorizontalResolution(const CImageDoc*) override { return 96; }
    void apply(int redo) { steps.back().apply(nullptr, redo, steps.back().kind, steps.back().data); }
    std::vector<Step> steps;
};

bool sameRect(const RECT& a, const RECT& b)
{
    return std::tie(a.left, a.top, a.right, a.bottom) == std::tie(b.left, b.top, b.right, b.bottom);
}

CImageDoc* const kOwner = reinterpret_cast<CImageDoc*>(std::uintptr_t(0x1000));

Bytes maskBytes(const CChannel& c)
{
    Bytes out;
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x)
            out.push_back(static_cast<std::uint8_t>(c.mask->GetPixelValue(x, y)));
    return out;
}

class ChannelTest : public testing::Test {
protected:
    void SetUp() override { previous_ = SetDocumentServices(&recorder); }
    void TearDown() override { SetDocumentServices(previous_); }
    std::unique_ptr<CChannel> make(int w, int h, CImageDoc* owner = kOwner)
    {
        return std::unique_ptr<CChannel>(NewChannel(w, h, "Alpha", 50, nullptr, owner));
    }
    // A blob: two overlapping rectangles, some partial values.
    std::unique_ptr<CChannel> blob(int w = 40, int h = 30)
    {
        auto c = make(w, h);
        c->CombineRect(kChannelAdd, 8, 6, 14, 10);
        c->CombineRect(kChannelAdd, 16, 12, 10, 9);
        c->AddSegment(5, 25, 6, 90);
        c->InvalidateBounds(); // runs leave the bounds to their caller
        return c;
    }
    StepRecorder recorder;
    DocumentServices* previous_ = nullptr;
};

TEST_F(ChannelTest, NewChannelIsEmptyWithWholeBounds)
{
    auto c = make(30, 20);
    int x1, y1, x2, y2;
    EXPECT_FALSE(c->Bounds(&x1, &y1, &x2, &y2));
    EXPECT_TRUE(sameRect(RECT { x1, y1, x2, y2 }, RECT { 0, 0, 30, 20 }));
    EXPECT_TRUE(c->IsEmpty());
    EXPECT_EQ(c->Value(3, 4), 0);
    std::unique_ptr<CChannel> sel(NewSelectionMask(5, 5, nullptr));
    EXPECT_STREQ(sel->GetName(), "Selection");
    EXPECT_EQ(sel->opacity, 127);
    EXPECT_EQ(sel->mask->imageRole, kImageRoleChannel);
    std::unique_ptr<CChannel> lm(NewMaskChannel(nullptr, 5, 5, "m", 100, nullptr));
    EXPECT_EQ(lm->mask->imageRole, kImageRoleLayerMask);
}

// A list row asks for a small picture: the 112-pixel one is made first and the small one is
// taken from it, so later rows and the 112-pixel request find both in the cache.
TEST_F(ChannelTest, ListPreviewMakesTheListSizeFirst)
{
    auto c = make(300, 200);
    CDibImage* small = c->GetListPreview(40, 30);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->width, 40);
    EXPECT_EQ(small->height, 30);
    EXPECT_EQ(PreviewCacheCount(c->mask->previewCache), 2);
    CDibImage* large = c->GetListPreview(112, 112);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->width, 112);
    EXPECT_EQ(c->GetListPreview(40, 30), small);
    EXPECT_EQ(PreviewCacheCount(c->mask->previewCache), 2);

    // A request above the list size makes only itself.
    auto other = make(300, 200);
    EXPECT_EQ(other->GetListPreview(150, 120)->width, 150);
    EXPECT_EQ(PreviewCacheCount(other->mask->previewCache), 1);
}

TEST_F(ChannelTest, BoundsFollowTheScanAndTheShapes)
{
    auto c = make(100, 50);
    c->CombineRect(kChannelReplace, -10, 5, 30, 10);
    EXPECT_TRUE(sameRect(c->GetBoundsRect(), RECT { 0, 5, 20, 15 }));
    EXPECT_EQ(c->Value(19, 5), 255);
    EXPECT_EQ(c->Value(20, 5), 0);
    // Outside the mask: neither pixels nor bounds change.
    Bytes before = maskBytes(*c);
    c->CombineRect(kChannelAdd, 200, 0, 10, 10);
    EXPECT_EQ(maskBytes(*c), before);
    EXPECT_TRUE(sameRect(c->GetBoundsRect(), RECT { 0, 5, 20, 15 }));
    // Subtracting forgets the bounds; the rescan finds what is left.
    c->CombineRect(kChannelSubtract, 0, 5, 5, 10);
    EXPECT_EQ(c->boundsKnown, 0);
    EXPECT_TRUE(sameRect(c->GetBoundsRect(), RECT { 5, 5, 20, 15 }));
    // Subtracting from an empty channel leaves it empty.
    auto e = make(10, 10);
    e->CombineRect(kChannelSubtract, 2, 2, 3, 3);
    EXPECT_TRUE(e->IsEmpty());
    // A fully selected mask is answered by its corners.
    c->SelectAll();
    EXPECT_TRUE(sameRect(c->GetBoundsRect(), RECT { 0, 0, 100, 50 }));
    EXPECT_FALSE(c->IsEmpty());
}

TEST_F(ChannelTest, DuplicateNames)
{
    const std::pair<const char*, const char*> cases[] = {
        { "Alpha", "Alpha Copy" },
        { "Alpha Copy", "Alpha Copy" },
        { "Alpha #12", "Alpha #12" },
        { "Alpha #012", "Alpha #012 Copy" },
        { "Alpha #0", "Alpha #0 Copy" },
        { "Alpha #", "Alpha # Copy" },
    };
    auto c = blob();
    for (auto [name, expected] : cases) {
        c->SetName(name);
        std::unique_ptr<CChannel> d(c->Duplicate());
        EXPECT_STREQ(d->GetName(), expected);
        EXPECT_EQ(maskBytes(*d), maskBytes(*c));
    }
}

// Pixels whose centres lie clearly inside (or outside) the ellipse are selected (or not).
TEST_F(ChannelTest, EllipsesCoverTheirInside)
{
    for (bool antialias : { false, true }) {
        auto c = make(40, 30);
        const int ex = 0, ey = 3, ew = 23, eh = 17;
        c->CombineEllipse(kChannelAdd, ex, ey, ew, eh, antialias);
        const double cx = ex + ew / 2.0, cy = ey + eh / 2.0, a = ew / 2.0, b = eh / 2.0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                double r = std::sqrt(dx * dx / (a * a) + dy * dy / (b * b));
                if (r < 0.85) {
                    EXPECT_EQ(c->Value(x, y), 255) << x << "," << y << " aa " << antialias;
                }
                if (r > 1.15) {
                    EXPECT_EQ(c->Value(x, y), 0) << x << "," << y << " aa " << antialias;
                }
            }
        // Touching the left edge: the middle row starts at column 0.
        EXPECT_EQ(c->Value(0, 11), 255);
        EXPECT_TRUE(sameRect(c->GetBoundsRect(), RECT { 0, 3, 23, 20 }));
        // Subtracting the same ellipse leaves nothing fully selected.
        c->CombineEllipse(kChannelSubtract, ex, ey, ew, eh, antialias);
        for (std::uint8_t v : maskBytes(*c))
            EXPECT_EQ(v, 0);
    }
}

TEST_F(ChannelTest, RoundedRectanglesAreTwoEndEllipsesAndTheRectangleBetween)
{
    // Independent model: the end circles as the ellipse test checks them, the middle as boxes.
    struct Case {
        int x, y, w, h;
        double ratio;
    };
    for (const Case& k : { Case { 10, 5, 100, 40, 1.0 }, Case { 5, 10, 40, 100, 1.0 }, Case { 10, 5, 100, 40, 0.5 } }) {
        SCOPED_TRACE(testing::Message() << k.w << "x" << k.h << " ratio " << k.ratio);
        auto made = make(130, 130);
        AddRoundedRectangle(*made, k.x, k.y, k.w, k.h, k.ratio, false);
        auto model = make(130, 130);
        const int g = static_cast<int>(std::min(k.w, k.h) * k.ratio);
        if (k.w > k.h) {
            model->CombineEllipse(kChannelAdd, k.x, k.y, g, k.h, false);
            model->CombineEllipse(kChannelAdd, k.x + k.w - g, k.y, g, k.h, false);
        } else {
            model->CombineEllipse(kChannelAdd, k.x, k.y, k.w, g, false);
            model->CombineEllipse(kChannelAdd, k.x, k.y + k.h - g, k.w, g, false);
        }
        const bool wide = k.w > k.h;
        for (int y = 0; y < 130; ++y)
            for (int x = 0; x < 130; ++x) {
                const bool middle = wide ? x >= k.x + g / 2 && x < k.x + g / 2 + k.w - g && y >= k.y && y < k.y + k.h
                                         : y >= k.y + g / 2 && y < k.y + g / 2 + k.h - g && x >= k.x && x < k.x + k.w;
                const int expected = middle ? 255 : model->Value(x, y);
                ASSERT_EQ(made->Value(x, y), expected) << x << "," << y;
            }
    }
    // Nothing for an empty rectangle.
    auto empty = make(20, 20);
    AddRoundedRectangle(*empty, 5, 5, 0, 10, 1.0, false);
    EXPECT_TRUE(empty->IsEmpty());
}

// Grow and shrink against a brute-force elliptical footprint (max or min over it; outside the
// mask counts as unselected).
Bytes bruteMorphology(const Bytes& in, int w, int h, int rx, int ry, bool grow)
{
    Bytes out(in.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int best = grow ? 0 : 255;
            for (int i = -rx; i <= rx; ++i) {
                double t = i == 0 ? 0 : std::abs(i) - 0.5;
                int reach = int(std::floor(double(ry) / rx * std::sqrt(double(rx) * rx - t * t) + 0.5));
                for (int j = -reach; j <= reach; ++j) {
                    int xx = x + i, yy = y + j;
                    int v = xx >= 0 && yy >= 0 && xx < w && yy < h ? in[std::size_t(yy) * w + xx] : 0;
                    best = grow ? std::max(best, v) : std::min(best, v);
                }
            }
            out[std::size_t(y) * w + x] = std::uint8_t(best);
        }
    return out;
}

// The whole-mask result of a pixel-engine primitive, to check the channel's work rectangle.
Bytes wholeMask(const CChannel& c, const std::function<void(PixelRegion*)>& op)
{
    std::unique_ptr<CChannel> copy(new CChannel(c));
    PixelRegion r;
    PixelRegionInit(&r, copy->mask, 0, 0, c.Width(), c.Height(), true);
    op(&r);
    return maskBytes(*copy);
}

struct OpCase {
    const char* name;
    std::function<void(CChannel&)> op;
    std::function<Bytes(const CChannel&)> expected; // from the channel before the op
};

TEST_F(ChannelTest, EditingOperationsMatchIndependentResultsAndUndoAndRedo)
{
    const int W = 40, H = 30;
    const OpCase cases[] = {
        { "invert", [](CChannel& c) { c.Invert(); },
            [](const CChannel& c) {
                Bytes b = maskBytes(c);
                for (auto& v : b)
                    v = std::uint8_t(255 - v);
                return b;
            } },
        { "grow", [](CChannel& c) { c.Grow(3, 2); },
            [&](const CChannel& c) { return bruteMorphology(maskBytes(c), W, H, 3, 2, true); } },
        { "shrink", [](CChannel& c) { c.Shrink(2, 3, false); },
            [&](const CChannel& c) { return bruteMorphology(maskBytes(c), W, H, 2, 3, false); } },
        { "grow negative shrinks", [](CChannel& c) { c.Grow(-2, -2); },
            [&](const CChannel& c) { return bruteMorphology(maskBytes(c), W, H, 2, 2, false); } },
        { "border", [](CChannel& c) { c.Border(2, 3); },
            [](const CChannel& c) { return wholeMask(c, [](PixelRegion* r) { BorderRegion(r, 2, 3); }); } },
        { "feather", [](CChannel& c) { c.Feather(&c, 3.0, 2.0, kChannelAdd, 0, 0); },
            [](const CChannel& c) { return wholeMask(c, [](PixelRegion* r) { GaussianBlurRegion(r, 3.0, 2.0); }); } },
        { "translate", [](CChannel& c) { c.Translate(-9, 5, 0, 0, true); },
            [&](const CChannel& c) {
                Bytes in = maskBytes(c), out(in.size(), 0);
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) {
                        int sx = x + 9, sy = y - 5;
                        if (sx >= 0 && sy >= 0 && sx < W && sy < H)
                            out[std::size_t(y) * W + x] = in[std::size_t(sy) * W + sx];
                    }
                return out;
            } },
        { "flip",
            [](CChannel& c) {
                RECT r { 4, 2, 30, 27 };
                c.Flip(&r);
            },
            [&](const CChannel& c) {
                Bytes in = maskBytes(c), out = in;
                for (int y = 2; y < 27; ++y)
                    for (int x = 4; x < 30; ++x)
                        out[std::size_t(y) * W + x] = in[std::size_t(2 + 26 - y) * W + x];
                return out;
            } },
        { "mirror", [](CChannel& c) { c.Mirror(nullptr); },
            [&](const CChannel& c) {
                Bytes in = maskBytes(c), out = in;
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x)
                        out[std::size_t(y) * W + x] = in[std::size_t(y) * W + (W - 1 - x)];
                return out;
            } },
        { "rotate selected part", [](CChannel& c) { c.Rotate(false); },
            [&](const CChannel& c) {
                // The bounds box turned a quarter clockwise, top-left kept, clipped.
                std::unique_ptr<CChannel> t(new CChannel(c));
                RECT b = t->GetBoundsRect();
                Bytes in = maskBytes(c), out(in.size(), 0);
                int bw = b.right - b.left, bh = b.bottom - b.top;
                for (int y = 0; y < bh; ++y)
                    for (int x = 0; x < bw; ++x) {
                        int nx = b.left + (bh - 1 - y), ny = b.top + x;
                        if (nx < W && ny < H)
                            out[std::size_t(ny) * W + nx] = in[std::size_t(b.top + y) * W + b.left + x];
                    }
                return out;
            } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto c = blob(W, H);
        c->CombineEllipse(kChannelAdd, 20, 2, 15, 9, true);
        c->InvalidateBounds();
        Bytes before = maskBytes(*c);
        Bytes expected = test.expected(*c);
        std::size_t steps = recorder.steps.size();
        test.op(*c);
        EXPECT_EQ(maskBytes(*c), expected);
        // Bounds, when known, hold every selected pixel.
        RECT b = c->GetBoundsRect();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (c->mask->GetPixelValue(x, y)) {
                    ASSERT_TRUE(x >= b.left && x < b.right && y >= b.top && y < b.bottom) << x << "," << y;
                }
        if (std::string(test.name) == "feather")
            continue; // records no step of its own: the caller does
        ASSERT_EQ(recorder.steps.size(), steps + 1);
        EXPECT_EQ(recorder.steps.back().kind, kUndoKindChannel);
        recorder.apply(0);
        EXPECT_EQ(maskBytes(*c), before);
        EXPECT_STREQ(c->GetName(), "Alpha");
        recorder.apply(1);
        EXPECT_EQ(maskBytes(*c), expected);
    }
}

TEST_F(ChannelTest, GeometryChangesTheSizeAndUndoesIt)
{
    auto c = blob(40, 30);
    Bytes before = maskBytes(*c);
    c->Rotate(true);
    EXPECT_EQ(c->Width(), 30);
    EXPECT_EQ(c->Height(), 40);
    EXPECT_EQ(c->Value(30 - 1 - 6, 8), 255); // (8, 6) turned clockwise
    recorder.apply(0);
    EXPECT_EQ(c->Width(), 40);
    EXPECT_EQ(maskBytes(*c), before);

    c->Scale(80, 60);
    EXPECT_EQ(c->Width(), 80);
    EXPECT_EQ(c->Value(30, 20), 255);
    recorder.apply(0);
    EXPECT_EQ(maskBytes(*c), before);
    c->Scale(0, 5);
    c->Scale(-3, 5);
    EXPECT_EQ(c->Width(), 40);

    c->Resize(50, 20, 5, -4, true);
    EXPECT_EQ(c->Width(), 50);
    EXPECT_EQ(c->Height(), 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 50; ++x) {
            int sx = x - 5, sy = y + 4;
            int v = sx >= 0 && sx < 40 && sy < 30 ? before[std::size_t(sy) * 40 + sx] : 0;
            ASSERT_EQ(c->mask->GetPixelValue(x, y), v) << x << "," << y;
        }
    recorder.apply(0);
    EXPECT_EQ(maskBytes(*c), before);

    // An empty channel just swaps its size.
    auto e = make(300, 200);
    e->Rotate(false);
    EXPECT_EQ(e->Width(), 200);
    EXPECT_EQ(e->Height(), 300);
    EXPECT_TRUE(e->IsEmpty());
}

TEST_F(ChannelTest, EdgeRulesOfTheOperations)
{
    auto c = blob();
    std::size_t steps = recorder.steps.size();
    c->Grow(0, 0);
    c->Grow(3, -1);
    auto e = make(20, 20);
    e->Grow(2, 2);
    e->Shrink(2, 2, false);
    e->Border(1, 1);
    EXPECT_EQ(recorder.steps.size(), steps);

    // Sharpen: 127 to 0, 128 to 255.
    c->AddSegment(0, 0, 1, 127);
    c->AddSegment(1, 0, 1, 128);
    c->Sharpen();
    EXPECT_EQ(c->mask->GetPixelValue(0, 0), 0);
    EXPECT_EQ(c->mask->GetPixelValue(1, 0), 255);

    // Runs saturate and are clipped.
    c->AddSegment(-5, 1, 8, 200);
    c->AddSegment(0, 1, 2, 100);
    EXPECT_EQ(c->mask->GetPixelValue(0, 1), 255);
    c->SubSegment(1, 1, 100, 250);
    EXPECT_EQ(c->mask->GetPixelValue(2, 1), 0);
    c->AddSegment(0, -1, 5, 9); // outside: nothing

    // Without an owner nothing is recorded, yet the channel changes.
    auto free = make(10, 10, nullptr);
    steps = recorder.steps.size();
    free->SelectAll();
    EXPECT_EQ(recorder.steps.size(), steps);
    EXPECT_EQ(free->Value(9, 9), 255);

    // Masks combine in each way at an offset.
    auto a = make(10, 10);
    a->AddSegment(0, 0, 10, 100);
    auto b = make(4, 4);
    b->CombineRect(kChannelReplace, 0, 0, 4, 4);
    b->CombineMask(a.get(), kChannelAdd, 8, -2);
    EXPECT_EQ(a->mask->GetPixelValue(8, 0), 255);
    EXPECT_EQ(a->mask->GetPixelValue(7, 0), 100);
    b->CombineMask(a.get(), kChannelSubtract, 0, 0);
    EXPECT_EQ(a->mask->GetPixelValue(0, 0), 0);
    a->AddSegment(5, 0, 1, 0);
    b->CombineMask(a.get(), kChannelIntersect, 5, 0);
    EXPECT_EQ(a->mask->GetPixelValue(5, 0), 100);
    EXPECT_EQ(a->boundsKnown, 0);
}

TEST_F(ChannelTest, LayerAlphaAndLoadPlaceThePixels)
{
    CDibImage layer;
    ASSERT_TRUE(layer.Create(6, 4, 24));
    layer.CreateAlpha(0);
    layer.SetAlpha(0, 0, 77);
    layer.SetAlpha(5, 3, 200);
    auto c = make(20, 20);
    c->LayerAlpha(&layer, -1, 17, 0);
    EXPECT_EQ(c->Value(4, 19), 0); // (5, 2) of the layer
    EXPECT_EQ(c->mask->GetPixelValue(4, 20 - 1), 0);
    c->LayerAlpha(&layer, 3, 2, 0);
    EXPECT_EQ(c->Value(3, 2), 77);
    EXPECT_EQ(c->Value(8, 5), 200);
    auto target = make(20, 20);
    c->Load(target.get());
    EXPECT_EQ(maskBytes(*target), maskBytes(*c));
    auto lm = make(6, 4);
    lm->SelectAll();
    target->LayerMask(lm.get(), 18, 18, 0);
    EXPECT_TRUE(sameRect(target->GetBoundsRect(), RECT { 18, 18, 20, 20 }));
}

// ---- stored form ----

Bytes store(CChannel& c)
{
    Bytes out;
    platform::CArchive ar(out);
    ar.WriteObject(&c);
    return out;
}

TEST_F(ChannelTest, StoredFormRoundTripsByteForByte)
{
    auto c = blob();
    c->SetName("Saved mask");
    c->colour[0] = 200, c->colour[1] = 10, c->colour[2] = 3;
    c->showMasked = 0;
    Bytes first = store(*c);
    platform::CArchive in { std::span<const std::uint8_t>(first) };
    std::unique_ptr<platform::CObject> object(in.ReadObject(&CChannel::classCChannel));
    auto* loaded = static_cast<CChannel*>(object.get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->boundsKnown, 0);
    EXPECT_STREQ(loaded->GetName(), "Saved mask");
    EXPECT_EQ(maskBytes(*loaded), maskBytes(*c));
    EXPECT_EQ(loaded->mask->channel, loaded);
    EXPECT_EQ(store(*loaded), first);
    EXPECT_EQ(in.Remaining(), 0u);
}

TEST_F(ChannelTest, BadStoredChannelsAreRefusedWithNothingHalfBuilt)
{
    auto c = blob();
    Bytes good = store(*c);
    // The name length sits after the class record and nine int32 values.
    std::size_t classRecord = 2 + 2 + 2 + std::strlen("CChannel");
    std::size_t lengthAt = classRecord + 9 * 4;
    auto withLength = [&](std::int32_t n) {
        Bytes b = good;
        std::memcpy(b.data() + lengthAt, &n, 4);
        return b;
    };
    const std::pair<const char*, Bytes> cases[] = {
        { "name longer than its field", withLength(261) },
        { "negative name length", withLength(-5) },
        { "huge name length", withLength(0x7fffffff) },
        { "zero name length", withLength(0) },
        { "cut short", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)) },
        { "cut in the name", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(lengthAt + 6)) },
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        platform::CArchive in(bytes);
        EXPECT_THROW(
            std::unique_ptr<platform::CObject>(in.ReadObject(&CChannel::classCChannel)), platform::ArchiveException);
        // Loading into an existing channel leaves it as it was.
        auto kept = blob();
        Bytes before = maskBytes(*kept);
        platform::CArchive again(bytes);
        again.ReadClass(&CChannel::classCChannel);
        EXPECT_THROW(kept->Serialize(again), platform::ArchiveException);
        EXPECT_STREQ(kept->GetName(), "Alpha");
        EXPECT_EQ(maskBytes(*kept), before);
    }
}

} // namespace
} // namespace engine
