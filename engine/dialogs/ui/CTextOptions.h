// The text tool's panel: face, size, style, angle, alignment, colour and antialiasing of the text
// being written. Each change is stored at once and applied to the active text layer.
#pragma once

#include "engine/dialogs/ui/ToolPanel.h"
#include "engine/core/TextEngine.h"
#include "platform/gdi.h"

#include <QComboBox>

#include <string>
#include <vector>

class QLineEdit;
class QRadioButton;

namespace engine {

class CImageDoc;

constexpr unsigned IDD_TEXT_OPTIONS = 30292;
constexpr unsigned IDC_FONT_NAME = 1412;
constexpr unsigned IDC_FONT_SIZE = 1414;
constexpr unsigned IDC_FONT_STYLE = 1415;
constexpr unsigned IDC_TEXT_ANGLE = 118;
constexpr unsigned IDC_TEXT_ANTIALIAS = 1417;
constexpr unsigned IDC_TEXT_COLOR = 1403;
constexpr unsigned IDC_ALIGN_LEFT = 1369;
constexpr unsigned IDC_ALIGN_CENTER = 1424;
constexpr unsigned IDC_ALIGN_RIGHT = 1400;
constexpr unsigned ID_TEXT_NEW = 1000;
constexpr unsigned ID_TEXT_DROP_SHADOW = 43498;
constexpr unsigned ID_TEXT_NO_DROP_SHADOW = 8743;
constexpr unsigned ID_TEXT_EDIT_LAYER = 41097;
constexpr std::uint8_t kDefaultCharset = 1;
constexpr unsigned kPrinterFontFlag = 0x100;

// Both font combos: an editable list whose text is the selected item's or what was typed.
class CStockFontCombo : public QComboBox {
    Q_OBJECT
public:
    explicit CStockFontCombo(QWidget* parent = nullptr);
    QString GetTheText() const;
    // Selects the first item equal to the text (exact) or beginning with it; without one, no
    // selection and the text in the edit.
    void SetTheText(const QString& text, bool exact);
};

// Item record of the face list.
struct FontItem {
    std::string face;
    std::string script;
    std::uint8_t charSet = kDefaultCharset;
    std::uint8_t pitchAndFamily = 0;
    unsigned fontType = 0; // kPrinterFontFlag marks a printer font (none on this system)
};

class CFontNameCombo : public CStockFontCombo {
    Q_OBJECT
public:
    explicit CFontNameCombo(QWidget* parent = nullptr);
    // The system's families.
    void FillFaces();
    void AddFace(const FontItem& item);
    const FontItem* Item(int index) const;
    // The item whose face is exactly the text, or -1.
    int FindExact(const QString& face) const;
    void MatchFont(const std::string& face, std::uint8_t charSet);

private:
    std::vector<FontItem> items_;
};

class CFontSizeCombo : public CStockFontCombo {
    Q_OBJECT
public:
    explicit CFontSizeCombo(QWidget* parent = nullptr);
    // The face's sizes: the standard ones for a scalable face, else its own, ascending.
    void EnumSizes(const QString& face);
    void InsertSize(int twips);
    int GetTwipSize() const;
    void SetTwipSize(int twips);
    int LastSize() const { return lastSize_; }
    void showPopup() override;

signals:
    void droppingDown();

private:
    int lastSize_ = -1;
};

class CTextOptions : public CToolPanel {
    Q_OBJECT
public:
    explicit CTextOptions(QWidget* parent = nullptr);

    const LogFont& Font() const { return font_; }
    // The text colour, read from the stored settings each time, as the Text dialog reads it:
    // a foreground taken while the panel was hidden shows here as it renders.
    platform::COLORREF Colour() const;
    int Alignment() const { return align_; }
    int Antialias() const { return antialias_; }
    int Style() const { return style_; }

    // The active text layer's values taken into the panel (Edit Text).
    void LoadFromLayer(const LogFont& font, int antialias, int alignment, platform::COLORREF colour);
    // The colour bar's new foreground colour (WM_SHOWCOLORINFO) becomes the text colour.
    bool OnShowColorInfo(platform::COLORREF colour) override;
    // New starts a text only while one floats: it shows the view's rule for its command.
    void FollowActiveView(CImageObjectView* view) override;
    // The active editing view's text layer rendered again with the panel's values.
    void ApplyToText();
    void ApplyToDocument(CImageDoc& document);
    void UpdateAlignment();

    // The handlers, as the controls call them.
    void OnFaceChanged();
    void OnSizeDropDown();
    void OnSizeChanged();
    void OnStyleChanged(int style);
    void OnAngleChanged();
    void OnAlignmentChanged(int alignment);
    void OnAntialiasChanged(bool on);
    void OnColorButton();

protected:
    void BuildControls() override;
    void InitControls() override;
    void OnPanelCommand(unsigned id) override;

private:
    void StoreFont();
    void ToControls();

    LogFont font_ {};
    platform::COLORREF secondColour_ = 0;
    int align_ = 0;
    int antialias_ = 1;
    int style_ = 0;
    double angle_ = 0;
    CFontNameCombo* faces_ = nullptr;
    CFontSizeCombo* sizes_ = nullptr;
    QComboBox* styles_ = nullptr;
    QLineEdit* angleEdit_ = nullptr;
    QCheckBox* antialiasBox_ = nullptr;
    QRadioButton* alignButtons_[3] = {};
    QWidget* colourButton_ = nullptr;
};

// The stored font: the 60-byte record "LogFont" of the user's key "type"; false without one.
bool ReadStoredTextFont(LogFont& font);
bool StoreTextFont(const LogFont& font);
// The engine's default text font, for when none is stored.
LogFont DefaultTextFont();

// The text settings besides the font, kept in the profile section "type": the panel writes
// them, and the panel, the Text dialog and every rendering read them from there.
struct StoredTextSettings {
    int antialias = 1; // "antialias"
    platform::COLORREF colour = 0; // "color"; the foreground colour while none is stored
    int alignment = 0; // "align": 0 left, 1 centre, 2 right
};
StoredTextSettings ReadStoredTextSettings();

// The text panel of the tool-options window, which the colour bar tells of a new foreground
// colour; null while there is no such window.
CTextOptions* TextPanel();

} // namespace engine
