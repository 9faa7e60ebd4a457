// What every tool-option panel shares.
#include "engine/dialogs/ui/ToolPanel.h"

#include "engine/core/ProfileValues.h"
#include "engine/core/Utilities.h"
#include "engine/dialogs/ui/CPopupTipWnd.h"
#include "engine/document/ColorTable.h"
#include "engine/res/strings.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/EngineWindows.h"
#include "engine/ui/FrameCommands.h"
#include "platform/profile.h"
#include "platform/ui/numedit.h"
#include "platform/ui/slideredit.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>
#include <cstdint>
#include <iomanip>
#include <locale>
#include <sstream>

namespace engine {

namespace {

constexpr int kResetButtonSide = 24;
constexpr int kControlGap = 4;

// The paint-mode list: string ids in list order.
constexpr unsigned kPaintModeStrings[] = { 37905, 37906, 37920, 37907, 37908, 37909, 37910, 37911, 37912, 37913,
    37914, 37915, 37916, 37917, 37918, 37919 };

CToolPanel::MenuTracker& menuTracker()
{
    static CToolPanel::MenuTracker tracker = [](QMenu& menu, QPoint screen) -> unsigned {
        QAction* chosen = menu.exec(screen);
        return chosen ? chosen->data().toUInt() : 0;
    };
    return tracker;
}

// The tool pictures, drawn in 16 by 16 pixels; indexes as the tool image list numbers them.
void drawToolPicture(QPainter& p, int index)
{
    const QPen ink(QColor(32, 32, 32), 1.2);
    p.setPen(ink);
    p.setBrush(Qt::NoBrush);
    const QPen dashed(QColor(32, 32, 32), 1, Qt::DashLine);
    switch (index) {
    case 0: // pick: a dropper
        p.drawLine(3, 13, 10, 6);
        p.setBrush(QColor(32, 32, 32));
        p.drawEllipse(QRectF(9, 2, 5, 5));
        break;
    case 1: // hand
        p.setBrush(QColor(240, 210, 170));
        p.drawRoundedRect(QRectF(4, 6, 8, 8), 2, 2);
        for (int f = 0; f < 4; ++f)
            p.drawLine(5 + 2 * f, 6, 5 + 2 * f, 2 + (f == 0 || f == 3 ? 2 : 0));
        break;
    case 2: // rectangle marquee
        p.setPen(dashed);
        p.drawRect(2, 3, 12, 10);
        break;
    case 3: // rounded marquee
        p.setPen(dashed);
        p.drawRoundedRect(QRectF(2, 3, 12, 10), 4, 4);
        break;
    case 4: // elliptic marquee
        p.setPen(dashed);
        p.drawEllipse(QRectF(2, 3, 12, 10));
        break;
    case 5: { // lasso
        QPainterPath loop;
        loop.moveTo(4, 12);
        loop.cubicTo(-2, 4, 10, -1, 14, 5);
        loop.cubicTo(16, 10, 8, 11, 6, 9);
        p.drawPath(loop);
        p.drawLine(4, 12, 3, 15);
        break;
    }
    case 6: { // polygon lasso
        const QPointF corners[] = { { 2, 12 }, { 5, 3 }, { 13, 2 }, { 14, 10 }, { 8, 14 } };
        p.drawPolygon(corners, 5);
        break;
    }
    case 7: // scissors
        p.drawEllipse(QRectF(2, 10, 4, 4));
        p.drawEllipse(QRectF(10, 10, 4, 4));
        p.drawLine(5, 10, 12, 2);
        p.drawLine(11, 10, 4, 2);
        break;
    case 8: // fuzzy select: a wand with a spark
        p.drawLine(2, 14, 10, 6);
        p.drawLine(12, 1, 12, 7);
        p.drawLine(9, 4, 15, 4);
        break;
    case 9: { // path
        QPainterPath path;
        path.moveTo(2, 13);
        path.cubicTo(4, 2, 12, 14, 14, 3);
        p.drawPath(path);
        p.setBrush(QColor(32, 32, 32));
        p.drawRect(1, 12, 2, 2);
        p.drawRect(13, 2, 2, 2);
        break;
    }
    case 10: // move: four arrows
        p.drawLine(8, 1, 8, 15);
        p.drawLine(1, 8, 15, 8);
        p.drawLine(8, 1, 6, 3), p.drawLine(8, 1, 10, 3);
        p.drawLine(8, 15, 6, 13), p.drawLine(8, 15, 10, 13);
        p.drawLine(1, 8, 3, 6), p.drawLine(1, 8, 3, 10);
        p.drawLine(15, 8, 13, 6), p.drawLine(15, 8, 13, 10);
        break;
    case 11: // crop
        p.drawLine(4, 1, 4, 12), p.drawLine(4, 12, 15, 12);
        p.drawLine(1, 4, 12, 4), p.drawLine(12, 4, 12, 15);
        break;
    case 12: // scale
        p.drawRect(2, 6, 8, 8);
        p.setPen(dashed);
        p.drawRect(2, 2, 12, 12);
        break;
    case 13: // rotate
        p.drawArc(QRectF(2, 2, 12, 12), 30 * 16, 280 * 16);
        p.drawLine(13, 4, 13, 8), p.drawLine(13, 8, 9, 8);
        break;
    case 14: { // skew
        const QPointF corners[] = { { 5, 3 }, { 15, 3 }, { 11, 13 }, { 1, 13 } };
        p.drawPolygon(corners, 4);
        break;
    }
    case 15: { // text
        QFont font = p.font();
        font.setPixelSize(14);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, "T");
        break;
    }
    case 16: { // gradient
        QLinearGradient ramp(2, 0, 14, 0);
        ramp.setColorAt(0, Qt::black);
        ramp.setColorAt(1, Qt::white);
        p.setBrush(ramp);
        p.drawRect(2, 3, 12, 10);
        break;
    }
    case 17: { // fill: a tipped bucket and a drop
        const QPointF bucket[] = { { 3, 6 }, { 9, 2 }, { 13, 8 }, { 7, 12 } };
        p.setBrush(QColor(200, 200, 200));
        p.drawPolygon(bucket, 4);
        p.setBrush(QColor(40, 80, 200));
        p.drawEllipse(QRectF(12, 10, 3, 4));
        break;
    }
    case 18: p.drawLine(2, 14, 14, 2); break; // line
    case 19: p.drawRect(2, 3, 12, 10); break; // rectangle
    case 20: p.drawRoundedRect(QRectF(2, 3, 12, 10), 4, 4); break; // rounded rectangle
    case 21: p.drawEllipse(QRectF(2, 3, 12, 10)); break; // ellipse
    case 22: { // curve
        QPainterPath curve;
        curve.moveTo(2, 12);
        curve.cubicTo(5, 0, 10, 16, 14, 4);
        p.drawPath(curve);
        break;
    }
    case 23: // pencil
        p.drawLine(3, 13, 12, 4);
        p.drawLine(5, 14, 14, 5);
        p.drawLine(3, 13, 2, 15), p.drawLine(2, 15, 5, 14);
        break;
    case 24: // air brush: a nozzle and a spray
        p.drawRect(8, 6, 6, 4);
        for (int dot = 0; dot < 5; ++dot)
            p.drawPoint(2 + (dot * 3) % 5, 4 + dot * 2);
        break;
    case 25: // brush
        p.drawLine(14, 2, 7, 9);
        p.setBrush(QColor(32, 32, 32));
        p.drawEllipse(QRectF(2, 9, 6, 5));
        break;
    case 26: { // eraser
        const QPointF block[] = { { 2, 11 }, { 9, 4 }, { 14, 8 }, { 7, 15 } };
        p.setBrush(QColor(240, 170, 180));
        p.drawPolygon(block, 4);
        break;
    }
    case 27: // blur: a drop
        p.setBrush(QColor(120, 160, 220));
        p.drawEllipse(QRectF(4, 6, 8, 8));
        p.drawLine(8, 1, 5, 7), p.drawLine(8, 1, 11, 7);
        break;
    case 28: { // sharpen: a cone
        const QPointF cone[] = { { 8, 1 }, { 13, 14 }, { 3, 14 } };
        p.drawPolygon(cone, 3);
        break;
    }
    case 29: // smudge: a finger
        p.drawRoundedRect(QRectF(6, 1, 5, 12), 2, 2);
        p.drawLine(3, 15, 13, 15);
        break;
    case 30: // dodge: a paddle
        p.drawEllipse(QRectF(6, 1, 8, 8));
        p.drawLine(7, 8, 2, 14);
        break;
    case 31: // burn: a hand making a hole
        p.setBrush(QColor(240, 210, 170));
        p.drawEllipse(QRectF(2, 3, 12, 10));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(7, 7, 3, 3));
        break;
    case 32: // clone: a stamp
        p.drawRect(3, 11, 10, 3);
        p.drawRect(6, 4, 4, 7);
        p.drawEllipse(QRectF(5, 1, 6, 4));
        break;
    case 33: // red eye
        p.drawEllipse(QRectF(1, 4, 14, 8));
        p.setBrush(QColor(220, 20, 20));
        p.drawEllipse(QRectF(5, 5, 6, 6));
        break;
    case 34: // measure: a ruler
        p.drawRect(1, 5, 14, 6);
        for (int tick = 3; tick < 15; tick += 3)
            p.drawLine(tick, 5, tick, 8);
        break;
    case 35: // zoom: a lens
        p.drawEllipse(QRectF(2, 2, 9, 9));
        p.drawLine(10, 10, 14, 14);
        break;
    default: break;
    }
}

} // namespace

QIcon LoadToolPanelIcon(unsigned dialogId)
{
    const int index = ToolPanelImageIndex(dialogId);
    if (index < 0)
        return {};
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    drawToolPicture(painter, index);
    painter.end();
    return QIcon(picture);
}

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

bool PanelPositionMemory::OnWindowPosChanging(int& x, int& y, int cx, int cy)
{
    if (cx == -1 && cy == -1) {
        x = x_;
        y = y_;
        return true;
    }
    // A place on the screen's top or left edge is how a window reports "no place yet".
    if (x != 0 && y != 0) {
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
    setWindowFlag(Qt::FramelessWindowHint, parent != nullptr);
    setFixedHeight(kStripHeight);
}

CToolPanel::~CToolPanel() = default;

CToolPanel::MenuTracker CToolPanel::SetMenuTracker(MenuTracker tracker)
{
    MenuTracker previous = std::move(menuTracker());
    menuTracker() = std::move(tracker);
    return previous;
}

bool CToolPanel::OnInitDialog()
{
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
        Updating quiet(*this);
        BuildControls();
        CToolOptionsPanel::OnInitDialog();
        // The reset button's help comes from the pop-up tip, not the control's own tip.
        resetButton_->setToolTip({});
        InitControls();
    }
    tip_ = std::make_unique<CPopupTipWnd>();
    tip_->Create(this);
    tip_->AddTool(resetButton_, LPSTR_TEXTCALLBACK, nullptr, IDC_RESET_BUTTON);
    connect(tip_.get(), &CPopupTipWnd::NeedText, this,
        [this](platform::UINT id, TOOLTIPTEXTA* record) { AnswerTip(id, record); }, Qt::DirectConnection);
    setFixedWidth(std::max(nextX_ + 2, 111));
    initialised_ = true;
    return true;
}

void CToolPanel::AnswerTip(platform::UINT toolId, TOOLTIPTEXTA* record) const
{
    if (toolId != IDC_RESET_BUTTON || tipId_ == 0)
        return;
    record->hinst = &EngineStringTable();
    record->lpszText = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(tipId_));
}

void CToolPanel::UpdateIcon()
{
    if (resetButton_)
        resetButton_->setIcon(LoadToolPanelIcon(templateId()));
}

platform::LRESULT CToolPanel::SendMessage(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam)
{
    switch (message) {
    case WM_RESETTOOLOPTIONS: {
        Updating quiet(*this);
        return OnResetToolOptions() ? 1 : 0;
    }
    case WM_REFRESHTOOLOPTIONS:
        return OnRefreshToolOptions() ? 1 : 0;
    case WM_SLIDERCHANGED:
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
        if (const unsigned chosen = menuTracker()(*menu, corner))
            OnCommand(chosen);
        return;
    }
    case ID_RESET_TOOL:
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

bool CToolPanel::ForwardToActiveView(unsigned command)
{
    QtEngineWindowHost* windows = EngineWindows();
    CMainFrame* frame = windows ? windows->mainFrame() : nullptr;
    CDockChildWnd* child = frame ? frame->ActiveDocumentFrame() : nullptr;
    auto* view = child ? qobject_cast<CImageObjectView*>(child->activeView()) : nullptr;
    if (!view)
        return false;
    view->OnCommand(command);
    view->setFocus();
    return true;
}

// --- the strip

void CToolPanel::Place(QWidget* widget, int width)
{
    // A label's mnemonic leads to the control placed after it.
    if (pendingBuddy_ && !qobject_cast<QLabel*>(widget))
        pendingBuddy_->setBuddy(widget);
    pendingBuddy_ = nullptr;
    const int height = std::min(widget->sizeHint().height(), kStripHeight - 2);
    widget->setGeometry(nextX_, (kStripHeight - height) / 2, width, height);
    nextX_ += width + kControlGap;
}

QLabel* CToolPanel::AddLabel(int id, const QString& text)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(QString::number(id));
    Place(label, label->sizeHint().width());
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
    combo->addItems(PaintModeNames());
    return combo;
}

platform::wcSliderButton* CToolPanel::AddSliderEdit(unsigned id, int minimum, int maximum, int width)
{
    auto* edit = new platform::wcSliderButton(this);
    edit->setObjectName(QString::number(id));
    edit->SetRange(minimum, maximum);
    Place(edit, width);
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
    for (Binding& each : bindings_)
        if (each.key == key)
            return &each;
    return nullptr;
}

const CBoundToolPanel::Binding* CBoundToolPanel::find(const std::string& key) const
{
    return const_cast<CBoundToolPanel*>(this)->find(key);
}

int CBoundToolPanel::Value(const std::string& key) const
{
    const Binding* binding = find(key);
    return binding ? binding->value : 0;
}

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

std::string FormatRoundRatio(double ratio)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(2) << ratio;
    std::string text = out.str();
    if (text.size() < 6)
        text.append(6 - text.size(), ' ');
    return text;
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
    connect(ratioEdit_, &QLineEdit::textChanged, this, [this] { roundRatioEdited(); });
}

QWidget* CBoundToolPanel::RoundRatioEdit() const { return ratioEdit_; }

QWidget* CBoundToolPanel::RoundRatioSpin() const { return ratioSpin_; }

void CBoundToolPanel::LoadRoundRatio()
{
    ratio_ = ReadProfileReal(Section(), "round ratio", 1.0, 0.0, kLargestRatio);
    {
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
    OnRoundRatioChanged(ratio_);
    WriteString("round ratio", FormatRoundRatio(ratio_));
}

void CBoundToolPanel::roundRatioEdited()
{
    if (!Acting() || ratioEdit_->CheckText() != 0)
        return;
    TakeValues();
    ratio_ = ratioEdit_->GetValue();
    OnRoundRatioChanged(ratio_);
    WriteString("round ratio", FormatRoundRatio(ratio_));
}

void CBoundToolPanel::BindValue(const std::string& key, int fallback, int minimum, int maximum)
{
    bindings_.push_back(Binding { key, nullptr, fallback, fallback, minimum, maximum });
}

void CBoundToolPanel::Bind(QWidget* control, const std::string& key, int fallback, int minimum, int maximum)
{
    bindings_.push_back(Binding { key, control, fallback, fallback, minimum, maximum });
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
        binding.value = std::clamp(stored, binding.minimum, binding.maximum);
    };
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
    ShowExtra();
}

void CBoundToolPanel::TakeValues()
{
    for (Binding& binding : bindings_) {
        if (auto* check = qobject_cast<QCheckBox*>(binding.control)) {
            binding.value = check->isChecked() ? 1 : 0;
        } else if (auto* combo = qobject_cast<QComboBox*>(binding.control)) {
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
    TakeValues();
    WriteInt(key, Value(key));
    OnValueChanged(key);
}

void CBoundToolPanel::OnSliderChanged(int value, unsigned controlId)
{
    for (Binding& binding : bindings_) {
        if (binding.control && binding.control->objectName().toUInt() == controlId) {
            binding.value = value;
            WriteInt(binding.key, value);
            OnValueChanged(binding.key);
            return;
        }
    }
}

} // namespace engine
