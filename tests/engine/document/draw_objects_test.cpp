// Image-map areas: geometry normalised only where it is compared, the stored form (byte-equal
// round trips, the layout read independently, hostile forms refused), the document's list with
// the top area winning, and the tools' gestures through a scripted view.
#include "engine/document/CImageDoc.h"
#include "engine/document/DrawObj.h"
#include "tests/crashers.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/command_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace engine {
namespace {

namespace fs = std::filesystem;
using platform::CArchive;

// A view whose client and image coordinates differ by a scroll offset, recording what the
// tools ask of it.
class ScriptedView : public DrawObjView {
public:
    // Registers the view as the document's image-map view, so calls the document makes through
    // imageMapView land here. The destructor clears the pointer again; a view must therefore be
    // destroyed before its document, which holds for a local view beside the fixture's doc.
    explicit ScriptedView(CImageDoc& d) : doc(d) { doc.imageMapView = this; }
    ~ScriptedView() override { doc.imageMapView = nullptr; }

    CImageDoc* GetMapDocument() override { return &doc; }
    // Adds the scroll offset: with scroll 10, client (300, 200) is image (310, 210). ImageToClient
    // is the exact inverse.
    POINT ClientToImage(POINT p) override { return { p.x + scroll, p.y + scroll }; }
    POINT ImageToClient(POINT p) override { return { p.x - scroll, p.y - scroll }; }
    const std::vector<CDrawObj*>& Selection() const override { return selection; }
    // A null area with add false just clears the selection. An area that is already selected is
    // not pushed twice, so the selection sizes the tests compare count distinct areas.
    void SelectArea(CDrawObj* area, bool add) override
    {
        if (!add)
            selection.clear();
        if (area && !IsSelected(area))
            selection.push_back(area);
    }
    void SelectAreasInRect(const RECT& client, bool add) override
    {
        if (!add)
            selection.clear();
        const POINT a = ClientToImage({ client.left, client.top }), b = ClientToImage({ client.right, client.bottom });
        // Hits are added with add set to true, because the clearing was already done above;
        // passing false here would leave just the last hit selected.
        for (CDrawObj* each : doc.drawObjects)
            if (each->Intersects(RECT { a.x, a.y, b.x, b.y }))
                SelectArea(each, true);
    }
    void DeselectArea(CDrawObj* area) override { std::erase(selection, area); }
    void ForgetArea(CDrawObj* area) override { std::erase(selection, area); }
    void InvalidateArea(CDrawObj*) override {}
    void InvalidateClientRect(const RECT& r) override { invalidated.push_back(r); }
    void DuplicateSelection() override
    {
        // Walks a copy of the selection, so a selection change made while cloning cannot
        // invalidate the loop's iterators.
        for (CDrawObj* each : std::vector<CDrawObj*>(selection))
            each->Clone(&doc);
    }
    void SetCapture() override { captured = true; }
    void ReleaseCapture() override { captured = false; }
    bool HasCapture() const override { return captured; }
    void SetDrawCursor(DrawCursor c) override { cursor = c; }
    // A focus rectangle is drawn by inverting pixels, so drawing it a second time erases it.
    // Counting the calls is enough: an even count means nothing is left on screen.
    void DrawFocusRect(const RECT&) override { focusToggles++; }
    void PostCommand(int id) override { posted.push_back(id); }
    // Stands in for the modal sheet: it notes whether the area was said to have data and returns
    // the prepared answer, where false plays Cancel.
    bool RunAreaSheet(CDrawObj*, bool hasData) override
    {
        sheets++;
        sheetHadData = hasData;
        return sheetAnswer;
    }
    void RefreshToolPanels() override { panelRefreshes++; }

    // Mouse gestures in client coordinates.
    void Press(POINT p, unsigned flags = 0) { FindDrawTool(CurrentDrawShape)->OnLButtonDown(*this, flags | 1, p); }
    // The default flag 1 is the left button held down. Passing 0 makes it a plain hover, which the
    // polygon tests use between clicks. Each gesture looks the tool up anew through
    // CurrentDrawShape, so a tool change made by one gesture decides who receives the next.
    void Drag(POINT p, unsigned flags = 1) { FindDrawTool(CurrentDrawShape)->OnMouseMove(*this, flags, p); }
    void Release(POINT p, unsigned flags = 0) { FindDrawTool(CurrentDrawShape)->OnLButtonUp(*this, flags, p); }
    void DoubleClick(POINT p, unsigned flags = 0)
    {
        FindDrawTool(CurrentDrawShape)->OnLButtonDblClk(*this, flags | 1, p);
    }

    CImageDoc& doc;
    // Nonzero so that a mix-up of client and image coordinates shows as a difference of 10.
    int scroll = 10;
    std::vector<CDrawObj*> selection;
    std::vector<RECT> invalidated;
    std::vector<int> posted;
    bool captured = false;
    DrawCursor cursor = DrawCursor::Arrow;
    int focusToggles = 0;
    int sheets = 0;
    // Starts as true, so a later false proves that the sheet was really opened without data.
    bool sheetHadData = true;
    bool sheetAnswer = true;
    int panelRefreshes = 0;
};

// Gives each test a fresh 640 x 480 document. Engine settings, the current draw shape and the
// tools' gesture state are global and outlive a test, so they are set up before it and put back
// after it.
class DrawObjectsTest : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // Copied after the base class has set up and written back before it tears down, so the
        // base class sees its own settings again.
        saved_ = GetEngineSettings();
        GetEngineSettings().newDocumentSource = 2;
        GetEngineSettings().newCanvasWidth = 640;
        GetEngineSettings().newCanvasHeight = 480;
        ASSERT_TRUE(doc.OnNewDocument());
        CurrentDrawShape = kDrawSelect;
        // Drops a gesture left half done, such as an open polygon, which would otherwise swallow
        // the first press of the next test.
        ResetDrawTools();
    }
    void TearDown() override
    {
        ResetDrawTools();
        CurrentDrawShape = kDrawSelect;
        GetEngineSettings() = saved_;
        EngineFixture::TearDown();
    }

    CImageDoc doc;
    EngineSettings saved_;
};

// Writes one area through an archive over a growing vector. The result starts with the class
// header, followed by the fields.
std::vector<std::uint8_t> Store(const CDrawObj& area)
{
    std::vector<std::uint8_t> bytes;
    CArchive ar(bytes);
    ar.WriteObject(&area);
    return bytes;
}

CDrawObj* Load(const std::vector<std::uint8_t>& bytes, CImageDoc* doc)
{
    // The read-only span opens the archive for loading, where the plain vector in Store opens it
    // for writing.
    CArchive ar(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
    // Returns null for a refused form; otherwise the caller owns the object.
    return LoadDrawObject(ar, doc);
}

// Allocated on the heap because the result may be handed to the document with AddDrawObject. A
// test that keeps the area out of the document, or removes it again, has to delete it.
CDrawRect* MakeRect(int shape, RECT r)
{
    auto* area = new CDrawRect(r);
    area->m_nShape = shape;
    return area;
}

TEST_F(DrawObjectsTest, NewAreasTakeTheMapColourAndTheDefaults)
{
    // Set before the area is constructed, because the constructor reads the map colour from the
    // settings.
    GetEngineSettings().imageMapColor = platform::RGB(0, 255, 255);
    CDrawRect rect(RECT { 1, 2, 3, 4 });
    EXPECT_EQ(rect.m_logpen.lopnColor, platform::RGB(0, 255, 255));
    // The fill is a paler tone of the line colour: red goes from 0 to 192 while green and blue are
    // already at 255.
    EXPECT_EQ(rect.m_logbrush.lbColor, platform::RGB(192, 255, 255));
    EXPECT_EQ(rect.m_bPen, 1);
    EXPECT_EQ(rect.m_bBrush, 0);
    EXPECT_EQ(rect.m_nArrowEnd, 1);
    EXPECT_EQ(rect.m_roundness.x, 16);
}

TEST_F(DrawObjectsTest, AnUnnormalisedRectangleIsNormalisedOnlyWhereItIsCompared)
{
    // Drawn from right-bottom to left-top.
    CDrawRect area(RECT { 100, 80, 20, 10 });
    // The stored position keeps left 100 and right 20. The comparisons below work on the
    // normalised box, x 20 to 100 and y 10 to 80.
    EXPECT_EQ(area.GetPosition().left, 100);
    EXPECT_EQ(area.HitTest(POINT { 20, 10 }, nullptr, false), 1);  // left and top inclusive
    EXPECT_EQ(area.HitTest(POINT { 99, 79 }, nullptr, false), 1);
    EXPECT_EQ(area.HitTest(POINT { 100, 50 }, nullptr, false), 0); // right exclusive
    EXPECT_EQ(area.HitTest(POINT { 50, 80 }, nullptr, false), 0);  // bottom exclusive
    // The probe overlaps the box by 5 pixels each way. The next one starts exactly at (100, 80),
    // and touching at an exclusive edge does not count.
    EXPECT_TRUE(area.Intersects(RECT { 95, 75, 200, 200 }));
    EXPECT_FALSE(area.Intersects(RECT { 100, 80, 200, 200 }));
    // Shared edges still count as within; moving the outer left edge to 21, one past the area's
    // 20, is enough to fail.
    EXPECT_TRUE(area.IsWithin(RECT { 0, 0, 100, 80 }));
    EXPECT_FALSE(area.IsWithin(RECT { 21, 0, 100, 80 }));
    // Selected, the handles of the unnormalised corners answer (7 x 7 squares).
    EXPECT_EQ(area.HitTest(POINT { 103, 83 }, nullptr, true), 1);
    // Handle 5 sits on the raw right and bottom, (20, 10), so its square spans x 17 to 23 and y 7
    // to 13. At x 16 the point misses the square and the body alike, giving 0.
    EXPECT_EQ(area.HitTest(POINT { 17, 7 }, nullptr, true), 5);
    EXPECT_EQ(area.HitTest(POINT { 16, 7 }, nullptr, true), 0);
}

TEST_F(DrawObjectsTest, ShapesIntersectByTheirOwnOutline)
{
    const RECT box { 0, 0, 100, 100 };
    // Each probe overlaps or borders the same 100 x 100 box, so a plain rectangle test would give
    // the wrong answer for several shapes.
    struct Case {
        int shape;
        RECT probe;
        bool meets;
    } cases[] = {
        { CDrawRect::kRectangle, { 0, 0, 5, 5 }, true },
        { CDrawRect::kEllipse, { 0, 0, 5, 5 }, false },     // the corner lies outside the ellipse
        { CDrawRect::kEllipse, { 45, 0, 55, 3 }, true },
        { CDrawRect::kCircle, { 0, 0, 5, 5 }, false },
        { CDrawRect::kRoundRectangle, { 0, 0, 2, 2 }, false }, // cut off by the 16 x 16 corner
        { CDrawRect::kRoundRectangle, { 0, 40, 2, 42 }, true },
        { CDrawRect::kLine, { 90, 5, 99, 10 }, false },     // far from the diagonal
        { CDrawRect::kLine, { 48, 48, 52, 52 }, true },
        { CDrawRect::kLine, { -3, 2, -1, 4 }, true },       // outside the box, inside the band
    };
    // For the ellipse, the probe's inner corner (5, 5) is 45 from the centre both ways, and 45² +
    // 45² = 4050 exceeds the squared radius 2500. For the rounded corner of radius 8 centred on
    // (8, 8), the point (2, 2) gives 36 + 36 = 72 against 64, so it is also outside.
    for (const Case& c : cases) {
        CDrawRect area(box);
        area.m_nShape = c.shape;
        EXPECT_EQ(area.Intersects(c.probe), c.meets) << "shape " << c.shape << " probe " << c.probe.left;
    }
    // Starts from an empty rectangle; the outline comes from the points added next.
    CDrawPoly triangle(RECT {});
    for (POINT p : { POINT { 0, 0 }, POINT { 100, 0 }, POINT { 0, 100 } })
        triangle.AddPoint(p, nullptr);
    // This probe crosses no edge and lies wholly inside, so testing the edges alone would miss it.
    EXPECT_TRUE(triangle.Intersects(RECT { 10, 10, 20, 20 }));
    // Inside the bounding box but beyond the slanted edge: 80 + 80 = 160, while that edge runs
    // along x + y = 100.
    EXPECT_FALSE(triangle.Intersects(RECT { 80, 80, 90, 90 }));
    EXPECT_TRUE(triangle.Intersects(RECT { -10, -10, 200, 200 })); // around it
}

TEST_F(DrawObjectsTest, RoundedRectangleHasANinthHandleClampedBetweenCentreAndEdge)
{
    CDrawRect area(RECT { 0, 0, 100, 60 });
    area.m_nShape = CDrawRect::kRoundRectangle;
    EXPECT_EQ(area.GetHandleCount(), 9);
    // The handle lies half the roundness in from the right edge: 100 - 16 / 2 = 92.
    EXPECT_EQ(area.GetHandle(9).x, 92);
    area.MoveHandleTo(9, POINT { 10, 10 }, nullptr); // beyond the centre
    // The handle stops at the centre (50, 30), and the roundness is twice its distance from the
    // edges: 2 * (100 - 50) = 100 across and 2 * (60 - 30) = 60 down.
    EXPECT_EQ(area.m_roundness.x, 100);
    EXPECT_EQ(area.m_roundness.y, 60);
    area.MoveHandleTo(9, POINT { 500, 500 }, nullptr);
    // Dragged past the outer corner, the handle stops just short of the edge, so the roundness
    // ends at 2 and not at 0 or below.
    EXPECT_EQ(area.m_roundness.x, 2);
    area.m_nShape = CDrawRect::kLine;
    // The count follows the current shape. A line has just its two ends, and handle 2 is the one
    // at right and bottom.
    EXPECT_EQ(area.GetHandleCount(), 2);
    EXPECT_EQ(area.GetHandle(2).x, 100);
}

TEST_F(DrawObjectsTest, StoredFormRoundTripsByteEqualForEveryShape)
{
    std::vector<CDrawObj*> areas;
    // Relies on the shape codes being consecutive from kRectangle to kCircle. A shape numbered
    // outside that range would need its own entry here.
    for (int shape = CDrawRect::kRectangle; shape <= CDrawRect::kCircle; ++shape) {
        // Left lies beyond right and one coordinate is negative, so both the raw order and the
        // sign have to survive storing.
        CDrawRect* area = MakeRect(shape, RECT { 300, 200 + shape, -5, 40 });
        area->m_bBrush = 1;
        area->m_bDashed = 1;
        area->m_nDashValue = shape;
        area->m_roundness = POINT { 7, 9 };
        area->m_nArrowStart = 3;
        // The link is not part of the stored form, which is why the loaded area must come back
        // with an empty one.
        area->m_link[ImageMapAreaLink::kUrl] = "http://not.stored/";
        areas.push_back(area);
    }
    auto* poly = new CDrawPoly(RECT {});
    // 23 points outgrow the capacity of 10 that a small polygon is stored with, so storing is also
    // tried after the point array has grown.
    for (int i = 0; i < 23; ++i)
        poly->AddPoint(POINT { i * 3, (i * 7) % 11 }, nullptr);
    areas.push_back(poly);
    for (CDrawObj* area : areas) {
        const std::vector<std::uint8_t> first = Store(*area);
        std::unique_ptr<CDrawObj> loaded(Load(first, &doc));
        ASSERT_TRUE(loaded) << area->GetRuntimeClass()->m_lpszClassName;
        EXPECT_EQ(loaded->m_pDocument, &doc);
        EXPECT_TRUE(loaded->m_link[ImageMapAreaLink::kUrl].empty());
        // Comparing a second store with the first covers all stored fields at once, including
        // those with no check of their own.
        EXPECT_EQ(Store(*loaded), first);
        delete area;
    }
}

TEST_F(DrawObjectsTest, ALoadedPolygonKeepsItsPointsAndBounds)
{
    CDrawPoly poly(RECT {});
    for (POINT p : { POINT { 5, 9 }, POINT { 40, 2 }, POINT { 22, 30 } })
        poly.AddPoint(p, nullptr);
    std::unique_ptr<CDrawObj> loaded(Load(Store(poly), &doc));
    auto* back = dynamic_cast<CDrawPoly*>(loaded.get());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->PointCount(), 3);
    EXPECT_EQ(back->GetPoint(1).x, 40);
    // The bounds are the extremes of the points themselves, x 5 to 40 and y 2 to 30, with nothing
    // added on the right or bottom.
    const RECT r = back->GetPosition();
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 40);
    EXPECT_EQ(r.bottom, 30);
}

// Python's struct module reads the layout as it is documented for the stored form.
TEST_F(DrawObjectsTest, PythonStructReadsTheStoredLayout)
{
    if (testsupport::CommandOutput("python3 -c 'print(1)' 2>/dev/null") != "1\n")
        GTEST_SKIP() << "python3 is not installed";
    // The fields get mostly different values, so a reader that is off by one field prints a
    // visibly wrong number.
    CDrawRect rect(RECT { -3, 4, 500, 60 });
    rect.m_nShape = CDrawRect::kCircle;
    rect.m_logpen.lopnColor = 0x00FFFF00;
    rect.m_logpen.lopnWidth = POINT { 3, 0 };
    rect.m_nArrowLength = 12;
    CDrawPoly poly(RECT {});
    for (POINT p : { POINT { 1, 2 }, POINT { 30, 4 }, POINT { 5, 60 } })
        poly.AddPoint(p, nullptr);
    const fs::path dir = fs::path(testing::TempDir()) / "drawobj_struct";
    fs::create_directories(dir);
    auto save = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
        // Binary mode keeps the bytes from being changed by newline translation. The temporary
        // stream closes at the end of the statement, so the file is complete before it is read.
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    };
    save("rect.bin", Store(rect));
    save("poly.bin", Store(poly));
    // The '<' in the formats means little-endian without padding, so the offsets follow from the
    // sizes alone. A class header of 6 bytes plus the name comes first, then a 52-byte part common
    // to both classes. A rectangle goes on for 22 bytes to 74; a polygon has two 16-bit counts and
    // then 8 bytes per point, so three points end at 56 + 24 = 80. Unused capacity is not written.
    const std::string script = R"(
import struct, sys
def body(path, name):
    data = open(path, 'rb').read()
    tag, schema, n = struct.unpack_from('<HHH', data, 0)
    assert tag == 0xFFFF and schema == 0 and data[6:6 + n] == name, data[:20]
    return data[6 + n:]
b = body(sys.argv[1] + '/rect.bin', b'CDrawRect')
pos = struct.unpack_from('<4i', b, 0); penOn, = struct.unpack_from('<h', b, 16)
pen = struct.unpack_from('<I2iI', b, 18); brushOn, = struct.unpack_from('<h', b, 34)
brush = struct.unpack_from('<3I', b, 36); dashed, dash = struct.unpack_from('<2h', b, 48)
shape, = struct.unpack_from('<h', b, 52); rnd = struct.unpack_from('<2i', b, 54)
alen, awid = struct.unpack_from('<2i', b, 62); astart, aend = struct.unpack_from('<2h', b, 70)
assert len(b) == 74, len(b)
print(pos, penOn, pen, brushOn, brush, dashed, dash, shape, rnd, alen, awid, astart, aend)
p = body(sys.argv[1] + '/poly.bin', b'CDrawPoly')
count, cap = struct.unpack_from('<2H', p, 52)
print(struct.unpack_from('<4i', p, 0), count, cap, struct.unpack_from('<%di' % (2 * count), p, 56), len(p) == 56 + 8 * count)
)";
    std::ofstream(dir / "read.py") << script;
    // Error output is merged in, so a failed assert in the script shows up in the comparison
    // below.
    const std::string out = testsupport::CommandOutput("python3 '" + (dir / "read.py").string() + "' '" + dir.string() + "' 2>&1");
    // Colours print as decimals: 16776960 is 0xFFFF00, the pen colour set above, and 16777152 is
    // 0xFFFFC0, the paler fill. The polygon's capacity is 10 although it holds 3 points.
    EXPECT_EQ(out,
        "(-3, 4, 500, 60) 1 (0, 3, 0, 16776960) 0 (0, 16777152, 0) 0 0 5 (16, 16) 12 8 0 1\n"
        "(1, 2, 30, 60) 3 10 (1, 2, 30, 4, 5, 60) True\n");
}

TEST_F(DrawObjectsTest, HostileStoredFormsAreRefusedCleanly)
{
    CDrawPoly poly(RECT {});
    poly.AddPoint(POINT { 1, 1 }, nullptr);
    poly.AddPoint(POINT { 9, 9 }, nullptr);
    const std::vector<std::uint8_t> good = Store(poly);
    // Skips the tag, the schema and the name length, two bytes each, and then the class name
    // itself.
    const std::size_t bodyStart = 6 + std::string("CDrawPoly").size();
    const std::size_t countAt = bodyStart + 52;

    CDrawRect rect(RECT { 1, 2, 3, 4 });
    const std::vector<std::uint8_t> goodRect = Store(rect);
    const std::size_t rectBody = 6 + std::string("CDrawRect").size();

    // Takes the bytes by value, so each case damages a fresh copy and the valid form stays intact
    // for the next one.
    auto patched = [](std::vector<std::uint8_t> bytes, std::size_t at, std::vector<std::uint8_t> with) {
        std::copy(with.begin(), with.end(), bytes.begin() + static_cast<long>(at));
        return bytes;
    };
    // Each case breaks one thing in an otherwise valid form. In the rectangle body, offset 8 is
    // the right coordinate, 22 the pen width, 52 the shape and 72 the end arrowhead. A count of
    // 65535 would call for 524280 bytes of points where 16 are present. Values are patched in
    // little-endian, so 0, 0, 0, 0x80 is the most negative 32-bit coordinate.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        { "count 65535 with two points", patched(good, countAt, { 0xFF, 0xFF }) },
        { "short data", std::vector<std::uint8_t>(good.begin(), good.end() - 5) },
        { "shape 99", patched(goodRect, rectBody + 52, { 99, 0 }) },
        { "huge coordinate", patched(goodRect, rectBody + 8, { 0xFF, 0xFF, 0xFF, 0x7F }) },
        { "huge point", patched(good, countAt + 4, { 0, 0, 0, 0x80 }) },
        { "negative pen width", patched(goodRect, rectBody + 22, { 0xFF, 0xFF, 0xFF, 0xFF }) },
        { "arrowhead 7", patched(goodRect, rectBody + 72, { 7, 0 }) },
        { "unknown class", patched(goodRect, 6, { 'X' }) },
        { "empty", {} },
    };
    for (const Case& c : cases) {
        // The loader is given the document, so the list size is compared to show that a refused
        // area was not left in it.
        const std::size_t before = doc.drawObjects.size();
        CDrawObj* loaded = Load(c.bytes, &doc);
        EXPECT_EQ(loaded, nullptr) << c.what;
        delete loaded;
        EXPECT_EQ(doc.drawObjects.size(), before) << c.what;
    }
}

TEST_F(DrawObjectsTest, CrashersAreRefusedCleanly)
{
    for (const std::string& file : testsupport::CrasherFiles("imagemap")) {
        SCOPED_TRACE(file);
        const std::string bytes = testsupport::CrasherBytes(file);
        const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
        // The smart pointer frees an area that was accepted against expectation, so a failure does
        // not leak as well.
        std::unique_ptr<CDrawObj> loaded(Load(data, &doc));
        EXPECT_EQ(loaded, nullptr);
    }
}

TEST_F(DrawObjectsTest, TheDocumentListsAreasBottomToTopAndTheTopOneIsHit)
{
    ScriptedView view(doc);
    CDrawRect* bottom = MakeRect(CDrawRect::kRectangle, RECT { 0, 0, 100, 100 });
    CDrawRect* top = MakeRect(CDrawRect::kRectangle, RECT { 50, 50, 150, 150 });
    // Cleared first, so the modified flag checked below can be credited to adding the areas.
    doc.SetModifiedFlag(false);
    doc.AddDrawObject(bottom);
    doc.AddDrawObject(top);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(bottom->m_pDocument, &doc);
    // (60, 60) lies in both areas, and the one added last wins. (10, 10) is in the first area
    // alone.
    EXPECT_EQ(doc.HitTestDrawObject(POINT { 60, 60 }), top);
    EXPECT_EQ(doc.HitTestDrawObject(POINT { 10, 10 }), bottom);
    EXPECT_EQ(doc.HitTestDrawObject(POINT { 200, 10 }), nullptr);

    doc.SelectDrawObject(top);
    ASSERT_EQ(view.selection.size(), 1u);
    doc.RemoveDrawObject(top); // the view forgets it
    EXPECT_TRUE(view.selection.empty());
    EXPECT_EQ(doc.HitTestDrawObject(POINT { 60, 60 }), bottom);
    // Removing an area from the document does not delete it; it belongs to the caller from then
    // on.
    delete top;

    // Cloning with a document also appends the copy to its list, at the end and therefore on top.
    CDrawObj* copy = bottom->Clone(&doc);
    EXPECT_EQ(doc.drawObjects.back(), copy);
    EXPECT_EQ(copy->GetPosition().right, 100);
}

TEST_F(DrawObjectsTest, ANewLineOrFillColourIsKeptAndMarksTheDocumentChanged)
{
    CDrawObj* area = MakeRect(CDrawRect::kRectangle, RECT { 0, 0, 10, 10 });
    // The area must belong to the document first, since that is the document its colour setters
    // mark as changed.
    doc.AddDrawObject(area);
    for (const bool line : { true, false }) {
        SCOPED_TRACE(line);
        // Cleared on each pass, so both setters have to mark the document by themselves.
        doc.SetModifiedFlag(false);
        if (line)
            area->SetLineColor(platform::RGB(1, 2, 3));
        else
            area->SetFillColor(platform::RGB(4, 5, 6));
        EXPECT_TRUE(doc.IsModified());
    }
    EXPECT_EQ(area->m_logpen.lopnColor, platform::RGB(1, 2, 3));
    EXPECT_EQ(area->m_logbrush.lbColor, platform::RGB(4, 5, 6));
}

TEST_F(DrawObjectsTest, ARectangleDraggedUpLeftKeepsItsUnnormalisedPosition)
{
    ScriptedView view(doc);
    CurrentDrawShape = kDrawRectangle;
    // Client (300, 200) becomes image (310, 210), the fixed corner of the new area. The last drag
    // to client (100, 50) gives the moving corner (110, 60).
    view.Press({ 300, 200 });
    view.Drag({ 250, 120 });
    view.Drag({ 100, 50 });
    view.Release({ 100, 50 });
    ASSERT_EQ(doc.drawObjects.size(), 1u);
    CDrawObj* area = doc.drawObjects.front();
    // Made at the press and sized by the corner that moved: left and top lie beyond right and bottom.
    EXPECT_EQ(area->GetPosition().left, 310);
    EXPECT_EQ(area->GetPosition().top, 210);
    EXPECT_EQ(area->GetPosition().right, 110);
    EXPECT_EQ(area->GetPosition().bottom, 60);
    // Hit testing takes image coordinates, and (300, 200) is inside the normalised box x 110 to
    // 310, y 60 to 210.
    EXPECT_EQ(doc.HitTestDrawObject(POINT { 300, 200 }), area);
    EXPECT_EQ(view.sheets, 1); // a new rectangle without a link asks for one
    EXPECT_FALSE(view.sheetHadData);
    EXPECT_FALSE(view.captured);
    // After a successful drag the rectangle tool stays active, unlike after a bare click or a
    // finished polygon.
    EXPECT_EQ(CurrentDrawShape, kDrawRectangle);
}

TEST_F(DrawObjectsTest, AClickWithAShapeToolCreatesNothingAndSelects)
{
    ScriptedView view(doc);
    CurrentDrawShape = kDrawCircle;
    view.Press({ 40, 40 });
    // Released where it was pressed, so the circle has no extent: it is dropped without opening
    // the sheet and the select tool takes over.
    view.Release({ 40, 40 });
    EXPECT_TRUE(doc.drawObjects.empty());
    EXPECT_TRUE(view.selection.empty());
    EXPECT_EQ(CurrentDrawShape, kDrawSelect);
    EXPECT_EQ(view.sheets, 0);
    EXPECT_FALSE(view.captured);
}

TEST_F(DrawObjectsTest, CancellingANewCircleRemovesItButANewRectangleStays)
{
    ScriptedView view(doc);
    view.sheetAnswer = false;
    // Both shapes get the same gesture and the same Cancel, so the difference in outcome comes
    // from the shape alone.
    for (int shape : { kDrawCircle, kDrawRectangle }) {
        CurrentDrawShape = shape;
        view.Press({ 10, 10 });
        view.Drag({ 40, 30 });
        view.Release({ 40, 30 });
    }
    ASSERT_EQ(doc.drawObjects.size(), 1u);
    EXPECT_EQ(static_cast<CDrawRect*>(doc.drawObjects.front())->m_nShape, CDrawRect::kRectangle);
    // Just the removed circle asks for a repaint here; the rectangle that stays adds no entry.
    ASSERT_EQ(view.invalidated.size(), 1u);
    // The circle's client box inflated by 6.
    EXPECT_EQ(view.invalidated[0].left, 4);
    EXPECT_EQ(view.invalidated[0].right, 46);
    // The sheet did open both times, so the rectangle was kept in spite of the Cancel and not for
    // lack of a question.
    EXPECT_EQ(view.sheets, 2);
}

TEST_F(DrawObjectsTest, PolygonToolBuildsClosesAndDropsDegeneratePolygons)
{
    ScriptedView view(doc);
    // Closed on its first point right after the first click: deleted.
    CurrentDrawShape = kDrawPolygon;
    view.Press({ 20, 20 });
    view.Release({ 20, 20 });
    // A hover with no button down, as between two clicks. The press after it lands on the first
    // point and closes the polygon while it has too few corners.
    view.Drag({ 20, 20 }, 0);
    view.Press({ 20, 20 });
    EXPECT_TRUE(doc.drawObjects.empty());
    EXPECT_TRUE(view.selection.empty());
    EXPECT_EQ(CurrentDrawShape, kDrawSelect);
    EXPECT_FALSE(view.captured);

    // Three corners, finished by a double click: the sheet opens; OK keeps it.
    CurrentDrawShape = kDrawPolygon;
    view.Press({ 20, 20 });
    view.Release({ 20, 20 });
    view.Drag({ 120, 20 }, 0);
    view.Press({ 120, 20 });
    view.Release({ 120, 20 });
    view.Drag({ 70, 90 }, 0);
    view.Press({ 70, 90 });
    view.Release({ 70, 90 });
    // A real double click delivers a press and a release first, so the last corner is reported
    // twice at the same spot. It must still count once, which the three points below confirm.
    view.DoubleClick({ 70, 90 });
    ASSERT_EQ(doc.drawObjects.size(), 1u);
    auto* poly = dynamic_cast<CDrawPoly*>(doc.drawObjects.front());
    ASSERT_TRUE(poly);
    ASSERT_EQ(poly->PointCount(), 3);
    EXPECT_EQ(poly->GetPoint(0).x, 30);
    EXPECT_EQ(poly->GetPoint(1).x, 130);
    EXPECT_EQ(poly->GetPoint(2).y, 100);
    EXPECT_EQ(view.sheets, 1);
    // The count runs since the view was made, so the degenerate polygon dropped earlier caused no
    // refresh.
    EXPECT_EQ(view.panelRefreshes, 1);
    EXPECT_EQ(CurrentDrawShape, kDrawSelect);

    // Cancel on a new polygon's sheet removes it.
    view.sheetAnswer = false;
    CurrentDrawShape = kDrawPolygon;
    view.Press({ 300, 300 });
    view.Drag({ 350, 300 }, 0);
    view.Press({ 350, 300 });
    view.Drag({ 330, 350 }, 0);
    view.DoubleClick({ 330, 350 });
    // The one area left is the polygon accepted earlier; the cancelled one is gone.
    EXPECT_EQ(doc.drawObjects.size(), 1u);
}

TEST_F(DrawObjectsTest, SelectToolMovesSizesAndNetSelects)
{
    ScriptedView view(doc);
    CDrawRect* a = MakeRect(CDrawRect::kRectangle, RECT { 0, 0, 50, 50 });
    CDrawRect* b = MakeRect(CDrawRect::kRectangle, RECT { 100, 100, 150, 150 });
    doc.AddDrawObject(a);
    doc.AddDrawObject(b);
    // Press on a (client = image - 10), drag by (5, 7).
    view.Press({ 10, 10 });
    EXPECT_EQ(view.selection, std::vector<CDrawObj*> { a });
    view.Drag({ 15, 17 });
    view.Release({ 15, 17 });
    // The move shifts the whole box by the drag distance: left 0 + 5 and bottom 50 + 7.
    EXPECT_EQ(a->GetPosition().left, 5);
    EXPECT_EQ(a->GetPosition().bottom, 57);
    // Size by the bottom-right handle of the single selection.
    view.Press({ 45, 47 });
    // The press was at image (55, 57), the corner of the moved area, so this drag takes that
    // corner to image (90, 100) while the opposite corner stays.
    view.Drag({ 80, 90 });
    EXPECT_EQ(view.cursor, DrawCursor::SizeNWSE);
    view.Release({ 80, 90 });
    EXPECT_EQ(a->GetPosition().right, 90);
    EXPECT_EQ(a->GetPosition().bottom, 100);
    // A net over both from empty space.
    view.Press({ 300, 300 });
    // Image (310, 310) is outside both areas, and a press on empty space without modifiers clears
    // the selection before the net starts.
    EXPECT_TRUE(view.selection.empty());
    // The net is pulled up and to the left, so its start lies beyond its end; in image coordinates
    // it covers -10 to 310 and takes in both areas.
    view.Drag({ -20, -20 });
    view.Release({ -20, -20 });
    EXPECT_EQ(view.selection.size(), 2u);
    EXPECT_EQ(view.focusToggles % 2, 0); // the focus rectangle is gone
    // Double click with one selected asks the view for the area's sheet.
    view.selection = { a };
    view.DoubleClick({ 10, 10 });
    EXPECT_EQ(view.posted, std::vector<int> { 43501 });
    // With Shift, the double click takes the area out of the selection.
    view.DoubleClick({ 10, 10 }, kDrawKeyShift);
    EXPECT_TRUE(view.selection.empty());
    // Ctrl on an area duplicates the selection.
    view.selection = { a, b };
    // Image (110, 110) hits b, which is already selected, so both areas are cloned and the list
    // grows from two to four.
    view.Press({ 100, 100 }, kDrawKeyCtrl);
    view.Release({ 100, 100 });
    EXPECT_EQ(doc.drawObjects.size(), 4u);
}

} // namespace
} // namespace engine
