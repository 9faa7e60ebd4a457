// The hand, zoom and move panels and the image-choosing dialogs' two behaviours.
#include "engine/dialogs/ui/ViewPanels.h"

#include "engine/dialogs/ui/CToolOptionsWnd.h"
#include "engine/ui/AdjustmentInputGuard.h"

#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>

namespace engine {

namespace {

// Turns button clicks in the hand, zoom and move panels into commands for the active view, and
// holds two helpers for image-choosing dialogs. A click calls the panel's OnCommand with the
// button's id, and OnPanelCommand forwards only the ids it knows. The More button instead opens
// the zoom menu and sends the chosen id back through OnCommand. That menu is run by a replaceable
// tracker shared by the hand and zoom panels.
unsigned trackZoomMenu(QMenu& menu, QPoint screen)
{
    QAction* chosen = menu.exec(screen);
    return chosen ? chosen->data().toUInt() : 0;
}

// The tracker lives inside the function, so it is built on first use and does not depend on the
// order in which static objects are set up.
CViewZoomOptions::MenuTracker& zoomTracker()
{
    static CViewZoomOptions::MenuTracker tracker = trackZoomMenu;
    return tracker;
}

bool isZoomStep(unsigned id)
{
    return (id >= 42805 && id <= 42819) || (id >= 42886 && id <= 42900);
}

QPushButton* addButton(CToolPanel& panel, unsigned id, const QString& text, QRect box)
{
    auto* button = new QPushButton(text, &panel);
    button->setObjectName(QString::number(id));
    button->setGeometry(box);
    // The buttons give the view's commands, which their routing decides about.
    MarkInputEffect(button, InputEffect::GivesCommand);
    QObject::connect(button, &QPushButton::clicked, &panel, [&panel, id] { panel.OnCommand(id); });
    return button;
}

// The flag's value is not read; its initialiser does the registering while static objects are set
// up. A panel is made only when its factory is called.
[[maybe_unused]] const bool kRegistered = [] {
    RegisterToolPanel(IDD_HAND_OPTIONS, [] { return std::make_unique<CHandOptions>(); });
    RegisterToolPanel(IDD_ZOOM_OPTIONS, [] { return std::make_unique<CZoomOptions>(); });
    RegisterToolPanel(IDD_MOVE_OPTIONS, [] { return std::make_unique<CMoveOptions>(); });
    return true;
}();

} // namespace

CViewZoomOptions::CViewZoomOptions(unsigned dialogId, unsigned tipId, const QString& actualText, QWidget* parent)
    : CToolPanel(dialogId, {}, tipId, ResetItems::AllOnly, parent)
    , actualText_(actualText)
{
}

// Returns the tracker that was in place so the caller can put it back. An empty argument restores
// trackZoomMenu, so no empty tracker is left for OnPanelCommand to call.
CViewZoomOptions::MenuTracker CViewZoomOptions::SetZoomMenuTracker(MenuTracker tracker)
{
    MenuTracker previous = std::move(zoomTracker());
    zoomTracker() = tracker ? std::move(tracker) : trackZoomMenu;
    return previous;
}

void CViewZoomOptions::BuildControls()
{
    const std::pair<unsigned, QString> buttons[4] = { { ID_ZOOM_ACTUAL, actualText_ }, { ID_ZOOM_LARGE, "Large Size" },
        { ID_ZOOM_FIT, "&Fit to Window" }, { IDC_ZOOM_MORE, "More >" } };
    for (const auto& [id, text] : buttons)
        addButton(*this, id, text, ReserveBox(QPushButton(text).sizeHint().width(), 24));
}

// The ids follow the scale: 42803 plus the factor when enlarging, so 800% is 42811, and 42884 plus
// the divisor when reducing, so 25% is 42888. isZoomStep must accept every id put here, or the
// choice is dropped.
QMenu* CViewZoomOptions::MakeZoomMenu()
{
    auto* menu = new QMenu("&Zoom", this);
    menu->setObjectName(QString::number(IDR_ZOOM_MENU));
    const std::pair<unsigned, const char*> larger[5]
        = { { 42805, "&200%" }, { 42806, "&300%" }, { 42807, "&400%" }, { 42811, "&800%" }, { 42819, "1&600%" } };
    for (const auto& [id, text] : larger)
        menu->addAction(text)->setData(id);
    menu->addSeparator();
    const std::pair<unsigned, const char*> smaller[3] = { { 42886, "&50%" }, { 42888, "25&%" }, { 42892, "12&.5%" } };
    for (const auto& [id, text] : smaller)
        menu->addAction(text)->setData(id);
    return menu;
}

void CViewZoomOptions::OnPanelCommand(unsigned id)
{
    // The menu is a child of the panel but is deleted at the end of this branch; a QObject leaves
    // its parent's list when deleted, so it is not deleted twice.
    if (id == IDC_ZOOM_MORE) {
        // The menu opens at the button's top right corner, as the reset menu does.
        std::unique_ptr<QMenu> menu(MakeZoomMenu());
        QPoint corner;
        if (auto* button = Control<QPushButton>(IDC_ZOOM_MORE))
            corner = button->mapToGlobal(QPoint(button->width(), 0));
        // 0 means the menu was closed without a choice.
        if (const unsigned chosen = zoomTracker()(*menu, corner))
            OnCommand(chosen);
        return;
    }
    if (id == ID_ZOOM_ACTUAL || id == ID_ZOOM_LARGE || id == ID_ZOOM_FIT || isZoomStep(id))
        ForwardToActiveView(id);
}

CHandOptions::CHandOptions(QWidget* parent)
    : CViewZoomOptions(IDD_HAND_OPTIONS, 48131, "Actual Pixel", parent)
{
}

CZoomOptions::CZoomOptions(QWidget* parent)
    : CViewZoomOptions(IDD_ZOOM_OPTIONS, 48135, "Normal", parent)
{
}

CMoveOptions::CMoveOptions(QWidget* parent)
    : CToolPanel(IDD_MOVE_OPTIONS, {}, 0, ResetItems::AllOnly, parent)
{
}

void CMoveOptions::BuildControls()
{
    const std::pair<unsigned, const char*> buttons[4]
        = { { ID_MOVE_LEFT, "Left" }, { ID_MOVE_RIGHT, "Right" }, { ID_MOVE_UP, "Up" }, { ID_MOVE_DOWN, "Down" } };
    for (const auto& [id, text] : buttons)
        addButton(*this, id, text, ReserveBox(52, 24));
}

void CMoveOptions::OnPanelCommand(unsigned id)
{
    if (id == ID_MOVE_LEFT || id == ID_MOVE_RIGHT || id == ID_MOVE_UP || id == ID_MOVE_DOWN)
        ForwardToActiveView(id);
}

bool AnswerListImageRequest(ListDisplayRequest& request)
{
    if (request.listId != IDC_IMAGE_CHOICE_LIST || !(request.mask & kListItemImage))
        return false;
    // Item and image share one number, so item 3 shows image 3.
    request.image = request.item;
    request.mask |= kListKeepAnswer;
    return true;
}

CStretchDialog::CStretchDialog(QWidget* parent)
    : QDialog(parent)
{
}

void CStretchDialog::SetControls(QWidget* first, QWidget* second)
{
    controls_[0] = first;
    controls_[1] = second;
}

// Keeps each control's left, top and height and makes the right margin equal to the left: at x 10
// in a dialog 300 wide the control becomes 280 wide. A control not set is skipped.
void CStretchDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    for (QWidget* control : controls_) {
        if (!control)
            continue;
        const QRect place = control->geometry();
        control->setGeometry(place.left(), place.top(), event->size().width() - 2 * place.left(), place.height());
        control->update();
    }
}

} // namespace engine
