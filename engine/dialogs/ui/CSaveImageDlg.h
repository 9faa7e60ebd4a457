// The Save Image dialog: before a layered or transparent picture is written to a format that
// cannot keep it all, it shows the picture as it will be saved and lets the user pick the matte
// colour and whether transparency is kept. Its OK saves the picture shown.
#pragma once

#include "engine/dialogs/document/SaveImagePreview.h"
#include "engine/dialogs/ui/EffectDialogKit.h"
#include "engine/ui/CBitmapPreviewWnd.h"
#include "platform/gdi.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QLabel;

namespace platform {
class CBitmapCtrl;
}

namespace engine {

class CDibImage;
class CImageDoc;

constexpr unsigned IDD_SAVE_IMAGE = 30233;
constexpr int IDC_SAVE_MESSAGE = 1518;
constexpr int IDC_SAVE_PREVIEW = 1431;
constexpr int IDC_SAVE_EXPLANATION = 1334;
constexpr int IDC_SAVE_TRANSPARENCY = 1570;
constexpr int IDC_SAVE_MATTE_LABEL = 1569;
constexpr int IDC_SAVE_MATTE_MENU = 1002;
constexpr int IDC_SAVE_AS_BUTTON = 1455;

// The matte menu's items, in their order.
enum MatteChoice : int { kMatteNone, kMatteForeground, kMatteBackground, kMatteUpperLeft, kMatteOther };

// The matte swatch: the colour swatch, reading "None" for no matte.
class CMatteButton : public effects::CColorButton {
public:
    using effects::CColorButton::CColorButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CSaveImageDlg : public QDialog {
public:
    // source: the picture the save prepared; paletteOutput: the format needs a palette.
    CSaveImageDlg(QWidget* parent, CImageDoc& document, const CDibImage& source, bool paletteOutput);
    ~CSaveImageDlg() override;

    void SetMessage(const std::string& text);
    // 1 for OK, 2 for Cancel.
    int DoModal();

    // A choice of the matte menu; "Other" asks with the colour chooser.
    void ChooseMatte(MatteChoice choice);
    // The colour chooser on the matte; a cancel changes nothing.
    void AskMatteColour();
    void SetTransparency(bool on);

    platform::COLORREF Matte() const { return matte_; }
    bool Transparency() const { return transparency_; }
    // The picture the save writes, as last previewed (null when no preview could be made);
    // the caller takes it.
    std::unique_ptr<CDibImage> TakeImage();
    const CDibImage* Image() const { return preview_.working.get(); }
    // The picture shown in the preview.
    const CDibImage* ShownImage() const;

private:
    void buildPreview();
    void showMatteMenu();

    CImageDoc& document_;
    const CDibImage& source_;
    bool paletteOutput_;
    bool transparency_ = false;
    platform::COLORREF matte_ = 0;
    SaveImagePreview preview_;
    QLabel* message_ = nullptr;
    QCheckBox* transparencyBox_ = nullptr;
    CMatteButton* matteButton_ = nullptr;
    CBitmapPreviewWnd* previewWnd_ = nullptr;
};

} // namespace engine
