// Pictures in the cells of the brush and pattern picker strips.
#pragma once

#include <QImage>
#include <QRect>

class QWidget;

namespace engine {

class CDibImage;

// Draws the image into cell `cell` of the strip: a side shorter than the cell is centred in
// it, a longer one is cut to the cell around its middle. False when nothing could be drawn.
bool DrawImageInCell(QImage& strip, const CDibImage& image, int cell);

// The brush and pattern pickers belong to the browser's controls; windows that cannot include
// those reach them through what the controls install here.
enum class PickerKind { Brush, Pattern };
struct PickerServices {
    // A picker made as a child of the parent in the box under the id; null when it cannot be
    // made (no strip of pictures).
    QWidget* (*make)(PickerKind kind, QWidget* parent, const QRect& box, unsigned id) = nullptr;
    // The process-wide current brush or pattern shown again.
    void (*refreshCurrent)(QWidget* picker) = nullptr;
    // A pattern picker takes the pattern list afresh.
    void (*reloadList)(QWidget* picker) = nullptr;
};
void SetPickerServices(const PickerServices& services);
const PickerServices& GetPickerServices();

} // namespace engine
