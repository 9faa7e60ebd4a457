// The Convert and Optimize window.
#include "engine/dialogs/ui/CConvertOptimizeDlg.h"

#include "engine/core/Dib.h"
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/JpegFile.h"
#include "engine/core/SaveImage.h"
#include "engine/core/SizeText.h"
#include "engine/core/Utilities.h"
#include "engine/dialogs/ui/CColorTableDlg.h"
#include "engine/dialogs/ui/EffectDialogWindows.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/ServiceWindows.h"
#include "engine/res/resource.h"
#include "engine/ui/ChooseColorSheet.h"
#include "engine/ui/ServiceWindowsQt.h"
#include "platform/ui/numedit.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace engine {

namespace {

// Lets the user choose how a document is exported, shows a preview with its size and saves the
// result. The controls mirror the OptimizeSettings: RefreshControls writes the settings into them,
// ReadControls takes them back, and refreshing_ keeps the signals caused by the first from being
// handled as the user's changes. A handler calls BeginChange before it alters a setting and sets
// dirty afterwards; OnOptimize commits and previews, while OnClose reverts what is still dirty.
// The settings own the window, so closing only hides it and ShowConvertOptimize brings the same
// one back.
constexpr unsigned IDS_PALETTE_WINDOWS = 65502;
constexpr unsigned IDS_PALETTE_WEB = 65503;
constexpr unsigned IDS_PALETTE_ADAPTIVE = 65504;
constexpr unsigned IDS_PALETTE_PERCEPTUAL = 65076;
constexpr unsigned IDS_PALETTE_CUSTOM = 65505;
constexpr unsigned IDS_ADD_NONE = 65506;
constexpr unsigned IDS_ADD_BLACK_WHITE = 65507;
constexpr unsigned IDS_ADD_WINDOWS_20 = 65509;
constexpr unsigned IDS_ADD_WEB_216 = 65510;
constexpr unsigned IDS_COLORS_AUTO = 41023;
constexpr unsigned IDS_OPTIMIZE_FORMATS = 30233;
constexpr unsigned IDS_BITS_FORMAT = 65063;
constexpr unsigned IDS_SCRIPT_FILTER = 47931;

// The window as its template lays it out: the option groups sit at the foot of the "Optimized"
// group, so that a format without options cuts them off with the window's lower part.
constexpr int kWidth = 500;
constexpr int kGroupTop = 310; // the JPEG and PNG groups
constexpr int kGroupHeight = 96;
constexpr int kOptimizedTop = 84;
// 310 + 96 + 10 = 416, which makes the full height 426.
constexpr int kOptimizedBottom = kGroupTop + kGroupHeight + 10;
constexpr int kFullHeight = kOptimizedBottom + 10;

QString text(unsigned id)
{
    return QString::fromStdString(LoadResCString(id));
}

// "%s" of a size caption: the kilobytes, or " Unknown" for a size of 0.
QString sizeCaption(unsigned id, std::uint64_t bytes)
{
    return QString::fromStdString(LoadResCStringWith(id, bytes ? FormatSizeKB(bytes) : std::string(" Unknown")));
}

QString fileTypeName(ImageFileType type)
{
    switch (type) {
    case 201:
        return QStringLiteral("BMP");
    case 202:
        return QStringLiteral("GIF");
    case 203:
        return QStringLiteral("JPEG");
    case 205:
        return QStringLiteral("PCX");
    case 207:
        return QStringLiteral("TGA");
    case 208:
        return QStringLiteral("TIFF");
    case 209:
        return QStringLiteral("PNG");
    default:
        return QStringLiteral("UNKNOWN");
    }
}

// The palette files of the folder: regular files whose extension is "pal" in any case, listed
// by the name before the extension, with the file's own path kept to open it by.
std::vector<std::pair<std::string, std::string>> paletteFilesIn(const std::string& folder)
{
    // The error_code overloads make a missing or unreadable folder give an empty list instead of
    // an exception. "Sunset.PAL" is listed as "Sunset", while a file named just ".pal" is skipped
    // because its dot comes first. The list keeps the order the directory gives.
    std::vector<std::pair<std::string, std::string>> found;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // Kept apart from error, which ends the loop: an entry whose kind cannot be read is only
        // skipped.
        std::error_code kind;
        if (!it->is_regular_file(kind))
            continue;
        const std::string name = it->path().filename().string();
        const std::size_t dot = name.rfind('.');
        if (dot == std::string::npos || dot == 0)
            continue;
        std::string extension = name.substr(dot + 1);
        std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
        if (extension == "pal")
            found.emplace_back(name.substr(0, dot), it->path().string());
    }
    return found;
}

// The owner-drawn matte swatch: filled with the colour, hollow for none (-1).
class MatteSwatch : public QPushButton {
public:
    // Keeps a reference to the settings and not a copy of the colour, so a repaint is enough to
    // show a new matte. The settings must outlive the button.
    MatteSwatch(QWidget* parent, const OptimizeSettings& settings)
        : QPushButton(parent)
        , settings_(settings)
    {
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The button is drawn first and the colour on top, three pixels in from each edge, so the
        // frame stays visible.
        QPushButton::paintEvent(event);
        if (settings_.matteColor == -1)
            return;
        const auto colour = static_cast<platform::COLORREF>(settings_.matteColor);
        QPainter painter(this);
        painter.fillRect(rect().adjusted(3, 3, -3, -3),
            QColor(platform::GetRValue(colour), platform::GetGValue(colour), platform::GetBValue(colour)));
    }

private:
    const OptimizeSettings& settings_;
};

// An id of 0 gives the label no object name.
QLabel* label(QWidget* parent, const QString& caption, int id, QRect at)
{
    auto* made = new QLabel(caption, parent);
    if (id)
        made->setObjectName(QString::number(id));
    made->setGeometry(at);
    return made;
}

// The object name is the control id in decimal, which is how OnMatteMenu finds its button again.
// The control comes back in its own type, so creating, placing and storing it fit in one
// expression.
template <typename Control> Control* place(Control* control, int id, QRect at)
{
    control->setObjectName(QString::number(id));
    control->setGeometry(at);
    return control;
}

} // namespace

// The controls are made and the lists filled before any signal is connected, so filling them runs
// no handler. The settings are shown only after that, with refreshing_ set.
CConvertOptimizeDlg::CConvertOptimizeDlg(QWidget* parent, CImageDoc& document, OptimizeSettings& settings)
    : CPositionedDialog(parent, "optimize")
    , document_(document)
    , settings_(settings)
{
    setWindowTitle(QStringLiteral("Convert and Optimize"));
    setObjectName(QString::number(IDD_CONVERT_OPTIMIZE));
    setWindowIcon(QApplication::windowIcon());

    // "Original": the facts of the document's image.
    original_ = place(new QGroupBox(QStringLiteral("Original"), this), 1453, QRect(8, 6, 368, 72));
    label(this, QStringLiteral("File:"), 0, QRect(20, 28, 90, 20));
    fileType_ = label(this, {}, 1449, QRect(112, 28, 90, 20));
    depth_ = label(this, {}, 1450, QRect(210, 28, 130, 20));
    label(this, QStringLiteral("Colors used:"), 0, QRect(20, 50, 90, 20));
    colorsUsed_ = label(this, {}, 1451, QRect(112, 50, 90, 20));

    // "Optimized": the settings.
    optimizedGroup_ = place(new QGroupBox(QStringLiteral("Optimized"), this), 1454,
        QRect(8, kOptimizedTop, 368, kOptimizedBottom - kOptimizedTop));
    auto* formatLabel = label(this, QStringLiteral("&File type:"), 1305, QRect(20, 108, 120, 24));
    format_ = place(new QComboBox(this), 1304, QRect(144, 108, 220, 24));
    formatLabel->setBuddy(format_);
    paletteLabel_ = label(this, QStringLiteral("&Palette:"), 1342, QRect(20, 138, 120, 24));
    palette_ = place(new QComboBox(this), 1378, QRect(144, 138, 220, 24));
    paletteLabel_->setBuddy(palette_);
    colorsLabel_ = label(this, QStringLiteral("&Number of colors:"), 1441, QRect(20, 168, 120, 24));
    colors_ = place(new QComboBox(this), 1379, QRect(144, 168, 90, 24));
    colorsLabel_->setBuddy(colors_);
    edit_ = place(new QPushButton(QStringLiteral("Edit..."), this), 1000, QRect(274, 168, 90, 24));
    indexMode_ = place(new QCheckBox(QStringLiteral("Index mode"), this), 1568, QRect(20, 198, 120, 22));
    dithering_ = place(new QCheckBox(QStringLiteral("&Dithering"), this), 1447, QRect(144, 198, 120, 22));
    label(this, QStringLiteral("Matte:"), 1569, QRect(20, 226, 120, 24));
    swatch_ = place(new MatteSwatch(this, settings_), 1403, QRect(144, 226, 44, 24));
    auto* matteMenu = place(new QPushButton(QStringLiteral(">"), this), 1002, QRect(192, 226, 24, 24));
    auto* addLabel = label(this, QStringLiteral("&Add:"), 1314, QRect(250, 226, 30, 24));
    add_ = place(new QComboBox(this), 1381, QRect(282, 226, 82, 24));
    addLabel->setBuddy(add_);
    // The list stays hidden, but RefreshControls and ReadControls still pass its setting through
    // it, as they do with the hidden "Optimized" check box.
    addLabel->hide();
    add_->hide();
    auto* maskLabel = label(this, QStringLiteral("Naming &mask:"), 0, QRect(20, 256, 120, 24));
    mask_ = place(new QLineEdit(this), 1001, QRect(144, 256, 220, 24));
    maskLabel->setBuddy(mask_);
    label(this, QStringLiteral("Enter %f for File Name, %n for copy number"), 0, QRect(20, 282, 344, 20));
    optimized_ = place(new QCheckBox(QStringLiteral("&Optimized"), this), 1426, QRect(250, 198, 110, 22));
    optimized_->hide();

    // The JPEG and PNG groups share one place: a format shows one of them at most.
    const QRect groupPlace(20, kGroupTop, 344, kGroupHeight);
    jpegGroup_ = place(new QGroupBox(QStringLiteral("JPEG"), this), 1445, groupPlace);
    auto* qualityLabel = label(jpegGroup_, QStringLiteral("&Quality:"), 1432, QRect(10, 26, 60, 24));
    quality_ = place(new QLineEdit(jpegGroup_), 1433, QRect(72, 26, 44, 24));
    qualityLabel->setBuddy(quality_);
    qualitySpin_ = place(new platform::CIntSpinButton(quality_, jpegGroup_), 1262, QRect(116, 26, 18, 24));
    qualitySpin_->SetRange(0, 100);
    slider_ = place(new QSlider(Qt::Horizontal, jpegGroup_), 1460, QRect(144, 26, 190, 24));
    slider_->setRange(0, 100);
    progressive_ = place(new QCheckBox(QStringLiteral("P&rogressive"), jpegGroup_), 1444, QRect(10, 60, 140, 22));
    pngGroup_ = place(new QGroupBox(QStringLiteral("PNG"), this), 1446, groupPlace);
    interlace_ = place(new QCheckBox(QStringLiteral("&Interlace"), pngGroup_), 1437, QRect(10, 26, 140, 22));
    transparency_ = place(new QCheckBox(QStringLiteral("&Transparency"), pngGroup_), 1425, QRect(10, 56, 140, 22));

    // The buttons down the right side.
    optimize_ = place(new QPushButton(QStringLiteral("Optimize"), this), 1, QRect(388, 12, 104, 26));
    optimize_->setDefault(true);
    auto* close = place(new QPushButton(QStringLiteral("Close"), this), 2, QRect(388, 44, 104, 26));
    save_ = place(new QPushButton(QStringLiteral("Save..."), this), 1456, QRect(388, 90, 104, 26));
    auto* saveAs = place(new QPushButton(QStringLiteral("Save As..."), this), 1455, QRect(388, 122, 104, 26));
    auto* saveScript = place(new QPushButton(QStringLiteral("Save Script..."), this), 1442, QRect(388, 168, 104, 26));
    auto* loadScript = place(new QPushButton(QStringLiteral("Load Script..."), this), 1256, QRect(388, 200, 104, 26));
    auto* preview = place(new QPushButton(QStringLiteral("Preview"), this), 1018, QRect(388, 246, 104, 26));
    preview->hide();

    // The lists.
    for (unsigned id : { IDS_PALETTE_WINDOWS, IDS_PALETTE_WEB, IDS_PALETTE_ADAPTIVE, IDS_PALETTE_PERCEPTUAL, IDS_PALETTE_CUSTOM })
        palette_->addItem(text(id));
    // These follow the five built-in palettes, so the first file has index 5. The list index
    // serves as the palette type, and the item's data holds the path that OnPaletteChange stores.
    for (const auto& [shown, file] : paletteFilesIn(GetColorTablesFolder()))
        palette_->addItem(QString::fromStdString(shown), QString::fromStdString(file));
    colors_->addItem(text(IDS_COLORS_AUTO));
    // Index 0 is the automatic choice, and index n stands for 2 to the power n: 1 gives 2 colours,
    // 4 gives 16 and 8 gives 256.
    for (int n = 1; n <= 8; ++n)
        colors_->addItem(QString::number(1 << n));
    for (unsigned id : { IDS_ADD_NONE, IDS_ADD_BLACK_WHITE, IDS_ADD_WINDOWS_20, IDS_ADD_WEB_216 })
        add_->addItem(text(id));
    // The text holds its parts in pairs, and only the first of each pair is listed. The bound
    // drops a part left without a partner: "A|a|B|b|" splits into five parts, the last one empty,
    // and lists A and B.
    const QStringList pairs = text(IDS_OPTIMIZE_FORMATS).split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
        format_->addItem(pairs[i]);

    // The measured full size, which a format with options gets back.
    setFixedSize(kWidth, kFullHeight);
    // Read before ArrangeForFormat runs, which may already shorten the window for the current
    // format.
    fullHeight_ = height();
    fullGroupHeight_ = optimizedGroup_->height();

    // currentIndexChanged, textChanged and valueChanged also fire when the program sets a control,
    // so the handlers behind them test refreshing_. setChecked does not emit clicked, and setText
    // does not emit textEdited.
    connect(format_, &QComboBox::currentIndexChanged, this, [this] { OnFormatChange(); });
    connect(palette_, &QComboBox::currentIndexChanged, this, [this] { OnPaletteChange(); });
    connect(colors_, &QComboBox::currentIndexChanged, this, [this] { OnColorCountChange(); });
    connect(indexMode_, &QCheckBox::clicked, this, [this] { OnIndexMode(); });
    for (QCheckBox* option : { dithering_, transparency_, progressive_, optimized_, interlace_ })
        connect(option, &QCheckBox::clicked, this, [this] { OnOptionClick(); });
    connect(add_, &QComboBox::currentIndexChanged, this, [this] { OnOptionClick(); });
    connect(mask_, &QLineEdit::textEdited, this, [this] { OnOptionClick(); });
    connect(quality_, &QLineEdit::textChanged, this, [this] { OnQualityEdit(); });
    connect(slider_, &QSlider::valueChanged, this, [this] { OnQualitySlider(); });
    connect(edit_, &QPushButton::clicked, this, [this] { OnEditPalette(); });
    connect(swatch_, &QPushButton::clicked, this, [this] { OnMatteSwatch(); });
    connect(matteMenu, &QPushButton::clicked, this, [this] { OnMatteMenu(); });
    connect(optimize_, &QPushButton::clicked, this, [this] { OnOptimize(); });
    connect(close, &QPushButton::clicked, this, [this] { OnClose(); });
    connect(save_, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(saveAs, &QPushButton::clicked, this, [this] { OnSaveAs(); });
    connect(saveScript, &QPushButton::clicked, this, [this] { OnSaveScript(); });
    connect(loadScript, &QPushButton::clicked, this, [this] { OnLoadScript(); });
    connect(preview, &QPushButton::clicked, this, [this] { OnPreview(); });

    // Comes first because it can force index mode, dithering and transparency to fit the format;
    // the palette controls and the check boxes are then set from the result.
    ArrangeForFormat();
    settings_.UpdateBitDepth();
    EnablePaletteControls(settings_.indexMode != 0);
    RefreshControls();
    settings_.SaveProfileSettings();
    // The image's facts once the window is up.
    QMetaObject::invokeMethod(this, [this] { OnRefreshInfo(); }, Qt::QueuedConnection);
    RestorePosition();
}

// ---- data exchange ----

void CConvertOptimizeDlg::RefreshControls()
{
    // The setters below emit change signals. With this flag set their handlers return at once, so
    // a half-filled window is not read back into the settings.
    refreshing_ = true;
    const int format = settings_.format;
    // A format outside the list selects nothing, and ReadControls then leaves the setting as it
    // is. The palette list below does the same for a type past its end, as when there are fewer
    // palette files than the type counts on.
    format_->setCurrentIndex(format >= 0 && format < format_->count() ? format : -1);
    palette_->setCurrentIndex(settings_.paletteType < palette_->count() ? settings_.paletteType : -1);
    colors_->setCurrentIndex(settings_.colorCountChoice);
    add_->setCurrentIndex(settings_.addColors);
    indexMode_->setChecked(settings_.indexMode != 0);
    dithering_->setChecked(settings_.dithering != 0);
    progressive_->setChecked(settings_.progressive != 0);
    interlace_->setChecked(settings_.interlace != 0);
    transparency_->setChecked(settings_.transparency != 0);
    optimized_->setChecked(settings_.optimized != 0);
    // Setting even the same text would move the cursor to the end and clear the field's undo
    // history.
    if (mask_->text() != QString::fromStdString(settings_.namingMask))
        mask_->setText(QString::fromStdString(settings_.namingMask));
    quality_->setText(QString::number(settings_.quality));
    slider_->setValue(settings_.quality);
    swatch_->update();
    refreshing_ = false;
}

// Used when the settings changed as a whole, as after the revert in OnClose. ArrangeForFormat runs
// before RefreshControls, so that the values it forces are the ones shown.
void CConvertOptimizeDlg::SettingsReplaced()
{
    ArrangeForFormat();
    EnablePaletteControls(settings_.indexMode != 0);
    RefreshControls();
    // The colour table shows the palette the settings now make, so that its next change starts
    // there rather than from the palette they no longer have.
    if (colorTableShown())
        document_.ShowColorTableByType();
}

bool CConvertOptimizeDlg::ReadControls(bool prompt)
{
    // A list that selects nothing (the document's own kind, say) leaves its setting alone.
    if (format_->currentIndex() >= 0)
        settings_.format = format_->currentIndex();
    if (palette_->currentIndex() >= 0)
        settings_.paletteType = palette_->currentIndex();
    if (colors_->currentIndex() >= 0)
        settings_.colorCountChoice = colors_->currentIndex();
    if (add_->currentIndex() >= 0)
        settings_.addColors = add_->currentIndex();
    settings_.indexMode = indexMode_->isChecked() ? 1 : 0;
    settings_.dithering = dithering_->isChecked() ? 1 : 0;
    settings_.progressive = progressive_->isChecked() ? 1 : 0;
    settings_.interlace = interlace_->isChecked() ? 1 : 0;
    settings_.transparency = transparency_->isChecked() ? 1 : 0;
    settings_.optimized = optimized_->isChecked() ? 1 : 0;
    settings_.namingMask = mask_->text().toStdString();
    // The quality is read last and into a copy. A refused number therefore leaves the stored
    // quality alone, but the other settings have been taken from the controls by then, even though
    // the result is false.
    int quality = settings_.quality;
    if (!effects::ReadIntField(quality_, 0, 100, &quality, prompt))
        return false;
    settings_.quality = quality;
    return true;
}

// Changes only what the list shows. The flag keeps OnPaletteChange from taking it for the user's
// choice and marking the settings dirty.
void CConvertOptimizeDlg::SelectPaletteTypeInList(int type)
{
    refreshing_ = true;
    palette_->setCurrentIndex(type < palette_->count() ? type : -1);
    refreshing_ = false;
}

// ---- arrangement ----

void CConvertOptimizeDlg::ArrangeForFormat()
{
    // Changes settings as well as controls: JPEG switches index mode, dithering and transparency
    // off, GIF switches index mode on, and a format outside the PNG, GIF and TIFF group loses
    // transparency. Going from GIF to JPEG turns indexMode from 1 to 0, so callers follow with
    // EnablePaletteControls and RefreshControls to show it.
    const int format = settings_.format;
    const bool jpeg = format == kOptimizeJpg;
    // True for the three formats that share the PNG group box, whose title is changed to match
    // below.
    const bool png = format == kOptimizePng || format == kOptimizeGif || format == kOptimizeTiff;
    // The box is hidden for the two formats that leave no choice of index mode.
    indexMode_->setVisible(format != kOptimizeJpg && format != kOptimizeGif);
    dithering_->setEnabled(!jpeg);
    if (jpeg) {
        settings_.indexMode = 0;
        settings_.dithering = 0;
        settings_.transparency = 0;
    } else if (format == kOptimizeGif)
        settings_.indexMode = 1;
    else if (!png)
        settings_.transparency = 0;
    jpegGroup_->setVisible(jpeg);
    pngGroup_->setVisible(png);
    if (png)
        pngGroup_->setTitle(format == kOptimizeGif ? QStringLiteral("GIF")
                : format == kOptimizeTiff          ? QStringLiteral("TIF")
                                                   : QStringLiteral("PNG"));
    const CDibImage* image = document_.GetActiveImage();
    // Without an alpha channel in the active image there is nothing to make transparent, so the
    // box is disabled, though its setting is kept.
    transparency_->setEnabled(image && image->alpha);
    interlace_->setEnabled(format != kOptimizeTiff);
    setShort(!jpeg && !png);
}

void CConvertOptimizeDlg::setShort(bool isShort)
{
    if (!isShort) {
        setFixedHeight(fullHeight_);
        optimizedGroup_->resize(optimizedGroup_->width(), fullGroupHeight_);
        return;
    }
    // Cuts the window ten pixels into the place of the hidden option groups: 310 + 10 = 320. The
    // "Optimized" group, which starts at 84, becomes 320 - 5 - 84 = 231 high and ends five pixels
    // above the window's lower edge.
    const int bottom = jpegGroup_->y() + 10;
    setFixedHeight(bottom);
    optimizedGroup_->resize(optimizedGroup_->width(), bottom - 5 - optimizedGroup_->y());
}

// These controls matter only in index mode, so callers pass the settings' indexMode after anything
// that may have changed it.
void CConvertOptimizeDlg::EnablePaletteControls(bool on)
{
    for (QWidget* control : std::initializer_list<QWidget*> { palette_, paletteLabel_, colors_, colorsLabel_, edit_ })
        control->setEnabled(on);
}

void CConvertOptimizeDlg::RefreshForShow()
{
    optimize_->setEnabled(true);
    save_->setEnabled(true);
    // The same order as in the constructor; the controls themselves are filled by RefreshControls
    // at the end of OnRefreshInfo.
    ArrangeForFormat();
    settings_.UpdateBitDepth();
    EnablePaletteControls(settings_.indexMode != 0);
    // The image may have changed while the window was hidden.
    OnRefreshInfo();
}

void CConvertOptimizeDlg::OnRefreshInfo()
{
    const CDibImage* image = document_.GetActiveImage();
    if (image) {
        // With the automatic choice the colour count follows the image, up to the 256 a palette
        // can hold: 12 colours give 12, and 5000 give 256. Without an active image the last count
        // stays.
        settings_.colorsUsed = image->CountColors();
        colorsUsed_->setText(QString::number(settings_.colorsUsed));
        if (settings_.colorCountChoice == 0)
            settings_.colorCount = std::min(settings_.colorsUsed, 256);
    }
    depth_->setText(text(IDS_BITS_FORMAT).replace(QStringLiteral("%lu"), QString::number(document_.bitsPerPixel)));
    fileType_->setText(fileTypeName(document_.fileType));
    original_->setTitle(sizeCaption(res::IDS_ORIGINAL_SIZE, static_cast<std::uint32_t>(document_.fileSize)));
    setOptimizedCaption();
    RefreshControls();
}

// A size of 0 shows as unknown, and OnPreview stores 0 when it produced no result.
void CConvertOptimizeDlg::setOptimizedCaption()
{
    optimizedGroup_->setTitle(sizeCaption(res::IDS_OPTIMIZED_SIZE, document_.optimizedFileSize));
}

// ---- changes ----

void CConvertOptimizeDlg::OnFormatChange()
{
    if (refreshing_)
        return;
    // Must come before ReadControls overwrites the settings, so that the change starts from the
    // old values. The other handlers keep the same order.
    settings_.BeginChange();
    // The result is ignored on purpose: a quality the field cannot give keeps its old value, and
    // the new format is taken all the same.
    ReadControls(false);
    ArrangeForFormat();
    settings_.UpdateBitDepth();
    // The remembered export was of the other format.
    document_.optimizedPath.clear();
    EnablePaletteControls(settings_.indexMode != 0);
    settings_.dirty = 1;
    // Shows the values ArrangeForFormat forced, such as dithering going off for JPEG.
    RefreshControls();
}

void CConvertOptimizeDlg::OnPaletteChange()
{
    if (refreshing_)
        return;
    settings_.BeginChange();
    // Kept before ReadControls replaces it, since a first custom palette is built from this type.
    const int previous = settings_.paletteType;
    ReadControls(false);
    const int type = settings_.paletteType;
    // A custom palette that already exists is kept. Otherwise the palette of the earlier type is
    // built and then copied from the engine's master palette; if building fails, no custom palette
    // is set.
    if (type == kPaletteCustom && !settings_.customPalette) {
        // The custom palette starts as the palette of the type chosen before.
        if (document_.BuildPaletteByType(previous))
            settings_.SetCustomPalette(GetEngineSettings().masterPalette);
    } else if (type >= kPaletteFromFile) {
        // The item's data is the full path, while the shown text is only the name without its
        // extension.
        settings_.paletteFile = palette_->currentData().toString().toStdString();
    }
    settings_.dirty = 1;
}

void CConvertOptimizeDlg::OnColorCountChange()
{
    if (refreshing_)
        return;
    settings_.BeginChange();
    ReadControls(false);
    // Works from the choice ReadControls has just stored, so it cannot come before it.
    settings_.TakeColorCountOfChoice();
    settings_.UpdateBitDepth();
    settings_.dirty = 1;
}

void CConvertOptimizeDlg::OnIndexMode()
{
    // No test of refreshing_ is needed here, because this handler hangs on clicked, which
    // setChecked does not emit.
    settings_.BeginChange();
    ReadControls(false);
    settings_.UpdateBitDepth();
    EnablePaletteControls(settings_.indexMode != 0);
    settings_.dirty = 1;
}

// Serves several check boxes, the Add list and the naming mask. ReadControls takes every control,
// so it does not matter which one changed.
void CConvertOptimizeDlg::OnOptionClick()
{
    if (refreshing_)
        return;
    settings_.BeginChange();
    ReadControls(false);
    settings_.dirty = 1;
}

void CConvertOptimizeDlg::OnQualityEdit()
{
    if (refreshing_)
        return;
    settings_.BeginChange();
    // While the text is no valid quality, the slider stays put and the settings are not marked
    // dirty.
    if (!ReadControls(false))
        return;
    // Without the flag the slider's signal would reach OnQualitySlider, whose RefreshControls
    // would rewrite the field while the user is typing in it.
    refreshing_ = true;
    slider_->setValue(settings_.quality);
    refreshing_ = false;
    settings_.dirty = 1;
}

void CConvertOptimizeDlg::OnQualitySlider()
{
    if (refreshing_)
        return;
    settings_.BeginChange();
    // Taken from the slider directly. ReadControls would read the field, which still holds the old
    // number; RefreshControls then writes the new one into it.
    settings_.quality = slider_->value();
    RefreshControls();
    settings_.dirty = 1;
}

// ---- matte colour ----

void CConvertOptimizeDlg::OnMatteSwatch()
{
    // With no matte set, the sheet starts from white.
    auto colour = static_cast<platform::COLORREF>(settings_.matteColor == -1 ? 0xFFFFFF : settings_.matteColor);
    if (!ChooseColorSheet(&colour))
        return;
    // Begun only after the sheet was accepted, so cancelling it leaves the settings and their
    // change state alone.
    settings_.BeginChange();
    settings_.matteColor = static_cast<std::int32_t>(colour);
    RefreshControls();
    update();
    settings_.dirty = 1;
}

void CConvertOptimizeDlg::OnMatteMenu()
{
    QMenu menu(this);
    // The numbers are the choices OnMatteMenuChoice switches on; the order here is only the order
    // in the menu.
    const std::pair<unsigned, int> items[] = { { res::IDS_MATTE_NONE, 3 }, { res::IDS_USE_FOREGROUND_COLOR, 1 },
        { res::IDS_USE_BACKGROUND_COLOR, 2 }, { res::IDS_UPPER_LEFT_CORNER_COLOR, 4 } };
    for (const auto& [id, choice] : items)
        menu.addAction(text(id))->setData(choice);
    // The constructor keeps no member for this button, so it is found by its object name. Changing
    // its id there means changing it here too.
    auto* button = findChild<QPushButton*>(QStringLiteral("1002"));
    if (QAction* chosen = menu.exec(button->mapToGlobal(QPoint(button->width(), 0))))
        OnMatteMenuChoice(chosen->data().toInt());
    // The colour table shows the palette with the matte colour in it.
    if (colorTableShown())
        OnEditPalette();
}

void CConvertOptimizeDlg::OnMatteMenuChoice(int choice)
{
    const EngineSettings& engine = GetEngineSettings();
    settings_.BeginChange();
    switch (choice) {
    case 1:
        settings_.matteColor = static_cast<std::int32_t>(engine.foregroundColor);
        break;
    case 2:
        settings_.matteColor = static_cast<std::int32_t>(engine.backgroundColor);
        break;
    case 3:
        settings_.matteColor = -1;
        break;
    case 4: {
        platform::COLORREF corner = 0;
        const CDibImage* image = document_.GetActiveImage();
        // Without an image or a readable first pixel the method leaves before dirty is set, and
        // the matte stays as it was.
        if (!image || !image->GetPixel(0, 0, &corner))
            return;
        // Keeps the 24 colour bits, so a stored colour can never equal -1, the mark for no matte.
        settings_.matteColor = static_cast<std::int32_t>(corner & 0xFFFFFF);
        break;
    }
    default:
        return;
    }
    update();
    swatch_->update();
    settings_.dirty = 1;
}

bool CConvertOptimizeDlg::colorTableShown() const
{
    // The table window may not have been made yet, or may be hidden, since closing it only hides
    // it; neither counts as shown.
    const CColorTableDlg* table = effects::EffectDialogWindows::Instance().ColorTableWindow(document_);
    return table && table->isVisible();
}

// ---- commands ----

bool CConvertOptimizeDlg::OnOptimize()
{
    // The undo step gives back the settings as they were before the changes it commits.
    settings_.BeginChange();
    // Prompts for a refused value, and the false result makes OnSave and OnSaveAs stop as well. A
    // true result means that the settings were taken and committed, not that the preview
    // succeeded.
    if (!ReadControls(true))
        return false;
    settings_.SaveProfileSettings();
    settings_.CommitChange(res::IDS_UNDO_OPTIMIZE);
    OnPreview();
    return true;
}

void CConvertOptimizeDlg::OnPreview()
{
    // JPEG is encoded in memory and decoded again, so the picture shown has the real losses of the
    // chosen quality. The other formats are written to a preview file, whose size is then read.
    if (settings_.format == kOptimizeJpg) {
        const CDibImage* image = document_.GetActiveImage();
        if (!image || !image->dib)
            return;
        // The encoder takes 24-bit rows only: any other depth goes through 24 bits and
        // transparency is laid onto the matte colour, so that every document gets its preview.
        platform::HGLOBAL work = nullptr;
        // work stays null when the image can be encoded as it stands. A plain 24-bit image with
        // alpha is duplicated, because the matte is painted into the pixels and must not reach the
        // document's own bitmap.
        if (GetDibBitCount(image->dib) != 24 || GetDibCompression(image->dib) != platform::BI_RGB)
            work = ConvertDibDepth(image->dib, platform::BI_RGB, 24, 0, kPaletteOptimized, 0, nullptr);
        else if (image->alpha)
            work = DuplicateDib(image->dib);
        if (work && image->alpha)
            ApplyAlphaMatte(work, static_cast<long>(document_.GetTransparentColor()), image->alpha);
        std::vector<std::uint8_t> encoded;
        const bool needsCopy = image->alpha || GetDibBitCount(image->dib) != 24;
        // When the alpha channel or another depth called for a copy and none could be made, the
        // encoder is not run and done is false.
        const bool done = (work || !needsCopy)
            && EncodeJpegMemory(work ? work : image->dib, settings_.quality, settings_.progressive, encoded);
        // The encoder's output is in its own buffer by now, so the copy can go before the decoding
        // below.
        if (work)
            platform::GlobalFree(work);
        // A failed encoding has no size: the caption says so rather than keep the last one.
        document_.optimizedFileSize = done ? static_cast<std::uint32_t>(encoded.size()) : 0;
        setOptimizedCaption();
        if (!done)
            return;
        // The decoded bitmap is handed to the service windows; when there are none it is freed
        // here, since nobody else holds it.
        if (platform::HGLOBAL decoded = DecodeJpegMemory(encoded.data(), encoded.size())) {
            if (ServiceWindows* windows = GetServiceWindows())
                windows->ShowOptimizedPicture(document_, decoded, false);
            else
                platform::GlobalFree(decoded);
        }
    } else {
        // An empty path means that no file was written, which the caption shows as an unknown
        // size.
        const std::string path = document_.SaveOptimizedPreviewFile(true);
        document_.optimizedFileSize = path.empty() ? 0 : QueryFileSize(path);
        setOptimizedCaption();
    }
}

void CConvertOptimizeDlg::OnSave()
{
    // A value the window refused is not saved as the one before it.
    if (!OnOptimize())
        return;
    // A remembered export is saved again through OnSaveOptimized. OnFormatChange clears the path,
    // so the first save after a change of format goes through SaveOptimizedImage.
    if (!document_.optimizedPath.empty())
        document_.OnSaveOptimized();
    else
        document_.SaveOptimizedImage();
    setOptimizedCaption();
    RefreshControls();
}

void CConvertOptimizeDlg::OnSaveAs()
{
    // Applies the settings just as OnSave does, but then goes to SaveOptimizedImage even when an
    // export path is remembered.
    if (!OnOptimize())
        return;
    document_.SaveOptimizedImage();
    setOptimizedCaption();
    RefreshControls();
}

void CConvertOptimizeDlg::OnEditPalette()
{
    // Takes what the window shows before the table is built from it; with a refused quality the
    // table is not opened or rebuilt.
    if (!ReadControls(true))
        return;
    document_.ShowColorTableByType();
}

// ---- scripts ----

void CConvertOptimizeDlg::OnSaveScript()
{
    settings_.BeginChange();
    if (!ReadControls(true))
        return;
    ServiceWindows* windows = GetServiceWindows();
    if (!windows)
        return;
    SaveFileRequest request;
    request.filter = LoadResCString(IDS_SCRIPT_FILTER);
    request.folder = GetOptimizeScriptsFolder();
    request.startName = "*.opt";
    request.defaultExtension = "opt";
    const std::optional<std::string> path = windows->ChooseSaveFile(request);
    if (!path)
        return;
    // Committed only once a path is chosen. Cancelling the dialog leaves the values read above
    // uncommitted, and no script is written.
    settings_.CommitChange(res::IDS_UNDO_OPTIMIZE);
    settings_.WriteScript(*path);
}

void CConvertOptimizeDlg::OnLoadScript()
{
    QFileDialog dialog(this, {}, QString::fromStdString(GetOptimizeScriptsFolder()));
    dialog.setNameFilters(NameFiltersFromTable(LoadResCString(IDS_SCRIPT_FILTER)));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("opt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // Closes any change still open before the script replaces the settings, so that the two can be
    // undone separately.
    settings_.CommitChange(res::IDS_UNDO_OPTIMIZE);
    // The loaded script is a change of its own, which the next commit can take back.
    settings_.BeginChange();
    settings_.ReadScript(dialog.selectedFiles().front().toStdString());
    RefreshControls();
    ArrangeForFormat();
    settings_.UpdateBitDepth();
    EnablePaletteControls(settings_.indexMode != 0);
    // Shown once more, because ArrangeForFormat may have altered index mode, dithering or
    // transparency to fit the script's format.
    RefreshControls();
    // The script counts as uncommitted until "Optimize", "Save Script..." or a save commits it;
    // closing while it is still dirty reverts it.
    settings_.dirty = 1;
}

// ---- closing ----

void CConvertOptimizeDlg::OnClose()
{
    if (settings_.dirty) {
        // What "Optimize" did not commit goes, and this picture's settings from before it come
        // back. Not the profile's: every picture's window writes that one section, and an undo
        // since the last "Optimize" has left the settings elsewhere than the profile says.
        settings_.RevertChange();
        SettingsReplaced();
    }
    // Reached with or without changes. The window is only hidden, as the settings own it and
    // RefreshForShow prepares it for the next time.
    hide();
}

// QDialog calls this for the Escape key; its own version would hide the window without reverting
// uncommitted changes.
void CConvertOptimizeDlg::reject()
{
    OnClose();
}

void CConvertOptimizeDlg::closeEvent(QCloseEvent* event)
{
    // Ignored so that Qt does not close the window itself; OnClose reverts what is uncommitted and
    // hides it.
    event->ignore();
    OnClose();
}

// ---- the document's window ----

void effects::EffectDialogWindows::ShowConvertOptimize(CImageDoc& document)
{
    // Widgets need a QApplication, so with a plain QCoreApplication, or no application at all,
    // nothing is shown.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    OptimizeSettings& settings = *document.optimize;
    // Null both when no window has been made yet and when the one held is of another type; in
    // either case a new one is made and stored.
    auto* window = dynamic_cast<CConvertOptimizeDlg*>(settings.window.get());
    if (window) {
        window->RefreshForShow();
    } else {
        // Without a parent: the window has its own taskbar button and outlives no document,
        // since the settings own it.
        auto made = std::make_unique<CConvertOptimizeDlg>(nullptr, document, settings);
        // Taken before the move below, which empties made. The window itself stays where it is, so
        // the pointer remains valid.
        window = made.get();
        settings.window = std::move(made);
    }
    window->show();
    // show() does nothing for a window that is already visible, so raising and activating it is
    // what brings it in front of the others.
    window->raise();
    window->activateWindow();
}

} // namespace engine
