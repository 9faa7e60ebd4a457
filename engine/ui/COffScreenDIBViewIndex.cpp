// The optimize-mode view's converted preview.
#include "engine/ui/COffScreenDIBViewIndex.h"
#include "engine/ui/COffScreenObjectDIBView.h"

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

COffScreenDIBViewIndex::COffScreenDIBViewIndex(CImageDoc& document, QWidget* parent)
    : QWidget(parent)
    , document_(document)
{
}

COffScreenDIBViewIndex::~COffScreenDIBViewIndex() = default;

void COffScreenDIBViewIndex::DrawOffScreen(QPainter* dc, const RECT& dest, const RECT* source)
{
    DrawOffScreenPicture(*this, dc, dest, source, m_pPreview24 ? m_pPreview24.get() : m_pPreview.get());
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
    // The tile is 24-bit: the checkerboard is laid under the 24-bit image that is drawn.
    if (!m_pCheckerTile && !(m_pCheckerTile = MakeCheckerTile()))
        return false;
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
