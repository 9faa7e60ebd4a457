// What every tool-option panel shares.
#include "engine/dialogs/ui/ToolPanel.h"

#include "engine/core/ui/Controls.h"
#include "engine/core/ProfileValues.h"
#include "engine/core/Utilities.h"
#include "engine/dialogs/ui/CPopupTipWnd.h"
#include "engine/document/ColorTable.h"
#include "engine/res/strings.h"
#include "engine/ui/AdjustmentInputGuard.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/EngineWindows.h"
#include "engine/ui/FrameCommands.h"
#include "platform/numbertext.h"
#include "platform/profile.h"
#include "platform/ui/numedit.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>
#include <cstdint>

namespace engine {

namespace {

// Lays out a tool's option strip from left to right, routes its commands and messages, and ties
// its controls to integer keys in one profile section. OnInitDialog runs once: it places the reset
// button, lets BuildControls add the rest, then InitControls load and show the values. A change
// made by the user goes from the control into its binding, then to the profile, then to
// OnValueChanged. Changes made by code run inside an Updating guard, and the handlers test
// Acting() so that they do not take these for the user's. CToolPanel holds the general part,
// CBoundToolPanel the bindings.
constexpr int kResetButtonSide = 24;
// Added after each placed control; AddNumSpin takes it back to join the arrows to their edit.
constexpr int kControlGap = 4;

// The paint-mode list: string ids in list order.
constexpr unsigned kPaintModeStrings[] = { 37905, 37906, 37920, 37907, 37908, 37909, 37910, 37911, 37912, 37913,
    37914, 37915, 37916, 37917, 37918, 37919 };

// One tracker serves the panels together. It is returned by reference so that SetMenuTracker can
// replace it; the built-in one blocks until the menu closes and answers 0 when nothing was chosen.
CToolPanel::MenuTracker& menuTracker()
{
    static CToolPanel::MenuTracker tracker = [](QMenu& menu, QPoint screen) -> unsigned {
        QAction* chosen = menu.exec(screen);
        return chosen ? chosen->data().toUInt() : 0;
    };
    return tracker;
}

} // namespace

// A name's place in the list is the paint mode's value: there are 16 names, matching the 0 to 15
// range bound in BindModeAndOpacity. The string ids are not in numeric order, so sorting them
// would change what stored values mean.
QStringList PaintModeNames()
{
    QStringList names;
    for (unsigned id : kPaintModeStrings)
        names << QString::fromStdString(LoadResCString(id));
    return names;
}

// --- position memory

PanelPositionMemory::PanelPositionMemory(std::string section, std::string xKey, std::string yKey, std::string ySection)
    : section_(std::move(section))
    , xKey_(std::move(xKey))
    , yKey_(std::move(yKey))
    , ySection_(ySection.empty() ? section_ : std::move(ySection))
{
}

void PanelPositionMemory::Load()
{
    x_ = platform::GetProfileInt(section_, xKey_, 0);
    y_ = platform::GetProfileInt(ySection_, yKey_, 0);
}

// Serves two cases: a size of -1 by -1 asks for the remembered place, which is filled in and
// answered with true; any other size reports a move, which may be stored and is answered with
// false.
bool PanelPositionMemory::OnWindowPosChanging(int& x, int& y, int cx, int cy)
{
    if (cx == -1 && cy == -1) {
        x = x_;
        y = y_;
        return true;
    }
    // A place on the screen's top or left edge is how a window reports "no place yet".
    if (x != 0 && y != 0) {
        // Both coordinates must be non-zero, so a window at 0, 300 keeps the place remembered
        // before.
        x_ = x, y_ = y;
        platform::WriteProfileInt(section_, xKey_, x);
        platform::WriteProfileInt(ySection_, yKey_, y);
    }
    return false;
}

// --- the panel

CToolPanel::CToolPanel(unsigned dialogId, std::string section, unsigned tipId, ResetItems reset, QWidget* parent)
    : CToolOptionsPanel(dialogId, parent)
    , section_(std::move(section))
    , tipId_(tipId)
    , resets_(reset)
{
    // A panel stores its tool's options; its push buttons act.
    MarkInputEffect(this, InputEffect::StoresOptions);
    // A panel inside another window has no frame; one without a parent keeps it.
    setWindowFlag(Qt::FramelessWindowHint, parent != nullptr);
    setFixedHeight(kStripHeight);
}

CToolPanel::~CToolPanel() = default;

// Returns the tracker it replaces so that the caller can put it back.
CToolPanel::MenuTracker CToolPanel::SetMenuTracker(MenuTracker tracker)
{
    MenuTracker previous = std::move(menuTracker());
    menuTracker() = std::move(tracker);
    return previous;
}

bool CToolPanel::OnInitDialog()
{
    // DoModal calls this as well, so a panel that is already built must not be built twice.
    if (initialised_)
        return true;
    nextX_ = 2;
    resetButton_ = new QToolButton(this);
    resetButton_->setObjectName(QString::number(IDC_RESET_BUTTON));
    resetButton_->setAutoRaise(true);
    resetButton_->setIconSize(QSize(16, 16));
    Place(resetButton_, kResetButtonSide);
    connect(resetButton_, &QToolButton::clicked, this, [this] { OnCommand(IDC_RESET_BUTTON); });
    UpdateIcon();
    {
        // Held while controls are made and filled, so that the first values shown are not written
        // back as if the user had set them.
        Updating quiet(*this);
        // The controls must exist before InitControls, which reads into the bindings made here and
        // shows them.
        BuildControls();
        CToolOptionsPanel::OnInitDialog();
        // The reset button's help comes from the pop-up tip, not the control's own tip.
        resetButton_->setToolTip({});
        InitControls();
    }
    tip_ = std::make_unique<CPopupTipWnd>();
    tip_->Create(this);
    tip_->AddTool(resetButton_, LPSTR_TEXTCALLBACK, nullptr, IDC_RESET_BUTTON);
    // Direct, because the answer is written into the record through its pointer and must be there
    // when the signal returns.
    connect(tip_.get(), &CPopupTipWnd::NeedText, this,
        [this](platform::UINT id, TOOLTIPTEXTA* record) { AnswerTip(id, record); }, Qt::DirectConnection);
    // A strip with the reset button alone ends at nextX_ 30 and would be 32 wide; it gets 111
    // instead.
    setFixedWidth(std::max(nextX_ + 2, 111));
    initialised_ = true;
    return true;
}

// Leaves the record untouched for another tool or when the panel has no tip, tipId_ being 0.
void CToolPanel::AnswerTip(platform::UINT toolId, TOOLTIPTEXTA* record) const
{
    if (toolId != IDC_RESET_BUTTON || tipId_ == 0)
        return;
    record->hinst = &EngineStringTable();
    // The pointer carries a string id, not an address: together with hinst it names an entry of
    // the string table and must not be read as text.
    record->lpszText = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(tipId_));
}

void CToolPanel::UpdateIcon()
{
    // The button is null until OnInitDialog, which sets the picture itself, so an earlier call
    // does nothing.
    if (resetButton_)
        resetButton_->setIcon(LoadToolPanelIcon(templateId()));
}

// Runs the handler at once, without a queue. The answer is 0 for an unknown message and for a
// reset, refresh or colour that its handler declined.
platform::LRESULT CToolPanel::SendMessage(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam)
{
    switch (message) {
    case WM_RESETTOOLOPTIONS: {
        // Controls moved by the reset must not report back, so the reset code shares and writes
        // its values itself.
        Updating quiet(*this);
        return OnResetToolOptions() ? 1 : 0;
    }
    case WM_REFRESHTOOLOPTIONS:
        return OnRefreshToolOptions() ? 1 : 0;
    case WM_SLIDERCHANGED:
        // A slider moved by code is dropped here, but the message still counts as handled.
        if (Acting())
            OnSliderChanged(static_cast<int>(wParam), static_cast<unsigned>(lParam));
        return 1;
    case WM_REFRESHLIST:
        OnRefreshList();
        return 1;
    case WM_SHOWCOLORINFO:
        return OnShowColorInfo(static_cast<platform::COLORREF>(wParam)) ? 1 : 0;
    default:
        return 0;
    }
}

// The command id travels in each action's data, where the menu tracker finds it. OnCommand deletes
// the menu after use, ahead of the panel that is its parent.
QMenu* CToolPanel::MakeResetMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QString::number(IDR_RESET_MENU));
    menu->addAction("&Reset")->setData(ID_RESET_TOOL);
    menu->addAction("Reset &All")->setData(ID_RESET_ALL_TOOLS);
    return menu;
}

void CToolPanel::OnCommand(unsigned id)
{
    switch (id) {
    case IDC_RESET_BUTTON: {
        // The menu opens with its top left corner at the button's top right corner.
        std::unique_ptr<QMenu> menu(MakeResetMenu());
        const QPoint corner = resetButton_ ? resetButton_->mapToGlobal(QPoint(resetButton_->width(), 0)) : QPoint();
        // 0 means the menu was dismissed. A chosen id comes back through this same switch, so the
        // menu and a direct command take one path.
        if (const unsigned chosen = menuTracker()(*menu, corner))
            OnCommand(chosen);
        return;
    }
    case ID_RESET_TOOL:
        // Reset needs Both, while Reset All works with anything but None and leaves the work to
        // whoever listens to the signal.
        if (resets_ == ResetItems::Both)
            SendMessage(WM_RESETTOOLOPTIONS);
        return;
    case ID_RESET_ALL_TOOLS:
        if (resets_ != ResetItems::None)
            emit resetAllRequested();
        return;
    default:
        OnPanelCommand(id);
        return;
    }
}

int CToolPanel::DoModal()
{
    OnInitDialog();
    // Opens the way out: while modal_ is false, accept, reject and closing leave the panel
    // standing.
    modal_ = true;
    setWindowModality(Qt::ApplicationModal);
    const int result = exec();
    modal_ = false;
    return result == QDialog::Accepted ? 1 : 0;
}

void CToolPanel::accept()
{
    // Inside the tool-options window Enter ends nothing; a modal run needs a way out.
    if (!modal_)
        return;
    OnOK();
    QDialog::accept();
}

void CToolPanel::reject()
{
    if (modal_)
        QDialog::reject();
}

void CToolPanel::closeEvent(QCloseEvent* event)
{
    if (modal_) {
        reject();
        event->accept();
        return;
    }
    // Ignoring the event keeps the panel open, as its place in the tool-options window does not
    // end by closing.
    event->ignore();
}

void CToolPanel::keyPressEvent(QKeyEvent* event)
{
    // The panel has no default button, so Enter would end nothing by itself.
    if (modal_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        accept();
        return;
    }
    CToolOptionsPanel::keyPressEvent(event);
}

// Drops the tip while the panel it was created for still exists.
void CToolPanel::OnPanelDestroying()
{
    tip_.reset();
}

int CToolPanel::ReadInt(const std::string& key, int fallback) const
{
    return platform::GetProfileInt(section_, key, fallback);
}

void CToolPanel::WriteInt(const std::string& key, int value) const { platform::WriteProfileInt(section_, key, value); }

void CToolPanel::WriteString(const std::string& key, const std::string& value) const
{
    platform::WriteProfileString(section_, key, value);
}

// Any link of the chain may be missing: no windows, no main frame, no active document, or a view
// of another kind. Each gives false and the command is not sent.
bool CToolPanel::ForwardToActiveView(unsigned command)
{
    QtEngineWindowHost* windows = EngineWindows();
    CMainFrame* frame = windows ? windows->mainFrame() : nullptr;
    CDockChildWnd* child = frame ? frame->ActiveDocumentFrame() : nullptr;
    auto* view = child ? qobject_cast<CImageObjectView*>(child->activeView()) : nullptr;
    if (!view)
        return false;
    // A command the view does not handle itself (the text panel's Shadow) belongs to its document.
    view->OnViewCommand(command);
    // The click took the focus to the panel; this gives it back to the view.
    view->setFocus();
    return true;
}

// --- the strip

void CToolPanel::Place(QWidget* widget, int width)
{
    // A label's mnemonic leads to the control placed after it.
    if (pendingBuddy_ && !qobject_cast<QLabel*>(widget))
        pendingBuddy_->setBuddy(widget);
    // Cleared for labels too, so a mnemonic reaches only the control placed directly after its
    // label.
    pendingBuddy_ = nullptr;
    // At most two less than the strip, which leaves a pixel above and below a tall control once it
    // is centred.
    const int height = std::min(widget->sizeHint().height(), kStripHeight - 2);
    widget->setGeometry(nextX_, (kStripHeight - height) / 2, width, height);
    nextX_ += width + kControlGap;
}

QLabel* CToolPanel::AddLabel(int id, const QString& text)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(QString::number(id));
    Place(label, label->sizeHint().width());
    // Set after Place, which clears it; the other order would lose the label.
    if (text.contains('&'))
        pendingBuddy_ = label;
    return label;
}

QCheckBox* CToolPanel::AddCheck(unsigned id, const QString& text)
{
    auto* check = new QCheckBox(text, this);
    check->setObjectName(QString::number(id));
    Place(check, check->sizeHint().width());
    return check;
}

QRadioButton* CToolPanel::AddRadio(unsigned id, const QString& text)
{
    auto* radio = new QRadioButton(text, this);
    radio->setObjectName(QString::number(id));
    Place(radio, radio->sizeHint().width());
    return radio;
}

QComboBox* CToolPanel::AddCombo(unsigned id, int width)
{
    auto* combo = new QComboBox(this);
    combo->setObjectName(QString::number(id));
    Place(combo, width);
    return combo;
}

QComboBox* CToolPanel::AddPaintModeCombo(unsigned id)
{
    QComboBox* combo = AddCombo(id, 112);
    // The list is filled before Bind connects the combo, so the index change this causes is not
    // reported.
    combo->addItems(PaintModeNames());
    return combo;
}

platform::wcSliderButton* CToolPanel::AddSliderEdit(unsigned id, int minimum, int maximum, int width)
{
    // The editor's slider edit: its pop-up opens at the edit, not under the mouse.
    auto* edit = new wcSliderButton(this);
    edit->setObjectName(QString::number(id));
    edit->SetRange(minimum, maximum);
    Place(edit, width);
    // Goes through SendMessage, so a slider move meets the same Acting() test as a message sent
    // from elsewhere.
    connect(edit, &platform::wcSliderButton::sliderMoved, this, [this](int value, int control) {
        SendMessage(WM_SLIDERCHANGED, static_cast<platform::WPARAM>(value), static_cast<platform::LPARAM>(control));
    });
    return edit;
}

platform::CNumEdit* CToolPanel::AddNumEdit(unsigned id, int width)
{
    auto* edit = new platform::CNumEdit(this);
    edit->setObjectName(QString::number(id));
    Place(edit, width);
    return edit;
}

platform::CNumSpinCtrl* CToolPanel::AddNumSpin(unsigned id, platform::CNumEdit* buddy)
{
    auto* spin = new platform::CNumSpinCtrl(this);
    spin->setObjectName(QString::number(id));
    spin->SetBuddy(buddy);
    // The arrows sit against the edit's right edge.
    nextX_ -= kControlGap;
    Place(spin, 14);
    return spin;
}

// Advances the strip without a widget. The caller places its own control in the box, and a waiting
// label keeps waiting because Place is not called.
QRect CToolPanel::ReserveBox(int width, int height)
{
    const QRect box(nextX_, (kStripHeight - height) / 2, width, height);
    nextX_ += width + kControlGap;
    return box;
}

} // namespace engine

namespace engine {

// --- panels bound to their section

CBoundToolPanel::Binding* CBoundToolPanel::find(const std::string& key)
{
    // The first binding of a key wins. The pointer goes into a vector, so it must not be kept
    // across another Bind or BindValue.
    for (Binding& each : bindings_)
        if (each.key == key)
            return &each;
    return nullptr;
}

const CBoundToolPanel::Binding* CBoundToolPanel::find(const std::string& key) const
{
    // The cast only shares the loop; the result is const again.
    return const_cast<CBoundToolPanel*>(this)->find(key);
}

// An unbound key answers 0, which cannot be told from a real 0.
int CBoundToolPanel::Value(const std::string& key) const
{
    const Binding* binding = find(key);
    return binding ? binding->value : 0;
}

// Changes the member alone, without clamping. The control follows with ShowValues and the profile
// with WriteKeys; an unbound key is ignored.
void CBoundToolPanel::SetValue(const std::string& key, int value)
{
    if (Binding* binding = find(key))
        binding->value = value;
}

void CBoundToolPanel::BindModeAndOpacity(bool withMode)
{
    if (withMode) {
        AddLabel(1683, "Mode:");
        Bind(AddPaintModeCombo(), "paint mode", 0, 0, 15);
    }
    AddLabel(1439, "&Opacity:");
    Bind(AddSliderEdit(1426), "opacity", 100, 0, 100);
}

// The ratio is stored as text, since the integer bindings cannot hold a fraction.
std::string FormatRoundRatio(double ratio)
{
    return platform::FormatFixedField(ratio, 2, 6);
}

namespace {

// The largest round ratio the edit takes: far past any shape's own sides.
constexpr float kLargestRatio = 100.0f;

} // namespace

void CBoundToolPanel::AddRoundRatio()
{
    AddLabel(-1, "Round ratio:");
    ratioEdit_ = AddNumEdit(1577, 48);
    ratioEdit_->SetRange(0.0f, kLargestRatio);
    ratioSpin_ = AddNumSpin(1265, ratioEdit_);
    ratioSpin_->SetDelta(0.1f);
    ratioSpin_->SetRange(0.0f, kLargestRatio);
    // Connected after the ranges are set, so setting up the edit cannot be taken for typing.
    connect(ratioEdit_, &QLineEdit::textChanged, this, [this] { roundRatioEdited(); });
}

QWidget* CBoundToolPanel::RoundRatioEdit() const { return ratioEdit_; }

QWidget* CBoundToolPanel::RoundRatioSpin() const { return ratioSpin_; }

void CBoundToolPanel::LoadRoundRatio()
{
    ratio_ = ReadProfileReal(Section(), "round ratio", 1.0, 0.0, kLargestRatio);
    {
        // The guard ends before OnRoundRatioChanged: only the filling of the edit is to be silent,
        // and the derived panel must still learn the ratio.
        Updating quiet(*this);
        ratioSpin_->SetPos(static_cast<float>(ratio_));
    }
    OnRoundRatioChanged(ratio_);
}

void CBoundToolPanel::ResetRoundRatio()
{
    ratio_ = 1.0;
    {
        Updating quiet(*this);
        ratioSpin_->SetPos(1.0f);
        ratioEdit_->SetValue(1.0f);
    }
    // Called and written here by hand, because roundRatioEdited returns early while the guard is
    // held.
    OnRoundRatioChanged(ratio_);
    WriteString("round ratio", FormatRoundRatio(ratio_));
}

void CBoundToolPanel::roundRatioEdited()
{
    // Runs at every keystroke, so text that CheckText does not pass is left alone and the last
    // ratio stays.
    if (!Acting() || ratioEdit_->CheckText() != 0)
        return;
    TakeValues();
    ratio_ = ratioEdit_->GetValue();
    OnRoundRatioChanged(ratio_);
    WriteString("round ratio", FormatRoundRatio(ratio_));
}

// A value without a control: ReadValues clamps it like the others, while ShowValues and TakeValues
// pass it by because the casts of null fail.
void CBoundToolPanel::BindValue(const std::string& key, int fallback, int minimum, int maximum)
{
    bindings_.push_back(Binding { key, nullptr, fallback, fallback, minimum, maximum });
}

void CBoundToolPanel::Bind(QWidget* control, const std::string& key, int fallback, int minimum, int maximum)
{
    bindings_.push_back(Binding { key, control, fallback, fallback, minimum, maximum });
    // clicked comes from the user alone, but a combo also reports an index set by code, which
    // controlChanged drops under the guard. A slider edit needs no connection, since AddSliderEdit
    // made it; it just takes the binding's range.
    if (auto* check = qobject_cast<QCheckBox*>(control))
        connect(check, &QCheckBox::clicked, this, [this, key] { controlChanged(key); });
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        connect(combo, &QComboBox::currentIndexChanged, this, [this, key] { controlChanged(key); });
    else if (auto* slider = qobject_cast<platform::wcSliderButton*>(control))
        slider->SetRange(minimum, maximum);
}

void CBoundToolPanel::ReadValues(std::initializer_list<const char*> order)
{
    auto read = [this](Binding& binding) {
        const int stored = ReadInt(binding.key, binding.fallback);
        // A stored value out of range is pulled to the nearest end: opacity 250 becomes 100 and -5
        // becomes 0. The profile keeps the old number until the key is written.
        binding.value = std::clamp(stored, binding.minimum, binding.maximum);
    };
    // An empty list means every binding; a list reads just the named keys, in its order, and skips
    // unbound ones.
    if (order.size() == 0) {
        for (Binding& binding : bindings_)
            read(binding);
        return;
    }
    for (const char* key : order)
        if (Binding* binding = find(key))
            read(*binding);
}

void CBoundToolPanel::ShowValues()
{
    Updating quiet(*this);
    for (Binding& binding : bindings_) {
        if (auto* check = qobject_cast<QCheckBox*>(binding.control))
            check->setChecked(binding.value != 0);
        else if (auto* combo = qobject_cast<QComboBox*>(binding.control))
            combo->setCurrentIndex(binding.value);
        else if (auto* slider = qobject_cast<platform::wcSliderButton*>(binding.control))
            slider->SetPos(binding.value);
    }
    // Still under the guard, so what a derived panel shows here is silent too.
    ShowExtra();
}

void CBoundToolPanel::TakeValues()
{
    for (Binding& binding : bindings_) {
        if (auto* check = qobject_cast<QCheckBox*>(binding.control)) {
            binding.value = check->isChecked() ? 1 : 0;
        } else if (auto* combo = qobject_cast<QComboBox*>(binding.control)) {
            // A combo with nothing chosen has index -1; the member keeps its value.
            if (combo->currentIndex() >= 0)
                binding.value = combo->currentIndex();
        } else if (auto* slider = qobject_cast<platform::wcSliderButton*>(binding.control)) {
            // A text that is no value in range keeps the member, as the edit keeps its value.
            if (slider->Validate() == 0)
                binding.value = slider->GetPos();
        }
    }
    TakeExtra();
}

// Writes the members, not what the controls show, so values set by SetValue must be set before
// this.
void CBoundToolPanel::WriteKeys(std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        WriteInt(key, Value(key));
}

void CBoundToolPanel::InitControls()
{
    ReadValues();
    ShowValues();
}

void CBoundToolPanel::controlChanged(const std::string& key)
{
    if (!Acting())
        return;
    // Reads back the whole panel, though just the changed key is written. The hook comes last and
    // finds the new value both in the binding and in the profile.
    TakeValues();
    WriteInt(key, Value(key));
    OnValueChanged(key);
}

void CBoundToolPanel::OnSliderChanged(int value, unsigned controlId)
{
    for (Binding& binding : bindings_) {
        // The slider is known by the number in its object name, so ids must differ within a panel.
        // Bindings without a control are skipped, and an unknown id changes nothing.
        if (binding.control && binding.control->objectName().toUInt() == controlId) {
            binding.value = value;
            WriteInt(binding.key, value);
            OnValueChanged(binding.key);
            return;
        }
    }
}

} // namespace engine
