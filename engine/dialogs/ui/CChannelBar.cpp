// The channels window and the Channel Options dialog.
#include "engine/dialogs/ui/CChannelBar.h"

#include "engine/core/EngineSettings.h"
#include "engine/core/Utilities.h"
#include "engine/dialogs/ui/CImageListBox.h"
#include "engine/dialogs/windows/ListThumbnails.h"
#include "engine/document/AdjustmentTools.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/ChannelCommands.h"
#include "engine/document/DocumentEvents.h"
#include "engine/document/PictureHold.h"
#include "engine/pixel/channel.h"
#include "engine/res/resource.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "platform/profile.h"
#include "platform/ui/numedit.h"
#include "platform/ui/sliderpairing.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

namespace engine {

namespace {

// Lists the red, green and blue channels of the active document and then its saved channels, and
// turns clicks, buttons and menu choices into changes of them. While the window is shown, a timer
// finds the active document, rebuilds the rows for a new one and otherwise matches them to its
// saved channels. items_ and the list widget hold the rows in the same order, and the row pictures
// sit in images_. Rows keep plain pointers into the document, so they are dropped when it closes
// or the window hides. The options dialog works on copies, written to the channel after OK.
constexpr unsigned kChannelBarTemplate = 30273;
constexpr unsigned kDelete = 37996;
constexpr unsigned kUp = 37997;
constexpr unsigned kDown = 37998;
constexpr unsigned kNew = 37999;
constexpr unsigned kDuplicate = 38003;
constexpr unsigned kReplaceSelection = 8688;
constexpr unsigned kAddToSelection = 8689;
constexpr unsigned kSubtractFromSelection = 8690;
constexpr unsigned kIntersectWithSelection = 8691;
constexpr unsigned kEdit = 8692;
constexpr int kRowTextLength = 99;
constexpr int kIdleInterval = 200;
// Item roles of the rows: enabled, and selected by the window's rules (the list's own selection
// stays unused, so that its clicks change nothing).
constexpr int kEnabledRole = Qt::UserRole + 10;
constexpr int kSelectedRole = Qt::UserRole + 11;

QColor qcolour(platform::COLORREF colour)
{
    return QColor(platform::GetRValue(colour), platform::GetGValue(colour), platform::GetBValue(colour));
}

// ---- the eyes ----

enum EyeState { kEyeEnabled, kEyeSelected, kEyeDisabled, kEyeCount };

// The three eyes, made once and kept until the window is destroyed.
std::unique_ptr<QImage>& eyeSlot(int state)
{
    static std::unique_ptr<QImage> eyes[kEyeCount];
    return eyes[state];
}

// The eye in the row state's ink.
const QImage& eyeImage(int state)
{
    std::unique_ptr<QImage>& slot = eyeSlot(state);
    if (!slot) {
        static const QColor kInk[kEyeCount] = { Qt::black, Qt::white, QColor(128, 128, 128) };
        auto image = std::make_unique<QImage>(MakeEyePicture(kInk[state]));
        slot = std::move(image);
    }
    return *slot;
}

// References from eyeImage end here. A later eyeImage call makes the picture again, so a window
// made anew still has its eyes.
void freeEyes()
{
    for (int state = 0; state < kEyeCount; ++state)
        eyeSlot(state).reset();
}

// Draws the row's text beside its picture and greys a disabled row.
class ChannelRowDelegate : public CImageListBoxDelegate {
public:
    using CImageListBoxDelegate::CImageListBoxDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The list itself selects nothing, so the highlight comes from the row's role and is put
        // into a copy of the option before the base class paints.
        const bool selected = index.data(kSelectedRole).toBool();
        QStyleOptionViewItem shown(option);
        shown.state.setFlag(QStyle::State_Selected, selected);
        CImageListBoxDelegate::paint(painter, shown, index);
        const bool enabled = index.data(kEnabledRole).toBool();
        QColor ink = selected ? option.palette.highlightedText().color() : option.palette.text().color();
        if (!enabled)
            ink = option.palette.color(QPalette::Disabled, QPalette::Text);
        painter->setPen(ink);
        // The row picture holds two squares side by side, the eye and the thumbnail; the text
        // starts 8 pixels after them.
        const QRect text = option.rect.adjusted(2 * ThumbBoxSize + 8, 0, 0, 0);
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, index.data(Qt::DisplayRole).toString());
    }
};

// A QPointer turns null when the window is destroyed by its parent, so EnsureChannelBar then makes
// a new one instead of using a dead pointer.
QPointer<CChannelBar>& channelBar()
{
    static QPointer<CChannelBar> bar;
    return bar;
}

} // namespace

// ---- Channel Options ----

CChannelOptionsDlg::CChannelOptionsDlg(QWidget* parent)
    : CPositionedDialog(parent, "channel options")
{
    setObjectName(QStringLiteral("393"));
    setWindowTitle(QStringLiteral("Channel Options"));
    auto* layout = new QVBoxLayout(this);
    auto* nameRow = new QHBoxLayout;
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("1306"));
    name_->setMaxLength(static_cast<int>(kChannelNameChars) - 1);
    nameRow->addWidget(new QLabel(QStringLiteral("Name:"), this));
    nameRow->addWidget(name_);
    layout->addLayout(nameRow);

    opacity_ = AddIntEdit(1426);
    slider_ = AddSlider(1460, 0, 100);
    auto* spin = new platform::CIntSpinButton(opacity_, this);
    spin->setObjectName(QStringLiteral("1264"));
    spin->SetRange(0, 100);
    auto* opacityRow = new QHBoxLayout;
    opacityRow->addWidget(new QLabel(QStringLiteral("Opacity (%):"), this));
    opacityRow->addWidget(opacity_);
    opacityRow->addWidget(spin);
    opacityRow->addWidget(slider_);
    layout->addLayout(opacityRow);

    auto* colourRow = new QHBoxLayout;
    swatch_ = new QPushButton(this);
    swatch_->setObjectName(QStringLiteral("1403"));
    swatch_->setFixedSize(40, 20);
    source_ = new QComboBox(this);
    source_->setObjectName(QStringLiteral("1019"));
    source_->addItems({ QString::fromStdString(LoadResCString(58065)), QString::fromStdString(LoadResCString(58064)) });
    colourRow->addWidget(new QLabel(QStringLiteral("Color:"), this));
    colourRow->addWidget(swatch_);
    colourRow->addWidget(source_);
    colourRow->addStretch();
    layout->addLayout(colourRow);
    layout->addWidget(ButtonRow(false));

    platform::SliderPairing::Pair(slider_, opacity_);
    // setText in OnInitDialog can fire this too, so initialised_ holds it back until the fields
    // are filled. Text that cannot be read as 0 to 100 leaves the slider where it was.
    connect(opacity_, &QLineEdit::textChanged, this, [this] {
        if (initialised_ && effects::ReadIntField(opacity_, 0, 100, &m_nOpacity, false))
            slider_->setValue(m_nOpacity);
    });
    // activated comes from the user's choice and not from setCurrentIndex, so clearing the box in
    // OnInitDialog leaves m_color alone.
    connect(source_, &QComboBox::activated, this, [this](int index) {
        const EngineSettings& settings = GetEngineSettings();
        m_color = index == 0 ? settings.foregroundColor : settings.backgroundColor;
        PaintSwatch();
    });
    connect(swatch_, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(qcolour(m_color), this);
        if (chosen.isValid()) {
            m_color = platform::RGB(chosen.red(), chosen.green(), chosen.blue());
            PaintSwatch();
        }
    });
}

void CChannelOptionsDlg::PaintSwatch()
{
    // The button is all colour, without an outline.
    swatch_->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; border: none; }").arg(qcolour(m_color).name()));
}

void CChannelOptionsDlg::showEvent(QShowEvent* event)
{
    CPositionedDialog::showEvent(event);
    // The fields are filled at the first show only; showing the dialog again must not overwrite
    // what the user has typed.
    if (!initialised_)
        OnInitDialog();
}

void CChannelOptionsDlg::OnInitDialog()
{
    // No entry is chosen, since the starting colour is the caller's and need not be the foreground
    // or background colour. The caller sets the name, opacity and colour members before the dialog
    // is shown.
    source_->setCurrentIndex(-1);
    name_->setText(m_strName);
    opacity_->setText(QString::number(m_nOpacity));
    slider_->setValue(m_nOpacity);
    PaintSwatch();
    initialised_ = true;
}

void CChannelOptionsDlg::accept()
{
    // An opacity that cannot be read keeps the dialog open. The typed opacity and the colour reach
    // their members before OK, so after a Cancel the callers must go by the result and not by the
    // members.
    if (!effects::ReadIntField(opacity_, 0, 100, &m_nOpacity, true))
        return;
    m_strName = name_->text();
    CPositionedDialog::accept();
}

// ---- the window ----

CChannelBar::CChannelBar(CMainFrame* frame)
    : CInitDialogBar(kChannelBarTemplate, frame)
    , frame_(frame)
    , images_(ListRowWidth, ThumbBoxSize, KeyColour)
{
    setWindowTitle(QStringLiteral("Channels"));
    // Between idle passes the rows hold the shown document; a closing document must be let go
    // at once, before a click can reach its freed channels.
    listener_ = AddDocumentClosingListener([this](CImageDoc* document) { OnDocumentClosing(document); });
}

CChannelBar::~CChannelBar()
{
    // The listener's lambda holds this window, so it has to go before the window does.
    RemoveDocumentClosingListener(listener_);
    if (channelBar() == this)
        channelBar() = nullptr;
}

bool CChannelBar::OnInitDialogBar()
{
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->addWidget(new QLabel(QStringLiteral("Channels:"), content));
    list_ = new CImageListBoxC(&images_, ThumbBoxSize, content);
    list_->setObjectName(QStringLiteral("1363"));
    list_->setItemDelegate(new ChannelRowDelegate(list_));
    // Rows are selected by the window's own rules, never by the list's clicks.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(list_);
    auto* row = new QHBoxLayout;
    const struct {
        unsigned id;
        const char* label;
    } kButtons[5] = { { kNew, "New" }, { kUp, "Up" }, { kDown, "Down" }, { kDuplicate, "Duplicate" },
        { kDelete, "Delete" } };
    for (int i = 0; i < 5; ++i) {
        buttons_[i] = new QPushButton(QString::fromUtf8(kButtons[i].label), content);
        buttons_[i]->setObjectName(QString::number(kButtons[i].id));
        // The lambda takes the id by value, as the loop moves on; buttons and menu items share the
        // ids and OnCommand.
        const unsigned id = kButtons[i].id;
        connect(buttons_[i], &QPushButton::clicked, this, [this, id] { OnCommand(id); });
        row->addWidget(buttons_[i]);
    }
    layout->addLayout(row);
    SetContent(content);

    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("394"));
    const struct {
        unsigned id;
        const char* label;
    } kItems[] = { { kDelete, "&Delete" }, { kDuplicate, "Du&plicate" }, { kUp, "Move &Up" }, { kDown, "&Move Down" },
        { kReplaceSelection, "&Replace Selection" }, { kAddToSelection, "&Add to Selection" },
        { kSubtractFromSelection, "&Subtract from Selection" }, { kIntersectWithSelection, "&Intersect with Selection" },
        { kEdit, "&Edit..." } };
    for (const auto& item : kItems) {
        QAction* action = menu_->addAction(QString::fromUtf8(item.label));
        action->setObjectName(QString::number(item.id));
        const unsigned id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }

    connect(list_, &CImageListBox::ListItemLButtonDown, this, &CChannelBar::OnLeftDown);
    connect(list_, &CImageListBox::ListItemLButtonUp, this, &CChannelBar::OnLeftUp);
    connect(list_, &CImageListBox::ListItemDblClk, this, [this](int row, int) { OnDoubleClick(row); });
    connect(list_, &CImageListBox::CellContextMenu, this, &CChannelBar::OnRightDown);
    connect(list_, &CImageListBox::ListItemRButtonUp, this, [this](int row, QPoint) { OnRightUp(row); });

    // The timer is only made here. showEvent starts it and hideEvent stops it; at 200 milliseconds
    // it makes about five passes a second.
    idle_ = new QTimer(this);
    idle_->setInterval(kIdleInterval);
    connect(idle_, &QTimer::timeout, this, &CChannelBar::OnIdleUpdate);
    return CInitDialogBar::OnInitDialogBar();
}

// Null for a row outside the list, which includes the -1 of chosenRow_.
const ChannelListItem* CChannelBar::Item(int row) const
{
    return row >= 0 && row < RowCount() ? items_[static_cast<std::size_t>(row)].get() : nullptr;
}

// ---- following the document ----

void CChannelBar::OnIdleUpdate()
{
    // The active document is looked up afresh at each pass; a frame without a document window, or
    // a view of another kind, counts as no document.
    CDockChildWnd* child = frame_ ? frame_->ActiveDocumentFrame() : nullptr;
    CImageObjectView* view = child ? qobject_cast<CImageObjectView*>(child->activeView()) : nullptr;
    CImageDoc* document = view ? &view->GetDocument() : nullptr;
    // With nothing to follow, the rows go and document_ becomes null, so the next document, even
    // the same one, is rebuilt from the start.
    if (!document || !isVisible()) {
        EmptyList();
        document_ = nullptr;
        refresh_ = rebuild_ = false;
        return;
    }
    UpdateButtons();
    // The document's channel changes send the window nothing here, so every idle pass
    // synchronises; the thumbnails are only drawn again when their previews are stale.
    if (document != document_ || rebuild_)
        Rebuild(document);
    Synchronise();
    refresh_ = rebuild_ = false;
}

void CChannelBar::OnDocumentClosing(CImageDoc* document)
{
    if (!document || document != document_)
        return;
    EmptyList();
    document_ = nullptr;
}

void CChannelBar::EmptyList()
{
    // The raised depth makes OnLeftUp ignore a click on a row while the rows change. It is a
    // counter because these steps nest: Rebuild raises it and then calls this. The chosen row is
    // cleared too, as its number would mean another row or none.
    ++ListUpdateDepth;
    if (list_)
        list_->clear();
    items_.clear();
    chosenRow_ = -1;
    --ListUpdateDepth;
}

void CChannelBar::Rebuild(CImageDoc* document)
{
    // Set before the rows are made, since AddRow copies document_ into them.
    document_ = document;
    ++ListUpdateDepth;
    EmptyList();
    images_.RemoveAll();
    builtWidth_ = document->canvasWidth;
    builtHeight_ = document->canvasHeight;
    box_ = ChannelPreviewBoxOf(builtWidth_, builtHeight_);
    activeChannel_ = nullptr;
    floating_ = false;
    // The colour rows come first and the saved channels follow in the document's order, the order
    // Synchronise keeps.
    for (int kind : { ChannelListItem::kRed, ChannelListItem::kGreen, ChannelListItem::kBlue })
        AddRow(RowCount(), kind, nullptr);
    for (CChannel* channel : document->savedChannels)
        AddRow(RowCount(), ChannelListItem::kSaved, channel);
    --ListUpdateDepth;
}

// Inserts the row at the same place in items_ and in the list. The two must stay in step, because
// one row number serves for both.
void CChannelBar::AddRow(int at, int kind, CChannel* channel)
{
    auto item = std::make_unique<ChannelListItem>();
    item->document = document_;
    item->channel = channel;
    item->kind = kind;
    item->row = QImage(ListRowWidth, ThumbBoxSize, QImage::Format_RGB32);
    FillBitmapRect(item->row, KeyColour, 0, 0, ListRowWidth, ThumbBoxSize);
    static const unsigned kColourNames[3] = { 30249, 30250, 30251 };
    item->text = kind == ChannelListItem::kSaved ? QString::fromUtf8(channel->GetName())
                                                 : QString::fromStdString(LoadResCString(kColourNames[kind]));
    item->text.truncate(kRowTextLength);
    item->image = images_.Add(item->row);
    // The reference outlives the move below, because the item stays on the heap and only its
    // pointer goes into items_.
    ChannelListItem& made = *item;
    items_.insert(items_.begin() + at, std::move(item));
    ++ListUpdateDepth;
    list_->InsertItem(at, made.image, at);
    if (QListWidgetItem* row = list_->item(at)) {
        row->setText(made.text);
        row->setData(kEnabledRole, true);
    }
    --ListUpdateDepth;
    // Drawn after the insertion: DrawVisibilityBox finds the row by searching items_, and an item
    // not yet there would count as not shown and get no eye.
    DrawVisibilityBox(made, false);
    DrawThumbnail(made);
}

void CChannelBar::RemoveRow(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    ++ListUpdateDepth;
    // takeItem hands the list row over, so it is deleted here. The picture stays in images_ until
    // the next Rebuild, so the picture numbers held by the other rows do not shift.
    delete list_->takeItem(row);
    items_.erase(items_.begin() + row);
    --ListUpdateDepth;
}

// A saved channel keeps its visibility on its mask, a colour channel on the document; a row
// without document, channel or mask counts as hidden.
bool CChannelBar::RowShown(int row) const
{
    const ChannelListItem* item = Item(row);
    if (!item || !item->document)
        return false;
    if (item->kind == ChannelListItem::kSaved)
        return item->channel && item->channel->mask && ImageVisible(*item->channel->mask);
    return item->document->IsChannelVisible(item->kind) != 0;
}

// Changes the state only: OnLeftDown then draws the eyes, and OnLeftUp asks the view to redraw.
void CChannelBar::SetRowShown(int row, bool shown)
{
    const ChannelListItem* item = Item(row);
    if (!item || !item->document)
        return;
    if (item->kind == ChannelListItem::kSaved) {
        // The file keeps whether a saved channel shows, as it keeps its name and colour: a change
        // is unsaved work. The colour channels' eyes only choose what the view shows.
        if (item->channel && item->channel->mask && ImageVisible(*item->channel->mask) != shown) {
            SetImageVisible(*item->channel->mask, shown);
            item->document->RaiseChangeCount();
        }
    } else {
        item->document->SetChannelVisible(item->kind, shown ? 1 : 0);
    }
}

void CChannelBar::DrawVisibilityBox(ChannelListItem& item, bool selected)
{
    const int row = static_cast<int>(std::find_if(items_.begin(), items_.end(),
                                         [&item](const auto& each) { return each.get() == &item; })
        - items_.begin());
    if (RowShown(row)) {
        const int state = !item.enabled ? kEyeDisabled : selected ? kEyeSelected : kEyeEnabled;
        BlitBitmap(&item.row, &eyeImage(state), 0, 0, ThumbBoxSize, ThumbBoxSize);
    } else {
        FillBitmapRect(item.row, KeyColour, 0, 0, ThumbBoxSize, ThumbBoxSize);
    }
    ReplaceListImage(images_, item.image, item.row);
}

bool CChannelBar::NeedsThumbnail(const ChannelListItem& item) const
{
    // A row with a negative previewWidth is drawn in any case. Otherwise a saved channel is stale
    // when its mask has no cached preview, and a colour channel when the document says its preview
    // is not valid.
    if (item.previewWidth < 0 || !item.document)
        return true;
    if (item.kind == ChannelListItem::kSaved)
        return !item.channel || !item.channel->mask || !item.channel->mask->previewCache;
    return !item.document->IsChannelPreviewValid(item.kind);
}

void CChannelBar::DrawThumbnail(ChannelListItem& item)
{
    if (!NeedsThumbnail(item) || !item.document)
        return;
    item.thumbnail = QImage(ThumbBoxSize, ThumbBoxSize, QImage::Format_RGB32);
    item.thumbnail.fill(Qt::black);
    int width = box_.width, height = box_.height;
    CDibImage* source = nullptr;
    int byte = -1;
    if (item.kind == ChannelListItem::kSaved) {
        if (item.channel) {
            // The channel's own size at the document's scale.
            const long long larger = std::max(builtWidth_, builtHeight_);
            if (larger > 0) {
                // Were ThumbBoxSize 32, a 400 x 200 channel in a 1600 x 800 document would get 400
                // * 32 / 1600 = 8 by 200 * 32 / 1600 = 4. A side of 40 pixels would round down to
                // 0 and is raised to 1. The product is taken in long long so that a large canvas
                // cannot overflow int.
                width = std::max(1, static_cast<int>(item.channel->Width() * static_cast<long long>(ThumbBoxSize) / larger));
                height = std::max(1, static_cast<int>(item.channel->Height() * static_cast<long long>(ThumbBoxSize) / larger));
            }
            source = item.channel->GetListPreview(width, height);
        }
    } else {
        byte = ColourChannelByte(item.kind);
        source = item.document->GetChannelPreview(item.kind, width, height);
    }
    if (source) {
        const std::unique_ptr<CDibImage> rendered(RenderPreview(source, width, height, 0, 0, byte, 0));
        if (rendered)
            DrawImageCentred(item.thumbnail, *rendered, ThumbBoxSize, ThumbBoxSize);
    }
    item.previewWidth = width;
    item.previewHeight = height;
    BlitBitmap(&item.row, &item.thumbnail, ThumbBoxSize, 0, ThumbBoxSize, ThumbBoxSize);
    ReplaceListImage(images_, item.image, item.row);
}

void CChannelBar::Synchronise()
{
    // Brings the rows in line with the saved channels in steps: add the missing, drop the gone,
    // put the rest in order, then refresh the states. Channels are matched by pointer, so a new
    // name is not noticed here.
    CImageDoc* document = document_;
    if (!document)
        return;
    // Another canvas size changes the scale of the thumbnails, so the rows are built anew; their
    // states follow at the next call.
    if (document->canvasWidth != builtWidth_ || document->canvasHeight != builtHeight_) {
        Rebuild(document);
        return;
    }
    for (auto& item : items_)
        item->seen = item->kind != ChannelListItem::kSaved;
    const std::vector<CChannel*>& saved = document->savedChannels;
    for (std::size_t position = 0; position < saved.size(); ++position) {
        auto found = std::find_if(items_.begin(), items_.end(),
            [channel = saved[position]](const auto& item) { return item->channel == channel; });
        if (found != items_.end()) {
            (*found)->seen = true;
            continue;
        }
        const int at = std::min(static_cast<int>(position) + kFirstSavedChannelRow, RowCount());
        AddRow(at, ChannelListItem::kSaved, saved[position]);
        items_[static_cast<std::size_t>(at)]->seen = true;
    }
    // Going backwards, a removal shifts only rows already checked, so none is skipped.
    for (int row = RowCount() - 1; row >= kFirstSavedChannelRow; --row)
        if (!items_[static_cast<std::size_t>(row)]->seen)
            RemoveRow(row);
    // Working from the front, the places before this one are already right, so a misplaced row is
    // further down and moves up. With rows A, B, C and the document's order C, A, B, the row C
    // moves to the front, and A and B then stand where they should.
    for (std::size_t position = 0; position < saved.size(); ++position) {
        const int wanted = static_cast<int>(position) + kFirstSavedChannelRow;
        int at = -1;
        for (int row = kFirstSavedChannelRow; row < RowCount(); ++row)
            if (items_[static_cast<std::size_t>(row)]->channel == saved[position])
                at = row;
        if (at < 0 || at == wanted)
            continue;
        ++ListUpdateDepth;
        delete list_->takeItem(at);
        std::unique_ptr<ChannelListItem> item = std::move(items_[static_cast<std::size_t>(at)]);
        items_.erase(items_.begin() + at);
        // Taken after the erase, when RowCount is one less, so the target is a valid place for the
        // insertion.
        const int target = std::min(wanted, RowCount());
        // The row keeps its picture in the image list.
        list_->InsertItem(target, item->image, target);
        // The new list row starts without roles; RefreshRows below sets selected and enabled.
        if (QListWidgetItem* row = list_->item(target))
            row->setText(item->text);
        items_.insert(items_.begin() + target, std::move(item));
        --ListUpdateDepth;
    }
    activeChannel_ = document->activeChannel;
    floating_ = document->floatingLayer != nullptr;
    RefreshRows();
}

void CChannelBar::RefreshRows()
{
    CImageDoc* document = document_;
    if (!document)
        return;
    for (int row = 0; row < RowCount(); ++row) {
        ChannelListItem& item = *items_[static_cast<std::size_t>(row)];
        const bool saved = item.kind == ChannelListItem::kSaved;
        // With a floating layer the saved rows are disabled; without one, an active saved channel
        // disables the colour rows. With neither, all rows are enabled; with both, the floating
        // layer decides and the colour rows stay usable.
        item.enabled = !((floating_ && saved) || (!floating_ && activeChannel_ && !saved));
        // The second test keeps a null activeChannel_ from matching a saved row whose channel is
        // null.
        const bool selected = saved ? item.channel == activeChannel_ && activeChannel_
                                    : document->IsChannelEditable(item.kind) != 0;
        QListWidgetItem* listRow = list_->item(row);
        if (listRow) {
            ++ListUpdateDepth;
            listRow->setData(kSelectedRole, selected);
            listRow->setData(kEnabledRole, item.enabled);
            --ListUpdateDepth;
        }
        DrawVisibilityBox(item, selected);
        DrawThumbnail(item);
        if (listRow)
            list_->update(list_->visualItemRect(listRow));
    }
}

void CChannelBar::UpdateButtons()
{
    // Buttons other than New need a channel to act on: the row of the open menu or the active
    // channel, as in CommandTarget.
    const bool target = (chosenRow_ >= 0 && Item(chosenRow_)) || (document_ && document_->activeChannel);
    for (QPushButton* button : buttons_)
        if (button && button->objectName() != QString::number(kNew))
            button->setEnabled(target);
}

// ---- the mouse ----

void CChannelBar::OnLeftDown(int row, int x)
{
    const ChannelListItem* item = Item(row);
    soloed_ = false;
    // Only a press on the eye square, x from 0 to ThumbBoxSize - 1, acts here; the rest of the row
    // waits for OnLeftUp.
    if (!item || !item->enabled || x >= ThumbBoxSize)
        return;
    pressShown_ = RowShown(row);
    if (list_->ShiftDown()) {
        // All states are read before the first is written, because SoloVisibility works out the
        // new set from the old one as a whole.
        std::vector<bool> shown;
        for (int each = 0; each < RowCount(); ++each)
            shown.push_back(RowShown(each));
        shown = SoloVisibility(shown, row);
        for (int each = 0; each < RowCount(); ++each)
            SetRowShown(each, shown[static_cast<std::size_t>(each)]);
        soloed_ = true;
    } else {
        SetRowShown(row, !pressShown_);
    }
    for (int each = 0; each < RowCount(); ++each) {
        QListWidgetItem* listRow = list_->item(each);
        DrawVisibilityBox(*items_[static_cast<std::size_t>(each)], listRow && listRow->data(kSelectedRole).toBool());
    }
    list_->viewport()->update();
}

void CChannelBar::OnLeftUp(int row, int x)
{
    ChannelListItem* item = row >= 0 && row < RowCount() ? items_[static_cast<std::size_t>(row)].get() : nullptr;
    if (!item || !item->enabled || !document_)
        return;
    CImageDoc& document = *document_;
    if (x < ThumbBoxSize) {
        // Drawing the picture again is put off to the release and left out when the eye's state
        // did not change. A solo always redraws, since it may have changed other rows and not this
        // one.
        if (soloed_ || RowShown(row) != pressShown_) {
            const RECT whole { 0, 0, document.canvasWidth, document.canvasHeight };
            document.InvalidateAreas(&whole, nullptr);
            document.UpdateAllViews(kHintRefreshActiveImage, nullptr);
            if (soloed_)
                Synchronise();
            else if (QListWidgetItem* listRow = list_->item(row))
                list_->update(list_->visualItemRect(listRow));
        }
        soloed_ = false;
        return;
    }
    if (ListUpdateDepth != 0)
        return;
    QListWidgetItem* listRow = list_->item(row);
    // A click toggles the row. Colour channels are switched one by one, while the document has a
    // single active saved channel: clicking another saved row activates that one, and clicking the
    // active one clears it.
    const bool selected = !(listRow && listRow->data(kSelectedRole).toBool());
    if (listRow)
        listRow->setData(kSelectedRole, selected);
    if (item->kind != ChannelListItem::kSaved)
        document.SetChannelEditable(item->kind, selected ? 1 : 0);
    else if (selected)
        document.ActivateChannel(item->channel);
    else
        document.ClearActiveChannel();
    refresh_ = true;
    // Called at once and not left to the timer, so that the colour rows grey as soon as a saved
    // channel becomes active.
    Synchronise();
}

void CChannelBar::OnDoubleClick(int row)
{
    const ChannelListItem* item = Item(row);
    if (row < kFirstSavedChannelRow || !item || !item->enabled || !item->channel)
        return;
    EditOptions(item->channel);
}

void CChannelBar::OnRightDown(int row, QPoint global)
{
    const ChannelListItem* item = Item(row);
    if (row < kFirstSavedChannelRow || !item || !item->enabled)
        return;
    // popup returns before the user chooses, so the row is kept here for OnCommand. Colour rows
    // never get this far, so a command's chosen row is a saved one.
    chosenRow_ = row;
    menu_->popup(global);
}

void CChannelBar::OnRightUp(int)
{
    // A menu still open keeps its row until it chooses.
    if (!menu_->isVisible())
        chosenRow_ = -1;
}

// ---- commands ----

CChannel* CChannelBar::CommandTarget() const
{
    // The menu's row goes before the active channel. The result is null when there is neither.
    if (const ChannelListItem* item = Item(chosenRow_))
        return item->channel;
    return document_ ? document_->activeChannel : nullptr;
}

void CChannelBar::LoadIntoSelection(CChannel* channel, int operation)
{
    CImageDoc& document = *document_;
    CChannel* selection = document.selection;
    if (!selection || !channel)
        return;
    // A negative operation replaces the selection. Otherwise the channel is combined with a
    // duplicate of the selection and the result is loaded back, so a failed duplicate leaves the
    // selection as it was.
    if (operation < 0) {
        channel->Load(selection);
    } else {
        std::unique_ptr<CChannel> copy(selection->Duplicate());
        if (!copy)
            return;
        channel->CombineMask(copy.get(), static_cast<ChannelOp>(operation), 0, 0);
        copy->Load(selection);
    }
    selection->InvalidateBounds();
    selection->InvalidateBoundary();
    document.RedrawImageView(false);
}

bool CChannelBar::EditOptions(CChannel* channel)
{
    CChannelOptionsDlg dialog(this);
    dialog.m_nOpacity = ChannelPercentFromOpacity(channel->opacity);
    // The channel keeps its colour red first.
    dialog.m_color = platform::RGB(channel->colour[0], channel->colour[1], channel->colour[2]);
    dialog.m_strName = QString::fromUtf8(channel->GetName());
    // The dialog holds the channel: a road that frees the picture's channels meanwhile (its file
    // read again, its close) ends it as its Cancel, and the channel is found again afterwards.
    CImageDoc* held = document_;
    bool ended = false;
    if (RunHoldingModalWindows(held, [&dialog] { return dialog.DoModal(); }, &ended) != 1 || ended)
        return false;
    // The timer runs on while the dialog is open, so document_ may have moved to another document.
    // The channel is looked for by its address alone, without reading it, since it may have been
    // freed.
    if (document_ != held || !held
        || std::find(held->savedChannels.begin(), held->savedChannels.end(), channel) == held->savedChannels.end())
        return false;
    EndAdjustmentInProgress();
    // The old values are copied before the writes and compared with what the channel stores
    // afterwards, so that the change count rises only on a real difference.
    const std::string oldName = channel->GetName();
    const auto oldOpacity = channel->opacity;
    const std::uint8_t oldColour[3] { channel->colour[0], channel->colour[1], channel->colour[2] };
    channel->opacity = ChannelOpacityFromPercent(dialog.m_nOpacity);
    channel->colour[0] = platform::GetRValue(dialog.m_color);
    channel->colour[1] = platform::GetGValue(dialog.m_color);
    channel->colour[2] = platform::GetBValue(dialog.m_color);
    channel->SetName(dialog.m_strName.toUtf8().constData());
    // The file keeps the name, opacity and colour: a change of them is unsaved work, which closing
    // the document must ask about.
    if (document_
        && (oldName != channel->GetName() || oldOpacity != channel->opacity
            || !std::equal(oldColour, oldColour + 3, channel->colour)))
        document_->RaiseChangeCount();
    if (channel->mask && ImageVisible(*channel->mask))
        channel->mask->InvalidateArea(0, 0, channel->mask->width, channel->mask->height);
    // Synchronise does not read the names of rows it already has, so a new name needs a full
    // rebuild at the next pass.
    rebuild_ = true;
    return true;
}

void CChannelBar::OnCommand(unsigned id)
{
    // Read before chosenRow_ is cleared, or a menu command would fall back to the active channel.
    CChannel* target = CommandTarget();
    chosenRow_ = -1;
    if (!document_)
        return;
    CImageDoc& document = *document_;
    // Each changes the document: the adjustment in progress ends first, so that the change has a
    // step of its own. The two asking for a name and colour end it once answered.
    if (id != kNew && id != kEdit)
        EndAdjustmentInProgress();
    switch (id) {
    case kDelete:
        if (target)
            document.DeleteChannel(target);
        break;
    case kUp:
        if (target)
            document.MoveChannelUp(target);
        break;
    case kDown:
        if (target)
            document.MoveChannelDown(target);
        break;
    case kDuplicate:
        if (target)
            if (CChannel* copy = target->Duplicate())
                document.SetActiveChannel(copy);
        break;
    case kNew: {
        CChannelOptionsDlg dialog(this);
        dialog.m_nOpacity = 50;
        dialog.m_color = 0;
        bool ended = false;
        // The idle timer or a close may have changed document_ while the dialog was open; here
        // only its address is compared.
        if (RunHoldingModalWindows(&document, [&dialog] { return dialog.DoModal(); }, &ended) != 1 || ended
            || document_ != &document)
            return;
        EndAdjustmentInProgress();
        const COLORREF c = dialog.m_color;
        const std::uint8_t colour[3] { platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c) };
        CChannel* made = NewChannel(document.canvasWidth, document.canvasHeight, dialog.m_strName.toUtf8().constData(),
            ChannelOpacityFromPercent(dialog.m_nOpacity), colour, &document);
        if (!made)
            return;
        if (made->mask)
            SetImageVisible(*made->mask, true);
        document.SetActiveChannel(made);
        rebuild_ = true;
        break;
    }
    case kReplaceSelection:
        LoadIntoSelection(target, -1);
        break;
    case kAddToSelection:
        LoadIntoSelection(target, kChannelAdd);
        break;
    case kSubtractFromSelection:
        LoadIntoSelection(target, kChannelSubtract);
        break;
    case kIntersectWithSelection:
        LoadIntoSelection(target, kChannelIntersect);
        break;
    case kEdit:
        if (target)
            EditOptions(target);
        break;
    default:
        return;
    }
    refresh_ = true;
}

// ---- the window ----

void CChannelBar::showEvent(QShowEvent* event)
{
    CInitDialogBar::showEvent(event);
    if (idle_)
        idle_->start();
}

void CChannelBar::hideEvent(QHideEvent* event)
{
    if (idle_)
        idle_->stop();
    CInitDialogBar::hideEvent(event);
    // A hidden window keeps no rows.
    EmptyList();
    // A null document_ makes the first pass after the next show rebuild the rows.
    document_ = nullptr;
}

void CChannelBar::closeEvent(QCloseEvent* event)
{
    // hide() runs hideEvent for a visible window, so the rows are gone before the frame lays
    // itself out again. The 0 stored in the profile records the window as closed.
    hide();
    platform::WriteProfileInt(LoadResCString(res::IDS_DEFAULT_SECTION), "channel window", 0);
    if (frame_) {
        frame_->ShowPanelTab(kPanelChannelWindow);
        frame_->RecalcLayout();
    }
    event->accept();
}

CChannelBar* EnsureChannelBar(CMainFrame& frame)
{
    if (CChannelBar* made = channelBar())
        return made;
    auto* bar = new CChannelBar(&frame);
    bar->OnInitDialogBar();
    frame.addDockWidget(Qt::RightDockWidgetArea, bar);
    bar->hide();
    frame.SetPanelWindow(kPanelChannelWindow, bar);
    channelBar() = bar;
    return bar;
}

CChannelBar* GetChannelBar()
{
    return channelBar();
}

void DestroyChannelBar()
{
    if (CChannelBar* bar = channelBar()) {
        // Cleared first, so that GetChannelBar does not return a window that is being deleted.
        channelBar() = nullptr;
        delete bar;
    }
    // Freed after the window, which draws with them, and also when there was no window.
    freeEyes();
}

} // namespace engine
