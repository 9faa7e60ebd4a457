// The Convert and Optimize window of a document: output format, palette, colours and options of
// the optimized export over the document's optimize settings, its preview in the optimize view,
// saving it, and the settings as script files. Made once, then only shown and hidden.
#pragma once

#include "engine/dialogs/ui/EffectDialogKit.h"
#include "engine/document/OptimizeSettings.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace platform {
class CIntSpinButton;
}

namespace engine {

constexpr unsigned IDD_CONVERT_OPTIMIZE = 30230;

class CConvertOptimizeDlg : public effects::CPositionedDialog, public OptimizeWindow {
public:
    CConvertOptimizeDlg(QWidget* parent, CImageDoc& document, OptimizeSettings& settings);

    bool IsShown() const override { return isVisible(); }
    void HideWindow() override { hide(); }
    void RefreshControls() override;
    void SettingsReplaced() override;
    void SelectPaletteTypeInList(int type) override;

    // Before the document shows the hidden window again: the controls arranged for the
    // settings as they are now, and the facts of the document's image read afresh.
    void RefreshForShow();
    // The controls into the settings. A quality outside 0..100 is refused (with prompt set the
    // user is told the range) and then the read fails, leaving the quality as it was.
    bool ReadControls(bool prompt);
    // Shows the option groups of the format and sets what it cannot keep; BMP, PCX, TGA and the
    // document's own kind have no options and shorten the window.
    void ArrangeForFormat();
    void EnablePaletteControls(bool on);
    // The facts of the document's image: colours used (the "Auto" colour count), depth, file
    // type, and the original and optimized sizes.
    void OnRefreshInfo();
    // The optimize view shows the export as the settings make it.
    void OnPreview();
    // Commits the settings (profile, one undo step when changed) and previews.
    // False, with the refusal shown, when a control holds a value out of its range.
    bool OnOptimize();
    // Drops the changes not committed by "Optimize" and hides the window.
    void OnClose();
    void OnSave();
    void OnSaveAs();
    void OnSaveScript();
    void OnLoadScript();
    void OnEditPalette();
    // A choice of the ">" menu: 1 foreground, 2 background, 3 none, 4 the upper left pixel.
    void OnMatteMenuChoice(int choice);

    int FullHeight() const { return fullHeight_; }

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnFormatChange();
    void OnPaletteChange();
    void OnColorCountChange();
    void OnIndexMode();
    void OnOptionClick();
    void OnQualityEdit();
    void OnQualitySlider();
    void OnMatteSwatch();
    void OnMatteMenu();
    void setOptimizedCaption();
    void setShort(bool isShort);
    bool colorTableShown() const;

    CImageDoc& document_;
    OptimizeSettings& settings_;
    QComboBox* format_;
    QComboBox* palette_;
    QComboBox* colors_;
    QComboBox* add_;
    QCheckBox* indexMode_;
    QCheckBox* dithering_;
    QCheckBox* progressive_;
    QCheckBox* interlace_;
    QCheckBox* transparency_;
    QCheckBox* optimized_;
    QLineEdit* mask_;
    QLineEdit* quality_;
    platform::CIntSpinButton* qualitySpin_;
    QSlider* slider_;
    QPushButton* swatch_;
    QLabel* paletteLabel_;
    QLabel* colorsLabel_;
    QPushButton* edit_;
    QPushButton* optimize_;
    QPushButton* save_;
    QLabel* fileType_;
    QLabel* depth_;
    QLabel* colorsUsed_;
    QGroupBox* original_;
    QGroupBox* optimizedGroup_;
    QGroupBox* jpegGroup_;
    QGroupBox* pngGroup_;
    int fullHeight_ = 0;
    int fullGroupHeight_ = 0;
    // Set while the settings are written into the controls, whose change signals then mean nothing.
    bool refreshing_ = false;
};

} // namespace engine
