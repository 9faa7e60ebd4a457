// Pictures in the cells of the picker strips, centred or cut to the cell.
#include "engine/ui/PickerStrips.h"

#include "engine/core/DibImage.h"
#include "engine/core/ui/DibImageUi.h"
#include "engine/document/BuiltInBrushes.h"

#include <QPainter>

namespace engine {

namespace {

struct CellSpan {
    int destStart;
    int sourceStart;
    int length;
};

// One axis of the cell: a short side sits centred, a long one shows its middle.
CellSpan fitToCell(int size)
{
    if (size <= kPickerCell)
        return { (kPickerCell - size) / 2, 0, size };
    return { 0, (size - kPickerCell) / 2, kPickerCell };
}

PickerServices& pickerServices()
{
    static PickerServices services;
    return services;
}

} // namespace

void SetPickerServices(const PickerServices& services) { pickerServices() = services; }

const PickerServices& GetPickerServices() { return pickerServices(); }

bool DrawImageInCell(QImage& strip, const CDibImage& image, int cell)
{
    if (strip.isNull() || cell < 0 || !image.HasDib() || image.width <= 0 || image.height <= 0)
        return false;
    const int cellX = cell * kPickerCell;
    if (cellX >= strip.width())
        return false;
    const CellSpan across = fitToCell(image.width);
    const CellSpan down = fitToCell(image.height);
    const RECT dest { cellX + across.destStart, down.destStart, cellX + across.destStart + across.length,
        down.destStart + down.length };
    const RECT source { across.sourceStart, down.sourceStart, across.sourceStart + across.length,
        down.sourceStart + down.length };
    QPainter painter(&strip);
    return Draw(image, painter, &dest, &source) > 0;
}

} // namespace engine
