// The Text dialog: the text of a text layer typed in and rendered live with the text panel's
// font, colour, alignment and antialiasing. Each document has at most one; its window is shown
// again at each opening.
#pragma once

#include "engine/dialogs/ui/EffectDialogKit.h"

#include <cstdint>
#include <string>

class QPlainTextEdit;

namespace engine {

class CSprite;

constexpr unsigned IDD_TEXT = 30225;
constexpr int IDC_TEXT_ENTRY = 1306;

class CTextDlg : public effects::CPositionedDialog {
public:
    // The document is the one of the view (its parent, or none).
    CTextDlg(QWidget* parentView, CImageDoc& document, int x, int y);

    // The binding of an opening, then the window shown.
    void Open(bool editsLayer, int atX, int atY, CSprite* boundLayer, const std::string& withText);
    // The edit's text changed: the first change renders as a step of its own, the later ones
    // join it; an emptied text deletes the layer made.
    void OnTextChanged();
    // Renders the text into a new text layer or the bound one (also when the text panel's
    // settings change).
    void Render();
    // OK: an empty text is refused; else the layer keeps the text and the window closes.
    void accept() override;
    // Close: the window closes; the layer keeps what was rendered.
    void reject() override;

    CImageDoc& document;
    bool hasLayer = false;
    int x = 0;
    int y = 0;
    bool firstChange = true;
    CSprite* layer = nullptr;
    // As the layer keeps it: lines end with "\r\n".
    std::string text;

private:
    void OnInitDialog();
    void OnDestroy();
    std::string editText() const;

    QPlainTextEdit* edit_ = nullptr;
    bool exchanging_ = false;
    // The document's step that the later typing joins (0: none was kept).
    std::uint64_t typingStep_ = 0;
};

// The document's Text dialog, or null while it has none.
CTextDlg* TextDialogOf(const CImageDoc& document);
// The document is going: its Text dialog goes with it.
void ForgetTextDialog(const CImageDoc& document);

} // namespace engine
