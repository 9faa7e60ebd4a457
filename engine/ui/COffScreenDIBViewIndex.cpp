// The optimize-mode view's converted preview.
#include "engine/ui/COffScreenDIBViewIndex.h"

#include "engine/core/DibImage.h"
#include "engine/core/ui/DibPaint.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/OptimizeSettings.h"
#include "platform/jpeg.h"

#include <QPainter>

#include <algorithm>
#include <cstring>
#include <string>

namespace engine {

namespace {

constexpr int kCheckerTile = 20;

} // namespace

COffScreenDIBViewIndex::COffScreenDIBViewIndex(CImageDoc& document, QWidget* parent)
    : QWidget(parent)
    , document_(document)
{
}

COffScreenDIBViewIndex::~COffScreenDIBViewIndex() = default;

void COffScreenDIBViewIndex::DrawOffScreen(QPainter* dc, const RECT& dest, const RECT* source)
{
    CDibImage* shown = m_pPreview24 ? m_pPreview24.get() : m_pPreview.get();
    if (!shown || !shown->dib)
        return;
    if (!dc) {
        update(QRect(dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top));
        return;
    }
    const RECT all { 0, 0, shown->width, shown->height };
    PaintDibFit(*dc, dest, shown->dib, source ? *source : all, nullptr);
}

void COffScreenDIBViewIndex::underlayTransparency()
{
    m_pPreview24.reset();
    if (!m_pPreview || !m_pPreview->alpha)
        return;
    if (m_pPreview->bitsPerPixel < 24) {
        m_pPreview24 = std::make_unique<CDibImage>(*m_pPreview, true);
        if (!m_pPreview24->ConvertTo24Bit()) {
            m_pPreview24.reset();
            return;
        }
    }
    CDibImage* drawn = m_pPreview24 ? m_pPreview24.get() : m_pPreview.get();
    drawn->UnderlayTiledImage(0, 0, drawn->width, drawn->height, m_pCheckerTile.get());
}

bool COffScreenDIBViewIndex::ConvertPreview(const CDibImage& source)
{
    m_pPreview.reset();
    if (!m_pCheckerTile) {
        // The tile is 24-bit: the checkerboard is laid under the 24-bit image that is drawn.
        auto tile = std::make_unique<CDibImage>();
        if (!tile->Create(kCheckerTile, kCheckerTile, 24))
            return false;
        tile->FillCheckerboard();
        m_pCheckerTile = std::move(tile);
    }
    m_pPreview24.reset();
    m_pPreview = std::make_unique<CDibImage>();
    totalSize_ = QSize(source.width, source.height);
    const OptimizeSettings& settings = *GetDocument().optimize;
    if (settings.format != kOptimizeJpg)
        return false; // palette reduction previews are not part of the engine yet
    std::string encoded;
    if (!platform::EncodeJpegBytes(source.dib, { settings.quality, settings.progressive != 0 ? 1 : 0, 0, 0, 0 }, {}, encoded))
        return true;
    platform::HGLOBAL decoded = platform::DecodeJpegBytes(
        reinterpret_cast<const std::uint8_t*>(encoded.data()), encoded.size(), nullptr, nullptr);
    if (!decoded || !m_pPreview->Attach(decoded, nullptr)) {
        platform::GlobalFree(decoded);
        return false;
    }
    if (!source.alpha)
        return true;
    if (m_pPreview->width == source.width && m_pPreview->height == source.height && m_pPreview->CreateAlpha(255))
        std::memcpy(m_pPreview->alpha, source.alpha, std::min(m_pPreview->alphaSize, source.alphaSize));
    underlayTransparency();
    return true;
}

bool COffScreenDIBViewIndex::SetConvertedImage(platform::HGLOBAL dib)
{
    if (!m_pPreview)
        m_pPreview = std::make_unique<CDibImage>();
    m_pPreview->Attach(dib, nullptr);
    underlayTransparency();
    update();
    return true;
}

bool COffScreenDIBViewIndex::SetImage(platform::HGLOBAL dib)
{
    if (!m_pPreview)
        m_pPreview = std::make_unique<CDibImage>();
    m_pPreview->Attach(dib, nullptr);
    m_pPreview24.reset();
    m_pPreview->FreeAlpha();
    return true;
}

void COffScreenDIBViewIndex::OnInitialUpdate()
{
    totalSize_ = m_pPreview && m_pPreview->dib ? QSize(m_pPreview->width, m_pPreview->height) : QSize(100, 100);
}

} // namespace engine
