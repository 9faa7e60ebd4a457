// The photo editor's three modeless windows: the levels dialog, the histogram window and the
// crop window. Each is made without a parent, shown and hidden by its owner, and keeps its
// screen position in the profile.
#pragma once

#include "app/document/CropTool.h"
#include "app/document/HistogramWidget.h"
#include "app/document/Levels.h"
#include "app/shell/ui/NumEdit.h"

#include <QDialog>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QRadioButton;
class QPushButton;

namespace platform {
class CIntSpinButton;
}

namespace app {

using platform::CIntSpinButton;

class CXColorStatic;

// Writes the whole number unless the profile already holds it, so that moving a window back and
// forth does not rewrite the profile each time.
void WriteProfileIntWhenChanged(const char* section, const char* key, int value);

// A control that shows a histogram widget's canvas.
class HistogramArea : public QWidget {
public:
    HistogramArea(QWidget* parent, int id);
    void SetWidget(HistogramWidget* widget) { m_widget = widget; }
    // The canvas changed: shown again, unless the area is drawing it itself.
    void CanvasChanged();

protected:
    // The widget draws its canvas afresh (an expose), then the canvas is shown.
    void paintEvent(QPaintEvent* event) override;

private:
    HistogramWidget* m_widget = nullptr;
    bool m_exposing = false;
};

// Dialog 30278 "Fix": the face of the levels state.
class CLevelsDlg : public QDialog, public LevelsDialogView, public HistogramWidgetWindow {
    Q_OBJECT
public:
    explicit CLevelsDlg(QWidget* parent = nullptr);
    ~CLevelsDlg() override;

    // The one dialog of the levels tool, made the first time the tool starts.
    static CLevelsDlg* Instance();
    static bool Exists();

    // Shows the dialog over the picture and starts the levels adjustment with it.
    void Open(CDibImage* image);

    bool OnInitDialog();
    // Controls to members (save; false when a whole number is refused) or members to controls.
    bool DoDataExchange(bool save);

    // LevelsDialogView.
    void ShowEditValues(const LevelsState& state, int flags) override;
    void DrawStrips(const LevelsState& state, int flags) override;
    void RefreshPreview() override;
    void FillChannels(bool withAlpha) override;
    void Close() override;
    HistogramWidget* Widget() override { return m_widget; }
    void CanvasChanged(const HistogramWidget& widget) override;

    void OnLoadScript();
    void OnSaveScript();
    // The first folder of the file dialogs.
    static std::string ScriptFolder();

    int m_lowInput = 0, m_highInput = 255, m_lowOutput = 0, m_highOutput = 255;
    float m_gamma = 1.0f;
    int m_channel = 0; // the levels channel of the chosen entry, not its place in the list

protected:
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void reject() override;
    void accept() override;
    // The strips are drawn afresh through the levels state (an expose).
    void paintEvent(QPaintEvent* event) override;

private:
    class Strip;
    class Preview;
    void EditChanged(int controlId);
    // When typing in an edit ends, it shows the value the levels use (a black point above the
    // white point is held at it).
    void ShowUsedValue(QLineEdit* edit, int controlId);
    void ChannelChanged();
    // Strip events: 4 press, 3 motion, 7 release, with the point in the strip's coordinates.
    void StripEvent(bool input, int kind, QPoint point);

    HistogramArea* m_histogramArea;
    Strip* m_inputStrip;
    Strip* m_outputStrip;
    QWidget* m_previewFrame;
    Preview* m_preview = nullptr;
    QComboBox* m_channelCombo;
    QLineEdit* m_lowInputEdit;
    CNumEdit* m_gammaEdit;
    QLineEdit* m_highInputEdit;
    QLineEdit* m_lowOutputEdit;
    QLineEdit* m_highOutputEdit;
    CIntSpinButton* m_spins[4];
    CNumSpinCtrl* m_gammaSpin;
    HistogramWidget* m_widget = nullptr;
    CDibImage* m_image = nullptr;
    bool m_inputDrag = false;
    bool m_outputDrag = false;
    bool m_showing = false; // the dialog is filling its edits itself
    bool m_exposing = false; // the dialog is drawing its strips itself
    bool m_initialized = false;
    QPoint m_remembered;
};

// Dialog 30295: the histogram of the picture in the active editor view, see-through.
class CHistogramDlg : public QDialog, public HistogramToolWindow, public HistogramWidgetWindow {
    Q_OBJECT
public:
    // The one window of the program, made on first use.
    static CHistogramDlg* Instance();
    static bool Exists();

    ~CHistogramDlg() override;

    bool OnInitDialog();
    // The picture of the active editor view changed: recomputed while shown. Returns 1.
    int OnItemChanged();
    // Sends the window the item-changed message: it comes once the events of the moment are
    // through, however many changes asked for it meanwhile. Nothing while the window is hidden.
    void PostItemChanged();

    void Show() override;
    void Hide() override;
    HistogramWidget* Widget() override { return m_widget; }
    void CanvasChanged(const HistogramWidget& widget) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override { }
    void accept() override { }

private:
    CHistogramDlg();

    HistogramArea* m_area;
    CXColorStatic* m_title;
    HistogramWidget* m_widget = nullptr;
    bool m_initialized = false;
    bool m_itemChangedPosted = false;
};

// What the crop tool holds as its window: it reaches the crop dialog while one exists, so that
// the tool never keeps a window the application has already destroyed.
CropWindow* EditorCropWindow();

// Dialog 30344 "Crop": the crop proportion and the Crop button of the crop tool.
class CCropDlg : public QDialog, public CropWindow {
    Q_OBJECT
public:
    // The one window of the program, made on first use.
    static CCropDlg* Instance();
    static bool Exists();

    ~CCropDlg() override;

    bool OnInitDialog();
    void DoDataExchange(bool save);
    void EnableCrop();
    void OnRadio();
    void OnCrop();
    void OnClose();

    void SetCropTool(ToolRecord* tool) override;
    void HideCropWindow() override;
    ToolRecord* Tool() const { return m_tool; }

    int m_cropType = kCropTypeFree;

protected:
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override { OnClose(); }
    void accept() override { OnCrop(); }
    void showEvent(QShowEvent* event) override;

private:
    CCropDlg();

    QRadioButton* m_radios[6];
    QPushButton* m_cropButton;
    ToolRecord* m_tool = nullptr;
    QPoint m_remembered;
    bool m_initialized = false;
};

} // namespace app
