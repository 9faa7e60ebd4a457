// Step 3, Layout and Style: layout, background, picture, mat frame, picture border and shadow,
// one panel at a time, with the project's first photo framed as a sample.
#pragma once

#include "app/wizard/StylePreview.h"
#include "app/wizard/StyleValues.h"
#include "app/wizard/projectfiles.h"
#include "app/shell/ui/CBitmapCtrl.h"
#include "app/shell/ui/SliderEdit.h"
#include "app/wizard/ui/CMyPage.h"
#include "platform/gdi.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace app {

class CButtonCombo2;
class CColorSwatch;

class CStylePage : public CMyPage {
    Q_OBJECT
public:
    enum Panel { kLayoutPanel, kBackgroundPanel, kPicturePanel, kFramePanel, kBorderPanel, kShadowPanel };

    CStylePage();
    ~CStylePage() override;

    void OnInitDialog() override;
    void OnSetActive() override;
    bool OnWizardNext() override;
    bool OnWizardBack() override;
    // Closing keeps the panel on show as Back does, before the project is offered for saving.
    bool OnQueryCancel() override;
    bool KeepShownValues() override;

    int currentPanel() const { return panel_; }
    // Saves the shown panel and shows another; false when the shown one cannot be left.
    bool SwitchPanel(int panel);
    // The common step after a click: false when the 3D sizes stop it.
    bool Apply();
    // Makes the preview window if needed, then loads and renders the sample.
    void DeferredCreate();
    void RenderPreview();

    // How the page asks for a colour and for a background picture; tests answer for the user.
    using ColorChooser = std::function<bool(QWidget* owner, platform::COLORREF& color)>;
    static ColorChooser SetColorChooser(ColorChooser chooser);
    using ImageChooser = std::function<bool(QWidget* owner, const std::string& folder, int& filterIndex, std::string& file)>;
    static ImageChooser SetImageChooser(ImageChooser chooser);
    // How the page asks for the name and description of a style to save, and which saved style
    // to load.
    using StyleNamer = std::function<bool(QWidget* owner, std::string& name, std::string& text)>;
    static StyleNamer SetStyleNamer(StyleNamer namer);
    using StyleChooser =
        std::function<bool(QWidget* owner, const std::vector<StyleFileEntry>& styles, std::string& chosen)>;
    static StyleChooser SetStyleChooser(StyleChooser chooser);

    // "Save Style...": the page's style, named by the user, into a style file.
    void OnSaveStyle();
    // "Load Style...": a saved style into the project, then shown and framed.
    void OnLoadStyle();

    CBitmapCtrl* previewWindow() const { return preview_; }
    const StyleSample& sample() const { return sample_; }
    // The picture the sample frame shows last (null when none).
    const CImageDoc* framedSample() const { return framed_.get(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether framing the fixed photos again with the style now set may go ahead; asks when it
    // would lose fixes. No puts back the style the page was entered with.
    bool mayDropFixes();

    QWidget* buildLayoutPanel();
    QWidget* buildBackgroundPanel();
    QWidget* buildPicturePanel();
    QWidget* buildStylePanel();
    QWidget* buildShadowPanel();
    QWidget* buildSampleView();

    // Controls from members (fill) or members from controls (read).
    void FillControls();
    void ReadControls();
    // The style and size the page was entered with.
    std::unique_ptr<ProjectSettings> entered_;
    // The profile's style as it was then, put back with the values above.
    StyleProfileValues enteredProfile_;
    // When the project had nothing to save then: its file, and the record as the page took it.
    std::optional<std::string> enteredFile_;
    std::string enteredRecord_;
    // The picture frame layout's picture size and place, kept while another layout is chosen.
    struct PictureValues {
        int x = 0, y = 0, pos = 0, ix = 0, iy = 0;
    };
    std::optional<PictureValues> pictureFrameKept_;
    // Outside the picture frame layout the picture takes the frame size, centred.
    void SettlePicture(ProjectSettings& record);
    // Marks the project unchanged again when its file holds what the record now holds and
    // nothing was left to save when the page was entered.
    void SettleChanged();
    void LoadPanel();
    void SavePanel();
    void ShowPanel();
    void EnableControls();
    bool CheckSizes();
    // The number edits of the panel on show with their ranges; each enabled one must hold a
    // number in its range, else the user is told (naming the field) and false returned.
    struct NumberField {
        QLineEdit* edit;
        int minimum;
        int maximum;
    };
    std::vector<NumberField> PanelNumbers();
    bool CheckNumbers();
    void MarkChanged();

    void OnLayoutClicked();
    void OnStyleTypeChanged(int index);
    void OnPresetChosen(int index);
    void OnColorSwatch(int controlId);
    void OnPatternChosen(int controlId, int pattern);
    void OnImageButton();
    void OnDefaultImage();
    void OnScaleClicked();
    void OnTypedValue();
    void ShowBackgroundImage(bool report);
    void ShowRecordBackgroundImage(ProjectSettings& record);
    void PlacePreviewWindow();
    // Makes the preview window anew over the sample frame and frames the sample again.
    void RemakePreview();

    int panel_ = kLayoutPanel;
    bool created_ = false;
    bool filling_ = false;

    // The values the controls show.
    int layout_ = 0;
    StyleValues style_;
    int backgroundType_ = 0;
    int backgroundColor_ = 0xFFFFFF;
    std::string backgroundImage_;
    int backgroundScale_ = 1;
    int backgroundOpacity_ = 100;
    int backgroundPattern_ = 0;
    int pictureX_ = 640, pictureY_ = 480, picturePos_ = 0, pictureIX_ = 10, pictureIY_ = 10;
    int shadowOn_ = 0, shadowOpacity_ = 100, shadowX_ = 8, shadowY_ = 8, shadowSize_ = 16, shadowColor_ = 0,
        shadowBackgroundColor_ = 0;

    std::map<int, QPushButton*> panelButtons_;
    QGroupBox* options_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QButtonGroup* layoutGroup_ = nullptr;
    QButtonGroup* backgroundGroup_ = nullptr;
    QButtonGroup* positionGroup_ = nullptr;
    QButtonGroup* bevelGroup_ = nullptr;
    CColorSwatch* backgroundSwatch_ = nullptr;
    QPushButton* imageButton_ = nullptr;
    QPushButton* defaultImage_ = nullptr;
    QCheckBox* scale_ = nullptr;
    wcSliderButton* backgroundOpacityEdit_ = nullptr;
    QRadioButton* patternRadio_ = nullptr;
    CButtonCombo2* backgroundPicker_ = nullptr;
    QLineEdit* pictureWidth_ = nullptr;
    QLineEdit* pictureHeight_ = nullptr;
    QComboBox* presets_ = nullptr;
    QLineEdit* offsetX_ = nullptr;
    QLineEdit* offsetY_ = nullptr;
    QLabel* typeLabel_ = nullptr;
    QComboBox* styleType_ = nullptr;
    QLineEdit* size_ = nullptr;
    QLineEdit* outer_ = nullptr;
    QLineEdit* inner_ = nullptr;
    wcSliderButton* fuzzy_ = nullptr;
    QLineEdit* roundCorner_ = nullptr;
    CColorSwatch* styleSwatch_ = nullptr;
    QLabel* patternLabel_ = nullptr;
    CButtonCombo2* stylePicker_ = nullptr;
    QCheckBox* shadowOnCheck_ = nullptr;
    QLineEdit* shadowXEdit_ = nullptr;
    QLineEdit* shadowYEdit_ = nullptr;
    QLineEdit* shadowSizeEdit_ = nullptr;
    wcSliderButton* shadowOpacityEdit_ = nullptr;
    CColorSwatch* shadowSwatch_ = nullptr;
    CColorSwatch* shadowBackgroundSwatch_ = nullptr;
    QFrame* sampleFrame_ = nullptr;
    QLabel* resolutionLabel_ = nullptr;
    CBitmapCtrl* preview_ = nullptr; // a child of the page, made anew on each resize
    QRect placedRect_;

    StyleSample sample_;
    std::unique_ptr<CImageDoc> framed_;
};

} // namespace app
