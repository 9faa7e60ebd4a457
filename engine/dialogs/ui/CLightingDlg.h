// The Lighting dialog: one light over the image, its material values on bars, and a preview in
// which the light's handle is dragged.
#pragma once

#include "engine/dialogs/ui/EffectDialogKit.h"

#include <QImage>
#include <QTimer>

class QComboBox;

namespace platform {
class CPercentageCtrl;
}

namespace engine {
class CDibImage;
}

namespace engine::effects {

constexpr unsigned IDD_LIGHTING = 435;
constexpr int IDC_LIGHT_TYPE = 1019;
constexpr int IDC_AMBIENCE_BAR = 1654;
constexpr int IDC_MIRROR_BAR = 1655;
constexpr int IDC_INTENSITY_BAR = 1716;
constexpr int IDC_GLOSSY_BAR = 1656;
constexpr int IDC_DIFFUSE_BAR = 1717;
constexpr int IDT_LIGHTING_UPDATE = 10896;
constexpr unsigned IDS_LIGHT_POINT = 48061;
constexpr unsigned IDS_LIGHT_SUN = 48062;

class CLightingDlg : public CPositionedDialog {
public:
    // The lighting settings hold the values to open with; the dialog leaves the user's in them.
    CLightingDlg(QWidget* parent, CImageDoc& document, CDibImage& image);
    ~CLightingDlg() override;

    // How many times the preview was lit since the dialog opened.
    int PreviewRenders() const { return renders_; }
    QWidget* PreviewFrame() const { return frame_; }
    bool Dragging() const { return dragging_; }

    // The preview frame's paint and mouse, in preview coordinates.
    void PaintPreview(QWidget* frame);
    void PressPreview(const QPoint& at);
    void MovePreview(const QPoint& at);
    void ReleasePreview();

private:
    platform::CPercentageCtrl* addBar(int id, double value, bool glossy);
    void takeBar(platform::CPercentageCtrl* bar, double* target, double scale);
    // Every change relights the preview 100 ms after the last one.
    void scheduleUpdate();
    void recompute();

    CImageDoc& document_;
    CDibImage& image_;
    QWidget* frame_ = nullptr;
    QComboBox* type_ = nullptr;
    CColorButton* swatch_ = nullptr;
    QTimer timer_;
    QImage painted_;
    bool recompute_ = true;
    bool dragging_ = false;
    int lightType_ = -1;
    int renders_ = 0;
    int previewWidth_ = 200;
    int previewHeight_ = 200;
    platform::COLORREF lightColour_ = 0;
};

} // namespace engine::effects
