// The information bar's read-outs.
#include "engine/dialogs/ui/CInfoBar.h"

#include "engine/dialogs/ui/EffectDialogWindows.h"

#include "engine/core/Utilities.h"
#include "engine/document/CImageDoc.h"
#include "engine/pixel/channel.h"
#include "engine/res/resource.h"
#include "engine/ui/AdjustmentInputGuard.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageMapView.h"
#include "engine/ui/CImageViewIndex.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/EngineWindows.h"
#include "platform/profile.h"
#include "platform/webcolors.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

namespace engine {

namespace {

// Shows colour, position and size in nine labels found by control id, fed either by the live
// cursor or by another window's message. While the bar is visible a timer calls ReadOut with the
// cursor position; LiveReadOut then resets the labels, asks the active view for a pixel and fills
// them in. The flag reported_ settles which source wins: a reported colour is put back after a
// live read that found nothing, and a successful live read ends it. OnInitDialogBar has to run
// first, because it makes the labels and the timer.
constexpr unsigned kInfoBarTemplate = 3100;
constexpr int kRed = 5110, kGreen = 5111, kBlue = 5112, kIndex = 5113, kHex = 1410;
constexpr int kX = 5114, kY = 5116, kW = 5115, kH = 5117;
// The order here fixes each field's slot in fields_, so the length must stay in step with that
// array and with the loops that count to 9.
constexpr int kFieldIds[9] = { kRed, kGreen, kBlue, kIndex, kHex, kX, kY, kW, kH };
// How often the read-out follows the cursor while the bar shows.
constexpr int kIdleInterval = 100;

const QString kNothing = QStringLiteral("...");

// Turns a control id into its slot: kX gives 5. An unknown id gives -1, which FieldText and
// SetField test before they index fields_.
int slotOf(int id)
{
    for (int i = 0; i < 9; ++i)
        if (kFieldIds[i] == id)
            return i;
    return -1;
}

} // namespace

CInfoBar::CInfoBar(CMainFrame* frame)
    : CInitDialogBar(kInfoBarTemplate, frame)
    , frame_(frame)
{
    // It only shows.
    MarkInputEffect(this, InputEffect::ChangesNothing);
    setWindowTitle(QStringLiteral("Info"));
}

bool CInfoBar::OnInitDialogBar()
{
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    // Builds a titled box of four caption and value rows and enters each value label in fields_,
    // where SetField reaches it. The ids passed in must be listed in kFieldIds, since the slot is
    // used here without a test for -1.
    auto group = [this, content](const char* title, const char* const labels[4], const int ids[4]) {
        auto* box = new QGroupBox(QString::fromUtf8(title), content);
        auto* grid = new QGridLayout(box);
        for (int row = 0; row < 4; ++row) {
            grid->addWidget(new QLabel(QString::fromUtf8(labels[row]), box), row, 0);
            auto* value = new QLabel(kNothing, box);
            value->setObjectName(QString::number(ids[row]));
            value->setMinimumWidth(40);
            fields_[slotOf(ids[row])] = value;
            grid->addWidget(value, row, 1);
        }
        return box;
    };
    static const char* const kColourLabels[4] = { "R", "G", "B", "I" };
    static const int kColourIds[4] = { kRed, kGreen, kBlue, kIndex };
    static const char* const kCursorLabels[4] = { "X", "Y", "W", "H" };
    static const int kCursorIds[4] = { kX, kY, kW, kH };
    QGroupBox* colour = group("Color", kColourLabels, kColourIds);
    // The hexadecimal colour has no caption, so it is made apart from the helper and spans both
    // columns in the fifth grid row.
    auto* hex = new QLabel(kNothing, colour);
    hex->setObjectName(QString::number(kHex));
    fields_[slotOf(kHex)] = hex;
    static_cast<QGridLayout*>(colour->layout())->addWidget(hex, 4, 0, 1, 2);
    layout->addWidget(colour);
    layout->addWidget(group("Cursor", kCursorLabels, kCursorIds));
    layout->addStretch();
    SetContent(content);
    if (frame_)
        setWindowIcon(frame_->windowIcon());
    // The timer is made stopped; showEvent starts it and hideEvent stops it, so a hidden bar does
    // not poll the cursor.
    idle_ = new QTimer(this);
    idle_->setInterval(kIdleInterval);
    connect(idle_, &QTimer::timeout, this, &CInfoBar::OnIdleUpdate);
    return CInitDialogBar::OnInitDialogBar();
}

// An unknown id, or a call before the labels exist, gives an empty string.
QString CInfoBar::FieldText(int id) const
{
    const int slot = slotOf(id);
    return slot >= 0 && fields_[slot] ? fields_[slot]->text() : QString();
}

void CInfoBar::SetField(int id, const QString& text)
{
    const int slot = slotOf(id);
    if (slot >= 0 && fields_[slot])
        fields_[slot]->setText(text);
}

void CInfoBar::ClearFields()
{
    for (int id : kFieldIds)
        SetField(id, kNothing);
}

// Leaves the index field alone, because a pixel need not come from a palette; callers that have an
// index set it themselves.
void CInfoBar::ShowColour(platform::COLORREF colour)
{
    SetField(kRed, QString::number(platform::GetRValue(colour)));
    SetField(kGreen, QString::number(platform::GetGValue(colour)));
    SetField(kBlue, QString::number(platform::GetBValue(colour)));
    SetField(kHex, QStringLiteral("#") + QString::fromStdString(platform::CColorHls(colour).ToHexString()));
}

void CInfoBar::OnShowColorInfo(platform::COLORREF colour, int index)
{
    // Clearing first removes the position and size of an earlier read-out, which do not belong to
    // the reported colour.
    ClearFields();
    ShowColour(colour);
    SetField(kIndex, QString::number(index));
    reported_ = true;
}

void CInfoBar::OnShowRectInfo(const platform::RECT* rect)
{
    // A rectangle message ends a reported colour, even when the rectangle is null.
    reported_ = false;
    ClearFields();
    if (!rect)
        return;
    SetField(kX, QString::number(rect->left));
    SetField(kY, QString::number(rect->top));
    // Right and bottom are taken as exclusive edges: left 10 and right 30 show a width of 20.
    SetField(kW, QString::number(rect->right - rect->left));
    SetField(kH, QString::number(rect->bottom - rect->top));
}

void CInfoBar::OnIdleUpdate()
{
    ReadOut(QCursor::pos());
}

void CInfoBar::ReadOut(QPoint cursor)
{
    if (!reported_) {
        LiveReadOut(cursor);
        return;
    }
    // A colour another window reported (a Color Table or swatch pick) stays until the cursor is
    // read over a picture again; otherwise the next tick would take it away as it is shown.
    QString shown[9];
    // LiveReadOut resets fields before it knows whether there is a pixel to show, so the nine
    // texts are saved here and written back when it returns false.
    for (int i = 0; i < 9; ++i)
        shown[i] = FieldText(kFieldIds[i]);
    if (LiveReadOut(cursor)) {
        reported_ = false;
        return;
    }
    for (int i = 0; i < 9; ++i)
        SetField(kFieldIds[i], shown[i]);
}

bool CInfoBar::LiveReadOut(QPoint cursor)
{
    // Every field but the hexadecimal colour starts empty; that one keeps its last text when no
    // pixel is read.
    for (int id : kFieldIds)
        if (id != kHex)
            SetField(id, kNothing);
    CDockChildWnd* child = frame_ ? frame_->ActiveDocumentFrame() : nullptr;
    QWidget* view = child ? child->activeView() : nullptr;
    if (!view)
        return false;
    // While a marquee is dragged, wherever the cursor is, the bar shows the rectangle that the
    // release selects.
    if (auto* editing = qobject_cast<CImageObjectView*>(view); editing && editing->tracking()) {
        // OnShowRectInfo resets the hexadecimal field too, which the loop above had spared.
        // Returning true tells ReadOut not to restore the old texts over the rectangle.
        const platform::RECT band = editing->TrackedCanvasRect();
        OnShowRectInfo(&band);
        return true;
    }
    // While the cursor is over the document's Color Table window (while it shows), else over the
    // bar itself, the read-out stays empty.
    QWidget* excluded = effects::EffectDialogWindows::Instance().ColorTableWindow(child->document());
    if (!excluded || !excluded->isVisible())
        excluded = this;
    if (excluded->isVisible() && excluded->rect().contains(excluded->mapFromGlobal(cursor)))
        return false;
    const QPoint client = view->mapFromGlobal(cursor);
    if (!view->rect().contains(client))
        return false;
    // Each kind of view fills colour, x and y in its own way or returns before ShowColour, so a
    // failed read leaves the hexadecimal text as it was.
    platform::COLORREF colour = 0;
    int x = 0, y = 0;
    if (auto* editing = qobject_cast<CImageObjectView*>(view)) {
        if (!editing->GetColorAt(client, &colour, &x, &y))
            return false;
        CChannel* selection = editing->GetDocument().selection;
        // Without a selection the rectangle is empty, so the width and height read 0 instead of
        // "...".
        const platform::RECT bounds = selection ? selection->GetBoundsRect() : platform::RECT {};
        SetField(kW, QString::number(bounds.right - bounds.left));
        SetField(kH, QString::number(bounds.bottom - bounds.top));
    } else if (auto* map = qobject_cast<CImageMapView*>(view)) {
        if (!map->GetColorUnderCursor(&colour, &x, &y))
            return false;
    } else if (auto* index = qobject_cast<CImageViewIndex*>(view)) {
        const std::optional<platform::COLORREF> shown = index->GetColorUnderCursor(client);
        if (!shown)
            return false;
        colour = *shown;
        // Adding the scroll offset turns the window point into a picture point: client x 20 with a
        // scroll of 100 reads 120.
        x = client.x() + index->m_ptScroll.x, y = client.y() + index->m_ptScroll.y;
        // A palette picture also reads out the palette entry nearest to the colour.
        if (const CDibImage* picture = index->preview(); picture && picture->bitsPerPixel <= 8 && picture->palette)
            SetField(kIndex, QString::number(platform::GetNearestPaletteIndex(picture->palette, colour)));
    } else {
        return false;
    }
    ShowColour(colour);
    SetField(kX, QString::number(x));
    SetField(kY, QString::number(y));
    return true;
}

void CInfoBar::showEvent(QShowEvent* event)
{
    CInitDialogBar::showEvent(event);
    // The timer does not exist until OnInitDialogBar has run, hence the test.
    if (idle_)
        idle_->start();
}

void CInfoBar::hideEvent(QHideEvent* event)
{
    if (idle_)
        idle_->stop();
    CInitDialogBar::hideEvent(event);
}

void CInfoBar::closeEvent(QCloseEvent* event)
{
    hide();
    // The 0 in the profile and the cleared frame flag both record that the bar is off; the layout
    // is recalculated once it is hidden and the flag is down.
    platform::WriteProfileInt(LoadResCString(res::IDS_DEFAULT_SECTION), "color palette", 0);
    if (frame_) {
        frame_->infoWindowVisible = 0;
        frame_->RecalcLayout();
    }
    event->accept();
}

// Hands a dragged rectangle to the main frame's bar. Without an engine host, a main frame or a bar
// already made, it does nothing; it does not create the bar.
void effects::EffectDialogWindows::ShowRectInfo(const platform::RECT* rect)
{
    QtEngineWindowHost* host = EngineWindows();
    if (CInfoBar* info = host && host->mainFrame() ? FindInfoBar(*host->mainFrame()) : nullptr)
        info->OnShowRectInfo(rect);
}

CInfoBar* FindInfoBar(CMainFrame& frame)
{
    // The cast gives null both for an empty panel slot and for a window of another class.
    return qobject_cast<CInfoBar*>(frame.PanelWindow(kPanelInfo));
}

CInfoBar* EnsureInfoBar(CMainFrame& frame)
{
    if (CInfoBar* made = FindInfoBar(frame))
        return made;
    auto* bar = new CInfoBar(&frame);
    // The labels and timer are made before docking. SetPanelWindow comes last and is what lets
    // FindInfoBar return this same bar on later calls.
    bar->OnInitDialogBar();
    frame.addDockWidget(Qt::RightDockWidgetArea, bar);
    bar->hide();
    frame.SetPanelWindow(kPanelInfo, bar);
    return bar;
}

} // namespace engine
