// The framework's binary archive: integers, counts, strings, class records and object references.
#include "platform/archive.h"

#include "platform/strings.h"

#include <bit>
#include <cstring>
#include <memory>
#include <mutex>
#include <type_traits>

namespace platform {

namespace {

// Tags of the shared object and class index map.
constexpr std::uint16_t kNullTag = 0;
constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kClassTag = 0x8000;
constexpr std::uint16_t kBigObjectTag = 0x7FFF;
constexpr std::uint32_t kBigClassTag = 0x80000000u;
// Beyond this the 32-bit big tags could no longer tell classes from objects.
constexpr std::uint32_t kMaxMapCount = 0x3FFFFFFEu;

struct ClassRegistry {
    std::mutex mutex;
    std::map<std::string, const CRuntimeClass*> byName;
};

ClassRegistry& registry()
{
    static ClassRegistry instance;
    return instance;
}

// UTF-16 little-endian units to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(const std::uint8_t* data, std::size_t units)
{
    std::string out;
    out.reserve(units);
    auto unitAt = [data](std::size_t i) { return static_cast<std::uint32_t>(data[2 * i] | (data[2 * i + 1] << 8)); };
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t u = unitAt(i);
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
            std::uint32_t low = unitAt(i + 1);
            if (low >= 0xDC00 && low < 0xE000) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        AppendUtf8(out, (u >= 0xD800 && u < 0xE000) ? 0xFFFD : u);
    }
    return out;
}

} // namespace

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base)
            return true;
    return false;
}

void RegisterRuntimeClass(const CRuntimeClass* rtc)
{
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    reg.byName.emplace(rtc->m_lpszClassName, rtc);
}

const CRuntimeClass* FindRuntimeClass(const std::string& name)
{
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    auto it = reg.byName.find(name);
    return it == reg.byName.end() ? nullptr : it->second;
}

const CRuntimeClass CObject::classCObject = { "CObject", 0xFFFF, nullptr, nullptr, false };

const CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &classCObject;
}

void CObject::Serialize(CArchive&)
{
}

CArchive::CArchive(std::vector<std::uint8_t>& sink)
    : sink_(&sink)
{
}

CArchive::CArchive(std::span<const std::uint8_t> source)
    : source_(source)
{
}

void CArchive::need(std::size_t bytes) const
{
    if (bytes > Remaining())
        throw ArchiveException(ArchiveException::endOfFile, "archive: unexpected end of data");
}

void CArchive::Write(const void* data, std::size_t bytes)
{
    if (!sink_)
        throw ArchiveException(ArchiveException::generic, "archive: writing to a loading archive");
    const auto* p = static_cast<const std::uint8_t*>(data);
    sink_->insert(sink_->end(), p, p + bytes);
}

std::size_t CArchive::Read(void* data, std::size_t bytes)
{
    std::size_t n = std::min(bytes, Remaining());
    if (n)
        std::memcpy(data, source_.data() + position_, n);
    position_ += n;
    return n;
}

template <typename T> void CArchive::writeLE(T v)
{
    static_assert(std::is_unsigned_v<T>);
    std::uint8_t bytes[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<std::uint8_t>(v >> (8 * i));
    Write(bytes, sizeof(T));
}

template <typename T> T CArchive::readLE()
{
    static_assert(std::is_unsigned_v<T>);
    need(sizeof(T));
    T v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        v |= static_cast<T>(static_cast<T>(source_[position_ + i]) << (8 * i));
    position_ += sizeof(T);
    return v;
}

// Signed values and reals travel as the unsigned integer of the same bits.
#define TESS_ARCHIVE_OPERATORS(Type, Bits)                                                                             \
    CArchive& CArchive::operator<<(Type v)                                                                             \
    {                                                                                                                  \
        writeLE(std::bit_cast<Bits>(v));                                                                               \
        return *this;                                                                                                  \
    }                                                                                                                  \
    CArchive& CArchive::operator>>(Type& v)                                                                            \
    {                                                                                                                  \
        v = std::bit_cast<Type>(readLE<Bits>());                                                                       \
        return *this;                                                                                                  \
    }
TESS_ARCHIVE_OPERATORS(std::uint8_t, std::uint8_t)
TESS_ARCHIVE_OPERATORS(std::int8_t, std::uint8_t)
TESS_ARCHIVE_OPERATORS(std::uint16_t, std::uint16_t)
TESS_ARCHIVE_OPERATORS(std::int16_t, std::uint16_t)
TESS_ARCHIVE_OPERATORS(std::uint32_t, std::uint32_t)
TESS_ARCHIVE_OPERATORS(std::int32_t, std::uint32_t)
TESS_ARCHIVE_OPERATORS(std::uint64_t, std::uint64_t)
TESS_ARCHIVE_OPERATORS(std::int64_t, std::uint64_t)
TESS_ARCHIVE_OPERATORS(float, std::uint32_t)
TESS_ARCHIVE_OPERATORS(double, std::uint64_t)
#undef TESS_ARCHIVE_OPERATORS

void CArchive::WriteString(const std::string& text)
{
    const std::uint64_t length = text.size();
    if (length < 0xFF) {
        writeLE(static_cast<std::uint8_t>(length));
    } else {
        writeLE(std::uint8_t { 0xFF });
        if (length < 0xFFFE) {
            writeLE(static_cast<std::uint16_t>(length));
        } else {
            writeLE(std::uint16_t { 0xFFFF });
            if (length < 0xFFFFFFFFu) {
                writeLE(static_cast<std::uint32_t>(length));
            } else {
                writeLE(std::uint32_t { 0xFFFFFFFFu });
                writeLE(length);
            }
        }
    }
    Write(text.data(), text.size());
}

std::string CArchive::ReadString()
{
    // The wide form announces itself with the word 0xFFFE where a long length would stand,
    // then gives its length in the same scheme once more.
    std::size_t unitBytes = 1;
    std::uint64_t length = readLE<std::uint8_t>();
    if (length == 0xFF) {
        length = readLE<std::uint16_t>();
        if (length == 0xFFFE) {
            unitBytes = 2;
            length = readLE<std::uint8_t>();
            if (length == 0xFF)
                length = readLE<std::uint16_t>();
        }
        if (length == 0xFFFF) {
            length = readLE<std::uint32_t>();
            if (length == 0xFFFFFFFFu)
                length = readLE<std::uint64_t>();
        }
    }
    if (length > Remaining() / unitBytes)
        throw ArchiveException(ArchiveException::endOfFile, "archive: string longer than the data");
    const std::uint8_t* start = source_.data() + position_;
    position_ += static_cast<std::size_t>(length) * unitBytes;
    if (unitBytes == 2)
        return utf16ToUtf8(start, static_cast<std::size_t>(length));
    return std::string(reinterpret_cast<const char*>(start), static_cast<std::size_t>(length));
}

void CArchive::WriteClass(const CRuntimeClass* rtc)
{
    auto it = storeMap_.find(rtc);
    if (it != storeMap_.end()) {
        if (it->second < kBigObjectTag) {
            writeLE(static_cast<std::uint16_t>(kClassTag | it->second));
        } else {
            writeLE(kBigObjectTag);
            writeLE(kBigClassTag | it->second);
        }
        return;
    }
    const std::size_t nameLength = std::strlen(rtc->m_lpszClassName);
    if (nameLength > 0xFFFF)
        throw ArchiveException(ArchiveException::badClass, "archive: class name too long");
    writeLE(kNewClassTag);
    writeLE(rtc->m_wSchema);
    writeLE(static_cast<std::uint16_t>(nameLength));
    Write(rtc->m_lpszClassName, nameLength);
    if (nextIndex_ > kMaxMapCount)
        throw ArchiveException(ArchiveException::badIndex, "archive: too many objects");
    storeMap_.emplace(rtc, nextIndex_++);
}

void CArchive::WriteObject(const CObject* object)
{
    if (!object) {
        writeLE(kNullTag);
        return;
    }
    auto it = storeMap_.find(object);
    if (it != storeMap_.end()) {
        if (it->second < kBigObjectTag) {
            writeLE(static_cast<std::uint16_t>(it->second));
        } else {
            writeLE(kBigObjectTag);
            writeLE(it->second);
        }
        return;
    }
    WriteClass(object->GetRuntimeClass());
    if (nextIndex_ > kMaxMapCount)
        throw ArchiveException(ArchiveException::badIndex, "archive: too many objects");
    storeMap_.emplace(object, nextIndex_++);
    // Serialize is not const in the framework's design; storing does not change the object.
    const_cast<CObject*>(object)->Serialize(*this);
}

namespace {

// A tag as read: a class (new or known), an object reference, or null.
struct Tag {
    bool newClass = false;
    bool isClass = false;
    std::uint32_t index = 0;
};

} // namespace

// Reads the tag of a class record or object reference; a new class record is read in full,
// checked and entered into the map (its index is returned).
static Tag readTag(CArchive& ar, std::vector<const void*>& map, std::vector<bool>& isClass, std::uint32_t& schemaOut)
{
    std::uint16_t word;
    ar >> word;
    Tag tag;
    if (word == kNewClassTag) {
        std::uint16_t schema, nameLength;
        ar >> schema >> nameLength;
        if (nameLength > ar.Remaining())
            throw ArchiveException(ArchiveException::endOfFile, "archive: class name longer than the data");
        std::string name(nameLength, '\0');
        ar.Read(name.data(), nameLength);
        const CRuntimeClass* rtc = FindRuntimeClass(name);
        if (!rtc)
            throw ArchiveException(ArchiveException::badClass, "archive: unknown class " + name);
        if (!rtc->m_bVersionable && schema != rtc->m_wSchema)
            throw ArchiveException(ArchiveException::badSchema, "archive: unexpected schema of class " + name);
        if (map.size() > kMaxMapCount)
            throw ArchiveException(ArchiveException::badIndex, "archive: too many objects");
        schemaOut = schema;
        tag.newClass = tag.isClass = true;
        tag.index = static_cast<std::uint32_t>(map.size());
        map.push_back(rtc);
        isClass.push_back(true);
        return tag;
    }
    std::uint32_t value;
    if (word == kBigObjectTag) {
        ar >> value;
        tag.isClass = (value & kBigClassTag) != 0;
        tag.index = value & ~kBigClassTag;
    } else {
        tag.isClass = (word & kClassTag) != 0;
        tag.index = word & ~kClassTag;
    }
    if (tag.isClass && tag.index == kNullTag)
        throw ArchiveException(ArchiveException::badIndex, "archive: null class reference");
    if (tag.index >= map.size())
        throw ArchiveException(ArchiveException::badIndex, "archive: reference beyond the objects read");
    if (tag.index != kNullTag && isClass[tag.index] != tag.isClass)
        throw ArchiveException(ArchiveException::badClass, "archive: reference to the wrong kind of record");
    if (tag.isClass)
        schemaOut = static_cast<const CRuntimeClass*>(map[tag.index])->m_wSchema;
    return tag;
}

static void checkExpected(const CRuntimeClass* rtc, const CRuntimeClass* expected)
{
    if (expected && !rtc->IsDerivedFrom(expected))
        throw ArchiveException(ArchiveException::badClass,
            std::string("archive: ") + rtc->m_lpszClassName + " where another class was expected");
}

const CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* expected, std::uint32_t* schema)
{
    if (loadMap_.empty()) {
        loadMap_.push_back(nullptr);
        loadIsClass_.push_back(false);
    }
    std::uint32_t stored = 0;
    Tag tag = readTag(*this, loadMap_, loadIsClass_, stored);
    if (!tag.isClass)
        throw ArchiveException(ArchiveException::badClass, "archive: object found where a class was expected");
    const auto* rtc = static_cast<const CRuntimeClass*>(loadMap_[tag.index]);
    checkExpected(rtc, expected);
    schema_ = stored;
    if (schema)
        *schema = stored;
    return rtc;
}

CObject* CArchive::ReadObject(const CRuntimeClass* expected)
{
    if (loadMap_.empty()) {
        loadMap_.push_back(nullptr);
        loadIsClass_.push_back(false);
    }
    std::uint32_t stored = 0;
    lastObjectNew_ = false;
    Tag tag = readTag(*this, loadMap_, loadIsClass_, stored);
    if (!tag.isClass) {
        if (tag.index == kNullTag)
            return nullptr;
        auto* object = const_cast<CObject*>(static_cast<const CObject*>(loadMap_[tag.index]));
        checkExpected(object->GetRuntimeClass(), expected);
        return object;
    }
    const auto* rtc = static_cast<const CRuntimeClass*>(loadMap_[tag.index]);
    checkExpected(rtc, expected);
    std::unique_ptr<CObject> object(rtc->CreateObject());
    if (!object)
        throw ArchiveException(
            ArchiveException::badClass, std::string("archive: class ") + rtc->m_lpszClassName + " cannot be created");
    if (loadMap_.size() > kMaxMapCount)
        throw ArchiveException(ArchiveException::badIndex, "archive: too many objects");
    schema_ = stored;
    // Entered before its data is read, so that the object's own fields may refer back to it.
    const std::size_t index = loadMap_.size();
    loadMap_.push_back(object.get());
    loadIsClass_.push_back(false);
    try {
        object->Serialize(*this);
    } catch (...) {
        // The object and whatever it read are gone: keep no dangling pointer to them.
        loadMap_.resize(index);
        loadIsClass_.resize(index);
        throw;
    }
    lastObjectNew_ = true;
    return object.release();
}

} // namespace platform
