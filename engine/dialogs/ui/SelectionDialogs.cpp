// The selection dialogs of the editing view, and the service windows' answers that open them.
#include "engine/dialogs/ui/SelectionDialogs.h"

#include "engine/core/EngineSettings.h"
#include "engine/core/Utilities.h"
#include "engine/dialogs/ui/EffectDialogWindows.h"
#include "engine/document/CImageDoc.h"
#include "engine/res/resource.h"
#include "engine/ui/CImageObjectView.h"
#include "platform/ui/screenpixel.h"
#include "platform/profile.h"
#include "platform/ui/numedit.h"
#include "platform/ui/sliderpairing.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <vector>

namespace engine::effects {

namespace {

// Lets the user select by colour, or feather, shrink, grow or border a selection by a number of
// pixels. The colour dialog is a child of its view and is reused: opening it loads the profile
// into the members and then the controls, and Apply goes the other way before it calls the view.
// The pixel dialogs are modal and share CPixelCountDlg, which hands back a number only once it is
// in range. In both, the edit's text is what counts and the slider follows it.
constexpr char kByColorSection[] = "by color";
// Positions in the source box, so they must match the order in which the constructor adds its
// items.
constexpr int kSourcePick = 0;
constexpr int kSourceForeground = 1;
constexpr int kSourceBackground = 2;

constexpr unsigned kFeatherCommand = 43049;
constexpr unsigned kShrinkCommand = 43050;
constexpr unsigned kGrowCommand = 43051;
constexpr unsigned kBorderCommand = 8654;

// A stored value outside its range is taken as never stored.
int profileIntIn(const char* section, const char* key, int fallback, int low, int high)
{
    const int value = platform::GetProfileInt(section, key, fallback);
    // Falls back instead of clamping: a stored fuzziness of 300 with fallback 15 gives 15, not
    // 255.
    return value >= low && value <= high ? value : fallback;
}

QString text(unsigned id)
{
    return QString::fromStdString(LoadResCString(id));
}

// An edit with its spin button and its slider in one row, all over one range.
QHBoxLayout* valueRow(QLineEdit* edit, int spinId, QSlider* slider, int low, int high, QWidget* parent)
{
    auto* spin = new platform::CIntSpinButton(edit, parent);
    spin->setObjectName(QString::number(spinId));
    spin->SetRange(low, high);
    // The row has no owner until the caller adds it to a layout.
    auto* row = new QHBoxLayout;
    row->addWidget(edit);
    row->addWidget(spin);
    row->addWidget(slider);
    return row;
}

} // namespace

int SelectionOperationOfMode(int mode)
{
    // Indexed by the dialog's mode: Replace (0) gives operation 2, Add (1) gives 0, Subtract (2)
    // gives 1 and Intersect (3) stays 3. A mode outside the table counts as Replace.
    static constexpr int kOperations[] = { 2, 0, 1, 3 };
    return mode >= 0 && mode < 4 ? kOperations[mode] : 2;
}

// ---- Select By Color ----

CSelectByColorDlg::CSelectByColorDlg(CImageObjectView& view)
    : CPositionedDialog(&view, kByColorSection)
    , view_(view)
{
    // A window of its own, not a part of the view it belongs to.
    setWindowFlags(Qt::Dialog);
    setObjectName(QStringLiteral("387"));
    setWindowTitle(QStringLiteral("Select By Color"));
    auto* layout = new QVBoxLayout(this);

    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(new QLabel(QStringLiteral("Color:"), this));
    swatch_ = new CColorButton(this);
    colourRow->addWidget(swatch_);
    source_ = new QComboBox(this);
    source_->setObjectName(QStringLiteral("1019"));
    source_->addItems({ text(58076), text(58065), text(58064) });
    colourRow->addWidget(source_);
    colourRow->addStretch();
    layout->addLayout(colourRow);

    auto* modes = new QGroupBox(QStringLiteral("Mode"), this);
    auto* modesLayout = new QHBoxLayout(modes);
    const struct {
        int id;
        const char* label;
    } kModes[] = { { 980, "Replace" }, { 981, "Add" }, { 982, "Subtract" }, { 8759, "Intersect" } };
    // The position of a button is the mode number that goes into the profile and to
    // SelectionOperationOfMode, so reordering the labels would change what stored modes mean.
    for (int i = 0; i < 4; ++i) {
        modes_[i] = new QRadioButton(QString::fromUtf8(kModes[i].label), modes);
        modes_[i]->setObjectName(QString::number(kModes[i].id));
        modesLayout->addWidget(modes_[i]);
    }
    layout->addWidget(modes);

    fuzziness_ = AddIntEdit(102);
    fuzzinessSlider_ = AddSlider(1461, 0, 255);
    feather_ = AddIntEdit(101);
    featherSlider_ = AddSlider(1460, 0, 100);
    auto* values = new QGridLayout;
    values->addWidget(new QLabel(QStringLiteral("Fuzziness:"), this), 0, 0);
    values->addLayout(valueRow(fuzziness_, 1261, fuzzinessSlider_, 0, 255, this), 0, 1);
    values->addWidget(new QLabel(QStringLiteral("Feather:"), this), 1, 0);
    values->addLayout(valueRow(feather_, 1260, featherSlider_, 0, 100, this), 1, 1);
    layout->addLayout(values);
    antialias_ = new QCheckBox(QStringLiteral("Antialiasing"), this);
    antialias_->setObjectName(QStringLiteral("1339"));
    layout->addWidget(antialias_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* apply = new QPushButton(QStringLiteral("Apply"), this);
    apply->setObjectName(QStringLiteral("1"));
    apply->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("2"));
    // Kept from the dialog's template; it has nothing to take back.
    auto* undo = new QPushButton(QStringLiteral("&Undo"), this);
    undo->setObjectName(QString::number(IDC_UNDO_BUTTON));
    undo->hide();
    buttons->addWidget(apply);
    buttons->addWidget(close);
    buttons->addWidget(undo);
    layout->addLayout(buttons);

    // Apply leaves the window open, so the user can change a value and apply again.
    connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(close, &QPushButton::clicked, this, [this] { reject(); });
    // A colour chosen on the swatch goes straight into m_color, which is why ReadFields has no
    // colour to read.
    connect(swatch_, &CColorButton::colourChosen, this, [this](platform::COLORREF colour) { m_color = colour; });
    // activated comes only from the user and also when the same entry is chosen again, so picking
    // can be repeated, and clearing the box in OnInitDialog starts nothing.
    connect(source_, &QComboBox::activated, this, [this](int index) { OnSourceChosen(index); });
    // The edits take what the sliders settle on, as if it were typed.
    platform::SliderPairing::Pair(fuzzinessSlider_, fuzziness_);
    platform::SliderPairing::Pair(featherSlider_, feather_);
    connect(fuzziness_, &QLineEdit::textChanged, this, [this] {
        // Skipped while DataToControls fills the fields, since it sets the sliders itself. Text
        // that is not a number from 0 to 255 leaves the slider where it is.
        if (!writing_ && ReadIntField(fuzziness_, 0, 255, &m_nFuzziness, false))
            fuzzinessSlider_->setValue(m_nFuzziness);
    });
    connect(feather_, &QLineEdit::textChanged, this, [this] {
        if (!writing_ && ReadIntField(feather_, 0, 100, &m_nFeather, false))
            featherSlider_->setValue(m_nFeather);
    });
}

void CSelectByColorDlg::OnInitDialog()
{
    // No source is shown at first, because the colour comes from the profile and not from one of
    // the entries.
    source_->setCurrentIndex(-1);
    // Only the three colour bytes are kept: a stored 0x01FF8040 becomes 0xFF8040.
    m_color = static_cast<platform::COLORREF>(platform::GetProfileInt(kByColorSection, "color", 0)) & 0xFFFFFF;
    m_nMode = profileIntIn(kByColorSection, "mode", 0, 0, 3);
    m_nFuzziness = profileIntIn(kByColorSection, "fuzziness", 15, 0, 255);
    m_nFeather = profileIntIn(kByColorSection, "feather", 0, 0, 100);
    m_bAntialias = platform::GetProfileInt(kByColorSection, "antialias", 0) != 0;
    m_bPicking = false;
    // Copies the members into the controls, so it has to follow all the reads above.
    DataToControls();
    RestorePosition();
}

void CSelectByColorDlg::DataToControls()
{
    writing_ = true;
    swatch_->SetColour(m_color);
    // Checking the button of the current mode clears the others, as they share one parent; a mode
    // from 0 to 3 always matches one button.
    for (int i = 0; i < 4; ++i)
        modes_[i]->setChecked(i == m_nMode);
    fuzziness_->setText(QString::number(m_nFuzziness));
    feather_->setText(QString::number(m_nFeather));
    fuzzinessSlider_->setValue(m_nFuzziness);
    featherSlider_->setValue(m_nFeather);
    antialias_->setChecked(m_bAntialias);
    writing_ = false;
}

void CSelectByColorDlg::ControlsToData()
{
    // Reads without a prompt and drops the result, so a half-typed number is passed over here and
    // only reported on Apply.
    ReadFields(false);
}

bool CSelectByColorDlg::ReadFields(bool prompt)
{
    // Mode and antialiasing are taken before the numbers are checked, so they change even when
    // false is returned. The two numbers go through local copies and are stored here together or
    // not at all.
    for (int i = 0; i < 4; ++i)
        if (modes_[i]->isChecked())
            m_nMode = i;
    m_bAntialias = antialias_->isChecked();
    // The order of the template: feather first.
    int feather = m_nFeather, fuzziness = m_nFuzziness;
    if (!ReadIntField(feather_, 0, 100, &feather, prompt))
        return false;
    if (!ReadIntField(fuzziness_, 0, 255, &fuzziness, prompt))
        return false;
    m_nFeather = feather;
    m_nFuzziness = fuzziness;
    return true;
}

bool CSelectByColorDlg::OnApply()
{
    // A number out of range is reported and ends the call before the profile or the selection
    // changes.
    if (!ReadFields(true))
        return false;
    platform::WriteProfileInt(kByColorSection, "color", static_cast<int>(m_color));
    platform::WriteProfileInt(kByColorSection, "mode", m_nMode);
    platform::WriteProfileInt(kByColorSection, "fuzziness", m_nFuzziness);
    platform::WriteProfileInt(kByColorSection, "feather", m_nFeather);
    platform::WriteProfileInt(kByColorSection, "antialias", m_bAntialias ? 1 : 0);
    // The feather is passed as a switch and an amount: 0 gives false and 0, while 5 gives true and
    // 5.
    view_.SelectByColor(m_color, m_nFuzziness, SelectionOperationOfMode(m_nMode), m_bAntialias, m_nFeather != 0,
        m_nFeather);
    view_.GetDocument().RedrawImageView(false);
    return true;
}

void CSelectByColorDlg::OnSourceChosen(int index)
{
    ControlsToData();
    const EngineSettings& settings = GetEngineSettings();
    if (index == kSourcePick) {
        m_bPicking = true;
        previousCursor_ = cursor();
        setCursor(Qt::CrossCursor);
        // The grab brings the next press to this window even when the pointer is over a view.
        // EndPicking has to release it and put the saved cursor back.
        grabMouse();
    } else if (index == kSourceForeground) {
        // The colour is copied at this moment; a later change of the foreground colour is not
        // followed.
        m_color = settings.foregroundColor;
        swatch_->SetColour(m_color);
    } else if (index == kSourceBackground) {
        m_color = settings.backgroundColor;
        swatch_->SetColour(m_color);
    }
}

void CSelectByColorDlg::mousePressEvent(QMouseEvent* event)
{
    // Other buttons are handled as usual and do not end picking.
    if (!m_bPicking || event->button() != Qt::LeftButton) {
        CPositionedDialog::mousePressEvent(event);
        return;
    }
    // Global coordinates, because the press mostly lies outside this window and each view maps it
    // to its own.
    PickAt(event->globalPosition().toPoint());
}

void CSelectByColorDlg::PickAt(QPoint global)
{
    // The picture's own pixel where an editing view lies under the point; the screen's pixel
    // elsewhere (which needs a display server that lets a program read the screen).
    bool taken = false;
    QWidget* under = QApplication::widgetAt(global);
    // The dialog's own view is tried first, then the views in the other top-level windows; it is
    // left out of the search so that it is not tried twice.
    std::vector<CImageObjectView*> views { &view_ };
    for (QWidget* window : QApplication::topLevelWidgets())
        for (CImageObjectView* each : window->findChildren<CImageObjectView*>())
            if (each != &view_)
                views.push_back(each);
    for (CImageObjectView* view : views) {
        // Another window over the view takes the press itself.
        if (taken || !view->isVisible() || !view->rect().contains(view->mapFromGlobal(global))
            || (under && under->window() != view->window()))
            continue;
        platform::COLORREF colour = 0;
        int x = 0, y = 0;
        // A view may give no colour at the point; the loop then tries the next one, and at last
        // the screen is read.
        if (view->GetColorAt(view->mapFromGlobal(global), &colour, &x, &y)) {
            m_color = colour;
            taken = true;
        }
    }
    // If the screen cannot be read either, the old colour stays, and picking still ends with this
    // one press.
    if (!taken)
        if (platform::COLORREF colour = 0; platform::ReadScreenPixel(global, &colour))
            m_color = colour;
    swatch_->SetColour(m_color);
    EndPicking();
}

void CSelectByColorDlg::EndPicking()
{
    // Closing calls this whether or not a pick is running. Without the test it would set a cursor
    // that may never have been saved.
    if (!m_bPicking)
        return;
    m_bPicking = false;
    releaseMouse();
    setCursor(previousCursor_);
}

void CSelectByColorDlg::reject()
{
    EndPicking();
    // Only hidden, so that ShowSelectByColorDialog finds the same dialog again. The mouse is
    // released first, or a hidden window would hold it.
    hide();
}

void CSelectByColorDlg::closeEvent(QCloseEvent* event)
{
    EndPicking();
    CPositionedDialog::closeEvent(event);
}

// ---- Feather, Shrink, Grow and Border ----

CPixelCountDlg::CPixelCountDlg(QWidget* parent, const char* section, const QString& label, int low, int high)
    : CPositionedDialog(parent, section)
    , low_(low)
    , high_(high)
{
    auto* layout = new QVBoxLayout(this);
    edit_ = AddIntEdit(101);
    slider_ = AddSlider(1460, low, high);
    auto* caption = new QLabel(label, this);
    caption->setBuddy(edit_);
    layout->addWidget(caption);
    layout->addLayout(valueRow(edit_, 1260, slider_, low, high, this));
    // Caption, value row and buttons are items 0, 1 and 2 of the layout; CShrinkSelectionDlg
    // relies on this when it inserts at 2.
    layout->addWidget(ButtonRow(false));
    platform::SliderPairing::Pair(slider_, edit_);
    connect(edit_, &QLineEdit::textChanged, this, [this] {
        // Read into a local, so typing moves the slider but value changes only on OK.
        int typed = 0;
        if (ReadIntField(edit_, low_, high_, &typed, false))
            slider_->setValue(typed);
    });
}

void CPixelCountDlg::showEvent(QShowEvent* event)
{
    CPositionedDialog::showEvent(event);
    // The fields are filled on the first show, not in the constructor, because the derived class
    // sets value and its own controls after this base is built. Later shows keep what has been
    // typed.
    if (!initialised_) {
        initialised_ = true;
        OnInitDialog();
    }
}

void CPixelCountDlg::OnInitDialog()
{
    edit_->setText(QString::number(value));
    slider_->setValue(value);
    RestorePosition();
}

void CPixelCountDlg::accept()
{
    if (!ReadIntField(edit_, low_, high_, &value, true))
        return;
    // Runs only after the number has passed, and before the dialog closes, so a derived class
    // takes its own fields together with it.
    ReadExtra();
    CPositionedDialog::accept();
}

CFeatherDlg::CFeatherDlg(QWidget* parent, int radius)
    : CPixelCountDlg(parent, "feather", QStringLiteral("&Feather radius (0-100 pixels):"), 0, 100)
{
    setObjectName(QStringLiteral("30256"));
    setWindowTitle(QStringLiteral("Feather"));
    value = radius;
}

CShrinkSelectionDlg::CShrinkSelectionDlg(QWidget* parent, int pixels, bool shrinkEdge, const QString& caption)
    : CPixelCountDlg(parent, "shrink", QStringLiteral("&Number of pixels (1-100):"), 1, 100)
    , edge(shrinkEdge)
{
    setObjectName(QStringLiteral("30257"));
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Shrink Selection") : caption);
    value = pixels;
    edgeCheck_ = new QCheckBox(QStringLiteral("Shrink from the edge"), this);
    edgeCheck_->setObjectName(QStringLiteral("1339"));
    // Under the value row, above the buttons.
    static_cast<QVBoxLayout*>(layout())->insertWidget(2, edgeCheck_);
    // An empty caption means Shrink; Grow and Border pass theirs and hide the box. It still
    // carries edge, which then comes back unchanged.
    edgeCheck_->setVisible(caption.isEmpty());
}

void CShrinkSelectionDlg::OnInitDialog()
{
    edgeCheck_->setChecked(edge);
    CPixelCountDlg::OnInitDialog();
}

void CShrinkSelectionDlg::ReadExtra()
{
    edge = edgeCheck_->isChecked();
}

// ---- the service windows' answers ----

bool EffectDialogWindows::RunSelectionDialog(unsigned command, int& pixels, bool& edge)
{
    // Without a widgets application the answer is the same as a cancel, with pixels and edge
    // untouched.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    QWidget* owner = QApplication::activeWindow();
    if (command == kFeatherCommand) {
        CFeatherDlg dialog(owner, pixels);
        if (dialog.DoModal() != 1)
            return false;
        // Feather has no edge choice, so edge keeps the caller's value.
        pixels = dialog.value;
        return true;
    }
    // Stays empty for Shrink, which is how CShrinkSelectionDlg knows to use its own title and show
    // the edge box. An unknown command returns before a dialog is built.
    QString caption;
    if (command == kGrowCommand)
        caption = text(res::IDS_GROW_SELECTION);
    else if (command == kBorderCommand)
        caption = text(res::IDS_BORDER_SELECTION);
    else if (command != kShrinkCommand)
        return false;
    CShrinkSelectionDlg dialog(owner, pixels, edge, caption);
    if (dialog.DoModal() != 1)
        return false;
    pixels = dialog.value;
    edge = dialog.edge;
    return true;
}

void EffectDialogWindows::ShowSelectByColorDialog(CImageObjectView& view)
{
    // Looks for a dialog this view already has, so repeated commands do not pile up windows, and
    // each view keeps its own.
    auto* dialog = view.findChild<CSelectByColorDlg*>(QString(), Qt::FindDirectChildrenOnly);
    if (!dialog)
        dialog = new CSelectByColorDlg(view);
    // A closed window opens afresh from the profile; an open one only comes forward.
    if (!dialog->isVisible()) {
        // The constructor only builds the controls, so a new dialog needs this call as much as a
        // hidden one.
        dialog->OnInitDialog();
        dialog->show();
    }
    dialog->raise();
    dialog->activateWindow();
}

} // namespace engine::effects
