// The framework's binary archive: little-endian integers, counts, strings and run-time class
// records with schema numbers, byte-compatible with the stored forms of older files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

class CArchive;
class CObject;

// A class that can be stored and created by name: its record in the archive is
// (schema WORD, name length WORD, name bytes).
struct CRuntimeClass {
    const char* m_lpszClassName;
    std::uint16_t m_wSchema;
    CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* m_pBaseClass;
    // A versionable class accepts any stored schema; its Serialize asks GetObjectSchema.
    bool m_bVersionable;

    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    bool IsDerivedFrom(const CRuntimeClass* base) const;
};

// Or'ed into the schema given to TESS_IMPLEMENT_SERIAL to make the class versionable.
constexpr std::uint32_t VERSIONABLE_SCHEMA = 0x80000000u;

// Classes register themselves (see TESS_IMPLEMENT_SERIAL) so that loading can find them by name.
void RegisterRuntimeClass(const CRuntimeClass* rtc);
const CRuntimeClass* FindRuntimeClass(const std::string& name);

class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual void Serialize(CArchive& ar);
    static const CRuntimeClass classCObject;
};

// Thrown on data that ends too soon or does not fit the stored form; readers catch it
// around the load and report a clean failure.
class ArchiveException : public std::runtime_error {
public:
    enum Cause { endOfFile, badClass, badSchema, badIndex, badCount, generic };
    ArchiveException(Cause cause, const std::string& what) : std::runtime_error(what), m_cause(cause) {}
    Cause m_cause;
};

class CArchive {
public:
    // A storing archive appends to the vector.
    explicit CArchive(std::vector<std::uint8_t>& sink);
    // A loading archive reads from the bytes, which must outlive it.
    explicit CArchive(std::span<const std::uint8_t> source);

    bool IsStoring() const { return sink_ != nullptr; }
    bool IsLoading() const { return sink_ == nullptr; }

    // Raw bytes. Read returns how many bytes were there (fewer at the end of the data).
    void Write(const void* data, std::size_t bytes);
    std::size_t Read(void* data, std::size_t bytes);
    // Bytes left to read (0 when storing); readers check declared sizes against it before allocating.
    std::size_t Remaining() const { return source_.size() - position_; }
    std::size_t Position() const { return IsStoring() ? sink_->size() : position_; }

    // Integers and reals, little-endian. Loading throws ArchiveException(endOfFile) on short data.
    CArchive& operator<<(std::uint8_t v);
    CArchive& operator<<(std::int8_t v);
    CArchive& operator<<(std::uint16_t v);
    CArchive& operator<<(std::int16_t v);
    CArchive& operator<<(std::uint32_t v);
    CArchive& operator<<(std::int32_t v);
    CArchive& operator<<(std::uint64_t v);
    CArchive& operator<<(std::int64_t v);
    CArchive& operator<<(float v);
    CArchive& operator<<(double v);
    CArchive& operator>>(std::uint8_t& v);
    CArchive& operator>>(std::int8_t& v);
    CArchive& operator>>(std::uint16_t& v);
    CArchive& operator>>(std::int16_t& v);
    CArchive& operator>>(std::uint32_t& v);
    CArchive& operator>>(std::int32_t& v);
    CArchive& operator>>(std::uint64_t& v);
    CArchive& operator>>(std::int64_t& v);
    CArchive& operator>>(float& v);
    CArchive& operator>>(double& v);

    // Framework strings: the byte length (a BYTE below 255; 0xFF and a WORD below 0xFFFE;
    // 0xFF, 0xFFFF and a DWORD beyond), then the bytes (UTF-8 here). Loading also accepts the
    // wide form (0xFF, 0xFFFE, then the length in the same scheme and UTF-16 units) and
    // converts it to UTF-8. A length beyond the remaining data throws ArchiveException.
    void WriteString(const std::string& text);
    std::string ReadString();

    // Class records and objects, with the shared index map of the framework
    // (0 null, 0xFFFF new class, 0x8000 | index known class, plain index known object).
    void WriteClass(const CRuntimeClass* rtc);
    // Reads a class record; throws badClass when the class is unknown or not derived from
    // the expected one (when given), badSchema when the stored schema differs from the class's.
    const CRuntimeClass* ReadClass(const CRuntimeClass* expected = nullptr, std::uint32_t* schema = nullptr);
    void WriteObject(const CObject* object);
    // Reads an object written by WriteObject: creates it by its class and calls Serialize.
    // The caller owns the result (null for a stored null). A reference to an object read
    // earlier from this archive gives that same object again, not a new one.
    CObject* ReadObject(const CRuntimeClass* expected = nullptr);
    // True when the last ReadObject created its object (false for null and for a reference to
    // an object read earlier, which an owner must not take over a second time).
    bool LastObjectWasNew() const { return lastObjectNew_; }
    // Takes an object the reader read and does not keep: it lives as long as the archive, so
    // that a later reference to it in the data finds it still there.
    void KeepDropped(std::unique_ptr<CObject> object) { dropped_.push_back(std::move(object)); }
    // The schema of the class record read last (for versioned Serialize functions).
    std::uint32_t GetObjectSchema() const { return schema_; }

private:
    void need(std::size_t bytes) const;
    template <typename T> void writeLE(T v);
    template <typename T> T readLE();

    std::vector<std::uint8_t>* sink_ = nullptr;
    std::span<const std::uint8_t> source_;
    std::size_t position_ = 0;
    std::uint32_t schema_ = 0xFFFFFFFF;
    bool lastObjectNew_ = false;

    // Storing: object and class pointers to their indices. Loading: indices to pointers.
    std::map<const void*, std::uint32_t> storeMap_;
    std::vector<const void*> loadMap_; // index -> class record or object; [0] is null
    std::vector<bool> loadIsClass_;
    std::uint32_t nextIndex_ = 1;
    std::vector<std::unique_ptr<CObject>> dropped_;
};

template <typename T> CArchive& operator<<(CArchive& ar, const T* object) = delete;

// Declares the run-time class of a serializable class (inside the class body).
#define TESS_DECLARE_SERIAL(ClassName)                                         \
public:                                                                        \
    static const ::platform::CRuntimeClass class##ClassName;                   \
    const ::platform::CRuntimeClass* GetRuntimeClass() const override;         \
    static ::platform::CObject* CreateObject();

// Defines it (in one source file): name, schema (VERSIONABLE_SCHEMA | n for a versionable
// class), base class, registration at start-up.
#define TESS_IMPLEMENT_SERIAL(ClassName, BaseClassName, Schema)                               \
    const ::platform::CRuntimeClass ClassName::class##ClassName = {                           \
        #ClassName, static_cast<std::uint16_t>(Schema), &ClassName::CreateObject,              \
        &BaseClassName::class##BaseClassName,                                                  \
        ((static_cast<std::uint32_t>(Schema) & ::platform::VERSIONABLE_SCHEMA) != 0)};         \
    const ::platform::CRuntimeClass* ClassName::GetRuntimeClass() const                       \
    {                                                                                          \
        return &class##ClassName;                                                              \
    }                                                                                          \
    ::platform::CObject* ClassName::CreateObject() { return new ClassName; }                   \
    namespace {                                                                                \
    const bool registered##ClassName = (::platform::RegisterRuntimeClass(&ClassName::class##ClassName), true); \
    }

} // namespace platform
