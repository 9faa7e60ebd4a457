// The base of the optimize-mode view: a preview of the active image after the document's
// output conversion (JPEG encoding and decoding, or palette reduction), with the checkerboard
// under transparency.
#pragma once

#include "platform/gdi.h"
#include "platform/memory.h"

#include <QSize>
#include <QWidget>

#include <memory>

class QPainter;

namespace engine {

class CDibImage;
class CImageDoc;

class COffScreenDIBViewIndex : public QWidget {
    Q_OBJECT
public:
    using RECT = platform::RECT;

    explicit COffScreenDIBViewIndex(CImageDoc& document, QWidget* parent = nullptr);
    ~COffScreenDIBViewIndex() override;

    CImageDoc& GetDocument() const { return document_; }
    // Draws the 24-bit copy when there is one, else the preview (see the editing view's base).
    void DrawOffScreen(QPainter* dc, const RECT& dest, const RECT* source);
    // The preview of the source under the document's optimize settings; false when it cannot
    // be made (a failed encoding leaves the preview empty and gives true).
    bool ConvertPreview(const CDibImage& source);
    // Takes over an already converted packed DIB (alpha kept, checkerboard under it) and
    // repaints; true.
    bool SetConvertedImage(platform::HGLOBAL dib);
    // Takes over a packed DIB without alpha; true.
    bool SetImage(platform::HGLOBAL dib);
    virtual void OnInitialUpdate();

    QSize GetTotalSize() const { return totalSize_; }
    CDibImage* preview() const { return m_pPreview.get(); }
    CDibImage* preview24() const { return m_pPreview24.get(); }

protected:
    std::unique_ptr<CDibImage> m_pPreview;
    std::unique_ptr<CDibImage> m_pCheckerTile;
    std::unique_ptr<CDibImage> m_pPreview24;

private:
    // A 24-bit copy for previews below 24 bits, and the checkerboard under the drawn image.
    void underlayTransparency();

    CImageDoc& document_;
    QSize totalSize_;
};

} // namespace engine
