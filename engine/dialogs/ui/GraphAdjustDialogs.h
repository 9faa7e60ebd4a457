// The adjustment dialogs that host the tools' drawings: Levels, Curves, Histogram and Threshold.
// The tools draw into the dialogs' frames; the dialogs hand them the mouse in the frames'
// coordinates.
#pragma once

#include "engine/dialogs/ui/CAdjustmentDlg.h"
#include "engine/document/Levels.h"
#include "engine/ui/HistogramView.h"

#include <QImage>

#include <functional>
#include <optional>
#include <string>

class QComboBox;
class QLabel;

namespace platform {
class CNumEdit;
class CNumSpinCtrl;
}

namespace engine {

constexpr unsigned IDD_CURVES = 395;
constexpr unsigned IDD_THRESHOLD = 30277;
constexpr unsigned IDD_LEVELS = 30278;
constexpr unsigned IDD_HISTOGRAM = 30295;

// A static frame whose client area shows a picture; the dialog gets its mouse.
class AdjustmentFrame : public QWidget {
public:
    AdjustmentFrame(QWidget* parent, int id, int clientWidth, int clientHeight, std::function<QImage()> picture);
    // The frame's client rectangle (inside its 1-pixel border) in the dialog's coordinates.
    QRect ClientIn(const QWidget* dialog) const;
    QRect WindowIn(const QWidget* dialog) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<QImage()> picture_;
};

// Which file a Load or Save button works on; a test may answer instead of the file dialog.
using AdjustmentFileChooser = std::function<std::optional<std::string>(
    bool load, const std::string& title, const std::string& filter, const std::string& folder)>;
void SetAdjustmentFileChooser(AdjustmentFileChooser chooser);

// Levels and Curves load and save their tool's values as files.
class CAdjustmentFileDlg : public CAdjustmentDlg {
    Q_OBJECT
public:
    // The file's folder, "dir" of the profile section, names where the next file dialog opens.
    CAdjustmentFileDlg(unsigned templateId, const std::string& caption, std::string section, const char* filesSection,
        std::string (*dataFolder)(), bool (*loadSave)(bool load, const std::string& path), QWidget* parent = nullptr);
    // Load and Save once a file is chosen; the file's folder is remembered either way.
    void LoadFrom(const std::string& path);
    void SaveTo(const std::string& path);
    // Where the file dialogs start: the remembered folder, else the data folder of the kind.
    std::string StartFolder() const;

protected:
    // The Load and Save buttons with the file dialogs of the filter.
    void ConnectFileButtons(QWidget* load, QWidget* save, unsigned filterId, const char* extension);

private:
    void LoadOrSave(bool load, const std::string& path);
    const char* filesSection_;
    std::string (*dataFolder_)();
    bool (*loadSave_)(bool load, const std::string& path);
};

class CLevelsDlg : public CAdjustmentFileDlg, public LevelsDialogWindow {
    Q_OBJECT
public:
    explicit CLevelsDlg(QWidget* parent = nullptr);
    ~CLevelsDlg() override;

    AdjustmentFrame* outputBar = nullptr;
    AdjustmentFrame* inputBar = nullptr;
    AdjustmentFrame* histogramFrame = nullptr;
    QComboBox* channelList = nullptr;
    ValueTrio* lowOutput = nullptr;
    ValueTrio* highOutput = nullptr;
    ValueTrio* lowInput = nullptr;
    ValueTrio* highInput = nullptr;
    platform::CNumEdit* gammaEdit = nullptr;
    platform::CNumSpinCtrl* gammaSpin = nullptr;
    int inputDragging = 0;
    int outputDragging = 0;

    // After the tool started: the channel list and the values it starts from.
    void OnToolStarted() override;
    void OnOK() override;
    void OnCancel() override;

    // LevelsDialogWindow
    void Hide() override;
    void Refresh(int flags) override;
    void ShowHistogram(const Histogram* histogram) override;
    void ShowHistogramChannel(int channel) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ShowValues();
    HistogramView* histogram_ = nullptr;
    bool showing_ = false;
};

class CCurvesDlg : public CAdjustmentFileDlg {
    Q_OBJECT
public:
    explicit CCurvesDlg(QWidget* parent = nullptr);

    AdjustmentFrame* verticalBar = nullptr;
    AdjustmentFrame* horizontalBar = nullptr;
    AdjustmentFrame* graphFrame = nullptr;
    QComboBox* channelList = nullptr;
    int dragging = 0;

    // The list is filled once, for the layer the tool first starts on, and keeps its choice.
    void OnToolStarted() override;
    void OnOK() override;
    void OnCancel() override;
    // The tool's redraw request.
    void Redraw(int flags);
    const QImage& GraphPicture() const { return graph_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage graph_;
    QImage lowerBar_;
    // While a point is dragged: the column and the value under the cursor, written on the graph.
    std::optional<QPoint> dragPosition_;
};

// A dialog whose histogram frame takes a dragged range of levels.
class CHistogramRangeDlg : public CAdjustmentDlg {
    Q_OBJECT
public:
    using CAdjustmentDlg::CAdjustmentDlg;
    AdjustmentFrame* histogramFrame = nullptr;
    int dragging = 0;

protected:
    virtual HistogramView* RangeWidget() = 0;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Mouse(int kind, QPoint at);
};

class CHistogramDlg : public CHistogramRangeDlg, public HistogramDialogWindow {
    Q_OBJECT
public:
    explicit CHistogramDlg(QWidget* parent = nullptr);

    QComboBox* channelList = nullptr;
    QLabel* count = nullptr;
    QLabel* range = nullptr;
    QLabel* mean = nullptr;
    QLabel* median = nullptr;
    QLabel* percentile = nullptr;
    QLabel* totalPixels = nullptr;
    QLabel* standardDeviation = nullptr;

    void OnToolStarted() override;
    // Close, the close box and Escape all hide the dialog through its tool.
    void OnOK() override;
    void OnCancel() override;

    // HistogramDialogWindow
    void Show() override;
    void Hide() override;
    void ShowValues(const HistogramDialogTexts& texts) override;

protected:
    HistogramView* RangeWidget() override;
};

class CThresholdDlg : public CHistogramRangeDlg {
    Q_OBJECT
public:
    explicit CThresholdDlg(QWidget* parent = nullptr);
    ~CThresholdDlg() override;

    ValueTrio* low = nullptr;
    ValueTrio* high = nullptr;

    void OnToolStarted() override;
    void OnOK() override;
    void OnCancel() override;
    // The tool's request to show its values or range.
    void Update(int flags);

protected:
    HistogramView* RangeWidget() override { return histogram_; }

private:
    HistogramView* histogram_ = nullptr;
};

} // namespace engine
