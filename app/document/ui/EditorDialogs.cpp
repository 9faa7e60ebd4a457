// The levels dialog, the histogram window and the crop window of the photo editor.
#include "app/document/ui/EditorDialogs.h"

#include "app/document/ui/CImageView.h"
#include "app/document/ui/DialogControls.h"
#include "app/image/folders.h"
#include "app/image/paths.h"
#include "app/image/ui/DibImageUi.h"
#include "app/res/resource.h"
#include "app/res/strings.h"
#include "app/shell/WebPages.h"
#include "app/shell/ui/NumEdit.h"
#include "app/shell/ui/StaticControls.h"
#include "platform/numbertext.h"
#include "platform/profile.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>
#include <utility>

namespace app {

namespace {

// Builds the photo editor's levels, histogram and crop windows as single instances, made on first
// request, hidden rather than destroyed on closing, and deleted when the Qt application ends. In
// the levels window, edits, list choices and strip drags go to the Levels functions, which keep
// the values in a shared LevelsState; ShowEditValues, DrawStrips and RefreshPreview then show that
// state again. The edit, list and strip handlers first check that the state belongs to their
// dialog. The histogram window follows the active view through a queued call, and the crop window
// hands its choices to the current crop tool.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
// Levels dialog controls.
constexpr int kIdHistogram = 1555;
constexpr int kIdInputStrip = 1562;
constexpr int kIdOutputStrip = 1563;
constexpr int kIdPreview = 1491;
constexpr int kIdChannel = 1390;
constexpr int kIdLowInput = 1561;
constexpr int kIdGamma = 1315;
constexpr int kIdHighInput = 1314;
constexpr int kIdLowOutput = 1560;
constexpr int kIdHighOutput = 1313;
constexpr int kIdLowInputSpin = 1266;
constexpr int kIdGammaSpin = 1268;
constexpr int kIdHighInputSpin = 1267;
constexpr int kIdLowOutputSpin = 1264;
constexpr int kIdHighOutputSpin = 1265;
constexpr int kIdAuto = 1485;
constexpr int kIdLoadScript = 1256;
constexpr int kIdSaveScript = 1442;
constexpr int kIdReset = 8668;
constexpr int kIdHelp = 57670;
// Histogram window.
constexpr int kIdHistogramTitle = 1512;
// Crop window: the radio buttons in group order, crop types 0 to 5.
constexpr int kCropRadioIds[6] = { 980, 981, 982, 985, 983, 984 };
// Indexed by crop type in step with kCropRadioIds: type 3 is "8 x 10" with control id 985. The
// index is what the profile stores, so reordering one table alone, or both, changes the meaning of
// a saved choice.
const char* const kCropRadioTexts[6]
    = { "3.5 x 5", "4 x 6", "5 x 7", "8 x 10", "Selected size", "Selected size same aspect ratio" };

// The strips and the histogram area are sized by their client areas.
constexpr int kHistogramWidth = 256;
constexpr int kHistogramHeight = 100;
// Two more than the 256 columns of the ramp, so a slider at position 255 still has its tip inside
// the strip.
constexpr int kStripWidth = 258;
constexpr int kStripHeight = 27;
// A press this far below a strip still takes its sliders.
constexpr int kStripReach = 15;
// See-through windows are drawn with this opacity of 255.
constexpr double kWindowOpacity = 150.0 / 255.0;

QLineEdit* integerEdit(int id, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    edit->setFixedWidth(40);
    return edit;
}

// A window position that the profile remembers: written only when it lies off the top-left
// corner, which is where a window goes while it is being hidden or minimised.
void rememberPosition(const char* section, const QPoint& position)
{
    // A zero in one coordinate is enough to skip the write: (0, 300) leaves the stored position as
    // it was, (12, 300) replaces it.
    if (position.x() == 0 || position.y() == 0)
        return;
    WriteProfileIntWhenChanged(section, "x", position.x());
    WriteProfileIntWhenChanged(section, "y", position.y());
}

// The name filter of the levels files: the text of the string table, with the patterns after it
// in the form the file dialog reads.
QString levelsFilter()
{
    // The table text holds its parts separated by bars. A text "Levels|*.lev" becomes "Levels
    // (*.lev)", the form in which QFileDialog finds the pattern between the parentheses; a text
    // without a bar falls back to the bare pattern.
    const QStringList parts = ResourceText(res::IDS_LEVELS_FILTER).split('|');
    return parts.size() >= 2 ? parts[0] + " (" + parts[1] + ")" : QString("(*.lev)");
}

void rememberScriptFolder(const std::string& path)
{
    // Keeps the folder alone: "/a/b/x.lev" stores "/a/b". ScriptFolder reads the same key to start
    // the next file dialog there.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (platform::GetProfileString("levels", "dir") != folder)
        platform::WriteProfileString("levels", "dir", folder);
}

} // namespace

void WriteProfileIntWhenChanged(const char* section, const char* key, int value)
{
    // The stored text must read back as the same number; a missing key never does.
    const std::string stored = platform::GetProfileString(section, key, "");
    // The default of value + 1 differs from the value asked about, so a read that falls back to
    // the default counts as changed and is written. An equal number causes no write, which matters
    // because moveEvent comes here many times during one drag.
    if (stored.empty() || platform::GetProfileInt(section, key, value + 1) != value)
        platform::WriteProfileInt(section, key, value);
}

// --- The histogram area.

HistogramArea::HistogramArea(QWidget* parent, int id)
    : QWidget(parent)
{
    setObjectName(QString::number(id));
    // Comes to 258 x 102, two pixels more each way than the size the dialogs give
    // HistogramWidgetNew.
    setFixedSize(kHistogramWidth + 2, kHistogramHeight + 2);
}

void HistogramArea::CanvasChanged()
{
    // paintEvent exposes the widget while it paints, and a canvas change reported from there must
    // not ask for another paint, or the area would go on repainting itself. The new canvas is
    // drawn later in that same paintEvent anyway.
    if (!m_exposing)
        update();
}

void HistogramArea::paintEvent(QPaintEvent*)
{
    if (m_widget) {
        m_exposing = true;
        HistogramWidgetExpose(m_widget, 2);
        m_exposing = false;
    }
    QPainter painter(this);
    // The canvas is tested after the expose, since the expose may be what fills it. Without a
    // canvas the area shows the plain window colour.
    if (m_widget && m_widget->canvas.GetHandle())
        Draw(m_widget->canvas, painter);
    else
        painter.fillRect(rect(), palette().window());
}

// --- The levels dialog.

// A strip of sliders under a ramp; the dialog takes its mouse events.
class CLevelsDlg::Strip : public QWidget {
public:
    Strip(QWidget* parent, int id, bool input)
        : QWidget(parent)
        , m_input(input)
    {
        setObjectName(QString::number(id));
        setFixedSize(kStripWidth, kStripHeight);
        // Mouse events pass through to the dialog, whose handlers can then also accept presses a
        // little below the strip and keep one drag state for both strips.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        const LevelsState* state = LevelsDialogState();
        if (!state)
            return;
        // This QRect constructor takes the bottom right corner as included, so rows 0 to 25 can be
        // painted and the last of the strip's 27 rows stays background.
        painter.setClipRect(QRect(QPoint(0, 0), QPoint(kStripWidth - 1, 25)));
        const CDibImage* ramp = m_input ? state->inputRamp : state->outputRamp;
        if (ramp && ramp->GetHandle()) {
            // The rectangle's right and bottom edges lie outside it: the ramp fills columns 0 to
            // 255 and rows 0 to 14, and the sliders begin at row 15.
            const platform::RECT dest { 0, 0, 256, 15 };
            Draw(*ramp, painter, &dest);
        }
        if (m_input) {
            // Gamma is drawn first so that the black and white sliders lie over it where they
            // meet; the paint order decides which one stays visible.
            slider(painter, state->sliderPositions[kSliderGamma], QColor(128, 128, 128));
            slider(painter, state->sliderPositions[kSliderLowInput], Qt::black);
            slider(painter, state->sliderPositions[kSliderHighInput], Qt::white);
        } else {
            slider(painter, state->sliderPositions[kSliderLowOutput], Qt::black);
            slider(painter, state->sliderPositions[kSliderHighOutput], Qt::white);
        }
    }

private:
    // A triangle pointing up at the strip's ramp.
    static void slider(QPainter& painter, int x, const QColor& fill)
    {
        painter.setPen(fill);
        // Fills the triangle row by row, widening by one pixel on both sides after two rows. For x
        // = 100, row 15 is the single pixel 100 and row 23 runs from 96 to 104. The black outline
        // is drawn afterwards, so it covers the edges of the fill.
        for (int y = 15; y <= 23; ++y) {
            const int half = (y - 15) / 2;
            painter.drawLine(x - half, y, x + half, y);
        }
        painter.setPen(Qt::black);
        painter.drawLine(x, 15, x - 4, 24);
        painter.drawLine(x, 15, x + 4, 24);
        painter.drawLine(x - 4, 24, x + 4, 24);
    }

    bool m_input;
};

// The picture under adjustment, fitted into the control; a picture with transparency shows over
// the checkerboard.
class CLevelsDlg::Preview : public QWidget {
public:
    Preview(QWidget* parent, CLevelsDlg* dialog)
        : QWidget(parent)
        , m_dialog(dialog)
    {
    }
    // The picture's pixels changed: the checkerboard picture is made again at the next paint.
    void Refresh()
    {
        // The checkerboard picture is a cached copy made from the image, so changed pixels stay
        // unseen until it is dropped. Code that alters the picture or swaps m_image has to come
        // through here.
        m_checkered.reset();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        // The picture belongs to others and is read from the dialog at each paint, so Open can
        // replace it without telling this widget more than Refresh.
        const CDibImage* image = m_dialog->m_image;
        if (!image || !image->GetHandle() || image->GetSize().cx <= 0 || image->GetSize().cy <= 0)
            return;
        // The picture grows or shrinks to the largest size that fits with its proportions kept,
        // then is centred. A 400 x 200 picture in a 200 x 160 control becomes 200 x 100 with left
        // = 0 and top = 30.
        const QSize fitted = QSize(image->GetSize().cx, image->GetSize().cy).scaled(size(), Qt::KeepAspectRatio);
        const int left = (width() - fitted.width()) / 2, top = (height() - fitted.height()) / 2;
        const platform::RECT dest { left, top, left + fitted.width(), top + fitted.height() };
        if (image->HasAlpha() && !m_checkered)
            m_checkered.reset(CreateCheckerboardPreview(*image));
        Draw(image->HasAlpha() && m_checkered ? *m_checkered : *image, painter, &dest);
    }

private:
    CLevelsDlg* m_dialog;
    std::unique_ptr<CDibImage> m_checkered;
};

// Builds the controls and their connections, but leaves the preview, ranges and remembered
// position to OnInitDialog, which Open runs once. The object names are the control ids as text, so
// a control can be found by its number.
CLevelsDlg::CLevelsDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QString::number(res::IDD_LEVELS));
    setWindowTitle("Fix");
    setModal(false);
    m_histogramArea = new HistogramArea(this, kIdHistogram);
    m_inputStrip = new Strip(this, kIdInputStrip, true);
    m_outputStrip = new Strip(this, kIdOutputStrip, false);
    m_previewFrame = new QWidget(this);
    m_previewFrame->setObjectName(QString::number(kIdPreview));
    m_previewFrame->setMinimumSize(200, 160);
    m_channelCombo = new QComboBox(this);
    m_channelCombo->setObjectName(QString::number(kIdChannel));
    m_lowInputEdit = integerEdit(kIdLowInput, this);
    m_gammaEdit = new CNumEdit(this);
    m_gammaEdit->setObjectName(QString::number(kIdGamma));
    m_gammaEdit->setFixedWidth(48);
    m_highInputEdit = integerEdit(kIdHighInput, this);
    m_lowOutputEdit = integerEdit(kIdLowOutput, this);
    m_highOutputEdit = integerEdit(kIdHighOutput, this);
    // The order low input, high input, low output, high output fixes the indices of m_spins. The
    // layout below picks the arrows by these indices, and a changed order would put them beside
    // the wrong edits.
    QLineEdit* wholeEdits[4] = { m_lowInputEdit, m_highInputEdit, m_lowOutputEdit, m_highOutputEdit };
    const int spinIds[4] = { kIdLowInputSpin, kIdHighInputSpin, kIdLowOutputSpin, kIdHighOutputSpin };
    for (int i = 0; i < 4; ++i) {
        m_spins[i] = new CIntSpinButton(wholeEdits[i], this);
        m_spins[i]->setObjectName(QString::number(spinIds[i]));
    }
    m_gammaSpin = new CNumSpinCtrl(this);
    m_gammaSpin->setObjectName(QString::number(kIdGammaSpin));

    auto* save = MakeButton("Save", kIdOk, this);
    auto* cancel = MakeButton("Cancel", kIdCancel, this);
    auto* automatic = MakeButton("Auto", kIdAuto, this);
    auto* load = MakeButton("Load Script", kIdLoadScript, this);
    auto* store = MakeButton("Save Script", kIdSaveScript, this);
    auto* reset = MakeButton("Reset", kIdReset, this);
    auto* help = MakeButton("Help", kIdHelp, this);

    auto pair = [this](QWidget* edit, QWidget* spin) {
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        row->addWidget(edit);
        row->addWidget(spin);
        return row;
    };
    auto* left = new QVBoxLayout;
    auto* channelRow = new QHBoxLayout;
    channelRow->addWidget(new QLabel("Channel:", this));
    channelRow->addWidget(m_channelCombo, 1);
    left->addLayout(channelRow);
    left->addWidget(m_histogramArea);
    left->setSpacing(0);
    left->addWidget(m_inputStrip);
    auto* inputRow = new QHBoxLayout;
    inputRow->addWidget(new QLabel("Input:", this));
    inputRow->addLayout(pair(m_lowInputEdit, m_spins[0]));
    inputRow->addStretch();
    inputRow->addLayout(pair(m_gammaEdit, m_gammaSpin));
    inputRow->addStretch();
    inputRow->addLayout(pair(m_highInputEdit, m_spins[1]));
    left->addSpacing(4);
    left->addLayout(inputRow);
    left->addSpacing(8);
    left->addWidget(m_outputStrip);
    auto* outputRow = new QHBoxLayout;
    outputRow->addWidget(new QLabel("Output:", this));
    outputRow->addLayout(pair(m_lowOutputEdit, m_spins[2]));
    outputRow->addStretch();
    outputRow->addLayout(pair(m_highOutputEdit, m_spins[3]));
    left->addSpacing(4);
    left->addLayout(outputRow);
    left->addStretch();

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : { save, cancel, automatic, load, store, reset, help })
        buttons->addWidget(b);
    buttons->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(m_previewFrame, 1);
    layout->addLayout(buttons);

    connect(save, &QPushButton::clicked, this, [] { LevelsDialogOK(); });
    connect(cancel, &QPushButton::clicked, this, [] { LevelsDialogCancel(); });
    connect(automatic, &QPushButton::clicked, this, [] { LevelsAuto(LevelsDialogState()); });
    connect(reset, &QPushButton::clicked, this, [] { LevelsReset(LevelsDialogState()); });
    connect(load, &QPushButton::clicked, this, &CLevelsDlg::OnLoadScript);
    connect(store, &QPushButton::clicked, this, &CLevelsDlg::OnSaveScript);
    connect(help, &QPushButton::clicked, this, [] { ShowProgramHelp(); });
    const std::pair<QLineEdit*, int> edits[] = { { m_lowInputEdit, kIdLowInput }, { m_gammaEdit, kIdGamma },
        { m_highInputEdit, kIdHighInput }, { m_lowOutputEdit, kIdLowOutput }, { m_highOutputEdit, kIdHighOutput } };
    for (const auto& [edit, id] : edits) {
        // textChanged also fires for setText, not just for typing, which is why EditChanged looks
        // at m_showing first. The id is copied into the lambda because the loop's bindings refer
        // to a local table that is gone when the signal comes.
        connect(edit, &QLineEdit::textChanged, this, [this, id = id] { EditChanged(id); });
        // The whole-number boxes are brought back to the value in use when editing ends. Gamma is
        // left out: ShowUsedValue would treat its id as the high output.
        if (id != kIdGamma)
            connect(edit, &QLineEdit::editingFinished, this, [this, edit = edit, id = id] { ShowUsedValue(edit, id); });
    }
    connect(m_channelCombo, &QComboBox::currentIndexChanged, this, [this] { ChannelChanged(); });

    // Made last because the widget reports to this dialog, and CanvasChanged passes the report on
    // to m_histogramArea, which has to exist by then.
    m_widget = HistogramWidgetNew(kHistogramWidth, kHistogramHeight, this, this);
    m_histogramArea->SetWidget(m_widget);
}

CLevelsDlg::~CLevelsDlg()
{
    // The levels state outlives the dialog; it must not point at it any more.
    if (LevelsState* state = LevelsDialogState(); state && state->dialog == this) {
        // Cancel runs while the state still points at a whole dialog; the pointers are cleared
        // after it, and the widget is freed last, when the state no longer refers to it.
        LevelsDialogCancel();
        state->dialog = nullptr;
        state->widget = nullptr;
    }
    HistogramWidgetFree(m_widget);
}

// Can be called again for another picture while the window exists. The image is set before the
// window shows so that a paint finds the new picture, and the final Refresh drops a checkerboard
// copy made from the previous one.
void CLevelsDlg::Open(CDibImage* image)
{
    m_image = image;
    if (!m_initialized) {
        m_initialized = true;
        OnInitDialog();
    }
    show();
    LevelsDialogOpen(image, this);
    if (m_preview)
        m_preview->Refresh();
}

bool CLevelsDlg::OnInitDialog()
{
    // The preview fills the frame through a layout of its own, so it follows the frame when the
    // dialog is resized.
    if (!m_preview) {
        m_preview = new Preview(m_previewFrame, this);
        auto* fill = new QVBoxLayout(m_previewFrame);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(m_preview);
        m_preview->show();
    }
    m_gammaEdit->SetRange(0.1f, 10.0f);
    m_gammaSpin->SetBuddy(m_gammaEdit);
    m_gammaSpin->SetRange(0.1f, 10.0f);
    m_gammaSpin->SetStep(0.1f);
    m_gammaSpin->SetPos(m_gamma);
    // The position is kept in section "level", while the channel and the script folder are in
    // "levels". A stored point that no longer lies on a screen is not used, which keeps the window
    // reachable after a monitor is removed.
    const QPoint remembered(platform::GetProfileInt("level", "x", 0), platform::GetProfileInt("level", "y", 0));
    if (IsPointOnScreen(remembered.x(), remembered.y()))
        move(remembered);
    m_remembered = pos();
    for (CIntSpinButton* spin : m_spins)
        spin->SetRange(0, 255);
    DoDataExchange(false);
    return true;
}

// Moves values between the fields and the controls: false shows the fields, true reads the boxes.
// Reading gives false when a whole number is missing or outside 0 to 255, and then no field has
// changed.
bool CLevelsDlg::DoDataExchange(bool save)
{
    if (!save) {
        // Holds off EditChanged while the boxes are filled one after another. Otherwise the first
        // setText would read the boxes back, and the old text still in the high input box would
        // overwrite the new m_highInput before it was shown.
        m_showing = true;
        m_lowInputEdit->setText(QString::number(m_lowInput));
        m_highInputEdit->setText(QString::number(m_highInput));
        m_lowOutputEdit->setText(QString::number(m_lowOutput));
        m_highOutputEdit->setText(QString::number(m_highOutput));
        m_gammaEdit->setText(QString::number(m_gamma, 'f', 2));
        // The list is searched by channel number, not by position: channel 3 stands at entry 1. A
        // channel the list does not hold leaves the choice as it is.
        if (const int entry = m_channelCombo->findData(m_channel); entry >= 0)
            m_channelCombo->setCurrentIndex(entry);
        m_showing = false;
        return true;
    }
    // The numbers are collected here first and copied to the fields once the four have passed, so
    // a refused box cannot leave the fields half updated.
    int values[4];
    QLineEdit* edits[4] = { m_lowInputEdit, m_highInputEdit, m_lowOutputEdit, m_highOutputEdit };
    for (int i = 0; i < 4; ++i)
        if (!ReadIntegerEdit(edits[i], 0, 255, values[i]))
            return false;
    m_lowInput = values[0];
    m_highInput = values[1];
    m_lowOutput = values[2];
    m_highOutput = values[3];
    // A sign typed on its way to a number reads as the edit's minimum: the gamma in use stays
    // until a number stands there.
    if (m_gammaEdit->CheckText() == platform::kNumberValid)
        m_gamma = m_gammaEdit->GetValue();
    m_channel = m_channelCombo->currentData().toInt();
    return true;
}

// Runs for each change of text, so the levels follow the typing. It does nothing while the dialog
// itself fills the boxes, or when the levels state is absent or belongs to another dialog.
void CLevelsDlg::EditChanged(int controlId)
{
    LevelsState* state = LevelsDialogState();
    if (m_showing || !state || state->dialog != this)
        return;
    if (!DoDataExchange(true)) {
        // The refused text would stay shown while the levels keep the old value: the box shows
        // the value in use again, selected for typing over.
        DoDataExchange(false);
        // The focus may be on something other than an edit, or nowhere; the cast then gives null
        // and no text is selected.
        if (auto* edit = qobject_cast<QLineEdit*>(focusWidget()))
            edit->selectAll();
        return;
    }
    double value = 0;
    switch (controlId) {
    case kIdLowInput:
        value = m_lowInput;
        break;
    case kIdGamma:
        value = m_gamma;
        break;
    case kIdHighInput:
        value = m_highInput;
        break;
    case kIdLowOutput:
        value = m_lowOutput;
        break;
    default:
        value = m_highOutput;
        break;
    }
    LevelsEditChanged(state, controlId, value);
}

// Shows what the levels really use once editing ends, since the state can hold another number than
// the one typed. The field takes the state's value too, so a later DoDataExchange(false) does not
// bring the typed one back.
void CLevelsDlg::ShowUsedValue(QLineEdit* edit, int controlId)
{
    const LevelsState* state = LevelsDialogState();
    if (m_showing || !state || state->dialog != this)
        return;
    const int c = state->channel;
    int used = 0;
    switch (controlId) {
    case kIdLowInput:
        used = m_lowInput = state->values.lowInput[c];
        break;
    case kIdHighInput:
        used = m_highInput = state->values.highInput[c];
        break;
    case kIdLowOutput:
        used = m_lowOutput = state->values.lowOutput[c];
        break;
    default:
        used = m_highOutput = state->values.highOutput[c];
        break;
    }
    // Compares texts, not numbers: while the state holds 7, a box reading "007" is rewritten as
    // "7". An equal text is left alone, which keeps the cursor where it was.
    if (edit->text() == QString::number(used))
        return;
    m_showing = true;
    edit->setText(QString::number(used));
    m_showing = false;
}

void CLevelsDlg::ChannelChanged()
{
    LevelsState* state = LevelsDialogState();
    if (m_showing || !state || state->dialog != this)
        return;
    m_channel = m_channelCombo->currentData().toInt();
    LevelsChannelChanged(state, m_channel);
}

void CLevelsDlg::ShowEditValues(const LevelsState& state, int)
{
    const int c = state.channel;
    m_lowInput = state.values.lowInput[c];
    m_highInput = state.values.highInput[c];
    m_lowOutput = state.values.lowOutput[c];
    m_highOutput = state.values.highOutput[c];
    m_gamma = float(state.values.gamma[c]);
    // Read from the list before the exchange below, which selects the entry of m_channel; an
    // outdated number there would switch the list back.
    m_channel = m_channelCombo->currentData().toInt();
    DoDataExchange(false);
    m_gammaSpin->SetPos(m_gamma);
}

void CLevelsDlg::DrawStrips(const LevelsState&, int)
{
    // During the dialog's own paintEvent the strip events may lead back here. Asking for an update
    // then would schedule paint after paint.
    if (m_exposing)
        return;
    m_inputStrip->update();
    m_outputStrip->update();
}

void CLevelsDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    LevelsState* state = LevelsDialogState();
    if (!state || state->dialog != this)
        return;
    // Both strips are exposed under this flag, and DrawStrips ignores calls until it is cleared.
    // The kind 2 is the one sent for painting; the mouse handlers send 4, 3 and 7.
    m_exposing = true;
    LevelsInputStripEvent(state, 2, 0);
    LevelsOutputStripEvent(state, 2, 0);
    m_exposing = false;
}

void CLevelsDlg::RefreshPreview()
{
    if (m_preview)
        m_preview->Refresh();
}

void CLevelsDlg::FillChannels(bool withAlpha)
{
    // Clearing the list and adding the first entry both change the current index. Without the flag
    // ChannelChanged would take those passing states as choices and switch the levels to them.
    m_showing = true;
    m_channelCombo->clear();
    // Each entry carries the levels channel it adjusts. The colour channels follow the stored
    // byte order (blue first), so "Red" is the last of them although it is listed first.
    const std::pair<unsigned, int> entries[] = { { res::IDS_CHANNEL_RGB, 0 }, { res::IDS_CHANNEL_RED, 3 },
        { res::IDS_CHANNEL_GREEN, 2 }, { res::IDS_CHANNEL_BLUE, 1 } };
    for (const auto& [id, channel] : entries)
        m_channelCombo->addItem(ResourceText(id), channel);
    if (withAlpha)
        m_channelCombo->addItem(ResourceText(res::IDS_CHANNEL_ALPHA), 4);
    // The stored number is a position in the list, not a channel: 1 selects "Red", which is
    // channel 3. A stored 4 is the alpha entry; for a picture without alpha the list has four
    // entries, so 4 is out of range and entry 0 is taken.
    const int chosen = platform::GetProfileInt("levels", "channel", 0);
    m_channelCombo->setCurrentIndex(chosen >= 0 && chosen < m_channelCombo->count() ? chosen : 0);
    m_showing = false;
    // The levels adjust the channel the list shows, also when a stored choice is not the first.
    m_channel = m_channelCombo->currentData().toInt();
    if (LevelsState* state = LevelsDialogState(); state && state->dialog == this && state->channel != m_channel)
        LevelsChannelChanged(state, m_channel);
}

void CLevelsDlg::Close()
{
    hide();
}

void CLevelsDlg::CanvasChanged(const HistogramWidget&)
{
    m_histogramArea->CanvasChanged();
}

std::string CLevelsDlg::ScriptFolder()
{
    const std::string folder = platform::GetProfileString("levels", "dir");
    return folder.empty() ? GetLevelsFolder() : folder;
}

void CLevelsDlg::OnLoadScript()
{
    // The result is not looked at: if a box is refused the fields keep their earlier values and
    // the file dialog opens all the same.
    DoDataExchange(true);
    QFileDialog dialog(this, ResourceText(res::IDS_GET_FILE_NAME_TITLE), QString::fromStdString(ScriptFolder()));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(levelsFilter());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const std::string path = dialog.selectedFiles().first().toStdString();
    // The state is asked for after exec, which runs an event loop of its own, so a pointer taken
    // before it could be out of date.
    LevelsFileLoadOrSave(true, path, LevelsDialogState());
    rememberScriptFolder(path);
}

void CLevelsDlg::OnSaveScript()
{
    QFileDialog dialog(this, ResourceText(res::IDS_GET_LIST_FILE_NAME), QString::fromStdString(ScriptFolder()));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(levelsFilter());
    // Added when the typed name has no suffix: "warm" is saved as "warm.lev".
    dialog.setDefaultSuffix("lev");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const std::string path = dialog.selectedFiles().first().toStdString();
    LevelsFileLoadOrSave(false, path, LevelsDialogState());
    rememberScriptFolder(path);
}

void CLevelsDlg::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // A move made before the window shows, such as the one in OnInitDialog, is not a choice of the
    // user and is not stored.
    if (!isVisible())
        return;
    m_remembered = pos();
    rememberPosition("level", pos());
}

// Passes a mouse event on to the levels code with its kind and the x within the strip; the height
// plays no part, as the sliders move sideways only.
void CLevelsDlg::StripEvent(bool input, int kind, QPoint point)
{
    LevelsState* state = LevelsDialogState();
    if (!state || state->dialog != this)
        return;
    if (input)
        LevelsInputStripEvent(state, kind, point.x());
    else
        LevelsOutputStripEvent(state, kind, point.x());
}

void CLevelsDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QDialog::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    // Strip geometry and event position are both in dialog coordinates. The reach adds 15 rows to
    // the strip's 27, so a press 10 pixels below it still starts a drag. The input strip is tested
    // first.
    auto reaches = [&](QWidget* strip) { return strip->geometry().adjusted(0, 0, 0, kStripReach).contains(at); };
    if (reaches(m_inputStrip))
        m_inputDrag = true;
    else if (reaches(m_outputStrip))
        m_outputDrag = true;
    else
        return QDialog::mousePressEvent(event);
    QWidget* strip = m_inputDrag ? m_inputStrip : m_outputStrip;
    // The grab keeps move and release events coming when the pointer leaves the window during a
    // drag. It must be paired with releaseMouse in mouseReleaseEvent, or other windows would stop
    // receiving the mouse.
    grabMouse();
    StripEvent(m_inputDrag, 4, strip->mapFrom(this, at));
}

void CLevelsDlg::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_inputDrag && !m_outputDrag)
        return QDialog::mouseMoveEvent(event);
    QWidget* strip = m_inputDrag ? m_inputStrip : m_outputStrip;
    StripEvent(m_inputDrag, 3, strip->mapFrom(this, event->position().toPoint()));
}

void CLevelsDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_inputDrag && !m_outputDrag)
        return QDialog::mouseReleaseEvent(event);
    // The strip is noted before the flags are cleared, because the release still has to be sent to
    // the strip where the drag began.
    const bool input = m_inputDrag;
    m_inputDrag = m_outputDrag = false;
    releaseMouse();
    QWidget* strip = input ? m_inputStrip : m_outputStrip;
    StripEvent(input, 7, strip->mapFrom(this, event->position().toPoint()));
}

// QDialog sends Escape here. The adjustment is cancelled before hiding, and the base method is not
// called, so the window just disappears and stays ready for the next Open.
void CLevelsDlg::reject()
{
    LevelsDialogCancel();
    hide();
}

void CLevelsDlg::accept()
{
    LevelsDialogOK();
    hide();
}

// --- The histogram window.

namespace {

// The windows made once for the program; they go before the application does.
template <class Window> std::unique_ptr<Window>& programWindow()
{
    // A static inside a template exists once per Window type, so the three dialogs have separate
    // holders. It is returned by reference so that the caller can fill or reset it.
    static std::unique_ptr<Window> window;
    return window;
}

template <class Window, class Make> Window* programWindowMadeOnce(Make make)
{
    auto& window = programWindow<Window>();
    if (!window) {
        // The holder stays null until the constructor has finished. A window's constructor must
        // therefore not call its own Instance, which would start making another one.
        window.reset(make());
        // Qt runs post routines while the application object is being destroyed. Left to the
        // static's own destructor, the widget would outlive the application, which Qt does not
        // allow. The routine is a plain function pointer, so the lambda captures nothing and looks
        // the holder up again.
        qAddPostRoutine([] { programWindow<Window>().reset(); });
    }
    return window.get();
}

} // namespace

CLevelsDlg* CLevelsDlg::Instance()
{
    return programWindowMadeOnce<CLevelsDlg>([] { return new CLevelsDlg; });
}

bool CLevelsDlg::Exists()
{
    // Lets callers ask about the window without creating it, as Instance would.
    return programWindow<CLevelsDlg>() != nullptr;
}

CHistogramDlg* CHistogramDlg::Instance()
{
    return programWindowMadeOnce<CHistogramDlg>([] { return new CHistogramDlg; });
}

bool CHistogramDlg::Exists()
{
    return programWindow<CHistogramDlg>() != nullptr;
}

CHistogramDlg::CHistogramDlg()
    : QDialog(nullptr, Qt::Tool)
{
    setObjectName(QString::number(res::IDD_HISTOGRAM));
    setWindowTitle(QString());
    m_title = new CXColorStatic(this);
    m_title->setObjectName(QString::number(kIdHistogramTitle));
    m_title->SetWindowText("Histogram");
    m_title->setFixedHeight(18);
    m_area = new HistogramArea(this, kIdHistogram);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    layout->addWidget(m_title);
    layout->addWidget(m_area);
    m_widget = HistogramWidgetNew(kHistogramWidth, kHistogramHeight, this, this);
    m_area->SetWidget(m_widget);
    // Called here rather than at first show; it needs the title and the area, so it comes after
    // both.
    OnInitDialog();
}

CHistogramDlg::~CHistogramDlg()
{
    HistogramToolState* state = HistogramToolGetState();
    // The shared state is cleared only if it refers to this window, and before the widget is
    // freed, so it keeps no pointer to either.
    if (state->window == this) {
        state->window = nullptr;
        state->image = nullptr;
    }
    HistogramWidgetFree(m_widget);
}

bool CHistogramDlg::OnInitDialog()
{
    if (m_initialized)
        return true;
    m_initialized = true;
    m_title->SetBackgroundColor(platform::RGB(0, 0, 0));
    m_title->SetTextColor(platform::RGB(255, 255, 255));
    // The title takes the area's fixed width of 258, so the black bar and the histogram line up.
    m_title->setFixedWidth(m_area->width());
    if (HistogramToolGetState()->window == this)
        HistogramToolSetChannel(HistogramToolGetState()->channel);
    // See-through: the face shows what lies behind, the rest is drawn partly opaque.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowOpacity(kWindowOpacity);
    adjustSize();
    return true;
}

// Shows the histogram of the active view's picture. With no active view or document, or while
// hidden, the old contents stay; the return value is 1 in either case.
int CHistogramDlg::OnItemChanged()
{
    CImageView* view = CImageView::GetActiveView();
    if (view && isVisible() && view->GetDocument()) {
        HistogramToolShow(view->GetDocument()->GetImage(), this);
        m_area->update();
    }
    return 1;
}

// Joins a burst of changes into one recount: three calls before the event loop runs again queue a
// single OnItemChanged. Naming this window as the receiver makes Qt drop the queued call if the
// window is destroyed first.
void CHistogramDlg::PostItemChanged()
{
    if (!isVisible() || m_itemChangedPosted)
        return;
    m_itemChangedPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the recount, so a change reported during it can queue another.
            // OnItemChanged tests visibility again because the window may have been hidden since
            // the call was queued.
            m_itemChangedPosted = false;
            OnItemChanged();
        },
        Qt::QueuedConnection);
}

void CHistogramDlg::Show()
{
    show();
}

void CHistogramDlg::Hide()
{
    hide();
}

void CHistogramDlg::CanvasChanged(const HistogramWidget&)
{
    m_area->CanvasChanged();
}

void CHistogramDlg::closeEvent(QCloseEvent* event)
{
    // Its owner hides it.
    event->ignore();
}

// --- The crop window.

CCropDlg* CCropDlg::Instance()
{
    return programWindowMadeOnce<CCropDlg>([] { return new CCropDlg; });
}

bool CCropDlg::Exists()
{
    return programWindow<CCropDlg>() != nullptr;
}

// Gives the crop tool a fixed object to talk to, whether or not the window has been made. The
// object is static and belongs to this function; callers must not delete it.
CropWindow* EditorCropWindow()
{
    class Forward : public CropWindow {
    public:
        void SetCropTool(ToolRecord* tool) override
        {
            // A real tool creates the window on demand, but clearing the tool or hiding does not
            // make one just to disable or hide it.
            if (tool || CCropDlg::Exists())
                CCropDlg::Instance()->SetCropTool(tool);
        }
        void HideCropWindow() override
        {
            if (CCropDlg::Exists())
                CCropDlg::Instance()->HideCropWindow();
        }
    };
    static Forward forward;
    return &forward;
}

CCropDlg::CCropDlg()
    : QDialog(nullptr, Qt::Tool)
{
    setObjectName(QString::number(res::IDD_CROP));
    setWindowTitle("Crop");
    m_cropType = platform::GetProfileInt("crop", "type", kCropTypeFree);
    auto* group = new QButtonGroup(this);
    auto* radios = new QVBoxLayout;
    for (int type = 0; type < 6; ++type) {
        m_radios[type] = new QRadioButton(kCropRadioTexts[type], this);
        m_radios[type]->setObjectName(QString::number(kCropRadioIds[type]));
        group->addButton(m_radios[type], type);
        radios->addWidget(m_radios[type]);
        // Uses clicked, which setChecked does not emit, so showing the stored type in
        // DoDataExchange(false) neither writes the profile nor touches the tool.
        connect(m_radios[type], &QRadioButton::clicked, this, &CCropDlg::OnRadio);
    }
    m_cropButton = MakeButton("Crop", kIdOk, this);
    auto* close = MakeButton("Close", kIdCancel, this);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_cropButton);
    buttons->addWidget(close);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(radios);
    layout->addLayout(buttons);
    connect(m_cropButton, &QPushButton::clicked, this, &CCropDlg::OnCrop);
    connect(close, &QPushButton::clicked, this, &CCropDlg::OnClose);
    m_cropButton->setEnabled(false);
    DoDataExchange(false);
}

CCropDlg::~CCropDlg() = default;

void CCropDlg::showEvent(QShowEvent* event)
{
    // Set up at the first show rather than in the constructor, because the default position
    // depends on the view that is active at that moment.
    if (!m_initialized) {
        m_initialized = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

bool CCropDlg::OnInitDialog()
{
    QPoint centre;
    if (CImageView* view = CImageView::GetActiveView())
        centre = view->mapToGlobal(view->rect().center());
    // Without a stored position the window's top left corner goes to the middle of the active
    // view: a view centred at (640, 400) on the screen puts the corner there.
    const QPoint remembered(
        platform::GetProfileInt("Crop", "x", centre.x()), platform::GetProfileInt("Crop", "y", centre.y()));
    m_remembered = remembered;
    if (IsPointOnScreen(remembered.x(), remembered.y()))
        move(remembered);
    setWindowOpacity(kWindowOpacity);
    return true;
}

void CCropDlg::DoDataExchange(bool save)
{
    if (save) {
        for (int type = 0; type < 6; ++type)
            if (m_radios[type]->isChecked())
                m_cropType = type;
        return;
    }
    // A stored type outside 0 to 5 checks no button. Reading back then finds none checked and
    // leaves m_cropType as it is until the user picks one.
    if (m_cropType >= 0 && m_cropType < 6)
        m_radios[m_cropType]->setChecked(true);
}

void CCropDlg::EnableCrop()
{
    m_cropButton->setEnabled(m_tool != nullptr);
}

void CCropDlg::OnRadio()
{
    DoDataExchange(true);
    WriteProfileIntWhenChanged("crop", "type", m_cropType);
    // An outline already being drawn takes on the new proportion at once; without a tool the
    // choice is just stored for later.
    if (m_tool)
        CropFollowProportion();
}

void CCropDlg::OnCrop()
{
    DoDataExchange(true);
    WriteProfileIntWhenChanged("crop", "type", m_cropType);
    if (m_tool)
        CropExecute(m_tool);
}

void CCropDlg::OnClose()
{
    // Asks for the active tool instead of trusting m_tool. An active crop tool is stopped, and the
    // window is hidden directly only when there is none.
    if (ToolRecord* tool = ActiveTool(); tool && tool->type == kToolCrop)
        CropToolStop(tool);
    else
        hide();
}

void CCropDlg::SetCropTool(ToolRecord* tool)
{
    // The tool is borrowed, not owned. Its owner has to pass null before the record goes away,
    // because OnCrop hands this pointer to CropExecute; null also disables the Crop button.
    m_tool = tool;
    EnableCrop();
}

void CCropDlg::HideCropWindow()
{
    hide();
}

void CCropDlg::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    if (!isVisible())
        return;
    m_remembered = pos();
    rememberPosition("Crop", pos());
}

void CCropDlg::closeEvent(QCloseEvent* event)
{
    // Refusing the event keeps Qt from closing the window itself, so the title bar's close button
    // takes the same path as the Close button and an active crop tool is stopped too.
    event->ignore();
    OnClose();
}

} // namespace app
