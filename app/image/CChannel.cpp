// Channels: mask bounds and emptiness, copying and the stored form.
#include "app/image/CChannel.h"

#include "app/res/resource.h"
#include "app/res/strings.h"

#include <algorithm>
#include <cstring>

namespace app {

TESS_IMPLEMENT_SERIAL(CChannel, CObject, 0)

CChannel::CChannel()
    : CChannel(0, 0, std::string(), 0, nullptr, nullptr)
{
}

CChannel::CChannel(
    int width, int height, const std::string& name, int opacity, const std::uint8_t* color, ImageDocument* owner)
    : m_pOwner(owner)
    , m_opacity(opacity)
    , m_bounds { 0, 0, width, height }
    , m_name(name.substr(0, kNameField - 1))
{
    if (color)
        std::memcpy(m_color, color, sizeof m_color);
}

CChannel::CChannel(const CChannel& source)
    : CObject()
{
    copyContents(source);
}

CChannel& CChannel::operator=(const CChannel& source)
{
    if (&source != this)
        copyContents(source);
    return *this;
}

CChannel::~CChannel()
{
    delete m_pMask;
}

void CChannel::copyContents(const CChannel& source)
{
    std::memcpy(m_color, source.m_color, sizeof m_color);
    m_opacity = source.m_opacity;
    m_flagA = source.m_flagA;
    m_empty = source.m_empty;
    m_outline1 = source.m_outline1;
    m_outline2 = source.m_outline2;
    m_cacheValid = source.m_cacheValid;
    m_flagB = source.m_flagB;
    m_bounds = source.m_bounds;
    m_pOwner = source.m_pOwner;
    delete m_pMask;
    m_pMask = source.m_pMask ? new CDibImage(*source.m_pMask, 1) : nullptr;
}

void CChannel::SetMask(CDibImage* mask)
{
    if (mask != m_pMask)
        delete m_pMask;
    m_pMask = mask;
}

bool CChannel::GetBoundsRaw(int& left, int& top, int& right, int& bottom)
{
    if (!m_cacheValid && m_pMask) {
        const int w = m_pMask->GetSize().cx, h = m_pMask->GetSize().cy;
        std::uint8_t* bits = m_pMask->GetDepth() == 8 ? m_pMask->LockBits() : nullptr;
        if (bits) {
            auto isSet = [&](int x, int y) { return *m_pMask->GetPixelAddress(x, y, bits) != 0; };
            if (w > 0 && h > 0 && isSet(0, 0) && isSet(w - 1, h - 1)) {
                // Both corners set: the bounds can only be the whole mask.
                m_empty = 0;
                m_bounds = { 0, 0, w, h };
            } else {
                int minX = w, minY = h, maxX = 0, maxY = 0;
                for (int y = 0; y < h; ++y) {
                    const std::uint8_t* row = m_pMask->GetPixelAddress(0, y, bits);
                    const std::uint8_t* end = row + w;
                    const std::uint8_t* firstSet = std::find_if(row, end, [](std::uint8_t v) { return v != 0; });
                    if (firstSet == end)
                        continue;
                    int x1 = int(firstSet - row);
                    int x2 = w - 1;
                    while (row[x2] == 0)
                        --x2;
                    minX = std::min(minX, x1);
                    maxX = std::max(maxX, x2);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
                if (minX == w && minY == h) {
                    m_empty = 1;
                    m_bounds = { 0, 0, w, h };
                } else {
                    m_empty = 0;
                    m_bounds = { minX, minY, std::clamp(maxX + 1, 0, w), std::clamp(maxY + 1, 0, h) };
                }
            }
            m_pMask->UnlockBits();
            m_cacheValid = 1;
        }
    }
    left = m_bounds.left;
    top = m_bounds.top;
    right = m_bounds.right;
    bottom = m_bounds.bottom;
    return !m_empty;
}

platform::RECT CChannel::GetBounds()
{
    platform::RECT r;
    GetBoundsRaw(r.left, r.top, r.right, r.bottom);
    return r;
}

bool CChannel::IsEmpty()
{
    if (m_cacheValid || !m_pMask)
        return m_empty != 0;
    const int w = m_pMask->GetSize().cx, h = m_pMask->GetSize().cy;
    std::uint8_t* bits = m_pMask->GetDepth() == 8 ? m_pMask->LockBits() : nullptr;
    if (!bits)
        return m_empty != 0;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = m_pMask->GetPixelAddress(0, y, bits);
        if (std::any_of(row, row + w, [](std::uint8_t v) { return v != 0; })) {
            m_pMask->UnlockBits();
            return false;
        }
    }
    m_pMask->UnlockBits();
    m_outline1.clear();
    m_outline2.clear();
    m_empty = 1;
    m_cacheValid = 1;
    m_flagB = 1;
    m_bounds = { 0, 0, w, h };
    return true;
}

void CChannel::Serialize(platform::CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << std::int32_t(m_opacity) << std::int32_t(m_color[0]) << std::int32_t(m_color[1])
           << std::int32_t(m_color[2]) << std::int32_t(m_flagA) << std::int32_t(m_bounds.left)
           << std::int32_t(m_bounds.top) << std::int32_t(m_bounds.right) << std::int32_t(m_bounds.bottom);
        ar << static_cast<std::int32_t>(m_name.size() + 1);
        ar.Write(m_name.c_str(), m_name.size() + 1);
        ar.WriteObject(m_pMask);
        return;
    }
    // Bounds and emptiness are worked out again when asked for.
    m_flagB = 0;
    m_cacheValid = 0;
    std::int32_t opacity, c0, c1, c2, flagA, left, top, right, bottom, nameBytes;
    ar >> opacity >> c0 >> c1 >> c2 >> flagA >> left >> top >> right >> bottom >> nameBytes;
    m_opacity = opacity;
    m_color[0] = static_cast<std::uint8_t>(c0);
    m_color[1] = static_cast<std::uint8_t>(c1);
    m_color[2] = static_cast<std::uint8_t>(c2);
    m_flagA = static_cast<std::uint8_t>(flagA);
    m_bounds = { left, top, right, bottom };
    if (nameBytes < 0 || std::size_t(nameBytes) > kNameField)
        throw platform::ArchiveException(platform::ArchiveException::badCount, "stored channel name is too long");
    char name[kNameField] = {};
    if (ar.Read(name, std::size_t(nameBytes)) != std::size_t(nameBytes))
        throw platform::ArchiveException(platform::ArchiveException::endOfFile, "stored channel name ends early");
    m_name.assign(name, strnlen(name, std::size_t(nameBytes)));

    // The channel owns its mask, so the mask must be a new object of this archive; a back
    // reference to an object read earlier would be owned twice.
    CObject* object = ar.ReadObject(&CDibImage::classCDibImage);
    if (object && !ar.LastObjectWasNew())
        throw platform::ArchiveException(platform::ArchiveException::badIndex, "stored channel mask is not its own");
    SetMask(static_cast<CDibImage*>(object));
}

CChannel* CreateSelectionChannel(int width, int height, ImageDocument* owner)
{
    const std::uint8_t black[3] = { 0, 0, 0 };
    auto* channel = new CChannel(width, height, AppStringTable().Get(res::IDS_SELECTION), 127, black, owner);
    auto* mask = new CDibImage;
    mask->CreateGray8(width, height);
    mask->SetDocument(owner);
    mask->SetMaskFlag(1);
    mask->SetOwnerChannel(channel);
    channel->SetMask(mask);
    return channel;
}

} // namespace app
