// The brush and pattern pickers.
#include "engine/browser/ui/CSelectors.h"

#include "engine/core/EngineSettings.h"
#include "engine/core/Utilities.h"
#include "engine/document/BuiltInBrushes.h"
#include "engine/pixel/patterns.h"
#include "engine/res/resource.h"
#include "engine/ui/FrameFileRoads.h"
#include "engine/ui/PickerStrips.h"
#include "engine/core/ui/DibPaint.h"
#include "platform/memory.h"
#include "platform/profile.h"
#include "platform/ui/dropdownface.h"

#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <cstring>
#include <memory>
#include <string>

namespace engine {
namespace {

constexpr int kDefaultBrush = 5;
constexpr int kDefaultPatternFilter = 9;

CPatternSelector::MenuChooser& menuChooser()
{
    static CPatternSelector::MenuChooser chooser = [](QWidget* owner, QPoint screen) -> unsigned {
        QMenu menu(owner);
        menu.addAction("&Change Pattern...")->setData(ID_CHANGE_PATTERN);
        menu.addAction("&Reset All Patterns")->setData(ID_RESET_ALL_PATTERNS);
        QAction* chosen = menu.exec(screen);
        return chosen ? chosen->data().toUInt() : 0;
    };
    return chooser;
}

QWidget* makePicker(PickerKind kind, QWidget* parent, const QRect& box, unsigned id)
{
    if (kind == PickerKind::Brush) {
        const QImage strip = CreateBrushStripBitmap();
        if (strip.isNull())
            return nullptr;
        auto picker = std::make_unique<CBrushSelector>(parent);
        return picker->Create(box, 4, 8, strip, kBuiltInBrushCount, parent, id) ? picker.release() : nullptr;
    }
    const QImage strip = CreatePatternStripBitmap();
    if (strip.isNull())
        return nullptr;
    auto picker = std::make_unique<CPatternSelector>(parent);
    return picker->Create(box, 7, 9, strip, kPatternStripCells, parent, id,
               QString::fromStdString(JoinPatternNames(ThePatternList())))
        ? picker.release()
        : nullptr;
}

[[maybe_unused]] const bool kPickersInstalled = [] {
    PickerServices services;
    services.make = makePicker;
    services.refreshCurrent = [](QWidget* picker) {
        if (auto* selector = qobject_cast<CSelectorBase*>(picker))
            selector->RefreshCurrent();
    };
    services.reloadList = [](QWidget* picker) {
        if (auto* selector = qobject_cast<CPatternSelector*>(picker))
            selector->OnRefreshList();
    };
    SetPickerServices(services);
    return true;
}();

} // namespace

QImage CreatePatternStripBitmap()
{
    LoadPatternsWhenChanged();
    std::vector<const CDibImage*> pictures;
    if (PatternList* list = ThePatternList())
        for (int n = 0; n < PatternCount(); ++n)
            if (PatternEntry* entry = GetPatternAt(list, n))
                pictures.push_back(entry->image.get());
    platform::HGLOBAL dib = CreatePatternStripDib(pictures);
    if (!dib)
        return {};
    QImage strip = DibToImage(dib);
    platform::GlobalFree(dib);
    return strip;
}

QImage CreateBrushStripBitmap()
{
    // The strip is a top-down 8-bit grey DIB, which the general DIB reader does not take.
    platform::HGLOBAL dib = CreateBrushStripDib();
    if (!dib)
        return {};
    QImage strip;
    if (const auto* base = static_cast<const std::uint8_t*>(platform::GlobalLock(dib))) {
        platform::BITMAPINFOHEADER header {};
        std::memcpy(&header, base, sizeof header);
        const int width = header.biWidth, height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
        if (header.biBitCount == 8 && width == kBrushStripWidth && height == kPickerCell) {
            const std::uint8_t* table = base + header.biSize;
            const std::uint8_t* bits = table + 256 * sizeof(platform::RGBQUAD);
            const int stride = (width + 3) & ~3;
            strip = QImage(width, height, QImage::Format_RGB32);
            for (int y = 0; y < height; ++y) {
                const std::uint8_t* row = bits + static_cast<std::size_t>(header.biHeight < 0 ? y : height - 1 - y) * stride;
                auto* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
                for (int x = 0; x < width; ++x) {
                    const std::uint8_t* entry = table + row[x] * sizeof(platform::RGBQUAD);
                    line[x] = qRgb(entry[2], entry[1], entry[0]);
                }
            }
        }
        platform::GlobalUnlock(dib);
    }
    platform::GlobalFree(dib);
    return strip;
}

CSelectorBase::CSelectorBase(QWidget* parent)
    : QWidget(parent)
    , foreground_(GetEngineSettings().foregroundColor)
{
    setMouseTracking(true);
}

bool CSelectorBase::CreateSelector(const QRect& rect, int columns, int rows, const QImage& strip, int cellCount,
    QWidget* parent, unsigned id, const QString& names)
{
    if (cellCount < 1)
        return false;
    id_ = id;
    current_ = currentCell_ = processIndex();
    setParent(parent);
    setObjectName(QString::number(id));
    setGeometry(rect);
    show();
    if (!popup_) {
        popup_ = new platform::CSelectorPopup(this);
        connect(popup_, &platform::CSelectorPopup::itemChanged, this, [this](int value, int cell) { OnCellPicked(value, cell); });
        connect(popup_, &platform::CSelectorPopup::closedWithoutPick, this, [this] {
            dropped_ = false;
            update();
        });
    }
    if (!popup_->Create(rect.left(), rect.bottom() + 1, columns, rows, strip, cellCount, names))
        return false;
    strip_ = strip;
    cell_ = strip.isNull() ? QSize() : QSize(strip.width() / cellCount, strip.height());
    return true;
}

void CSelectorBase::RefreshCurrent()
{
    current_ = currentCell_ = processIndex();
    update();
}

QPoint CSelectorBase::popupPlace() const { return mapToGlobal(QPoint(0, height())); }

void CSelectorBase::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const platform::FaceArea a = platform::DrawDropDownFace(painter, *this, pressed_ || hot_);
    if (!isEnabled())
        return;
    const platform::COLORREF c = foreground_;
    platform::DrawDropDownContent(painter, a, strip_, cell_, current_, QPen(Qt::black),
        QColor(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c)));
}

void CSelectorBase::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    facePress_ = false;
    if (!rect().contains(point)) {
        pressed_ = dropped_ = false;
    } else if (point.x() < width() - platform::kDropDownArrowZone) {
        pressed_ = facePress_ = true;
        dropped_ = false;
    } else {
        dropped_ = !dropped_;
    }
    if (dropped_ && popup_) {
        popup_->move(popupPlace());
        popup_->SetSelection(currentCell_);
        popup_->show();
        hot_ = false;
    } else {
        onFacePressed();
    }
    update();
}

void CSelectorBase::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (facePress_)
        onFaceReleased();
    facePress_ = false;
    // The drop-down takes the mouse, so a release anywhere picks the cell last under it.
    if (dropped_ && popup_)
        popup_->grabMouse();
    pressed_ = false;
    update();
}

void CSelectorBase::mouseMoveEvent(QMouseEvent* event)
{
    const bool inside = rect().contains(event->position().toPoint());
    if (inside != hot_) {
        hot_ = inside;
        update();
    }
}

void CSelectorBase::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        repaint();
}

void CSelectorBase::OnCellPicked(int value, int cell)
{
    current_ = value;
    currentCell_ = cell;
    pressed_ = dropped_ = false;
    if (popup_) {
        popup_->releaseMouse();
        popup_->SetSelection(cell);
        popup_->hide();
    }
    update();
    if (value >= 0)
        applyPick(value);
}

// --- the brush picker

CBrushSelector::CBrushSelector(QWidget* parent)
    : CSelectorBase(parent)
{
}

bool CBrushSelector::Create(const QRect& rect, int columns, int rows, const QImage& strip, int cellCount,
    QWidget* parent, unsigned id, const QString& names)
{
    CurrentBrushIndex = platform::GetProfileInt("brush", std::to_string(id), kDefaultBrush);
    return CreateSelector(rect, columns, rows, strip, cellCount, parent, id, names);
}

int CBrushSelector::processIndex() const { return CurrentBrushIndex; }

void CBrushSelector::applyPick(int value)
{
    CurrentBrushIndex = value;
    endCustomBrush();
    platform::WriteProfileInt("brush", std::to_string(id_), value);
}

QPoint CBrushSelector::popupPlace() const
{
    const QRect control(mapToGlobal(QPoint(0, 0)), size());
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->geometry() : QRect(0, 0, 1 << 16, 1 << 16);
    const QSize popup = popup_ ? popup_->size() : QSize();
    QPoint place(control.left(), control.bottom() + 1);
    if (place.x() + popup.width() > available.right() + 1)
        place.setX(control.right() + 1 - popup.width());
    if (place.y() + popup.height() > available.bottom() + 1)
        place.setY(control.top() - popup.height());
    return place;
}

void CBrushSelector::endCustomBrush()
{
    // The custom brush's turn ends for the paint tools, which read the switch in the program,
    // and in the profile, which the next start reads.
    CustomBrushOn = 0;
    platform::WriteProfileInt("brushmask", "current", 0);
}

void CBrushSelector::onFacePressed() { endCustomBrush(); }

void CBrushSelector::onFaceReleased() { OnCellPicked(current_, currentCell_); }

// --- the pattern picker

platform::ChangeNews& PatternListNews()
{
    static platform::ChangeNews news;
    return news;
}

CPatternSelector::CPatternSelector(QWidget* parent)
    : CSelectorBase(parent)
{
    connect(&PatternListNews(), &platform::ChangeNews::changed, this, [this](const QObject* from) {
        if (from != this)
            OnRefreshList();
    });
}

bool CPatternSelector::Create(const QRect& rect, int columns, int rows, const QImage& strip, int cellCount,
    QWidget* parent, unsigned id, const QString& names)
{
    if (!CreateSelector(rect, columns, rows, strip, cellCount, parent, id, names))
        return false;
    connect(popup_, &platform::CSelectorPopup::patternMenu, this, &CPatternSelector::OnCellContextMenu,
        Qt::UniqueConnection);
    return true;
}

int CPatternSelector::processIndex() const { return CurrentPatternIndex(); }

void CPatternSelector::applyPick(int value)
{
    UsePattern(value);
}

CPatternSelector::MenuChooser CPatternSelector::SetMenuChooser(MenuChooser chooser)
{
    MenuChooser previous = std::move(menuChooser());
    menuChooser() = std::move(chooser);
    return previous;
}

void CPatternSelector::OnCellContextMenu(int cell, QPoint screen)
{
    contextCell_ = cell;
    const unsigned command = menuChooser() ? menuChooser()(this, screen) : 0;
    if (command == ID_CHANGE_PATTERN)
        ChangePattern();
    else if (command == ID_RESET_ALL_PATTERNS)
        ResetAllPatterns();
    if (popup_)
        popup_->releaseMouse();
}

void CPatternSelector::ChangePattern()
{
    FileDialogRequest request;
    request.title = LoadResCString(res::IDS_GET_FILE_NAME);
    request.folder = platform::GetProfileString("open", "folder", GetOriginalFolder());
    request.filter = LoadResCString(res::IDS_OPEN_IMAGE_FILTER);
    request.filterIndex = platform::GetProfileInt("open", "index", kDefaultPatternFilter);
    request.preview = true;
    const std::optional<FileDialogAnswer> answer = GetFileDialogProvider().RunOpen(this, request);
    if (!answer)
        return;
    platform::WriteProfileInt("open", "index", answer->filterIndex);
    if (answer->paths.empty() || answer->paths.front().empty())
        return;
    LoadPatternsWhenChanged();
    CDibImage* picture = AddCustomPattern(answer->paths.front(), contextCell_);
    if (!picture)
        return;
    DrawImageInCell(strip_, *picture, contextCell_);
    if (popup_) {
        popup_->SetStripBitmap(strip_);
        popup_->SetTipAt(QString::fromStdString(GetPatternName(ThePatternList(), contextCell_)), contextCell_);
    }
    update();
    // The other pattern pickers show the new pattern and its name too.
    PatternListNews().Tell(this);
    OnCellPicked(contextCell_, contextCell_);
}

void CPatternSelector::ResetAllPatterns()
{
    ResetPatterns();
    LoadPatterns();
    OnRefreshList();
    PatternListNews().Tell(this);
}

void CPatternSelector::OnRefreshList()
{
    const QImage strip = CreatePatternStripBitmap();
    // Without a new strip the old one stays.
    if (strip.isNull())
        return;
    strip_ = strip;
    if (popup_) {
        popup_->SetStripBitmap(strip_);
        popup_->SetTipList(QString::fromStdString(JoinPatternNames(ThePatternList())));
        popup_->update();
    }
    update();
}

} // namespace engine
