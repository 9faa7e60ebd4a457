// The Darkroom bar over the dark room's adjustments: the controls only show and pass on values;
// the adjustments, the commit and the undo live with TheDarkRoom.
#include "engine/dialogs/ui/CDarkRoomBar.h"

#include "engine/core/Utilities.h"
#include "engine/dialogs/document/DarkRoomAdjustments.h"
#include "engine/document/AdjustmentTools.h"
#include "engine/res/resource.h"
#include "engine/ui/AdjustmentInputGuard.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/EngineWindows.h"
#include "platform/ui/screenpixel.h"
#include "engine/ui/ServiceWindowsQt.h"
#include "platform/numbertext.h"
#include "platform/profile.h"
#include "platform/ui/numedit.h"
#include "platform/ui/percentagectrl.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace engine {

namespace {

// A COLORREF keeps red in the low byte and blue in the high one, so this is red 0xC6, green 0xCE,
// blue 0xEF: a light blue for the part of a bar up to the value.
constexpr platform::COLORREF kValueColour = 0xEFCEC6;
constexpr platform::COLORREF kRemainderColour = 0xC0C0C0;

// Per value: edit, spin, bar, label, and the name beside the bar with its tooltips.
struct ValueControls {
    // Control ids. OnInitDialogBar turns each into the object name of its widget, written as a
    // decimal number.
    int edit, spin, bar, label;
    // When null, no name is placed and the label takes the first four columns of its row instead
    // of the fourth alone.
    const char* name;
    unsigned barTip, spinTip;
};
// Indexed by the dark room's value number, the same index as DarkRoomAxisOf, values and labels, so
// the rows must keep that order. The order on screen is set separately by the loop in
// OnInitDialogBar.
constexpr ValueControls kControls[kDarkRoomValueCount] = {
    { 1309, 1637, 1648, 1689, "Red", res::IDS_TIP_CYAN_RED_BAR, res::IDS_TIP_CYAN_RED_SPIN },
    { 1310, 1638, 1651, 1690, "Green", res::IDS_TIP_MAGENTA_GREEN_BAR, res::IDS_TIP_MAGENTA_GREEN_SPIN },
    { 1311, 1639, 1652, 1691, "Blue", res::IDS_TIP_YELLOW_BLUE_BAR, res::IDS_TIP_YELLOW_BLUE_SPIN },
    { 1312, 1640, 1645, 1692, "Brightness", res::IDS_TIP_BRIGHTNESS_BAR, res::IDS_TIP_BRIGHTNESS_SPIN },
    { 1313, 1641, 1646, 1693, "Contrast", res::IDS_TIP_CONTRAST_BAR, res::IDS_TIP_CONTRAST_SPIN },
    { 1314, 1642, 1647, 1694, "Hue", res::IDS_TIP_HUE_BAR, res::IDS_TIP_HUE_SPIN },
    { 1315, 1643, 1649, 1695, "Saturation", res::IDS_TIP_SATURATION_BAR, res::IDS_TIP_SATURATION_SPIN },
    { 1316, 1644, 1650, 1696, "Luminosity", res::IDS_TIP_LUMINOSITY_BAR, res::IDS_TIP_LUMINOSITY_SPIN },
    { 1317, 1678, 1653, 1462, nullptr, res::IDS_TIP_BACKLIGHTING_BAR, res::IDS_TIP_BACKLIGHTING_SPIN },
    { 1318, 1679, 1654, 1463, nullptr, res::IDS_TIP_FILL_FLASH_BAR, res::IDS_TIP_FILL_FLASH_SPIN },
};

// The one-click buttons: id, face, the command it gives (0: handled by the bar), tooltip.
struct CommandButton {
    int id;
    const char* face;
    unsigned command;
    unsigned tip;
};
// Row order is screen order: OnInitDialogBar fills the grid from here, five buttons to a line.
constexpr CommandButton kButtons[] = {
    { 1620, "L", 8794, res::IDS_TIP_AUTO_LEVEL },
    { 1669, "A", 43784, res::IDS_TIP_AUTO_CONTRAST },
    { 1617, "E", 43717, res::IDS_TIP_REDUCE_NOISE },
    { 1633, "S", 8828, res::IDS_TIP_SMART_SHARPEN },
    { 1540, "C", 33017, 48051 },
    { 1619, "E", 43696, res::IDS_TIP_EQUALIZE },
    { 1713, "B", 0, res::IDS_TIP_OLD_PHOTO },
    { 1632, "G", 32814, res::IDS_TIP_BLACK_WHITE },
    { 1618, "C", 32807, 0 },
    { 1626, "C", 0, res::IDS_TIP_COLOR_CAST },
};

// Walks from the engine's windows to the view of the current document window. Each step may be
// missing, and so may a child that is a CDockChildWnd; the result is then null, which callers must
// test.
CImageObjectView* activeEditingView()
{
    QtEngineWindowHost* windows = EngineWindows();
    CMainFrame* frame = windows ? windows->mainFrame() : nullptr;
    // The current subwindow, unlike the active one, stays set while another application has the
    // focus.
    QMdiSubWindow* child = frame && frame->mdiClient() ? frame->mdiClient()->currentSubWindow() : nullptr;
    auto* dock = qobject_cast<CDockChildWnd*>(child);
    return dock ? dock->view() : nullptr;
}

// The document is taken from the view itself, so the two of a target belong together. Without an
// editing view the target is empty.
DarkRoomTarget activeTarget()
{
    CImageObjectView* view = activeEditingView();
    return view ? DarkRoomTarget { &view->GetDocument(), view } : DarkRoomTarget {};
}

// Id 0 stands for no text. The empty string it gives leaves a button without a tooltip, as for
// button 1618.
QString text(unsigned id)
{
    return id ? QString::fromStdString(LoadResCString(id)) : QString();
}

} // namespace

// Makes no controls; OnInitDialogBar does that later, and until then ShowValues returns at once.
CDarkRoomBar::CDarkRoomBar(QWidget* parent)
    : CInitDialogBar(IDD_DARK_ROOM, parent)
{
    // The bar commits its pending move itself when another of its kinds is moved.
    MarkInputEffect(this, InputEffect::SettlesItself);
    setWindowTitle("Darkroom");
}

// The callback captures this bar, so it has to be cleared before the bar is gone, or the next
// reset would call into a destroyed object.
CDarkRoomBar::~CDarkRoomBar()
{
    TheDarkRoom().controlsReset = nullptr;
}

// Builds the controls from the two tables, connects them, and only then registers the reset
// callback and shows the dark room's values. Widgets are children of the face, which SetContent
// puts into the bar.
bool CDarkRoomBar::OnInitDialogBar()
{
    DarkRoomAdjustments& room = TheDarkRoom();
    auto* face = new QWidget(this);
    auto* layout = new QGridLayout(face);
    layout->setSpacing(2);
    int row = 0;
    int column = 0;
    for (const CommandButton& b : kButtons) {
        auto* button = new QToolButton(face);
        button->setObjectName(QString::number(b.id));
        button->setText(b.face);
        button->setFixedSize(22, 22);
        button->setToolTip(text(b.tip));
        layout->addWidget(button, row, column++);
        // The ten buttons fill two lines exactly, leaving row 2, column 0 for the "Interactive"
        // line. With a count not divisible by five, the last buttons would share their row with
        // that line.
        if (column == 5)
            ++row, column = 0;
        // The two buttons without a command are told apart by id, not by their command 0. A new
        // row with command 0 needs a branch here too, or 0 would be passed to OnCommandButton.
        if (b.id == 1626)
            connect(button, &QToolButton::clicked, this, &CDarkRoomBar::StartPick);
        else if (b.id == 1713)
            connect(button, &QToolButton::clicked, this, [] { TheDarkRoom().OldPhoto(); });
        else
            connect(button, &QToolButton::clicked, this, [this, command = b.command] { OnCommandButton(command); });
    }
    interactiveCheck = new QCheckBox("Interactive", face);
    interactiveCheck->setObjectName("1714");
    interactiveCheck->setToolTip(text(res::IDS_TIP_INTERACTIVE));
    previewButton = new QToolButton(face);
    previewButton->setObjectName("1366");
    previewButton->setText("C");
    previewButton->setToolTip(text(res::IDS_TIP_PREVIEW_NOW));
    undoButton = new QToolButton(face);
    undoButton->setObjectName("1298");
    undoButton->setText("C");
    undoButton->setToolTip(text(res::IDS_TIP_UNDO_ADJUSTMENT));
    layout->addWidget(interactiveCheck, row, 0, 1, 3);
    layout->addWidget(previewButton, row, 3);
    layout->addWidget(undoButton, row++, 4);

    // The order on screen, from top to bottom. Each v is still the value number, so the arrays are
    // filled by index and not by position.
    for (int v : { kBacklightingAmount, kFillFlashAmount, kBrightness, kContrast, kCyanRed, kMagentaGreen, kYellowBlue,
             kHue, kSaturation, kLuminosity }) {
        const ValueControls& c = kControls[v];
        const DarkRoomAxis& axis = DarkRoomAxisOf(v);
        auto* label = new QLabel(face);
        label->setObjectName(QString::number(c.label));
        auto* edit = new QLineEdit("0", face);
        edit->setObjectName(QString::number(c.edit));
        edit->hide(); // the spin's buddy, never typed in
        auto* spin = new platform::CIntSpinButton(edit, face);
        spin->setObjectName(QString::number(c.spin));
        spin->SetRange(axis.minimum, axis.maximum);
        spin->setFixedSize(16, 22);
        spin->setToolTip(text(c.spinTip));
        auto* bar = new platform::CPercentageCtrl(face);
        bar->setObjectName(QString::number(c.bar));
        bar->setFixedHeight(12);
        bar->SetStyle(0);
        // Two segments make up the bar: the value's distance from the low end, then the rest up to
        // the maximum. These are the widths for value 0; with offset 100 and maximum 100 the bar
        // starts as 100 to 100.
        bar->AddItem(static_cast<unsigned>(axis.offset), {}, kValueColour);
        bar->AddItem(static_cast<unsigned>(axis.maximum - 0), {}, kRemainderColour);
        bar->setToolTip(text(c.barTip));
        edits[static_cast<std::size_t>(v)] = edit;
        spins[static_cast<std::size_t>(v)] = spin;
        bars[static_cast<std::size_t>(v)] = bar;
        labels[static_cast<std::size_t>(v)] = label;
        if (c.name)
            layout->addWidget(new QLabel(c.name, face), row, 0, 1, 3);
        layout->addWidget(label, row, c.name ? 3 : 0, 1, c.name ? 1 : 4);
        layout->addWidget(spin, row++, 4);
        layout->addWidget(bar, row++, 0, 1, 5);
        // The hidden edit carries the spin's changes to the dark room. textChanged also fires when
        // ShowValues sets the text, hence the test of showing_; without it, showing a value would
        // set it again.
        connect(edit, &QLineEdit::textChanged, this, [this, v](const QString& typed) {
            if (showing_ || !initialised_)
                return;
            TheDarkRoom().SetValue(v, platform::ReadLeadingInt(typed.toStdString()));
            // Reads everything back, so the controls show what the dark room holds after the
            // change, even if that differs from the number entered.
            ShowValues();
        });
        connect(bar, &platform::CPercentageCtrl::percentageChanged, this, [this, v](int boundary) { OnBarDragged(v, boundary); });
        // The range list and the check box belong under the third colour balance bar. They are
        // made only in this pass, and the connections below use both, so kYellowBlue must stay in
        // the loop's list.
        if (v == kYellowBlue) {
            balanceRangeList = new QComboBox(face);
            balanceRangeList->setObjectName("1389");
            // The position in the list is the number given to SetBalanceRange: 0 shadows, 1
            // midtones, 2 highlights.
            for (unsigned id : { res::IDS_RANGE_SHADOWS, res::IDS_RANGE_MIDTONES, res::IDS_RANGE_HIGHLIGHTS })
                balanceRangeList->addItem(text(id));
            balanceRangeList->setToolTip(text(res::IDS_TIP_BALANCE_RANGE));
            preserveCheck = new QCheckBox("Preserve Luminosity", face);
            preserveCheck->setObjectName("1563");
            layout->addWidget(balanceRangeList, row++, 0, 1, 5);
            layout->addWidget(preserveCheck, row++, 0, 1, 5);
        }
    }
    hueRangeList = new QComboBox(face);
    hueRangeList->setObjectName("1390");
    // Relies on the string ids being consecutive from master to magentas. The position in the
    // list, 0 for master, is the number given to SetHueRange.
    for (unsigned id = res::IDS_HUE_RANGE_MASTER; id <= res::IDS_HUE_RANGE_MAGENTAS; ++id)
        hueRangeList->addItem(text(id));
    layout->addWidget(hueRangeList, row++, 0, 1, 5);
    // The empty last row takes up spare height, which keeps the controls together at the top.
    layout->setRowStretch(row, 1);
    SetContent(face);

    connect(previewButton, &QToolButton::clicked, this, [this] {
        TheDarkRoom().PreviewNow();
        UpdateButtons();
    });
    connect(undoButton, &QToolButton::clicked, this, [this] {
        TheDarkRoom().Undo();
        ShowValues();
    });
    // clicked comes only from the user, not from setChecked, so the check boxes need no test of
    // showing_.
    connect(interactiveCheck, &QCheckBox::clicked, this, [this](bool on) {
        TheDarkRoom().SetInteractive(on);
        UpdateButtons();
    });
    connect(preserveCheck, &QCheckBox::clicked, this, [this](bool on) {
        TheDarkRoom().SetPreserveLuminosity(on);
        ShowValues();
    });
    // currentIndexChanged also fires for setCurrentIndex, so changes made by ShowValues are
    // ignored. Connecting after the lists are filled matters too, since the first item added to an
    // empty list changes its index.
    connect(balanceRangeList, &QComboBox::currentIndexChanged, this, [this](int range) {
        if (showing_)
            return;
        TheDarkRoom().SetBalanceRange(range);
        ShowValues();
    });
    connect(hueRangeList, &QComboBox::currentIndexChanged, this, [this](int range) {
        if (showing_)
            return;
        TheDarkRoom().SetHueRange(range);
        ShowValues();
    });
    // The argument is ignored: whatever was reset, all the controls are shown afresh.
    room.controlsReset = [this](int) { ShowValues(); };
    // Must precede ShowValues, which does nothing while this is unset.
    initialised_ = true;
    ShowValues();
    return CInitDialogBar::OnInitDialogBar();
}

// Turns a value into the two segments. With offset 100 and maximum 100, a value of -30 gives 70
// and 130; the sum stays 200, so only the boundary moves. The value must lie between -offset and
// maximum, as a negative width would wrap to a huge unsigned number.
void CDarkRoomBar::ShowBar(int v)
{
    const DarkRoomAxis& axis = DarkRoomAxisOf(v);
    const int value = TheDarkRoom().values[static_cast<std::size_t>(v)];
    platform::CPercentageCtrl* bar = bars[static_cast<std::size_t>(v)];
    bar->SetItem(static_cast<unsigned>(value + axis.offset), {}, 0, kValueColour);
    bar->SetItem(static_cast<unsigned>(axis.maximum - value), {}, 1, kRemainderColour);
    bar->RecalcFractions();
    bar->update();
}

// The one way from the dark room to the controls, called after nearly every change. While showing_
// is set, the edit and list handlers return at once, so nothing shown here is sent back as input.
void CDarkRoomBar::ShowValues()
{
    if (!initialised_)
        return;
    const DarkRoomAdjustments& room = TheDarkRoom();
    showing_ = true;
    for (int v = 0; v < kDarkRoomValueCount; ++v) {
        const auto i = static_cast<std::size_t>(v);
        edits[i]->setText(QString::number(room.values[i]));
        labels[i]->setText(QString::fromStdString(room.labels[i]));
        ShowBar(v);
    }
    interactiveCheck->setChecked(room.interactive);
    preserveCheck->setChecked(room.preserveLuminosity);
    balanceRangeList->setCurrentIndex(room.balanceRange);
    hueRangeList->setCurrentIndex(room.hueRange);
    showing_ = false;
    UpdateButtons();
}

// Undo is offered while an adjustment is pending, and preview only if the interactive mode is off
// as well.
void CDarkRoomBar::UpdateButtons()
{
    const DarkRoomAdjustments& room = TheDarkRoom();
    const bool pending = room.active != kDarkRoomNone;
    undoButton->setEnabled(pending);
    previewButton->setEnabled(pending && !room.interactive);
}

// The reverse of ShowBar: a first segment of 70 with offset 100 gives -30. The width is made
// signed before the subtraction so that values below zero come out right.
void CDarkRoomBar::OnBarDragged(int v, int boundary)
{
    // Two segments have a single boundary between them, number 0.
    if (boundary != 0)
        return;
    const int dragged = static_cast<int>(bars[static_cast<std::size_t>(v)]->GetItemValue(0)) - DarkRoomAxisOf(v).offset;
    TheDarkRoom().SetValue(v, dragged);
    ShowValues();
}

// BeforeCommand lets the dark room deal with its pending adjustment before the command reaches the
// view. The controls are shown again even when it refuses, since their values may have changed by
// then.
void CDarkRoomBar::OnCommandButton(unsigned command)
{
    const bool editable = TheDarkRoom().BeforeCommand();
    ShowValues();
    if (!editable)
        return;
    if (CImageObjectView* view = activeEditingView())
        view->OnViewCommand(command);
}

// Starts a pick that mousePressEvent finishes. The mouse is grabbed so that the next press arrives
// here although the pointer is over another window.
void CDarkRoomBar::StartPick()
{
    // The colour is picked from the picture as it will stay: a dialog's preview would go once
    // the cast is applied.
    HaltOpenAdjustment();
    picking = 1;
    savedCursor_ = cursor();
    setCursor(Qt::CrossCursor);
    grabMouse();
}

void CDarkRoomBar::mousePressEvent(QMouseEvent* event)
{
    // While picking, a press of another button goes to the base class and the pick stays open.
    if (!picking || event->button() != Qt::LeftButton) {
        CInitDialogBar::mousePressEvent(event);
        return;
    }
    // The pick ends before the colour is read, so a failed read also gives back the mouse and the
    // cursor, and no cast is applied.
    picking = 0;
    releaseMouse();
    setCursor(savedCursor_);
    // The colour under the pointer wherever it was pressed: over the editing view as the view
    // shows it, elsewhere (another window, another program) the screen's, where it can be read.
    platform::COLORREF colour = 0;
    if (!platform::ReadShownPixel(activeEditingView(), event->globalPosition().toPoint(), &colour))
        return;
    // The sample is ordered blue, green, red: red 30, green 20, blue 10 becomes { 10, 20, 30 }.
    const std::uint8_t sample[3] = { platform::GetBValue(colour), platform::GetGValue(colour), platform::GetRValue(colour) };
    TheDarkRoom().ApplyColorCast(sample);
}

void CDarkRoomBar::closeEvent(QCloseEvent* event)
{
    // Hidden before RecalcLayout, so that the frame lays itself out with the bar already gone from
    // view. The 0 in the profile records the bar as closed.
    hide();
    platform::WriteProfileInt(LoadResCString(res::IDS_DEFAULT_SECTION), "darkroom", 0);
    if (auto* frame = qobject_cast<CMainFrame*>(parentWidget()))
        frame->RecalcLayout();
    event->accept();
}

// The frame supplies the panel; the result is null if it has none or the panel is not a
// CDarkRoomBar.
CDarkRoomBar* EnsureDarkRoomBar(CMainFrame& frame)
{
    return qobject_cast<CDarkRoomBar*>(frame.EnsurePanelWindow(kPanelDarkroom));
}

namespace {

// The dark room works on the active editing view; the commands that share its adjustments
// make it commit first, whether or not its window exists.
[[maybe_unused]] const bool kInstalled = (QtServiceWindows::DarkRoomBarReset() = [] { TheDarkRoom().OnResetToolOptions(); },
    DarkRoomTargetSource() = activeTarget, true);

} // namespace

} // namespace engine
