// Levels, Curves, Histogram and Threshold: frames that show what the tools draw, the mouse handed
// to the tools in the frames' coordinates, and the values the tools keep shown in the edits.
#include "engine/dialogs/ui/GraphAdjustDialogs.h"

#include "engine/core/DibImage.h"
#include "engine/core/ProfileValues.h"
#include "engine/core/Utilities.h"
#include "engine/document/AdjustmentTools.h"
#include "engine/document/ColorAdjustments.h"
#include "engine/document/CurvesTool.h"
#include "engine/pixel/histogram.h"
#include "engine/pixel/tools.h"
#include "engine/res/resource.h"
#include "engine/ui/CurvesGraph.h"
#include "engine/ui/LevelsSliders.h"
#include "engine/ui/ServiceWindowsQt.h"
#include "platform/numbertext.h"
#include "platform/profile.h"
#include "platform/ui/numedit.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace engine {

namespace {

AdjustmentFileChooser g_fileChooser;

AdjustmentWidgetEvent eventAt(int kind, QPoint at)
{
    return AdjustmentWidgetEvent { kind, at.x(), at.y() };
}

QPushButton* button(QWidget* parent, const char* text, int id)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::number(id));
    b->setAutoDefault(false);
    return b;
}

QComboBox* channelListOf(QWidget* parent)
{
    auto* list = new QComboBox(parent);
    list->setObjectName("1390");
    return list;
}

void fillChannelList(QComboBox* list, const std::vector<std::string>& names, int selection)
{
    const QSignalBlocker block(list);
    list->clear();
    for (const std::string& name : names)
        list->addItem(QString::fromStdString(name));
    list->setCurrentIndex(selection);
}

// The file dialog of Load and Save: the chosen path, nothing when cancelled.
std::optional<std::string> chooseFile(QWidget* parent, bool load, unsigned filterId, unsigned titleId,
    const std::string& folder, const char* extension)
{
    const std::string title = LoadResCString(titleId);
    const std::string filter = LoadResCString(filterId);
    if (g_fileChooser)
        return g_fileChooser(load, title, filter, folder);
    QFileDialog dialog(parent, QString::fromStdString(title), QString::fromStdString(folder));
    dialog.setNameFilters(NameFiltersFromTable(filter));
    dialog.setOption(QFileDialog::DontResolveSymlinks);
    if (load) {
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QString::fromUtf8(extension));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

} // namespace

void SetAdjustmentFileChooser(AdjustmentFileChooser chooser)
{
    g_fileChooser = std::move(chooser);
}

// ---- files ----

CAdjustmentFileDlg::CAdjustmentFileDlg(unsigned templateId, const std::string& caption, std::string section,
    const char* filesSection, std::string (*dataFolder)(), bool (*loadSave)(bool load, const std::string& path),
    QWidget* parent)
    : CAdjustmentDlg(templateId, caption, std::move(section), parent)
    , filesSection_(filesSection)
    , dataFolder_(dataFolder)
    , loadSave_(loadSave)
{
}

std::string CAdjustmentFileDlg::StartFolder() const
{
    std::string folder = platform::GetProfileString(filesSection_, "dir", "");
    return folder.empty() ? dataFolder_() : folder;
}

void CAdjustmentFileDlg::LoadFrom(const std::string& path)
{
    LoadOrSave(true, path);
}

void CAdjustmentFileDlg::SaveTo(const std::string& path)
{
    LoadOrSave(false, path);
}

void CAdjustmentFileDlg::LoadOrSave(bool load, const std::string& path)
{
    loadSave_(load, path);
    std::string folder = path;
    StripLastPathComponent(folder);
    platform::WriteProfileString(filesSection_, "dir", folder);
}

void CAdjustmentFileDlg::ConnectFileButtons(QWidget* load, QWidget* save, unsigned filterId, const char* extension)
{
    connect(static_cast<QPushButton*>(load), &QPushButton::clicked, this, [this, filterId, extension] {
        if (auto path = chooseFile(this, true, filterId, 65224, StartFolder(), extension))
            LoadFrom(*path);
    });
    connect(static_cast<QPushButton*>(save), &QPushButton::clicked, this, [this, filterId, extension] {
        if (auto path = chooseFile(this, false, filterId, 575, StartFolder(), extension))
            SaveTo(*path);
    });
}

// ---- frames ----

AdjustmentFrame::AdjustmentFrame(QWidget* parent, int id, int clientWidth, int clientHeight,
    std::function<QImage()> picture)
    : QWidget(parent)
    , picture_(std::move(picture))
{
    setObjectName(QString::number(id));
    setFixedSize(clientWidth, clientHeight);
    // The dialog takes the mouse over its frames, as over the rest of its face.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QRect AdjustmentFrame::ClientIn(const QWidget* dialog) const
{
    return QRect(mapTo(dialog, QPoint(0, 0)), size());
}

QRect AdjustmentFrame::WindowIn(const QWidget* dialog) const
{
    return ClientIn(dialog);
}

void AdjustmentFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (picture_)
        painter.drawImage(0, 0, picture_());
}

// ---- Levels ----

CLevelsDlg::CLevelsDlg(QWidget* parent)
    : CAdjustmentFileDlg(IDD_LEVELS, "Levels", "level", "levels", GetLevelsFolder,
          [](bool load, const std::string& path) { return LevelsLoadSave(LevelsDialogRecord(), load, path); }, parent)
{
    LevelsRecord* record = LevelsDialogRecord();
    histogram_ = HistogramViewNew(256, 150, kHistogramOwnerLevels);
    auto* layout = new QVBoxLayout(this);
    auto* inputRow = new QHBoxLayout;
    lowInput = new ValueTrio(this, 1561, 1266, 0, 0, 255, 0);
    inputRow->addWidget(Label("&Input:", lowInput->edit));
    gammaEdit = Named(new platform::CNumEdit(this), 1315);
    gammaSpin = Named(new platform::CNumSpinCtrl(this), 1268);
    highInput = new ValueTrio(this, 1314, 1267, 0, 0, 255, 255);
    for (QWidget* w : { static_cast<QWidget*>(lowInput->edit), static_cast<QWidget*>(lowInput->spin),
             static_cast<QWidget*>(gammaEdit), static_cast<QWidget*>(gammaSpin),
             static_cast<QWidget*>(highInput->edit), static_cast<QWidget*>(highInput->spin) })
        inputRow->addWidget(w);
    inputRow->addStretch();
    gammaEdit->setMaximumWidth(48);
    gammaSpin->setFixedSize(16, 22);
    layout->addLayout(inputRow);
    histogramFrame = new AdjustmentFrame(this, 1555, histogram_->width, histogram_->height,
        [this] { return histogram_->picture; });
    inputBar = new AdjustmentFrame(this, 1562, kLevelsSliderWidth, kLevelsSliderHeight + 2,
        [record] { return LevelsSliderPicture(*record, true); });
    layout->addWidget(histogramFrame);
    layout->addWidget(inputBar);
    auto* outputRow = new QHBoxLayout;
    lowOutput = new ValueTrio(this, 1560, 1264, 0, 0, 255, 0);
    highOutput = new ValueTrio(this, 1313, 1265, 0, 0, 255, 255);
    outputRow->addWidget(Label("&Output:", lowOutput->edit));
    for (ValueTrio* trio : { lowOutput, highOutput }) {
        outputRow->addWidget(trio->edit);
        outputRow->addWidget(trio->spin);
    }
    outputRow->addStretch();
    layout->addLayout(outputRow);
    outputBar = new AdjustmentFrame(this, 1563, kLevelsSliderWidth, kLevelsSliderHeight + 2,
        [record] { return LevelsSliderPicture(*record, false); });
    layout->addWidget(outputBar);
    auto* channelRow = new QHBoxLayout;
    channelRow->addWidget(new QLabel("Channel:", this));
    channelList = channelListOf(this);
    channelRow->addWidget(channelList);
    layout->addLayout(channelRow);
    auto* buttons = new QHBoxLayout;
    QPushButton* ok = button(this, "OK", 1);
    QPushButton* cancel = button(this, "Cancel", 2);
    QPushButton* load = button(this, "Load", 1256);
    QPushButton* save = button(this, "Save", 1442);
    QPushButton* reset = button(this, "Reset", 48147);
    QPushButton* autoLevels = button(this, "Auto", 1443);
    for (QPushButton* b : { ok, cancel, load, save, reset, autoLevels })
        buttons->addWidget(b);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    gammaEdit->SetStep(0.1f);
    gammaEdit->SetRange(0.1f, 10.0f);
    gammaEdit->SetValue(1.0f);
    gammaSpin->SetBuddy(gammaEdit);
    gammaSpin->SetStep(0.1f);
    gammaSpin->SetRange(0.1f, 10.0f);
    gammaSpin->SetPos(1.0f);

    const auto setter = [this](ValueTrio* trio, void (*set)(int, LevelsRecord*)) {
        connect(trio, &ValueTrio::changed, this, [this, set](int v) {
            if (!showing_)
                set(v, LevelsDialogRecord());
        });
    };
    setter(lowInput, LevelsSetLowInput);
    setter(highInput, LevelsSetHighInput);
    setter(lowOutput, LevelsSetLowOutput);
    setter(highOutput, LevelsSetHighOutput);
    connect(gammaEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        const std::string typed = text.toStdString();
        if (showing_ || platform::CheckFloatText(typed, 0.1f, 10.0f) != platform::kNumberValid)
            return;
        LevelsSetGammaValue(platform::ReadFloatText(typed), LevelsDialogRecord());
    });
    connect(channelList, &QComboBox::currentIndexChanged, this,
        [](int choice) { LevelsSetChannel(choice, LevelsDialogRecord()); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(autoLevels, &QPushButton::clicked, this, [] { LevelsAuto(LevelsDialogRecord()); });
    connect(reset, &QPushButton::clicked, this, [] { LevelsResetChannel(LevelsDialogRecord()); });
    ConnectFileButtons(load, save, res::IDS_LEVELS_FILTER, "lev");
    record->window = this;
    record->dialog = this;
    move(0, 0);
    PlaceFromProfile();
}

CLevelsDlg::~CLevelsDlg()
{
    LevelsRecord* record = LevelsDialogRecord();
    if (record->window == this)
        record->window = nullptr;
    if (record->dialog == this)
        record->dialog = nullptr;
    HistogramViewFree(histogram_);
}

void CLevelsDlg::OnToolStarted()
{
    const LevelsRecord* record = LevelsDialogRecord();
    fillChannelList(channelList, record->channelNames, record->listSelection);
    if (record->listSelection != record->channel)
        LevelsSetChannel(record->listSelection, LevelsDialogRecord());
    ShowValues();
}

void CLevelsDlg::ShowValues()
{
    const LevelsRecord* record = LevelsDialogRecord();
    const int c = std::clamp(record->channel, 0, 4);
    const platform::LevelsFileValues& v = record->values;
    showing_ = true;
    lowInput->Show(v.lowInput[c]);
    highInput->Show(v.highInput[c]);
    lowOutput->Show(v.lowOutput[c]);
    highOutput->Show(v.highOutput[c]);
    gammaEdit->SetValue(static_cast<float>(v.gamma[c]));
    showing_ = false;
}

void CLevelsDlg::OnOK()
{
    if (!CheckValues({ lowInput, highInput, lowOutput, highOutput }))
        return;
    LevelsApply(LevelsDialogRecord());
    EndAdjustmentTool(kToolLevels);
}

void CLevelsDlg::OnCancel()
{
    LevelsCancel(LevelsDialogRecord());
    EndAdjustmentTool(kToolLevels);
}

void CLevelsDlg::Hide()
{
    hide();
}

void CLevelsDlg::Refresh(int flags)
{
    if (flags & (kLevelsFieldLowInput | kLevelsFieldGamma | kLevelsFieldHighInput | kLevelsFieldLowOutput |
                    kLevelsFieldHighOutput))
        ShowValues();
    inputBar->update();
    outputBar->update();
}

void CLevelsDlg::ShowHistogram(const Histogram* histogram)
{
    HistogramViewSetRange(histogram_, -1, -1);
    HistogramViewSetHistogram(histogram_, histogram);
    histogramFrame->update();
}

void CLevelsDlg::ShowHistogramChannel(int channel)
{
    HistogramViewSetChannel(histogram_, channel);
    histogramFrame->update();
}

void CLevelsDlg::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // The top of each bar frame is the bar itself: only the handles below it are dragged.
    const auto zone = [this](AdjustmentFrame* frame) { return frame->WindowIn(this).adjusted(0, kLevelsBarHeight, 0, 0); };
    LevelsRecord* record = LevelsDialogRecord();
    if (zone(inputBar).contains(at)) {
        inputDragging = 1;
        LevelsInputEvent(record, eventAt(kWidgetPress, at - inputBar->ClientIn(this).topLeft()));
    } else if (zone(outputBar).contains(at)) {
        outputDragging = 1;
        LevelsOutputEvent(record, eventAt(kWidgetPress, at - outputBar->ClientIn(this).topLeft()));
    }
    CAdjustmentDlg::mousePressEvent(event);
}

void CLevelsDlg::mouseMoveEvent(QMouseEvent* event)
{
    if (!inputDragging && !outputDragging)
        return;
    const QPoint at = event->position().toPoint();
    LevelsRecord* record = LevelsDialogRecord();
    if (inputDragging)
        LevelsInputMotion(record, eventAt(kWidgetDrag, at - inputBar->ClientIn(this).topLeft()));
    else
        LevelsOutputMotion(record, eventAt(kWidgetDrag, at - outputBar->ClientIn(this).topLeft()));
    CAdjustmentDlg::mouseMoveEvent(event);
}

void CLevelsDlg::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    LevelsRecord* record = LevelsDialogRecord();
    if (inputDragging) {
        inputDragging = 0;
        LevelsInputEvent(record, eventAt(kWidgetRelease, at - inputBar->ClientIn(this).topLeft()));
    } else if (outputDragging) {
        outputDragging = 0;
        LevelsOutputEvent(record, eventAt(kWidgetRelease, at - outputBar->ClientIn(this).topLeft()));
    }
    CAdjustmentDlg::mouseReleaseEvent(event);
}

// ---- Curves ----

CCurvesDlg::CCurvesDlg(QWidget* parent)
    : CAdjustmentFileDlg(IDD_CURVES, "Curves", "curve", "curves", GetCurvesFolder,
          [](bool load, const std::string& path) { return CurvesLoadSave(CurvesDialogRecord(), load, path); }, parent)
{
    const CurvesRecord* record = CurvesDialogRecord();
    lowerBar_ = QImage(kCurvesBarLength, kCurvesBarThickness, QImage::Format_RGB32);
    lowerBar_.fill(Qt::white);
    auto* layout = new QGridLayout(this);
    verticalBar = new AdjustmentFrame(this, 1556, kCurvesBarThickness, kCurvesBarLength, [record] {
        return CurvesSideBarPicture(CurvesDrawnChannel(record->state, record->colour != 0));
    });
    graphFrame = new AdjustmentFrame(this, 1555, kCurvesGraphSize, kCurvesGraphSize, [this] { return graph_; });
    horizontalBar = new AdjustmentFrame(this, 1557, kCurvesBarLength, kCurvesBarThickness, [this] { return lowerBar_; });
    layout->addWidget(verticalBar, 0, 0, Qt::AlignTop);
    layout->addWidget(graphFrame, 0, 1);
    layout->addWidget(horizontalBar, 1, 1, Qt::AlignHCenter);
    auto* channelRow = new QHBoxLayout;
    channelRow->addWidget(new QLabel("Channel:", this));
    channelList = channelListOf(this);
    channelRow->addWidget(channelList);
    layout->addLayout(channelRow, 2, 1);
    auto* buttons = new QVBoxLayout;
    QPushButton* ok = button(this, "OK", 1);
    QPushButton* cancel = button(this, "Cancel", 2);
    QPushButton* load = button(this, "Load", 1256);
    QPushButton* save = button(this, "Save", 1442);
    QPushButton* reset = button(this, "Reset", 48147);
    for (QPushButton* b : { ok, cancel, load, save, reset })
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons, 0, 2);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(channelList, &QComboBox::currentIndexChanged, this,
        [](int choice) { CurvesSetChannel(CurvesDialogRecord(), choice); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(reset, &QPushButton::clicked, this, [] { CurvesReset(CurvesDialogRecord()); });
    ConnectFileButtons(load, save, res::IDS_CURVES_FILTER, "cuv");
    move(0, 0);
    PlaceFromProfile();
}

void CCurvesDlg::OnToolStarted()
{
    // The tool starts on the value channel of the layer it now works on: the list offers that
    // layer's channels and the curves follow what the list shows.
    CurvesRecord* record = CurvesDialogRecord();
    const std::vector<std::string> names = AdjustmentChannelNames(record->layer && record->layer->alpha);
    const int selection = ReadProfileChoice("curves", "channel", 0, static_cast<int>(names.size()) - 1);
    fillChannelList(channelList, names, selection);
    CurvesSetChannel(record, selection);
    Redraw(kCurvesRedrawAll);
}

void CCurvesDlg::Redraw(int flags)
{
    const CurvesRecord* record = CurvesDialogRecord();
    const int channel = CurvesDrawnChannel(record->state, record->colour != 0);
    if (flags & kCurvesUpdateGraph)
        graph_ = CurvesGraphPicture(record->state, channel, font(), dragPosition_ ? &*dragPosition_ : nullptr);
    CurvesDrawLowerBar(&lowerBar_, record->state, channel, flags);
    graphFrame->update();
    horizontalBar->update();
    verticalBar->update();
}

void CCurvesDlg::OnOK()
{
    CurvesApply(CurvesDialogRecord());
    EndAdjustmentTool(kToolCurves);
}

void CCurvesDlg::OnCancel()
{
    CurvesCancelActive(CurvesDialogRecord());
    EndAdjustmentTool(kToolCurves);
}

void CCurvesDlg::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (graphFrame->WindowIn(this).contains(at)) {
        dragging = 1;
        CurvesGraphEvent(CurvesDialogRecord(), eventAt(kWidgetPress, at - graphFrame->ClientIn(this).topLeft()));
    }
    CAdjustmentDlg::mousePressEvent(event);
}

void CCurvesDlg::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging)
        return;
    const QPoint at = event->position().toPoint() - graphFrame->ClientIn(this).topLeft();
    dragPosition_ = QPoint(std::clamp(at.x() - 3, 0, 255), 255 - std::clamp(at.y() - 3, 0, 255));
    CurvesGraphMotion(CurvesDialogRecord(), eventAt(kWidgetDrag, at));
    CAdjustmentDlg::mouseMoveEvent(event);
}

void CCurvesDlg::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (dragging) {
        dragging = 0;
        if (std::exchange(dragPosition_, std::nullopt))
            Redraw(kCurvesRedrawGraph);
        // Let go outside the graph, the drag ends without a release for the tool.
        if (graphFrame->WindowIn(this).contains(at))
            CurvesGraphEvent(CurvesDialogRecord(), eventAt(kWidgetRelease, at - graphFrame->ClientIn(this).topLeft()));
    }
    CAdjustmentDlg::mouseReleaseEvent(event);
}

// ---- Histogram ----

CHistogramDlg::CHistogramDlg(QWidget* parent)
    : CHistogramRangeDlg(IDD_HISTOGRAM, "Histogram", "histogram", parent)
{
    HistogramRecord* record = HistogramRecordNew();
    auto* layout = new QGridLayout(this);
    histogramFrame = new AdjustmentFrame(this, 1555, record->widget->width, record->widget->height,
        [record] { return record->widget->picture; });
    layout->addWidget(histogramFrame, 0, 0, 1, 4);
    layout->addWidget(new QLabel("Channel:", this), 1, 0);
    channelList = channelListOf(this);
    layout->addWidget(channelList, 1, 1);
    QPushButton* close = button(this, "Close", 1);
    layout->addWidget(close, 1, 3);
    layout->addWidget(new QLabel("Total pixels:", this), 2, 0);
    const auto text = [this](int id) { return Named(new QLabel(this), id); };
    totalPixels = text(1598);
    layout->addWidget(totalPixels, 2, 1);
    layout->addWidget(new QLabel("Statistical information of pixels in the range", this), 3, 0, 1, 4);
    const std::pair<const char*, QLabel**> fields[] = { { "Mean:", &mean }, { "Std . Dev.:", &standardDeviation },
        { "Median:", &median }, { "Range:", &range }, { "Count:", &count }, { "Pencentile:", &percentile } };
    const int ids[] = { 1599, 1600, 1601, 5113, 1603, 1604 };
    for (int i = 0; i < 6; ++i) {
        layout->addWidget(new QLabel(fields[i].first, this), 4 + i % 3, (i / 3) * 2);
        *fields[i].second = text(ids[i]);
        layout->addWidget(*fields[i].second, 4 + i % 3, (i / 3) * 2 + 1);
    }
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(close, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(channelList, &QComboBox::currentIndexChanged, this, [this](int channel) {
        HistogramRecord* r = HistogramRecordNew();
        r->channel = channel;
        HistogramSetChannel(r);
        HistogramDialogUpdate(r->widget->rangeStart, r->widget->rangeEnd);
        histogramFrame->update();
    });
    record->dialog = this;
    move(0, 0);
    PlaceFromProfile();
}

void CHistogramDlg::OnToolStarted()
{
    HistogramRecord* record = HistogramRecordNew();
    fillChannelList(channelList, record->channelNames, record->listSelection);
    record->channel = record->listSelection;
    HistogramSetChannel(record);
    HistogramDialogUpdate(0, 255);
    histogramFrame->update();
}

void CHistogramDlg::OnOK()
{
    HistogramDialogHide();
    EndAdjustmentTool(kToolHistogram);
}

void CHistogramDlg::OnCancel()
{
    // Escape too: the tool keeps running only while its dialog shows.
    HistogramDialogHide();
    EndAdjustmentTool(kToolHistogram);
}

void CHistogramDlg::Show()
{
    show();
    raise();
}

void CHistogramDlg::Hide()
{
    hide();
}

void CHistogramDlg::ShowValues(const HistogramDialogTexts& texts)
{
    mean->setText(QString::fromStdString(texts.mean));
    standardDeviation->setText(QString::fromStdString(texts.standardDeviation));
    median->setText(QString::fromStdString(texts.median));
    totalPixels->setText(QString::fromStdString(texts.totalPixels));
    range->setText(QString::fromStdString(texts.range));
    count->setText(QString::fromStdString(texts.count));
    percentile->setText(QString::fromStdString(texts.percentile));
}

HistogramView* CHistogramDlg::RangeWidget()
{
    return HistogramRecordNew()->widget;
}

// ---- the dragged range ----

void CHistogramRangeDlg::Mouse(int kind, QPoint at)
{
    HistogramView* view = RangeWidget();
    const QPoint client = at - histogramFrame->ClientIn(this).topLeft();
    if (kind == kWidgetPress) {
        if (!histogramFrame->WindowIn(this).contains(at))
            return;
        dragging = 1;
        HistogramViewEvent(view, eventAt(kWidgetPress, client));
    } else if (kind == kWidgetDrag) {
        HistogramViewMotion(view, eventAt(kWidgetDrag, client));
    } else {
        dragging = 0;
        HistogramViewEvent(view, eventAt(kWidgetRelease, client));
    }
    histogramFrame->update();
}

void CHistogramRangeDlg::mousePressEvent(QMouseEvent* event)
{
    Mouse(kWidgetPress, event->position().toPoint());
    CAdjustmentDlg::mousePressEvent(event);
}

void CHistogramRangeDlg::mouseMoveEvent(QMouseEvent* event)
{
    // With no drag under way the move is nobody's.
    if (!dragging)
        return;
    Mouse(kWidgetDrag, event->position().toPoint());
    CAdjustmentDlg::mouseMoveEvent(event);
}

void CHistogramRangeDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (dragging)
        Mouse(kWidgetRelease, event->position().toPoint());
    CAdjustmentDlg::mouseReleaseEvent(event);
}

// ---- Threshold ----

CThresholdDlg::CThresholdDlg(QWidget* parent)
    : CHistogramRangeDlg(IDD_THRESHOLD, "Threshold", "threshold", parent)
{
    histogram_ = HistogramViewNew(256, 150, kHistogramOwnerThreshold);
    histogram_->rangeChanged = [](int start, int end) { ThresholdSetRange(start, end); };
    auto* layout = new QGridLayout(this);
    histogramFrame = new AdjustmentFrame(this, 1555, histogram_->width, histogram_->height,
        [this] { return histogram_->picture; });
    layout->addWidget(histogramFrame, 0, 0, 1, 6);
    low = new ValueTrio(this, 1560, 1264, 0, 0, 255, 127);
    high = new ValueTrio(this, 1313, 1265, 0, 0, 255, 255);
    layout->addWidget(Label("&From:", low->edit), 1, 0);
    layout->addWidget(low->edit, 1, 1);
    layout->addWidget(low->spin, 1, 2);
    layout->addWidget(Named(Label("&To:", high->edit), 1559), 1, 3);
    layout->addWidget(high->edit, 1, 4);
    layout->addWidget(high->spin, 1, 5);
    auto* buttons = new QHBoxLayout;
    QPushButton* ok = button(this, "OK", 1);
    QPushButton* cancel = button(this, "Cancel", 2);
    QPushButton* reset = button(this, "Reset", 48147);
    for (QPushButton* b : { ok, cancel, reset })
        buttons->addWidget(b);
    layout->addLayout(buttons, 2, 0, 1, 6);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The two values are passed on as typed; the tool does not need them in order.
    connect(low, &ValueTrio::changed, this, [](int v) { ThresholdSetLow(v); });
    connect(high, &ValueTrio::changed, this, [](int v) { ThresholdSetHigh(v); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(reset, &QPushButton::clicked, this, [] { ThresholdReset(); });
    ThresholdRecord* record = ThresholdDialogRecord();
    record->dialog = this;
    record->update = [](ThresholdRecord* r, int flags) {
        if (auto* dialog = static_cast<CThresholdDlg*>(r->dialog))
            dialog->Update(flags);
    };
    move(0, 0);
    PlaceFromProfile();
}

CThresholdDlg::~CThresholdDlg()
{
    ThresholdRecord* record = ThresholdDialogRecord();
    if (record->dialog == this) {
        record->dialog = nullptr;
        record->update = nullptr;
    }
    HistogramViewFree(histogram_);
}

void CThresholdDlg::OnToolStarted()
{
    const ThresholdRecord* record = ThresholdDialogRecord();
    HistogramViewSetHistogram(histogram_, record->histogram);
    Update(kThresholdUpdateLow | kThresholdUpdateHigh | kThresholdUpdateRange);
}

void CThresholdDlg::Update(int flags)
{
    const ThresholdRecord* record = ThresholdDialogRecord();
    if (flags & kThresholdUpdateLow)
        low->Show(record->low);
    if (flags & kThresholdUpdateHigh)
        high->Show(record->high);
    if (flags & kThresholdUpdateRange)
        HistogramViewSetRange(histogram_, std::min(record->low, record->high), std::max(record->low, record->high));
    histogramFrame->update();
}

void CThresholdDlg::OnOK()
{
    if (!CheckValues({ low, high }))
        return;
    ThresholdApply();
    EndAdjustmentTool(kToolThreshold);
}

void CThresholdDlg::OnCancel()
{
    ThresholdCancel();
    EndAdjustmentTool(kToolThreshold);
}

} // namespace engine
