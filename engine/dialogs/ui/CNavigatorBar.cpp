// The navigator bar.
#include "engine/dialogs/ui/CNavigatorBar.h"

#include "engine/core/DibImage.h"
#include "engine/core/Utilities.h"
#include "engine/core/ui/DibPaint.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/DocumentEvents.h"
#include "engine/res/resource.h"
#include "engine/ui/AdjustmentInputGuard.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/EngineWindows.h"
#include "platform/profile.h"
#include "platform/ui/percentagectrl.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

namespace engine {

namespace {

// Shows a thumbnail of the active document with the visible part outlined, and scrolls or zooms
// the view from it. OnIdleUpdate looks up the active view and passes it to FollowView, which does
// the refresh that the flags ask for. Update works out the thumbnail's size and the view's
// rectangle, and the frame paints both. In the other direction, a drag goes through DragTo to
// ScrollViewTo, while bar, spin box and presets go through SetZoom. Two flags, scrolling_ and
// settingControls_, keep the bar from reacting to its own changes.
constexpr platform::COLORREF kBarColour = platform::RGB(198, 206, 239);
constexpr platform::COLORREF kGreyColour = platform::RGB(192, 192, 192);

// The stored keys count from 1, while the presets array counts from 0; callers pass the number
// shown to the user.
std::string PresetKey(int k) { return "navigator " + std::to_string(k); }
std::string DefaultSection() { return LoadResCString(res::IDS_DEFAULT_SECTION); }

} // namespace

// The thumbnail area: white, the picture filling it, and the view's rectangle inverted over
// it; presses and drags over it move the view.
class NavigatorFrame : public QWidget {
public:
    NavigatorFrame(CNavigatorBar& bar, QWidget* parent)
        : QWidget(parent)
        , bar_(bar)
    {
        setObjectName("1431");
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter dc(this);
        dc.fillRect(rect(), Qt::white);
        if (bar_.picture_.isNull())
            return;
        dc.drawImage(0, 0, bar_.picture_);
        const NavigatorRect& r = bar_.rect_;
        // The rectangle has no width when there is a document but no view to outline.
        if (r.width > 0) {
            // XOR with white inverts what lies beneath, a channel of 200 becoming 55, so the
            // outline shows on light and dark parts of the picture.
            dc.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            dc.setPen(QPen(Qt::white, 3));
            dc.setBrush(Qt::NoBrush);
            dc.drawRect(r.x, r.y, r.width - 2, r.height - 2);
        }
    }
    // Any button starts a drag here. Mouse tracking is not switched on, so moves arrive while a
    // button is held, and DragTo still checks that the press hit the rectangle.
    void mousePressEvent(QMouseEvent* event) override { bar_.PressAt(event->position().toPoint()); }
    void mouseMoveEvent(QMouseEvent* event) override { bar_.DragTo(event->position().toPoint()); }
    void mouseReleaseEvent(QMouseEvent*) override { bar_.Release(); }

private:
    CNavigatorBar& bar_;
};

CNavigatorBar::CNavigatorBar(QWidget* parent)
    : CInitDialogBar(30318, parent)
{
    // It only moves and zooms the view.
    MarkInputEffect(this, InputEffect::ChangesNothing);
    // Read here so that OnInitDialogBar finds the values when it labels the buttons. The default
    // "0.0" stands for a preset not set yet.
    const std::string def = DefaultSection();
    for (int k = 0; k < 5; ++k)
        presets[k] = ReadNavigatorPreset(platform::GetProfileString(def, PresetKey(k + 1), "0.0"));
    // The bar owns neither document nor view, so both pointers are dropped as soon as the document
    // closes and nothing reaches them afterwards. Other documents closing are ignored.
    listener_ = AddDocumentClosingListener([this](CImageDoc* document) {
        if (document == document_) {
            document_ = nullptr;
            view_ = nullptr;
        }
    });
}

// The listener captured this bar, so it must not outlive it.
CNavigatorBar::~CNavigatorBar() { RemoveDocumentClosingListener(listener_); }

bool CNavigatorBar::OnInitDialogBar()
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    // The box keeps its place and size; the frame inside it takes the thumbnail's size.
    auto* box = new QWidget(content);
    box->setFixedSize(box_);
    frame_ = new NavigatorFrame(*this, box);
    frame_->setGeometry(QRect(QPoint(0, 0), box_));
    layout->addWidget(box, 0, Qt::AlignHCenter);
    auto* zoomRow = new QHBoxLayout;
    zoomBar_ = new platform::CPercentageCtrl(content);
    zoomBar_->setObjectName("1653");
    // Item 0 is the zoom position and item 1 the rest; together they make kNavigatorPositions,
    // which ShowZoom keeps up.
    zoomBar_->AddItem(0, "", kBarColour);
    zoomBar_->AddItem(kNavigatorPositions, "", kGreyColour);
    zoomBar_->SetStyle(0);
    zoomBar_->setToolTip(QString::fromStdString(LoadResCString(47971)));
    spin_ = new QSpinBox(content);
    spin_->setObjectName("1678");
    spin_->setRange(0, kNavigatorPositions);
    spin_->setToolTip(QString::fromStdString(LoadResCString(47972)));
    zoomText_ = new QLabel(content);
    zoomText_->setObjectName("1334");
    // Room for "16.00" is reserved, so the row does not shift as shorter zoom texts come and go.
    zoomText_->setMinimumWidth(zoomText_->fontMetrics().horizontalAdvance("16.00") + 4);
    zoomRow->addWidget(zoomBar_, 1);
    zoomRow->addWidget(spin_);
    zoomRow->addWidget(zoomText_);
    layout->addLayout(zoomRow);
    auto* presetRow = new QHBoxLayout;
    for (int k = 0; k < 5; ++k) {
        presetButtons_[k] = new QPushButton(QString::number(k + 1), content);
        presetButtons_[k]->setObjectName(QString::number(1620 + k));
        presetButtons_[k]->setToolTip(QString::fromStdString(LoadResCString(48052)));
        // A preset of 0 is empty and its button keeps its number; a set one shows its zoom with
        // two decimals.
        if (presets[k] != 0)
            presetButtons_[k]->setText(QString::fromStdString(FormatFixed(presets[k], 2)));
        presetRow->addWidget(presetButtons_[k]);
        connect(presetButtons_[k], &QPushButton::clicked, this, [this, k] {
            OnPreset(k + 1, QApplication::keyboardModifiers() & Qt::ShiftModifier);
        });
    }
    layout->addLayout(presetRow);
    layout->addWidget(new QLabel("Click+Shift to set", content));
    SetContent(content);
    // Connected after the controls have their first values, so building the bar does not zoom a
    // view. Both signals end in OnZoomBar, which reads the position from the control itself.
    connect(zoomBar_, &platform::CPercentageCtrl::percentageChanged, this, &CNavigatorBar::OnZoomBar);
    connect(zoomBar_, &platform::CPercentageCtrl::percentageDrop, this, &CNavigatorBar::OnZoomBar);
    connect(spin_, &QSpinBox::valueChanged, this, &CNavigatorBar::OnSpin);
    return CInitDialogBar::OnInitDialogBar();
}

// All uses of the view go through this check, since view_ is valid just as long as its document
// is.
CImageObjectView* CNavigatorBar::ShownView() const { return document_ ? view_ : nullptr; }

// Each link from the window host to the view can be missing. The view then stays null, and
// FollowView empties the picture.
void CNavigatorBar::OnIdleUpdate()
{
    CImageObjectView* view = nullptr;
    if (QtEngineWindowHost* host = EngineWindows(); host && host->mainFrame())
        if (CDockChildWnd* child = host->mainFrame()->ActiveDocumentFrame())
            view = child->view();
    FollowView(view);
}

void CNavigatorBar::FollowView(CImageObjectView* view)
{
    CImageDoc* before = document_;
    document_ = view ? &view->GetDocument() : nullptr;
    view_ = view;
    if (!document_) {
        picture_ = QImage();
        return;
    }
    // A hidden bar notes the document and view but does no drawing work.
    if (!isVisible())
        return;
    if (document_ != before) {
        Update(true);
        return;
    }
    // While the bar itself scrolls the view, pending refreshes are dropped, because DragTo has
    // already moved the rectangle. Otherwise one request is served per call, the largest first; a
    // full update clears all three flags, while a smaller one left set waits for a later call.
    if (scrolling_) {
        refreshFull_ = refreshThumbnail_ = refreshView_ = false;
    } else if (refreshFull_) {
        Update(true);
    } else if (refreshThumbnail_) {
        RebuildThumbnail();
        refreshThumbnail_ = false;
    } else if (refreshView_) {
        Update(false);
        refreshView_ = false;
    }
}

void CNavigatorBar::ShowZoom(float zoom)
{
    const int position = PositionOfZoom(zoom);
    // Setting the spin box emits valueChanged. Without this flag OnSpin would answer with SetZoom
    // and replace the exact zoom by that of its nearest position.
    settingControls_ = true;
    zoomBar_->SetItem(position, "", 0, kBarColour);
    zoomBar_->SetItem(kNavigatorPositions - position, "", 1, kGreyColour);
    zoomBar_->RecalcFractions();
    zoomBar_->update();
    spin_->setValue(position);
    zoomText_->setText(QString::fromStdString(FormatFixed(zoom, 2)));
    settingControls_ = false;
}

// Recomputes the rectangle each time, but the thumbnail's size and picture only for a full update
// or when the canvas size has changed. With no view the visible size stays 0.
void CNavigatorBar::Update(bool full)
{
    if (full)
        refreshFull_ = refreshThumbnail_ = refreshView_ = false;
    if (!document_)
        return;
    CImageObjectView* view = ShownView();
    float zoom = 1.0f;
    int visibleWidth = 0, visibleHeight = 0, scrollX = 0, scrollY = 0;
    if (view) {
        zoom = view->m_fScale;
        currentZoom = zoom;
        ShowZoom(zoom);
        const QSize total = view->GetTotalSize();
        // The visible part: the whole scrolled size, or the client area where it is smaller.
        visibleWidth = std::min(total.width(), view->width());
        visibleHeight = std::min(total.height(), view->height());
        scrollX = view->m_ptScroll.x;
        scrollY = view->m_ptScroll.y;
    }
    const int w = document_->canvasWidth, h = document_->canvasHeight;
    bool moved = false;
    // A cached size of 0 means nothing has been measured yet and does not count as a change by
    // itself.
    if (full || (cachedWidth_ > 0 && cachedWidth_ != w) || (cachedHeight_ > 0 && cachedHeight_ != h)) {
        thumb_ = NavigatorThumbnailOf(w, h, box_.width(), box_.height());
        moved = true;
    }
    // Comes after the thumbnail's new size, because it uses thumb_ and its scale.
    rect_ = NavigatorViewRect(scrollX, scrollY, visibleWidth, visibleHeight, thumb_.scale, zoom, thumb_);
    cachedWidth_ = w;
    cachedHeight_ = h;
    if (moved) {
        // The frame is placed before the picture is rendered; RebuildThumbnail then asks for the
        // repaint itself.
        PlaceFrame();
        RebuildThumbnail();
    } else if (frame_)
        frame_->update();
}

void CNavigatorBar::PlaceFrame()
{
    // Centred across the box, at its top, so the picture has no white strip beside or below it.
    if (!frame_)
        return;
    // The minimum of 2 is the same as in RebuildThumbnail, so the frame and the picture, which is
    // drawn unscaled, agree in size. A 100 wide thumbnail in a 150 wide box starts at x = 25.
    const int width = std::max(2, thumb_.width), height = std::max(2, thumb_.height);
    frame_->setGeometry((box_.width() - width) / 2, 0, width, height);
}

void CNavigatorBar::RebuildThumbnail()
{
    // Emptied first, so a composite that cannot be made leaves a white frame and not an outdated
    // picture. The unique_ptr frees the composite on leaving the block.
    picture_ = QImage();
    if (document_) {
        const std::unique_ptr<CDibImage> composite(
            document_->RenderComposite(std::max(2, thumb_.width), std::max(2, thumb_.height)));
        if (composite && composite->dib)
            picture_ = DibToImage(composite->dib);
    }
    if (frame_)
        frame_->update();
}

void CNavigatorBar::SetZoom(float zoom)
{
    // Kept even when no view is shown, so that Shift and a preset button can still store it.
    currentZoom = zoom;
    if (CImageObjectView* view = ShownView()) {
        view->SetZoom(zoom);
        ShowZoom(zoom);
    }
}

void CNavigatorBar::OnZoomBar()
{
    const int position = static_cast<int>(zoomBar_->GetItemValue(0));
    SetZoom(ZoomOfPosition(position));
}

void CNavigatorBar::OnSpin(int position)
{
    // A value set by ShowZoom is skipped; one entered by the user sets the zoom.
    if (!settingControls_)
        SetZoom(ZoomOfPosition(position));
}

// With Shift the current zoom is stored in the profile, in memory and on the button; without it
// the preset is applied. Zero means "none" on both sides: a current zoom of 0 is not stored, and
// an empty preset does nothing.
void CNavigatorBar::OnPreset(int k, bool shift)
{
    if (k < 1 || k > 5)
        return;
    float& preset = presets[k - 1];
    if (shift) {
        if (currentZoom == 0.0f)
            return;
        platform::WriteProfileString(DefaultSection(), PresetKey(k), FormatNavigatorPreset(currentZoom));
        preset = currentZoom;
        if (presetButtons_[k - 1])
            presetButtons_[k - 1]->setText(QString::fromStdString(FormatFixed(preset, 2)));
    } else if (preset != 0.0f) {
        SetZoom(preset);
    }
}

void CNavigatorBar::PressAt(QPoint point)
{
    // The edges do not count: a rectangle at x = 10 with width 40 is grabbed from 11 to 49. One
    // with no width cannot be grabbed at all.
    if (!document_ || point.x() <= rect_.x || point.y() <= rect_.y || point.x() >= rect_.x + rect_.width
        || point.y() >= rect_.y + rect_.height)
        return;
    // Keeps where inside the rectangle it was grabbed, so it does not jump to the pointer. With
    // the rectangle at 10 and a press at 15 the offset is 5, and moving to 25 asks for a corner at
    // 20.
    grab_ = point - QPoint(rect_.x, rect_.y);
    dragging_ = true;
    if (frame_)
        frame_->setCursor(Qt::CrossCursor);
}

void CNavigatorBar::DragTo(QPoint point)
{
    if (!dragging_)
        return;
    const QPoint to = point - grab_;
    const NavigatorRect moved = NavigatorDragRect(to.x(), to.y(), rect_, thumb_);
    // When the corner stays put, the view is neither scrolled nor repainted again.
    if (moved.x == rect_.x && moved.y == rect_.y)
        return;
    rect_ = moved;
    ScrollViewTo(moved);
    if (frame_)
        frame_->update();
}

void CNavigatorBar::Release()
{
    dragging_ = false;
    if (frame_)
        frame_->unsetCursor();
}

void CNavigatorBar::ScrollViewTo(const NavigatorRect& rect)
{
    CImageObjectView* view = ShownView();
    if (!view)
        return;
    int x = 0, y = 0;
    NavigatorScrollOf(rect, thumb_, view->m_fScale, &x, &y);
    // Held around the call so that a FollowView reached from within it drops its refreshes instead
    // of rebuilding during the drag.
    scrolling_ = true;
    view->ScrollToPosition({ x, y });
    scrolling_ = false;
}

void CNavigatorBar::closeEvent(QCloseEvent* event)
{
    // The close is refused and the bar hidden, so the same object can be shown again. The profile
    // then records it as closed, and the main frame lays itself out last, when the bar is already
    // hidden.
    event->ignore();
    hide();
    platform::WriteProfileInt(DefaultSection(), "navigator", 0);
    if (QtEngineWindowHost* host = EngineWindows(); host && host->mainFrame())
        host->mainFrame()->RecalcLayout();
}

} // namespace engine
