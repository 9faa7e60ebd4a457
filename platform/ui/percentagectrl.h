// A bar split into coloured segments in proportion to their values, whose boundaries the user
// drags; the parent hears of each step and of the release.
#pragma once

#include "platform/gdi.h"

#include <QWidget>

#include <vector>

namespace platform {

struct PercentageData {
    platform::COLORREF colour = 0;
    platform::COLORREF textColour = 0;
    unsigned value = 0;
    double fraction = 0;
    QString label; // a format for one double (value x label scale); empty draws no text
};

// Style bits of the bar.
enum : unsigned {
    kPercentVertical = 1,
    kPercentVerticalText = 2,
    kPercentReadOnly = 4,
    kPercentClipLabels = 8,
    kPercentShortenLabels = 16,
};

// White on dark colours, black on light ones.
platform::COLORREF PercentageTextColour(platform::COLORREF colour);

class CPercentageCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CPercentageCtrl(QWidget* parent = nullptr);

    // Appends; the new item's index, or -1.
    int AddItem(unsigned value, const QString& label, platform::COLORREF colour);
    // 1 when inserted before index (index == count appends), 0 for an index out of range.
    int InsertItem(unsigned value, const QString& label, int index, platform::COLORREF colour);
    // 1 when the item at index was replaced, 0 for an index out of range.
    int SetItem(unsigned value, const QString& label, int index, platform::COLORREF colour);
    unsigned GetItemValue(int index) const;
    void SetStyle(unsigned style) { style_ = style; }
    unsigned style() const { return style_; }
    // The factor a value is multiplied by before its label shows it.
    void SetScale(double scale) { labelScale_ = scale; }
    // Each item's share of the sum; with a sum of 0 every item gets an equal share.
    void RecalcFractions();

    int itemCount() const { return int(items_.size()); }
    const PercentageData& item(int index) const { return items_[std::size_t(index)]; }
    // The boundary positions along the bar (count - 1 of them) for the current size.
    std::vector<int> BoundaryPositions() const;
    bool dragging() const { return dragging_; }
    // The label as drawn for the item, shortened to the width with kPercentShortenLabels.
    QString LabelText(int index, int segmentLength) const;

signals:
    // "PERCENTAGE_CHANGED" on every step of a drag and "PERCENTAGE_DROP" at its release, with the
    // index of the boundary dragged.
    void percentageChanged(int dragIndex);
    void percentageDrop(int dragIndex);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int extent() const;
    int along(const QPointF& point) const;
    int boundaryAt(int position) const;
    void setSizingCursor();

    std::vector<PercentageData> items_;
    int dragIndex_ = 0;
    unsigned startValue_ = 0;
    double startFraction_ = 0;
    unsigned nextStartValue_ = 0;
    double nextStartFraction_ = 0;
    bool dragging_ = false;
    double labelScale_ = 1.0;
    unsigned style_ = kPercentClipLabels;
};

} // namespace platform
