// The optimize-mode view's converted preview.
#include "engine/ui/COffScreenDIBViewIndex.h"
#include "engine/ui/COffScreenObjectDIBView.h"

#include "engine/core/DibImage.h"
#include "engine/core/SaveImage.h"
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
    CImageDoc& doc = GetDocument();
    platform::HGLOBAL converted = nullptr;
    if (doc.IsOptimizeJpeg()) {
        std::string encoded;
        if (!platform::EncodeJpegBytes(
                source.dib, { doc.GetOptimizeQuality(), doc.GetOptimizeProgressive() ? 1 : 0, 0, 0, 0 }, {}, encoded))
            return true;
        converted = platform::DecodeJpegBytes(
            reinterpret_cast<const std::uint8_t*>(encoded.data()), encoded.size(), nullptr, nullptr);
    } else {
        // Palette reduction: the master palette of the settings' type, at 8 bits or more.
        if (!doc.BuildPaletteByType(doc.GetOptimizePaletteType()))
            return false;
        converted = ConvertDibDepth(source.dib, 0, std::max(doc.GetOptimizeColorDepth(), 8), doc.GetOptimizeDithering() ? 1 : 0,
            kPaletteCustom, 0, &GetEngineSettings().masterPalette);
    }
    // Attach owns the block from here on, even when it refuses it.
    if (!converted || !m_pPreview->Attach(converted, nullptr))
        return false;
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
