// A named 8-bit mask over a picture: the photo document's selection and the red-eye masks.
#pragma once

#include "app/image/CDibImage.h"
#include "platform/archive.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace app {

class ImageDocument;

// A mask pixel is set when its byte is not 0. Bounds and emptiness are cached; callers that
// change mask pixels call InvalidateBounds.
class CChannel : public platform::CObject {
    TESS_DECLARE_SERIAL(CChannel)

public:
    // Room of the stored name, terminating zero included.
    static constexpr std::size_t kNameField = 260;
    using OutlineRecord = std::array<std::int32_t, 6>;

    CChannel();
    CChannel(int width, int height, const std::string& name, int opacity, const std::uint8_t* color,
             ImageDocument* owner);
    // Copies everything but the name, which starts empty; the mask gets its own pixels.
    CChannel(const CChannel& source);
    // The same copy into an existing channel, which keeps its name.
    CChannel& operator=(const CChannel& source);
    ~CChannel() override;

    // Bounding rectangle (right and bottom exclusive) of the set pixels; the whole mask when
    // none is set.
    platform::RECT GetBounds();
    // The same, and true when some pixel is set.
    bool GetBoundsRaw(int& left, int& top, int& right, int& bottom);
    bool IsEmpty();
    void InvalidateBounds() { m_cacheValid = 0; }

    void Serialize(platform::CArchive& ar) override;

    CDibImage* GetMask() const { return m_pMask; }
    // The channel owns the mask from then on (a previous mask is deleted).
    void SetMask(CDibImage* mask);
    const std::string& GetName() const { return m_name; }
    int GetOpacity() const { return m_opacity; }
    const std::uint8_t* GetColor() const { return m_color; }
    std::uint8_t GetFlagB() const { return m_flagB; }

private:
    void copyContents(const CChannel& source);

    ImageDocument* m_pOwner = nullptr;
    std::uint8_t m_color[3] = { 0, 0, 0 };
    int m_opacity = 0;
    std::uint8_t m_flagA = 1;
    std::uint8_t m_flagB = 1;
    std::vector<OutlineRecord> m_outline1;
    std::vector<OutlineRecord> m_outline2;
    std::uint8_t m_empty = 1;
    std::uint8_t m_cacheValid = 1;
    platform::RECT m_bounds { 0, 0, 0, 0 };
    CDibImage* m_pMask = nullptr;
    std::string m_name;
};

// The document's selection: an empty channel named "Selection" over a zeroed 8-bit mask.
CChannel* CreateSelectionChannel(int width, int height, ImageDocument* owner);

} // namespace app
