// The binary archive: exact stored bytes, reading them back and refusing damaged data.
#include "platform/archive.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform;
using Bytes = std::vector<std::uint8_t>;

namespace {

class Shape : public CObject {
    TESS_DECLARE_SERIAL(Shape)
public:
    std::int32_t width = 0;
    std::string label;
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar << width;
            ar.WriteString(label);
        } else {
            ar >> width;
            label = ar.ReadString();
        }
    }
};

// Holds another object, to show nested reads and ownership on failure.
class Frame : public CObject {
    TESS_DECLARE_SERIAL(Frame)
public:
    std::unique_ptr<CObject> inner;
    std::uint32_t schemaSeen = 0;
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar.WriteObject(inner.get());
        } else {
            schemaSeen = ar.GetObjectSchema();
            inner.reset(ar.ReadObject(&Shape::classShape));
        }
    }
};

// Stored with any schema: old files carry older numbers.
class Legacy : public CObject {
    TESS_DECLARE_SERIAL(Legacy)
public:
    std::uint32_t schemaSeen = 0;
    void Serialize(CArchive& ar) override
    {
        if (ar.IsLoading())
            schemaSeen = ar.GetObjectSchema();
    }
};

} // namespace

TESS_IMPLEMENT_SERIAL(Shape, CObject, 2)
TESS_IMPLEMENT_SERIAL(Frame, CObject, 0)
TESS_IMPLEMENT_SERIAL(Legacy, CObject, VERSIONABLE_SCHEMA | 3)

namespace {

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

} // namespace

TEST(Archive, IntegersAndRealsAreLittleEndian)
{
    Bytes out;
    CArchive ar(out);
    ar << std::uint8_t { 0xAB } << std::int16_t { -2 } << std::uint32_t { 0x11223344 } << std::int64_t { -1 } << 1.0f
       << 1.0;
    EXPECT_EQ(out,
        (Bytes { 0xAB, 0xFE, 0xFF, 0x44, 0x33, 0x22, 0x11, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00,
            0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F }));
    CArchive in { std::span<const std::uint8_t>(out) };
    std::uint8_t b;
    std::int16_t s;
    std::uint32_t d;
    std::int64_t q;
    float f;
    double g;
    in >> b >> s >> d >> q >> f >> g;
    EXPECT_EQ(b, 0xAB);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(d, 0x11223344u);
    EXPECT_EQ(q, -1);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(g, 1.0);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_THROW(in >> b, ArchiveException);
}

TEST(Archive, StringLengthPrefixes)
{
    struct Case {
        std::size_t length;
        Bytes prefix;
    };
    const Case cases[] = {
        { 0, { 0x00 } },
        { 3, { 0x03 } },
        { 254, { 0xFE } },
        { 255, { 0xFF, 0xFF, 0x00 } },
        { 0xFFFD, { 0xFF, 0xFD, 0xFF } },
        { 0xFFFE, { 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00 } },
    };
    for (const auto& c : cases) {
        std::string s(c.length, 'x');
        if (!s.empty())
            s.back() = 'y';
        Bytes out;
        CArchive(out).WriteString(s);
        EXPECT_EQ(out, concat({ c.prefix, text(s) })) << c.length;
        CArchive in { std::span<const std::uint8_t>(out) };
        EXPECT_EQ(in.ReadString(), s);
        EXPECT_EQ(in.Remaining(), 0u);
    }
    // Text is stored as its UTF-8 bytes.
    Bytes out;
    CArchive(out).WriteString("Drop shadow \xC3\xA9");
    EXPECT_EQ(out, concat({ { 14 }, text("Drop shadow \xC3\xA9") }));
}

TEST(Archive, WideStringsAreReadAsUtf8)
{
    // "hé", U+1F600 as a surrogate pair, then an unpaired high surrogate.
    const Bytes shortForm = { 0xFF, 0xFE, 0xFF, 0x05, 'h', 0, 0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE, 0x00, 0xD8 };
    CArchive in { std::span<const std::uint8_t>(shortForm) };
    EXPECT_EQ(in.ReadString(), "h\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD");
    EXPECT_EQ(in.Remaining(), 0u);

    const Bytes wordForm = concat({ { 0xFF, 0xFE, 0xFF, 0xFF, 0x01, 0x00 }, { 'A', 0 } });
    CArchive in2 { std::span<const std::uint8_t>(wordForm) };
    EXPECT_EQ(in2.ReadString(), "A");
}

TEST(Archive, LyingLengthsThrowInsteadOfAllocating)
{
    struct Case {
        Bytes bytes;
        bool isObject = false;
    };
    const Case cases[] = {
        { { 0x05, 'a', 'b' } },
        { { 0xFF, 0xFD, 0xFF, 'a' } },
        { { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a' } },
        { { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a' } },
        { { 0xFF, 0xFE, 0xFF, 0x02, 'a', 0, 'b' } },
        // A wide length whose byte size overflows 64 bits.
        { { 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a',
            0 } },
        // A class record whose name runs past the end.
        { { 0xFF, 0xFF, 0x02, 0x00, 0xFF, 0x7F, 'S' }, true },
    };
    for (const auto& c : cases) {
        CArchive in { std::span<const std::uint8_t>(c.bytes) };
        try {
            if (c.isObject)
                delete in.ReadObject();
            else
                in.ReadString();
            ADD_FAILURE() << "no exception";
        } catch (const ArchiveException& e) {
            EXPECT_EQ(e.m_cause, ArchiveException::endOfFile);
        }
    }
}

namespace {

// a, a again, b (same class), null, then a string: the framework's tags in order.
Bytes objectStream()
{
    return concat({ { 0xFF, 0xFF, 0x02, 0x00, 0x05, 0x00 }, text("Shape"), { 0x07, 0x00, 0x00, 0x00, 0x01, 'a' },
        { 0x02, 0x00 }, { 0x01, 0x80 }, { 0xFE, 0xFF, 0xFF, 0xFF, 0x00 }, { 0x00, 0x00 }, { 0x03 }, text("end") });
}

} // namespace

TEST(Archive, ObjectsWriteClassRecordThenReferences)
{
    Shape a, b;
    a.width = 7;
    a.label = "a";
    b.width = -2;
    Bytes out;
    CArchive ar(out);
    ar.WriteObject(&a);
    ar.WriteObject(&a);
    ar.WriteObject(&b);
    ar.WriteObject(nullptr);
    ar.WriteString("end");
    EXPECT_EQ(out, objectStream());

    CArchive in { std::span<const std::uint8_t>(out) };
    std::unique_ptr<CObject> first(in.ReadObject(&Shape::classShape));
    CObject* again = in.ReadObject();
    std::unique_ptr<CObject> second(in.ReadObject(&CObject::classCObject));
    EXPECT_EQ(in.ReadObject(), nullptr);
    EXPECT_EQ(in.ReadString(), "end");
    ASSERT_TRUE(first && first->GetRuntimeClass()->IsDerivedFrom(&Shape::classShape));
    EXPECT_EQ(again, first.get());
    auto* s1 = static_cast<Shape*>(first.get());
    auto* s2 = static_cast<Shape*>(second.get());
    EXPECT_EQ(s1->width, 7);
    EXPECT_EQ(s1->label, "a");
    EXPECT_EQ(s2->width, -2);
    EXPECT_EQ(s2->label, "");
    EXPECT_EQ(in.GetObjectSchema(), 2u);
}

TEST(Archive, EveryTruncationThrowsCleanly)
{
    const Bytes full = objectStream();
    for (std::size_t n = 0; n < full.size(); ++n) {
        CArchive in { std::span<const std::uint8_t>(full.data(), n) };
        std::vector<std::unique_ptr<CObject>> owned;
        EXPECT_THROW(
            {
                owned.emplace_back(in.ReadObject());
                in.ReadObject(); // the reference to the first
                owned.emplace_back(in.ReadObject());
                in.ReadObject();
                in.ReadString();
            },
            ArchiveException)
            << "prefix " << n;
    }
}

TEST(Archive, DamagedRecordsAreRefused)
{
    const Bytes shapeRecord = concat({ { 0xFF, 0xFF, 0x02, 0x00, 0x05, 0x00 }, text("Shape"), { 0, 0, 0, 0, 0 } });
    struct Case {
        const char* what;
        Bytes bytes;
        ArchiveException::Cause cause;
    };
    const Case cases[] = {
        { "unknown class", concat({ { 0xFF, 0xFF, 0x00, 0x00, 0x05, 0x00 }, text("Shap3") }),
            ArchiveException::badClass },
        { "other schema", concat({ { 0xFF, 0xFF, 0x01, 0x00, 0x05, 0x00 }, text("Shape") }),
            ArchiveException::badSchema },
        { "object index beyond the map", { 0x05, 0x00 }, ArchiveException::badIndex },
        { "class index beyond the map", { 0x01, 0x80 }, ArchiveException::badIndex },
        { "big object index beyond the map", { 0xFF, 0x7F, 0x00, 0x00, 0x01, 0x00 }, ArchiveException::badIndex },
        { "null class reference", { 0x00, 0x80 }, ArchiveException::badIndex },
        { "class index used as an object", concat({ shapeRecord, { 0x01, 0x00 } }), ArchiveException::badClass },
        { "unexpected class", concat({ { 0xFF, 0xFF, 0x00, 0x00, 0x06, 0x00 }, text("Legacy") }),
            ArchiveException::badClass },
    };
    for (const auto& c : cases) {
        CArchive in { std::span<const std::uint8_t>(c.bytes) };
        try {
            std::unique_ptr<CObject> first(in.ReadObject(&Shape::classShape));
            std::unique_ptr<CObject> second(in.ReadObject(&Shape::classShape));
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const ArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << c.what;
        }
    }
    // A class is expected, but the record is an object reference.
    const Bytes objectThenClass = concat({ shapeRecord, { 0x02, 0x00 } });
    CArchive in { std::span<const std::uint8_t>(objectThenClass) };
    std::unique_ptr<CObject> shape(in.ReadObject());
    EXPECT_THROW(in.ReadClass(), ArchiveException);
}

TEST(Archive, NestedObjectsAndVersionableSchemas)
{
    Frame frame;
    auto* inner = new Shape;
    inner->width = 3;
    frame.inner.reset(inner);
    Bytes out;
    CArchive ar(out);
    ar.WriteObject(&frame);
    ar.WriteObject(inner);
    // Old files may carry another schema number for a versionable class.
    const Bytes legacy = concat({ out, { 0xFF, 0xFF, 0x01, 0x00, 0x06, 0x00 }, text("Legacy") });

    CArchive in { std::span<const std::uint8_t>(legacy) };
    std::unique_ptr<CObject> read(in.ReadObject(&Frame::classFrame));
    auto* f = static_cast<Frame*>(read.get());
    ASSERT_TRUE(f->inner);
    EXPECT_EQ(static_cast<Shape*>(f->inner.get())->width, 3);
    EXPECT_EQ(f->schemaSeen, 0u);
    EXPECT_EQ(in.ReadObject(), f->inner.get());
    std::unique_ptr<CObject> old(in.ReadObject());
    EXPECT_EQ(static_cast<Legacy*>(old.get())->schemaSeen, 1u);
}

TEST(Archive, IndicesFromTheBigRangeUseLongTags)
{
    // The class record and 0x7FFD objects take the indices below 0x7FFF.
    std::vector<Shape> shapes(0x7FFD);
    Legacy late;
    Legacy later;
    Bytes out;
    CArchive ar(out);
    for (const auto& s : shapes)
        ar.WriteObject(&s);
    const std::size_t before = out.size();
    ar.WriteObject(&late); // class index 0x7FFF, object 0x8000
    ar.WriteObject(&later); // known class in the big range
    ar.WriteObject(&late); // object in the big range
    ar.WriteObject(&shapes[0]); // still a short reference
    const Bytes tail(out.begin() + static_cast<std::ptrdiff_t>(before), out.end());
    EXPECT_EQ(tail,
        concat({ { 0xFF, 0xFF, 0x03, 0x00, 0x06, 0x00 }, text("Legacy"), { 0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x80 },
            { 0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00 }, { 0x02, 0x00 } }));

    CArchive in { std::span<const std::uint8_t>(out) };
    std::vector<std::unique_ptr<CObject>> owned;
    for (std::size_t i = 0; i < shapes.size(); ++i)
        owned.emplace_back(in.ReadObject(&Shape::classShape));
    std::unique_ptr<CObject> a(in.ReadObject(&Legacy::classLegacy));
    std::unique_ptr<CObject> b(in.ReadObject(&Legacy::classLegacy));
    EXPECT_EQ(in.ReadObject(), a.get());
    EXPECT_EQ(in.ReadObject(), owned[0].get());
    EXPECT_NE(a, b);
    EXPECT_EQ(in.Remaining(), 0u);
}
