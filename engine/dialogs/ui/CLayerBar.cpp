// The layer window.
#include "engine/dialogs/ui/CLayerBar.h"

#include "engine/core/ui/Controls.h"
#include "engine/core/EngineTables.h"
#include "engine/core/Utilities.h"
#include "engine/dialogs/ui/CImageListBox.h"
#include "engine/dialogs/windows/ListThumbnails.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/DocumentCommands.h"
#include "engine/document/DocumentEvents.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/channel.h"
#include "engine/res/resource.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/FrameCommands.h"
#include "engine/ui/FrameMembers.h"
#include "engine/ui/ViewCommands.h"
#include "platform/profile.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <span>

namespace engine {

namespace {

// Lists a document's layers, each row one wide picture (eye, chain, layer preview, mask preview)
// and a name, and edits the active layer's options. OnIdleUpdate drives it: SetLayerListDocument
// builds the rows for a new document, and SyncLayerList then adds, removes, reorders and redraws
// what differs. items_ and the list widget run in parallel, so a row must be inserted or removed
// in both. Clicks and options change the layer directly, while buttons and menu post commands to
// the document's view. Items borrow their layer pointers, so the rows are dropped when the
// document closes.
constexpr unsigned kLayerBarTemplate = 30313;
constexpr unsigned kModeList = 11018;
constexpr unsigned kOpacityEdit = 1426;
constexpr unsigned kLockTransparency = 1339;
constexpr unsigned kLock = 1708;
constexpr unsigned kEditGroup = 1712;
constexpr unsigned kLayerList = 1363;
constexpr unsigned kEditCaption = 48008;
constexpr unsigned kLayerMenu = 432;
// Counted in whole Unicode characters, not in bytes; see cutName.
constexpr int kNameLength = 99;
constexpr int kBox = ThumbBoxSize;
// Box kinds: the layer's picture, its mask's, and a floating layer's picture.
constexpr int kLayerBox = 0;
constexpr int kMaskBox = 1;
constexpr int kFloatingBox = 2;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0;
constexpr COLORREF kGreen = 0x00FF00;
// A COLORREF keeps red in its lowest byte, so this value is red and 0xFF0000 would be blue.
constexpr COLORREF kRed = 0x0000FF;

// The mode list holds the modes in the order of their numbers, so that its index is the
// layer's mode.
constexpr unsigned kModeStrings[] = { 37905, 37906, 37920, 37907, 37909, 37910, 37911, 37912, 37913, 37914, 37915,
    37916, 37917, 37918, 37919, 37908 };

// The id becomes the button's object name; the command is what a click posts to the view.
struct Button {
    unsigned id;
    const char* label;
    unsigned command;
};
// Index order of CLayerBar::buttons_.
enum { kNewButton, kUpButton, kDownButton, kDuplicateButton, kGlueButton, kDeleteButton };
// The entries must keep the order of the enum above, because UpdateLayerButtons enables the
// buttons through those names while OnInitDialogBar creates them from this table.
constexpr Button kButtons[6] = { { 37999, "New", 43734 }, { 37997, "Up", 43748 }, { 37998, "Down", 43749 },
    { 38003, "Duplicate", 43816 }, { 1556, "Glue", 10867 }, { 37996, "Delete", 43753 } };

QColor qcolour(COLORREF colour)
{
    return QColor(platform::GetRValue(colour), platform::GetGValue(colour), platform::GetBValue(colour));
}

// ---- the eye and the chain ----

enum Icon { kEyeIcon, kChainIcon, kIconCount };

// The slots live in a function so that iconImage and freeIcons share them; an empty slot means the
// picture has not been made or has been freed.
std::unique_ptr<QImage>& iconSlot(int icon)
{
    static std::unique_ptr<QImage> icons[kIconCount];
    return icons[icon];
}

// Two links of a chain on the key colour.
QImage makeChainPicture()
{
    QImage chain(kBox, kBox, QImage::Format_RGB32);
    chain.fill(qcolour(KeyColour));
    QPainter painter(&chain);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2.5));
    // The links are laid out in fixed pixels around the point (16, 16) and do not scale with kBox.
    painter.translate(16, 16);
    painter.rotate(-45);
    painter.drawRoundedRect(QRectF(-12, -4, 14, 8), 4, 4);
    painter.drawRoundedRect(QRectF(-2, -4, 14, 8), 4, 4);
    return chain;
}

// Made once, kept until the window is destroyed.
const QImage& iconImage(int icon)
{
    std::unique_ptr<QImage>& slot = iconSlot(icon);
    if (!slot)
        slot = std::make_unique<QImage>(icon == kEyeIcon ? MakeEyePicture(Qt::black) : makeChainPicture());
    return *slot;
}

void freeIcons()
{
    // An emptied slot is filled again by the next iconImage call, so freeing early costs a redraw
    // and nothing else.
    for (int icon = 0; icon < kIconCount; ++icon)
        iconSlot(icon).reset();
}

// Limits a name to kNameLength characters. The cut is made in UCS-4, where each element is one
// code point, so a character that takes several UTF-8 bytes or two UTF-16 units is not split: a
// name of 120 characters keeps its first 99.
QString cutName(const std::string& name)
{
    QList<uint> characters = QString::fromUtf8(name).toUcs4();
    if (characters.size() > kNameLength)
        characters.resize(kNameLength);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), characters.size());
}

// The one layer window that the free functions below work on. As a QPointer it turns null by
// itself if Qt deletes the window through its parent.
QPointer<CLayerBar>& layerBar()
{
    static QPointer<CLayerBar> bar;
    return bar;
}

// Paints the row's picture, with the list's highlight behind it when the window shows it
// selected, and the layer's name right of the boxes.
class LayerRowDelegate : public CImageListBoxDelegate {
public:
    LayerRowDelegate(CLayerBar* bar, QObject* parent)
        : CImageListBoxDelegate(parent)
        , bar_(bar)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The list widget has no selection of its own (NoSelection), so the highlight state is
        // taken from the window and written into a copy of the option before the base class
        // paints.
        const bool selected = bar_->SelectedRow() == index.row();
        QStyleOptionViewItem shown(option);
        shown.state.setFlag(QStyle::State_Selected, selected);
        CImageListBoxDelegate::paint(painter, shown, index);
        const LayerListItem* item = bar_->Item(index.row());
        if (!item)
            return;
        QColor ink = selected ? option.palette.highlightedText().color() : option.palette.text().color();
        // While a floating layer exists the other rows cannot be selected, and their names are
        // drawn in the disabled colour, overriding the highlight colour.
        if (!item->selectable)
            ink = option.palette.color(QPalette::Disabled, QPalette::Text);
        painter->setPen(ink);
        // The four boxes fill the first 4 * kBox pixels; the name starts 8 pixels after them.
        const QRect text = option.rect.adjusted(4 * kBox + 8, 0, 0, 0);
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, item->name);
    }

private:
    CLayerBar* bar_;
};

// The command chain of the document's editing view: the view's handlers first, then the
// document's. Nothing when the view's window has gone or shows another document.
template <typename Use>
void withViewChain(const QPointer<CDockChildWnd>& child, CImageDoc* document, Use use)
{
    // The document pointer is compared here before it is used, so a posted command whose window
    // has gone, or now shows another document, stops without touching the document.
    if (!child || &child->document() != document)
        return;
    std::optional<ViewCommandTarget> view;
    if (child->view())
        view.emplace(*child->view());
    // Both targets are locals of this call, so the callback must not keep the span. Without a view
    // the first entry is null and the document's target is still offered.
    DocumentCommandTarget target(*document);
    CCmdTarget* chain[2] = { view ? &*view : nullptr, &target };
    use(std::span<CCmdTarget* const>(chain));
}

void runViewCommand(const QPointer<CDockChildWnd>& child, CImageDoc* document, unsigned command)
{
    withViewChain(child, document, [command](std::span<CCmdTarget* const> chain) { RouteCommand(chain, command); });
}

unsigned actionCommand(const QAction* action)
{
    // An action without data, such as a submenu's own entry or a separator, gives 0, which
    // UpdateLayerMenu skips.
    return action->data().toUInt();
}

} // namespace

// ---- the window ----

CLayerBar::CLayerBar(CMainFrame* frame)
    : CInitDialogBar(kLayerBarTemplate, frame)
    , frame_(frame)
    , images_(ListRowWidth, kBox, KeyColour)
{
    setWindowTitle(QStringLiteral("Layers"));
    // The listener captures this window, so the destructor has to remove it by the number kept
    // here; otherwise a later closing document would call into a freed object.
    listener_ = AddDocumentClosingListener([this](CImageDoc* document) { OnDocumentClosing(document); });
}

CLayerBar::~CLayerBar()
{
    RemoveDocumentClosingListener(listener_);
    // Cleared at the start of destruction, so FindLayerListItem and UpdateLayerListItem no longer
    // reach this window. The test leaves the pointer alone if it already names another window or
    // none.
    if (layerBar() == this)
        layerBar() = nullptr;
}

bool CLayerBar::OnInitDialogBar()
{
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    group_ = new QGroupBox(content);
    group_->setObjectName(QString::number(kEditGroup));
    auto* inside = new QVBoxLayout(group_);
    auto* options = new QGridLayout;
    auto* modeLabel = new QLabel(QStringLiteral("&Mode:"), group_);
    modeLabel->setObjectName(QStringLiteral("1683"));
    mode_ = new QComboBox(group_);
    mode_->setObjectName(QString::number(kModeList));
    // The list is filled before its signal is connected further down, so adding the entries does
    // not run OnModeChanged.
    for (unsigned id : kModeStrings)
        mode_->addItem(QString::fromStdString(LoadResCString(id)));
    modeLabel->setBuddy(mode_);
    auto* opacityLabel = new QLabel(QStringLiteral("&Opacity:"), group_);
    opacityLabel->setObjectName(QStringLiteral("1439"));
    opacity_ = new wcSliderButton(group_);
    opacity_->setObjectName(QString::number(kOpacityEdit));
    opacity_->SetRange(0, 100);
    opacity_->setFixedWidth(56);
    opacityLabel->setBuddy(opacity_);
    lockTransparency_ = new QCheckBox(QStringLiteral("&Lock transparency"), group_);
    lockTransparency_->setObjectName(QString::number(kLockTransparency));
    lock_ = new QCheckBox(group_);
    lock_->setObjectName(QString::number(kLock));
    lock_->setToolTip(QStringLiteral("Lock"));
    {
        // A padlock for the check box that has no text.
        QImage padlock(16, 16, QImage::Format_ARGB32);
        padlock.fill(Qt::transparent);
        QPainter painter(&padlock);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, 1.5));
        painter.drawRoundedRect(QRectF(4.5, 1.5, 7, 9), 3, 3);
        painter.setBrush(QColor(200, 160, 40));
        painter.drawRect(QRectF(2.5, 7.5, 11, 7));
        painter.end();
        lock_->setIcon(QIcon(QPixmap::fromImage(padlock)));
    }
    options->addWidget(modeLabel, 0, 0);
    options->addWidget(mode_, 0, 1);
    options->addWidget(opacityLabel, 0, 2);
    options->addWidget(opacity_, 0, 3);
    options->addWidget(lockTransparency_, 1, 0, 1, 2);
    options->addWidget(lock_, 1, 2, 1, 2);
    inside->addLayout(options);
    list_ = new CImageListBox(&images_, kBox, group_);
    list_->setObjectName(QString::number(kLayerList));
    list_->setItemDelegate(new LayerRowDelegate(this, list_));
    // Rows are selected by the window's own rules, never by the list's clicks.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    inside->addWidget(list_);
    layout->addWidget(group_, 1);
    auto* row = new QHBoxLayout;
    for (int i = 0; i < 6; ++i) {
        buttons_[i] = new QPushButton(QString::fromUtf8(kButtons[i].label), content);
        buttons_[i]->setObjectName(QString::number(kButtons[i].id));
        buttons_[i]->setFlat(true);
        buttons_[i]->setEnabled(false);
        const unsigned command = kButtons[i].command;
        connect(buttons_[i], &QPushButton::clicked, this, [this, command] { OnButton(command); });
        row->addWidget(buttons_[i]);
    }
    row->addStretch();
    layout->addLayout(row);
    SetContent(content);

    // Menu 432; its items' commands go to the shown document's view.
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("432"));
    // levels[d] is the menu that takes the lines of depth d + 1. A popup line at depth 1 is stored
    // in levels[1], and the depth 2 lines after it go into that popup. Depth 0 lines are skipped
    // because menu_ itself stands for the top level. The array allows popups down to depth 2 and
    // plain items down to depth 3.
    QMenu* levels[3] = { menu_, menu_, nullptr };
    for (const MenuLine& line : MenuTable(kLayerMenu)) {
        const QString text = QString::fromUtf8(line.text);
        if (line.depth == 0)
            continue;
        // Id 0 marks a line that opens a submenu, and kMenuSeparator a dividing line; any other id
        // is the command to post.
        if (line.id == 0) {
            levels[line.depth] = levels[line.depth - 1]->addMenu(text);
        } else if (line.id == kMenuSeparator) {
            levels[line.depth - 1]->addSeparator();
        } else {
            QAction* action = levels[line.depth - 1]->addAction(text);
            action->setData(line.id);
            action->setObjectName(QString::number(line.id));
            const unsigned command = line.id;
            connect(action, &QAction::triggered, this, [this, command] { PostViewCommand(command); });
        }
    }
    // The enabled states are worked out each time the menu is about to open, so they need no
    // upkeep while the document changes.
    connect(menu_, &QMenu::aboutToShow, this, &CLayerBar::UpdateLayerMenu);

    // Gives the option controls and the group title their first state before the signals are
    // connected, so this does not count as a user's change.
    ShowLayerOptions(LayerListItem {});
    connect(list_, &CImageListBox::ListItemClicked, this, &CLayerBar::OnListItemClicked);
    connect(list_, &CImageListBox::ListItemDblClk, this, [this] { OnListItemDblClk(); });
    connect(list_, &CImageListBox::ListItemRButtonUp, this, [this](int, QPoint screen) { OnListItemRButtonUp(screen); });
    connect(mode_, &QComboBox::currentIndexChanged, this, [this] { OnModeChanged(); });
    // Typing and dragging the slider can both report the same value. OnOpacityChanged compares
    // with the layer's opacity, so a second report does not change the layer again.
    connect(opacity_, &QLineEdit::textChanged, this, [this] { OnOpacityChanged(); });
    connect(opacity_, &platform::wcSliderButton::sliderMoved, this, [this] { OnOpacityChanged(); });
    // The signal is clicked and not toggled, because setChecked in ShowLayerOptions does not emit
    // clicked.
    connect(lockTransparency_, &QCheckBox::clicked, this, [this] { OnLockTransparency(); });
    connect(lock_, &QCheckBox::clicked, this, [this] { OnLock(); });
    return CInitDialogBar::OnInitDialogBar();
}

const LayerListItem* CLayerBar::Item(int row) const
{
    return row >= 0 && row < RowCount() ? items_[static_cast<std::size_t>(row)].get() : nullptr;
}

// Compares addresses, which stay the same when rows move because each item is held by a
// unique_ptr. Gives -1 for an item that is not in the list.
int CLayerBar::RowOf(const LayerListItem* item) const
{
    for (int row = 0; row < RowCount(); ++row)
        if (items_[static_cast<std::size_t>(row)].get() == item)
            return row;
    return -1;
}

int CLayerBar::SelectedRow() const
{
    return selected_ ? RowOf(selected_) : -1;
}

// Compares the layer's address without reading through it, so it can be asked about a layer whose
// state is unknown; null means no row exists for it.
LayerListItem* CLayerBar::FindItem(const CSprite* layer) const
{
    for (const auto& item : items_)
        if (item->layer == layer)
            return item.get();
    return nullptr;
}

// ---- following the document ----

void CLayerBar::OnIdleUpdate(CImageDoc* active)
{
    CImageDoc* previous = document_;
    // Cleared first, so the early returns below leave the window without a document. When a hidden
    // window shows again, previous is null and differs from the active document, which leads to a
    // full rebuild.
    document_ = nullptr;
    if (!active) {
        EmptyList();
        UpdateLayerButtons();
        return;
    }
    if (!isVisible()) {
        EmptyList();
        return;
    }
    // The document tells the window nothing of its layer changes, so every idle step
    // synchronises; previews are only drawn again when their layer's are stale.
    if (active != previous || rebuild_) {
        SetLayerListDocument(active);
    } else {
        document_ = active;
        SyncLayerList();
    }
    rebuild_ = refresh_ = false;
    UpdateLayerButtons();
}

void CLayerBar::OnDocumentClosing(CImageDoc* document)
{
    // The rows hold plain pointers to this document's layers, so they must go before the layers
    // do. Other documents closing do not concern the list.
    if (!document || document != document_)
        return;
    EmptyList();
    document_ = nullptr;
}

void CLayerBar::EmptyList()
{
    // A depth above zero marks the list as being changed by the program; OnListItemClicked then
    // does not activate a layer. It is a counter and not a flag because SetLayerListDocument and
    // SyncLayerList call in here with their own count raised.
    ++ListUpdateDepth;
    if (list_)
        list_->clear();
    items_.clear();
    selected_ = nullptr;
    --ListUpdateDepth;
}

void CLayerBar::ComputeLayerPreviewScale()
{
    canvasWidth_ = document_->canvasWidth;
    canvasHeight_ = document_->canvasHeight;
    const int larger = std::max(canvasWidth_, canvasHeight_);
    // One scale serves both directions, so the canvas keeps its shape inside the box. With a 32
    // pixel box, a canvas of 1024 by 512 gives 0.03125 and a preview area of 32 by 16. A very flat
    // canvas would truncate to 0 and is raised to 1 pixel; a canvas without size uses scale 1.
    scale_ = larger > 0 ? static_cast<double>(kBox) / larger : 1.0;
    boxWidth_ = std::max(1, static_cast<int>(canvasWidth_ * scale_));
    boxHeight_ = std::max(1, static_cast<int>(canvasHeight_ * scale_));
}

void CLayerBar::SetLayerListDocument(CImageDoc* document)
{
    ++ListUpdateDepth;
    document_ = document;
    // The order matters: document_ and the scale must be set before rows are made, because
    // CreateLayerListItem reads document_->floatingLayer and draws previews at that scale. The
    // stored pictures are dropped after the rows that refer to them.
    EmptyList();
    images_.RemoveAll();
    ComputeLayerPreviewScale();
    // These copies are filled by the next SyncLayerList; until then each new row counts as
    // selectable.
    activeLayer_ = nullptr;
    activeChannel_ = nullptr;
    floatingLayer_ = nullptr;
    for (CSprite* layer : document->layers.layers) {
        // The row takes its picture once the item has drawn it.
        const int row = list_->AddItem(-1, 0);
        if (row >= 0)
            CreateLayerListItem(layer, row);
    }
    SelectActiveLayerRow();
    --ListUpdateDepth;
}

// Makes the item for a list row that must already exist at that index, since the finished picture
// is attached to it at the end. The returned reference stays valid when items_ is reordered, but
// not after the row is removed.
LayerListItem& CLayerBar::CreateLayerListItem(CSprite* layer, int row)
{
    auto made = std::make_unique<LayerListItem>();
    LayerListItem& item = *made;
    // The item goes into items_ before anything is drawn, at the same index as its list row, which
    // keeps the two in step.
    items_.insert(items_.begin() + std::clamp(row, 0, RowCount()), std::move(made));
    item.document = document_;
    item.layer = layer;
    item.row = QImage(ListRowWidth, kBox, QImage::Format_RGB32);
    FillBitmapRect(item.row, KeyColour, 0, 0, ListRowWidth, kBox);
    item.hasMask = layer->mask != nullptr;
    item.applyMask = layer->maskEnabled != 0;
    item.editMask = layer->maskEditing != 0;
    item.showMask = layer->maskFlag != 0;
    item.mark = true;
    item.selectable = true;
    item.name = cutName(layer->name);
    const CDibImage* image = layer->GetImage();
    // A layer without an image counts as not visible, so its eye box stays empty.
    item.visible = image && ImageVisible(*image);
    item.linked = layer->linked != 0;
    item.maskIsTarget = item.hasMask && item.editMask;
    DrawVisibilityBox(item);
    DrawLinkBox(item);
    DrawLayerBoxFrame(item, layer == document_->floatingLayer ? kFloatingBox : kLayerBox);
    if (item.hasMask)
        DrawLayerBoxFrame(item, kMaskBox);
    // The picture is added once all its boxes are drawn, and the row, made with image index -1, is
    // then given the new index.
    item.image = images_.Add(item.row);
    list_->SetItemImage(row, item.image, item.image);
    return item;
}

void CLayerBar::RemoveRow(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    // The selection is dropped before the item is freed, so selected_ cannot point at a deleted
    // item.
    if (selected_ == items_[static_cast<std::size_t>(row)].get())
        selected_ = nullptr;
    // takeItem hands the widget item over to the caller, which must delete it.
    delete list_->takeItem(row);
    items_.erase(items_.begin() + row);
}

void CLayerBar::SyncLayerList()
{
    CImageDoc* document = document_;
    if (!document)
        return;
    // A new canvas size changes the scale of each preview, so the rows are rebuilt instead of
    // compared.
    if (document->canvasWidth != canvasWidth_ || document->canvasHeight != canvasHeight_) {
        SetLayerListDocument(document);
        return;
    }
    ++ListUpdateDepth;
    // The marks find rows whose layer has left: clear them all, set those still in the document,
    // then remove the rest. New layers go in at row 0 for now, and the pass further down puts them
    // in their places.
    for (auto& item : items_)
        item->mark = false;
    for (CSprite* layer : document->layers.layers) {
        if (LayerListItem* item = FindLayerListItem(layer)) {
            item->mark = true;
        } else if (list_->InsertItem(0, -1, 0) == 0) {
            CreateLayerListItem(layer, 0);
        }
    }
    // Runs from the bottom so that removing a row does not shift those still to be checked. This
    // has to come before UpdateItem, which reads through the layer pointer of each remaining row.
    for (int row = RowCount() - 1; row >= 0; --row)
        if (!items_[static_cast<std::size_t>(row)]->mark)
            RemoveRow(row);
    // Puts the rows in the document's order, one position at a time. Rows A, B, C with layers C,
    // A, B: C is found at 2 and moved to 0, which gives C, A, B, and the other two are then
    // already in place. The item keeps its drawn picture, so a move redraws no preview.
    int position = 0;
    for (CSprite* layer : document->layers.layers) {
        const int at = RowOf(FindItem(layer));
        if (at >= 0 && at != position) {
            delete list_->takeItem(at);
            std::unique_ptr<LayerListItem> item = std::move(items_[static_cast<std::size_t>(at)]);
            items_.erase(items_.begin() + at);
            list_->InsertItem(position, item->image, item->image);
            items_.insert(items_.begin() + position, std::move(item));
        }
        ++position;
    }
    // UpdateItem judges each row by these copies, so they are refreshed before the loop.
    activeLayer_ = document->activeLayer;
    activeChannel_ = document->activeChannel;
    floatingLayer_ = document->floatingLayer;
    for (auto& item : items_)
        UpdateLayerListItem(item.get());
    SelectActiveLayerRow();
    --ListUpdateDepth;
}

void CLayerBar::UpdateItem(LayerListItem& item)
{
    CSprite* layer = item.layer;
    if (!layer || !document_)
        return;
    // While a layer floats, it is the one row that can be selected.
    item.selectable = !floatingLayer_ || layer == floatingLayer_;
    // With a channel active no layer is being edited, so the active layer's row gives up its
    // selection.
    if (activeChannel_) {
        if (selected_ == &item)
            SelectRow(nullptr);
    } else if (layer == activeLayer_ && selected_ != &item) {
        SelectRow(&item);
        ShowLayerOptions(item);
    }
    const QString name = cutName(layer->name);
    // A renamed active layer's caption follows its new name.
    if (name != item.name && selected_ == &item) {
        item.name = name;
        ShowLayerOptions(item);
    }
    item.name = name;
    const CDibImage* image = layer->GetImage();
    const bool visible = image && ImageVisible(*image);
    if (visible != item.visible) {
        item.visible = visible;
        DrawVisibilityBox(item);
    }
    if ((layer->linked != 0) != item.linked) {
        item.linked = layer->linked != 0;
        DrawLinkBox(item);
    }
    // A mask that has just appeared becomes the row's edit target at first; the check of
    // maskEditing below corrects that when the two flags differ.
    if (layer->mask && !item.hasMask) {
        item.hasMask = item.maskIsTarget = true;
    } else if (!layer->mask && item.hasMask) {
        item.hasMask = item.maskIsTarget = false;
        // The old mask preview is thrown away, so that a later mask is drawn afresh, and its box
        // is painted over in the key colour.
        item.maskPreview = QImage();
        FillBitmapRect(item.row, KeyColour, 3 * kBox, 0, kBox, kBox);
        ReplaceListImage(images_, item.image, item.row);
    }
    const int kind = layer == floatingLayer_ ? kFloatingBox : kLayerBox;
    // An empty previewCache means the picture is stale: DrawLayerBoxFrame then builds the preview
    // again. A filled cache skips the work, which keeps the repeated idle calls cheap.
    if (!image || !image->previewCache)
        DrawLayerBoxFrame(item, kind);
    if (item.hasMask) {
        const CDibImage* mask = layer->mask->mask;
        const bool apply = layer->maskEnabled != 0;
        const bool show = layer->maskFlag != 0;
        // The frame's inner colour shows whether the mask is applied or shown, so a change of
        // either flag redraws the box even when the mask's picture is unchanged.
        if (!mask || !mask->previewCache || apply != item.applyMask || show != item.showMask) {
            item.applyMask = apply;
            item.showMask = show;
            DrawLayerBoxFrame(item, kMaskBox);
        }
        if ((layer->maskEditing != 0) != item.editMask) {
            item.editMask = layer->maskEditing != 0;
            item.maskIsTarget = item.editMask;
            DrawBoxFrames(item);
        }
    }
    InvalidateRow(item);
}

// Moves the window's own selection; null clears it. It does not activate the layer in the
// document, which OnListItemClicked does separately. selected_ changes before the redraw because
// DrawLayerBoxFrame picks its colours from it.
void CLayerBar::SelectRow(LayerListItem* item)
{
    if (selected_ == item)
        return;
    LayerListItem* previous = selected_;
    selected_ = item;
    // The frames of the boxes tell selected rows from the others.
    for (LayerListItem* changed : { previous, item })
        if (changed) {
            DrawBoxFrames(*changed);
            InvalidateRow(*changed);
        }
}

void CLayerBar::SelectActiveLayerRow()
{
    if (!document_)
        return;
    LayerListItem* item = FindItem(document_->activeLayer);
    if (!item || selected_ == item)
        return;
    // With a channel active the row stays unselected, but the options still show the active
    // layer's values.
    if (!document_->activeChannel)
        SelectRow(item);
    ShowLayerOptions(*item);
}

void CLayerBar::ShowLayerOptions(const LayerListItem& item)
{
    if (!mode_)
        return;
    // Setting the controls makes some of them signal a change; the flag makes the handlers ignore
    // those signals, which would otherwise write the shown values back to the active layer and the
    // profile.
    showing_ = true;
    // An item without a layer leaves the four values as they were, so the controls go on showing
    // the last ones.
    if (const CSprite* layer = item.layer) {
        lockTransparencyValue_ = layer->lockTransparency;
        lockValue_ = layer->locked;
        modeIndex_ = layer->paintMode;
        opacityValue_ = layer->opacity;
    }
    lockTransparency_->setChecked(lockTransparencyValue_ != 0);
    lock_->setChecked(lockValue_ != 0);
    // A mode outside the list selects nothing (-1) instead of a wrong entry.
    mode_->setCurrentIndex(modeIndex_ >= 0 && modeIndex_ < mode_->count() ? modeIndex_ : -1);
    opacity_->SetPos(opacityValue_);
    char caption[256];
    // The loaded string is the format that takes the name. The result is limited to 255 bytes and
    // the terminator.
    std::snprintf(caption, sizeof caption, LoadResCString(kEditCaption).c_str(), item.name.toUtf8().constData());
    group_->setTitle(QString::fromUtf8(caption));
    showing_ = false;
}

void CLayerBar::UpdateLayerButtons()
{
    // Before OnInitDialogBar the buttons do not exist yet.
    if (!buttons_[0])
        return;
    bool on[6] {};
    if (CImageDoc* document = document_) {
        const CSprite* active = document->activeLayer;
        on[kNewButton] = true;
        // A floating layer can be glued or deleted but not moved or duplicated. Otherwise Up and
        // Down need more than one layer and room in that direction: with two layers, the top one
        // can go down but not up. Without an active layer only New stays on.
        if (document->floatingLayer) {
            on[kDeleteButton] = on[kGlueButton] = true;
        } else if (active) {
            const bool several = document->layers.layers.size() > 1;
            on[kDownButton] = several && !document->layers.IsBottom(active);
            on[kUpButton] = several && !document->layers.IsTop(active);
            on[kDuplicateButton] = on[kDeleteButton] = true;
        }
    }
    for (int i = 0; i < 6; ++i)
        buttons_[i]->setEnabled(on[i]);
}

// ---- the row pictures ----

void CLayerBar::InvalidateRow(const LayerListItem& item)
{
    // An item that is not in the list gives row -1, for which the list has no entry, and nothing
    // is repainted.
    if (QListWidgetItem* row = list_ ? list_->item(RowOf(&item)) : nullptr)
        list_->viewport()->update(list_->visualItemRect(row));
}

void CLayerBar::DrawVisibilityBox(LayerListItem& item)
{
    if (item.visible)
        BlitBitmap(&item.row, &iconImage(kEyeIcon), 0, 0, kBox, kBox);
    else
        FillBitmapRect(item.row, KeyColour, 0, 0, kBox, kBox);
    // The row picture and the copy in the image list are separate, so each change to item.row must
    // be handed on before the list can show it.
    ReplaceListImage(images_, item.image, item.row);
}

void CLayerBar::DrawLinkBox(LayerListItem& item)
{
    // Reads the flag from the layer and not from item.linked, so the box follows the layer even if
    // the item's copy lags behind.
    if (item.layer && item.layer->linked)
        BlitBitmap(&item.row, &iconImage(kChainIcon), kBox, 0, kBox, kBox);
    else
        FillBitmapRect(item.row, KeyColour, kBox, 0, kBox, kBox);
    ReplaceListImage(images_, item.image, item.row);
}

// Draws a layer or its mask at the canvas scale, so its size and place within the canvas stay
// right. At scale 1/32, a 512 by 256 picture at (256, 128) becomes 16 by 8 at (8, 4). The canvas
// area is then centred in the square box on black. Without a picture the box stays black.
void CLayerBar::BuildLayerPreview(LayerListItem& item, int kind)
{
    CSprite* layer = item.layer;
    QImage& preview = kind == kMaskBox ? item.maskPreview : item.layerPreview;
    preview = QImage(kBox, kBox, QImage::Format_RGB32);
    preview.fill(Qt::black);
    const CDibImage* shown = kind == kMaskBox ? (layer->mask ? layer->mask->mask : nullptr) : layer->GetImage();
    if (!shown)
        return;
    const int width = std::max(1, static_cast<int>(shown->width * scale_));
    const int height = std::max(1, static_cast<int>(shown->height * scale_));
    item.previewWidth = width;
    item.previewHeight = height;
    CDibImage* source = kind == kMaskBox ? layer->GetMaskThumbnail(width, height) : layer->GetThumbnail(width, height);
    const POINT at = layer->GetPosition();
    // The rendered picture is owned and freed here; the thumbnail it is made from is not.
    const std::unique_ptr<CDibImage> rendered(RenderPreview(
        source, boxWidth_, boxHeight_, static_cast<int>(at.x * scale_), static_cast<int>(at.y * scale_), -1, 1));
    if (rendered)
        DrawImageCentred(preview, *rendered, kBox, kBox);
}

void CLayerBar::DrawLayerBoxFrame(LayerListItem& item, int kind)
{
    CSprite* layer = item.layer;
    if (!layer)
        return;
    const CDibImage* shown = kind == kMaskBox ? (layer->mask ? layer->mask->mask : nullptr) : layer->GetImage();
    QImage& preview = kind == kMaskBox ? item.maskPreview : item.layerPreview;
    // A preview that exists and whose source still has its cache is used again; otherwise it is
    // rebuilt first.
    if (preview.isNull() || !shown || !shown->previewCache)
        BuildLayerPreview(item, kind);
    const int x = kind == kMaskBox ? 3 * kBox : 2 * kBox;
    // The copy covers the old frame, so the frame lines must be drawn after it.
    BlitBitmap(&item.row, &preview, x, 0, kBox, kBox);

    const bool target = kind == kMaskBox ? item.maskIsTarget : kind == kLayerBox && !item.maskIsTarget;
    const bool selected = selected_ == &item;
    // The outer line shows the edit target: white in the selected row and black in the others,
    // while a box that is not the target gets the key colour or white. A floating layer's box does
    // not count as a target. For the mask, the inner line is green when maskFlag is set, otherwise
    // red when the mask is disabled. A selected row editing a disabled mask thus has white outside
    // and red inside.
    COLORREF outer = selected ? (target ? kWhite : KeyColour) : (target ? kBlack : kWhite);
    COLORREF inner = outer;
    if (kind == kMaskBox) {
        if (layer->maskFlag)
            inner = kGreen;
        else if (!layer->maskEnabled)
            inner = kRed;
    }
    QPainter painter(&item.row);
    painter.setPen(qcolour(outer));
    // A one pixel pen draws one pixel beyond the given width, so kBox - 1 fills the box exactly;
    // the inner line uses kBox - 3 and sits one pixel further in.
    painter.drawRect(x, 0, kBox - 1, kBox - 1);
    painter.setPen(qcolour(inner));
    painter.drawRect(x + 1, 1, kBox - 3, kBox - 3);
    // Painting has to be finished before the picture is passed to the image list.
    painter.end();
    ReplaceListImage(images_, item.image, item.row);
}

void CLayerBar::DrawBoxFrames(LayerListItem& item)
{
    if (!item.layer || !document_)
        return;
    DrawLayerBoxFrame(item, item.layer == document_->floatingLayer ? kFloatingBox : kLayerBox);
    if (item.hasMask)
        DrawLayerBoxFrame(item, kMaskBox);
}

// ---- the mouse ----

void CLayerBar::OnListItemClicked(int row, int x)
{
    LayerListItem* item = row >= 0 && row < RowCount() ? items_[static_cast<std::size_t>(row)].get() : nullptr;
    // A row whose layer left the document since the last idle step waits for its removal.
    if (!item || !item->layer || !document_ || !document_->layers.Contains(item->layer))
        return;
    CImageDoc& document = *document_;
    CSprite* layer = item->layer;
    // The x position picks the box: the first kBox pixels are the eye, the next kBox the chain,
    // and the rest selects the row or, if it is selected already, acts on its layer or mask box.
    if (x < kBox) {
        if (CDibImage* image = layer->GetImage()) {
            SetImageVisible(*image, !ImageVisible(*image));
            MarkKeptChange();
            item->visible = ImageVisible(*image);
            DrawVisibilityBox(*item);
            InvalidateLayerArea(layer);
            SyncLayerList();
            InvalidateRow(*item);
        }
        return;
    }
    if (x < 2 * kBox) {
        layer->linked = layer->linked ? 0 : 1;
        item->linked = layer->linked != 0;
        DrawLinkBox(*item);
        InvalidateRow(*item);
        // The view outlines the layers linked to the active one.
        document.RedrawImageView(false);
        return;
    }
    // The first click on a row selects it, so switching between picture and mask takes another
    // click.
    if (selected_ == item) {
        BoxClick(*item, x, list_->ControlDown(), list_->AltDown());
        return;
    }
    if (!item->selectable)
        return;
    SelectRow(item);
    if (ListUpdateDepth == 0) {
        document.SetActiveLayer(layer);
        document.RedrawImageView(false);
    }
    ShowLayerOptions(*item);
}

void CLayerBar::BoxClick(LayerListItem& item, int x, bool control, bool alt)
{
    CSprite* layer = item.layer;
    const bool maskBox = x >= 3 * kBox;
    // Beyond the fourth box lies the name, where a click on the selected row does nothing; nor
    // does one in the empty mask box.
    if (maskBox && (x >= 4 * kBox || !item.hasMask))
        return;
    const int target = layer == document_->floatingLayer ? kFloatingBox : maskBox ? kMaskBox : kLayerBox;
    // Control turns the mask on or off and Alt toggles its maskFlag, both on the mask box alone;
    // Control wins when both are held.
    if (control) {
        if (target != kMaskBox)
            return;
        layer->ToggleMaskEnabled();
        MarkKeptChange();
    } else if (alt) {
        if (target != kMaskBox)
            return;
        layer->ToggleMaskFlag();
        MarkKeptChange();
    } else {
        // Nothing to do when the clicked box is the target already. With the mask as target, a
        // click on the layer box compares false with true, goes on and calls SetMaskEditing(0).
        if ((target == kMaskBox) == item.maskIsTarget)
            return;
        layer->SetMaskEditing(target == kMaskBox ? 1 : 0);
    }
    SyncLayerList();
}

// ---- the options and buttons ----

// A change the document's file keeps, in the layered file or in the flattened picture, is
// unsaved work though it is no undo step: Save must write it and closing must ask. The link and
// lock flags and the mask's edit target are kept by neither and change nothing saved.
void CLayerBar::MarkKeptChange()
{
    if (document_)
        document_->RaiseChangeCount();
}

void CLayerBar::InvalidateLayerArea(CSprite* layer)
{
    if (!layer || !document_)
        return;
    // Only the rectangle the layer covers is redrawn, not the whole canvas.
    const RECT area = layer->GetRect();
    document_->InvalidateAreas(&area, nullptr);
}

void CLayerBar::OnModeChanged()
{
    if (showing_ || !document_)
        return;
    modeIndex_ = mode_->currentIndex();
    // The choice is stored in the profile even when the layer does not take it.
    platform::WriteProfileInt("image", "paint mode", modeIndex_);
    CSprite* layer = document_->activeLayer;
    const CDibImage* image = layer ? layer->GetImage() : nullptr;
    // The mode reaches the layer only if its image has alpha and the value differs. The test for 0
    // or more keeps a list without a choice from storing -1 as a mode.
    if (image && image->alpha && layer->paintMode != modeIndex_ && modeIndex_ >= 0) {
        layer->paintMode = modeIndex_;
        MarkKeptChange();
        InvalidateLayerArea(layer);
    }
}

void CLayerBar::OnOpacityChanged()
{
    // Runs on each edit of the text, so an entry that does not validate leaves the layer and the
    // profile untouched.
    if (showing_ || !document_ || opacity_->Validate() != 0)
        return;
    opacityValue_ = opacity_->GetPos();
    platform::WriteProfileInt("image", "opacity", opacityValue_);
    CSprite* layer = document_->activeLayer;
    if (layer && layer->opacity != opacityValue_) {
        layer->opacity = opacityValue_;
        MarkKeptChange();
        InvalidateLayerArea(layer);
    }
}

void CLayerBar::OnLockTransparency()
{
    if (showing_ || !document_)
        return;
    lockTransparencyValue_ = lockTransparency_->isChecked() ? 1 : 0;
    platform::WriteProfileInt("image", "lock transparency", lockTransparencyValue_);
    CSprite* layer = document_->activeLayer;
    // Unlike the lock flag in OnLock, this one counts as unsaved work when it changes.
    if (layer && layer->lockTransparency != lockTransparencyValue_) {
        layer->lockTransparency = lockTransparencyValue_;
        MarkKeptChange();
    }
}

void CLayerBar::OnLock()
{
    if (showing_ || !document_)
        return;
    lockValue_ = lock_->isChecked() ? 1 : 0;
    platform::WriteProfileInt("image", "lock", lockValue_);
    if (CSprite* layer = document_->activeLayer) {
        layer->locked = lockValue_;
        if (const LayerListItem* item = FindItem(layer))
            InvalidateRow(*item);
    }
}

void CLayerBar::OnButton(unsigned command)
{
    // The buttons act only in the edit view mode. The menu and the double click go straight to
    // PostViewCommand without this test.
    if (!document_ || document_->viewMode != kViewEdit)
        return;
    PostViewCommand(command);
}

void CLayerBar::PostViewCommand(unsigned command)
{
    CImageDoc* document = document_;
    if (!document)
        return;
    // Posted, as the view takes its commands once the click is over: a command that opens a
    // dialog must not run inside the list's or the menu's mouse handling.
    QPointer<CDockChildWnd> child = static_cast<CDockChildWnd*>(document->frame);
    // The guarded frame pointer and the document are captured now, so the command goes to the
    // document shown at the click even if another is active when it runs. With this window as
    // context, Qt drops the call if the window is destroyed first.
    QTimer::singleShot(0, this, [child, document, command] { runViewCommand(child, document, command); });
}

void CLayerBar::OnListItemDblClk()
{
    PostViewCommand(res::ID_LAYER_RENAME);
}

void CLayerBar::OnListItemRButtonUp(QPoint screen)
{
    if (!document_ || !menu_)
        return;
    // popup returns at once, and its aboutToShow signal runs UpdateLayerMenu before the menu
    // appears.
    menu_->popup(screen);
}

void CLayerBar::UpdateLayerMenu()
{
    // Items whose command the view or document would refuse now are shown greyed.
    CImageDoc* document = document_;
    QPointer<CDockChildWnd> child = document ? static_cast<CDockChildWnd*>(document->frame) : nullptr;
    QList<QMenu*> menus { menu_ };
    // Submenus are found as children at any depth, so their items are updated along with the main
    // menu's.
    menus += menu_->findChildren<QMenu*>();
    for (QMenu* menu : menus)
        for (QAction* action : menu->actions()) {
            const unsigned command = actionCommand(action);
            if (command == 0)
                continue;
            // Stays false when there is no usable view window or no target handles the command, so
            // such items are greyed.
            bool enabled = false;
            withViewChain(child, document, [&](std::span<CCmdTarget* const> chain) {
                CCmdUI ui;
                ui.id = command;
                enabled = RouteUpdate(chain, command, ui) && ui.enabled;
            });
            action->setEnabled(enabled);
        }
}

void CLayerBar::closeEvent(QCloseEvent* event)
{
    hide();
    platform::WriteProfileInt(LoadResCString(res::IDS_DEFAULT_SECTION), "layer window", 0);
    if (frame_) {
        frame_->ShowPanelTab(kPanelLayerWindow);
        frame_->RecalcLayout();
    }
    event->accept();
}

// ---- the process-wide window ----

CLayerBar* GetLayerBar()
{
    return layerBar();
}

LayerListItem* FindLayerListItem(const CSprite* layer)
{
    // Gives null when no layer window exists, so callers need not check for one first.
    CLayerBar* bar = layerBar();
    return bar ? bar->FindItem(layer) : nullptr;
}

void UpdateLayerListItem(LayerListItem* item)
{
    if (CLayerBar* bar = layerBar(); bar && item)
        bar->UpdateItem(*item);
}

void DestroyLayerBar()
{
    if (CLayerBar* bar = layerBar()) {
        // The pointer is cleared before the delete, so nothing called during destruction finds the
        // window through it. The icons are freed even when there was no window.
        layerBar() = nullptr;
        delete bar;
    }
    freeIcons();
}

namespace {

QWidget* makeLayerBar(CMainFrame& frame)
{
    auto* bar = new CLayerBar(&frame);
    // Set before the controls exist: they are made by the separate initialising callback
    // registered below.
    layerBar() = bar;
    // The engine's shut-down frees the window and its rows before the frame goes.
    AddEngineTableRelease(DestroyLayerBar);
    return bar;
}

void followActiveView(QWidget* panel, CMainFrame& frame)
{
    auto* bar = qobject_cast<CLayerBar*>(panel);
    if (!bar)
        return;
    CDockChildWnd* child = frame.ActiveDocumentFrame();
    // Views of another kind have no layers to edit here, so they pass null and the list is
    // emptied.
    auto* view = child ? qobject_cast<CImageObjectView*>(child->activeView()) : nullptr;
    bar->OnIdleUpdate(view ? &view->GetDocument() : nullptr);
}

[[maybe_unused]] const bool kRegistered = [] {
    // Runs during static initialisation, so the frame can make the panel without this code being
    // called by name. The callbacks make the window, initialise it, ask for a refresh and follow
    // the active view.
    RegisterFramePanel(kPanelLayerWindow,
        { makeLayerBar, false, [](QWidget* panel) { qobject_cast<CLayerBar*>(panel)->OnInitDialogBar(); },
            [](QWidget* panel) { qobject_cast<CLayerBar*>(panel)->OnRefreshList(); }, followActiveView });
    return true;
}();

} // namespace

} // namespace engine
