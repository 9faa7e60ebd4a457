// The percentage bar: boundaries, dragging and painting.
#include "platform/ui/percentagectrl.h"

#include <QMouseEvent>
#include <QPainter>

#include <cctype>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

constexpr int kHitDistance = 3;

QColor toQColor(platform::COLORREF c)
{
    return QColor(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c));
}

// True when the label is a format with at most one floating conversion and nothing else that
// printf would read an argument for; anything else is shown as plain text.
bool isOneDoubleFormat(const std::string& format)
{
    int conversions = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        ++i;
        if (i < format.size() && format[i] == '%')
            continue;
        while (i < format.size() && std::strchr("-+ #0", format[i]))
            ++i;
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])))
            ++i;
        if (i < format.size() && format[i] == '.') {
            ++i;
            while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])))
                ++i;
        }
        if (i >= format.size() || !std::strchr("feEgG", format[i]))
            return false;
        ++conversions;
    }
    return conversions <= 1;
}

QString formatLabel(const QString& label, double value)
{
    const std::string format = label.toStdString();
    if (!isOneDoubleFormat(format))
        return label;
    char text[512];
    std::snprintf(text, sizeof text, format.c_str(), value);
    return QString::fromUtf8(text);
}

} // namespace

platform::COLORREF PercentageTextColour(platform::COLORREF colour)
{
    const double grey = 0.3 * platform::GetRValue(colour) + 0.6 * platform::GetGValue(colour)
                        + 0.11 * platform::GetBValue(colour);
    return grey < 128 ? platform::RGB(255, 255, 255) : platform::RGB(0, 0, 0);
}

CPercentageCtrl::CPercentageCtrl(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
}

int CPercentageCtrl::AddItem(unsigned value, const QString& label, platform::COLORREF colour)
{
    const int index = itemCount();
    return InsertItem(value, label, index, colour) ? index : -1;
}

int CPercentageCtrl::InsertItem(unsigned value, const QString& label, int index, platform::COLORREF colour)
{
    if (index < 0 || index > itemCount())
        return 0;
    items_.insert(items_.begin() + index, PercentageData {colour, PercentageTextColour(colour), value, 0, label});
    RecalcFractions();
    return 1;
}

int CPercentageCtrl::SetItem(unsigned value, const QString& label, int index, platform::COLORREF colour)
{
    if (index < 0 || index >= itemCount())
        return 0;
    items_[std::size_t(index)] = PercentageData {colour, PercentageTextColour(colour), value, 0, label};
    RecalcFractions();
    update();
    return 1;
}

unsigned CPercentageCtrl::GetItemValue(int index) const
{
    return index >= 0 && index < itemCount() ? items_[std::size_t(index)].value : 0;
}

void CPercentageCtrl::RecalcFractions()
{
    double sum = 0;
    for (const PercentageData& item : items_)
        sum += double(item.value);
    for (PercentageData& item : items_)
        item.fraction = sum > 0 ? double(item.value) / sum : 1.0 / double(items_.size());
}

int CPercentageCtrl::extent() const
{
    return (style_ & kPercentVertical) ? height() : width();
}

int CPercentageCtrl::along(const QPointF& point) const
{
    return int((style_ & kPercentVertical) ? point.y() : point.x());
}

std::vector<int> CPercentageCtrl::BoundaryPositions() const
{
    std::vector<int> boundaries;
    const int e = extent();
    int position = 0;
    for (int k = 0; k + 1 < itemCount(); ++k) {
        position += int(e * items_[std::size_t(k)].fraction);
        boundaries.push_back(position);
    }
    return boundaries;
}

int CPercentageCtrl::boundaryAt(int position) const
{
    const std::vector<int> boundaries = BoundaryPositions();
    for (std::size_t k = 0; k < boundaries.size(); ++k)
        if (std::abs(position - boundaries[k]) <= kHitDistance)
            return int(k);
    return -1;
}

void CPercentageCtrl::setSizingCursor()
{
    setCursor((style_ & kPercentVertical) ? Qt::SizeVerCursor : Qt::SizeHorCursor);
}

void CPercentageCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !(style_ & kPercentReadOnly) && !dragging_) {
        const int p = along(event->position());
        const std::vector<int> boundaries = BoundaryPositions();
        for (std::size_t k = 0; k < boundaries.size(); ++k) {
            if (std::abs(p - boundaries[k]) > kHitDistance)
                continue;
            dragging_ = true;
            dragIndex_ = int(k);
            startValue_ = items_[k].value;
            startFraction_ = items_[k].fraction;
            nextStartValue_ = items_[k + 1].value;
            nextStartFraction_ = items_[k + 1].fraction;
            setSizingCursor();
            // An empty next item shares its boundary with the one after it; a press beyond the
            // place goes on to the later boundaries so that the empty item can be widened.
            if (!(items_[k + 1].value == 0 && p > boundaries[k]))
                break;
        }
    }
    QWidget::mousePressEvent(event);
}

void CPercentageCtrl::mouseMoveEvent(QMouseEvent* event)
{
    if (style_ & kPercentReadOnly) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const int e = extent();
    int p = along(event->position());
    if (dragging_ && e > 0) {
        const std::size_t i = std::size_t(dragIndex_);
        if (i == 0 && p < 0)
            p = 0;
        if (i + 2 == items_.size() && p > e)
            p = e;
        const double f = double(p) / double(e);
        double before = 0;
        for (std::size_t k = 0; k < i; ++k)
            before += items_[k].fraction;
        const double d = f - before - startFraction_;
        PercentageData& item = items_[i];
        PercentageData& next = items_[i + 1];
        if (d > nextStartFraction_) {
            item.fraction = startFraction_ + nextStartFraction_;
            item.value = startValue_ + nextStartValue_;
            next.fraction = 0;
            next.value = 0;
        } else if (d < -startFraction_) {
            item.fraction = 0;
            item.value = 0;
            next.fraction = startFraction_ + nextStartFraction_;
            next.value = startValue_ + nextStartValue_;
        } else {
            item.fraction = startFraction_ + d;
            if (startFraction_ == 0) {
                double sum = 0;
                for (const PercentageData& each : items_)
                    sum += double(each.value);
                item.value = unsigned(d * sum);
            } else {
                // A move to the left takes value away: the change is signed until it is added.
                item.value = unsigned(std::int64_t(startValue_) + std::int64_t(std::trunc(double(startValue_) * d / startFraction_)));
            }
            next.fraction = nextStartFraction_ - d;
            next.value = startValue_ + nextStartValue_ - item.value;
        }
        setSizingCursor();
        emit percentageChanged(dragIndex_);
        update();
        return;
    }
    if (boundaryAt(p) >= 0) {
        setSizingCursor();
        return;
    }
    unsetCursor();
    QWidget::mouseMoveEvent(event);
}

void CPercentageCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && dragging_ && !(style_ & kPercentReadOnly)) {
        emit percentageDrop(dragIndex_);
        dragging_ = false;
        update();
    }
    QWidget::mouseReleaseEvent(event);
}

QString CPercentageCtrl::LabelText(int index, int segmentLength) const
{
    const PercentageData& item = items_[std::size_t(index)];
    if (item.label.isEmpty())
        return {};
    const QString full = formatLabel(item.label, double(item.value) * labelScale_);
    if (!(style_ & kPercentShortenLabels))
        return full;
    QFont font = this->font();
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    QString text = full;
    int cut = int(full.size());
    // At least the first character stays, however narrow the segment.
    while (metrics.horizontalAdvance(text) > segmentLength - 4 && cut > 1) {
        --cut;
        const QString head = full.left(cut);
        text = head + (head.endsWith('.') ? ".." : "...");
    }
    return text;
}

void CPercentageCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QFont font = this->font();
    font.setPixelSize(12);
    painter.setFont(font);
    const bool vertical = style_ & kPercentVertical;
    const int e = extent();
    const int across = vertical ? width() : height();
    int start = 0;
    double cumulative = 0;
    for (int k = 0; k < itemCount(); ++k) {
        const PercentageData& item = items_[std::size_t(k)];
        cumulative += item.fraction;
        int end = e;
        if (k + 1 < itemCount()) {
            const double exact = e * cumulative;
            end = int(exact);
            if (exact - end > 0.5)
                ++end;
        }
        const QRect segment = vertical ? QRect(0, start, across, end - start) : QRect(start, 0, end - start, across);
        painter.setPen(Qt::black);
        painter.setBrush(toQColor(item.colour));
        painter.drawRect(segment.adjusted(0, 0, -1, -1));
        const QString text = LabelText(k, end - start);
        if (!text.isEmpty()) {
            painter.setPen(toQColor(item.textColour));
            const QFontMetrics metrics(font);
            const int textWidth = metrics.horizontalAdvance(text);
            const int textHeight = metrics.height();
            painter.save();
            QRect box;
            if (style_ & kPercentVerticalText) {
                // Reads upwards, its start at the segment's bottom, centred across.
                const int x = segment.left() + (segment.width() - textHeight) / 2;
                const int y = segment.bottom() - (segment.height() - textWidth) / 2;
                box = QRect(x, y - textWidth, textHeight, textWidth);
            } else {
                box = QRect(segment.left() + (segment.width() - textWidth) / 2,
                            segment.top() + (segment.height() - textHeight) / 2, textWidth, textHeight);
            }
            const bool inside = box.left() > segment.left() + 1 && box.top() > segment.top() + 1;
            if (inside || (style_ & kPercentClipLabels)) {
                if (!inside)
                    painter.setClipRect(segment);
                if (style_ & kPercentVerticalText) {
                    painter.translate(box.left(), box.bottom());
                    painter.rotate(-90);
                    painter.drawText(QRect(0, 0, textWidth, textHeight), Qt::AlignLeft | Qt::AlignTop, text);
                } else {
                    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
                }
            }
            painter.restore();
        }
        start = end;
    }
}

} // namespace platform
