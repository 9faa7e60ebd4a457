// The New Image dialog.
#include "engine/dialogs/ui/CNewImageDlg.h"

#include "engine/core/EngineSettings.h"
#include "engine/core/ProfileValues.h"
#include "engine/core/Utilities.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/pixel/transform.h"
#include "engine/res/resource.h"
#include "platform/msgbox.h"
#include "platform/profile.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <limits>

namespace engine {

namespace {

constexpr int kLargest = std::numeric_limits<int>::max();

QString text(unsigned id)
{
    return QString::fromStdString(LoadResCString(id));
}

QString idName(int id)
{
    return QString::number(id);
}

} // namespace

CNewImageDlg::CNewImageDlg(QWidget* parent, bool layer, int width, int height, CImageDoc* doc)
    : QDialog(parent)
    , layerMode(layer)
    , document(layer ? doc : nullptr)
{
    setObjectName(idName(IDD_NEW_IMAGE));
    const char* s = kNewImageSection;
    if (layerMode) {
        widthMeasure.pixels = width;
        heightMeasure.pixels = height;
        contents = ReadProfileChoice(s, "object new content", kContentsTransparent, kContentsTransparent);
        resolution.res = document ? document->resolutionX : GetEngineSettings().screenResolution;
        name = document ? document->MakeNewLayerName() : LoadResCString(res::IDS_LAYER_BACKGROUND);
        resolutionUnit = kResolutionPerInch;
    } else {
        // New passes the size of a picture on the clipboard; without one the last size returns.
        const bool given = width > 0 && height > 0;
        widthMeasure.pixels = given ? width : ReadProfileSize(s, "new w", 400, 0, kLargest);
        heightMeasure.pixels = given ? height : ReadProfileSize(s, "new h", 300, 0, kLargest);
        contents = ReadProfileChoice(s, "new content", kContentsWhite, kContentsTransparent);
        resolution.res = ReadProfileSize(s, "resolution", GetEngineSettings().screenResolution, 1, kLargest);
        // Every document-mode dialog takes the next untitled number, also when it is cancelled.
        CEngineApp* app = TheEngineApp();
        name = app ? app->NextUntitledName() : LoadResCString(res::IDS_UNTITLED_PREFIX) + "1";
        resolutionUnit
            = static_cast<ResolutionUnit>(ReadProfileChoice(s, "runit", kResolutionPerInch, kResolutionPerCm));
    }
    if (resolution.res == 0)
        resolution.res = 1;
    MeasureFromPixels(widthMeasure, resolution.res);
    MeasureFromPixels(heightMeasure, resolution.res);
    resolution.resCm = resolution.res * kInchesPerCm;
    widthUnit = static_cast<SizeUnit>(ReadProfileChoice(s, "wunit", kSizePixels, kSizeCm));
    heightUnit = static_cast<SizeUnit>(ReadProfileChoice(s, "hunit", kSizePixels, kSizeCm));
    buildControls();
    OnInitDialog();
}

void CNewImageDlg::buildControls()
{
    setWindowTitle("New Image");
    auto* grid = new QGridLayout;
    auto addEdit = [&](int row, const char* label, int id, QLineEdit*& edit) {
        auto* caption = new QLabel(label, this);
        edit = new QLineEdit(this);
        edit->setObjectName(idName(id));
        caption->setBuddy(edit);
        grid->addWidget(caption, row, 0);
        grid->addWidget(edit, row, 1);
        return caption;
    };
    auto addCombo = [&](int row, int id, QComboBox*& combo) {
        combo = new QComboBox(this);
        combo->setObjectName(idName(id));
        grid->addWidget(combo, row, 2);
    };
    addEdit(0, "&Name:", IDC_NEW_NAME, nameEdit_);
    grid->addWidget(nameEdit_, 0, 1, 1, 2);
    addEdit(1, "&Width:", IDC_NEW_WIDTH, widthEdit_);
    addCombo(1, IDC_NEW_WIDTH_UNIT, widthUnitCombo_);
    addEdit(2, "&Height:", IDC_NEW_HEIGHT, heightEdit_);
    addCombo(2, IDC_NEW_HEIGHT_UNIT, heightUnitCombo_);
    resolutionLabel_ = addEdit(3, "Resolution:", IDC_NEW_RESOLUTION, resolutionEdit_);
    resolutionLabel_->setObjectName(idName(IDC_NEW_RESOLUTION_LABEL));
    addCombo(3, IDC_NEW_RESOLUTION_UNIT, resolutionUnitCombo_);

    contentsGroup_ = new QButtonGroup(this);
    auto* radios = new QVBoxLayout;
    const struct {
        const char* label;
        int id;
        int index;
    } choices[] = { { "White &contents", IDC_NEW_WHITE, kContentsWhite },
        { "&Foreground color contents", IDC_NEW_FOREGROUND, kContentsForeground },
        { "&Background color contents", IDC_NEW_BACKGROUND, kContentsBackground },
        { "Transparent", IDC_NEW_TRANSPARENT, kContentsTransparent } };
    for (const auto& choice : choices) {
        auto* radio = new QRadioButton(choice.label, this);
        radio->setObjectName(idName(choice.id));
        contentsGroup_->addButton(radio, choice.index);
        radios->addWidget(radio);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    connect(buttons, &QDialogButtonBox::accepted, this, &CNewImageDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CNewImageDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(radios);
    layout->addWidget(buttons);

    // Only what the user types or picks recomputes: the texts the dialog writes itself are not
    // read back, so switching units back and forth never drifts.
    connect(widthEdit_, &QLineEdit::textEdited, this, [this] { OnSizeTyped(true); });
    connect(heightEdit_, &QLineEdit::textEdited, this, [this] { OnSizeTyped(false); });
    connect(resolutionEdit_, &QLineEdit::textEdited, this, [this] { OnResolutionTyped(); });
    connect(widthUnitCombo_, &QComboBox::currentIndexChanged, this, [this] { OnUnitChanged(true); });
    connect(heightUnitCombo_, &QComboBox::currentIndexChanged, this, [this] { OnUnitChanged(false); });
    connect(resolutionUnitCombo_, &QComboBox::currentIndexChanged, this, [this] { OnResolutionUnitChanged(); });
}

void CNewImageDlg::OnInitDialog()
{
    for (QComboBox* combo : { widthUnitCombo_, heightUnitCombo_ })
        combo->addItems({ text(res::IDS_UNIT_PIXELS), text(res::IDS_UNIT_INCHES), text(res::IDS_UNIT_CM) });
    resolutionUnitCombo_->addItems({ text(res::IDS_UNIT_PIXELS_PER_INCH), text(res::IDS_UNIT_PIXELS_PER_CM) });
    if (layerMode) {
        setWindowTitle(text(res::IDS_NEW_LAYER));
        resolutionLabel_->hide();
        resolutionEdit_->hide();
        resolutionUnitCombo_->hide();
    }
    widthEdit_->setText(QString::fromStdString(FormatDimension(widthMeasure, widthUnit)));
    heightEdit_->setText(QString::fromStdString(FormatDimension(heightMeasure, heightUnit)));
    resolutionEdit_->setText(QString::fromStdString(FormatResolution(resolution, resolutionUnit)));
    nameEdit_->setText(QString::fromStdString(name));
    if (QAbstractButton* chosen = contentsGroup_->button(contents))
        chosen->setChecked(true);
    widthUnitCombo_->setCurrentIndex(widthUnit);
    heightUnitCombo_->setCurrentIndex(heightUnit);
    resolutionUnitCombo_->setCurrentIndex(resolutionUnit);
    bound_ = true;
}

int CNewImageDlg::DoModal()
{
    return exec() == QDialog::Accepted ? 1 : 2;
}

void CNewImageDlg::readControls()
{
    name = nameEdit_->text().toStdString();
    contents = contentsGroup_->checkedId() < 0 ? kContentsWhite : contentsGroup_->checkedId();
    widthUnit = static_cast<SizeUnit>(std::max(widthUnitCombo_->currentIndex(), 0));
    heightUnit = static_cast<SizeUnit>(std::max(heightUnitCombo_->currentIndex(), 0));
    resolutionUnit = static_cast<ResolutionUnit>(std::max(resolutionUnitCombo_->currentIndex(), 0));
}

void CNewImageDlg::OnSizeTyped(bool width)
{
    if (!bound_)
        return;
    readControls();
    if (width)
        TypeDimension(widthMeasure, widthUnit, widthEdit_->text().toStdString(), resolution.res);
    else
        TypeDimension(heightMeasure, heightUnit, heightEdit_->text().toStdString(), resolution.res);
}

void CNewImageDlg::OnUnitChanged(bool width)
{
    if (!bound_)
        return;
    readControls();
    if (width)
        widthEdit_->setText(QString::fromStdString(FormatDimension(widthMeasure, widthUnit)));
    else
        heightEdit_->setText(QString::fromStdString(FormatDimension(heightMeasure, heightUnit)));
}

void CNewImageDlg::OnResolutionTyped()
{
    if (!bound_)
        return;
    readControls();
    TypeResolution(resolution, resolutionUnit, resolutionEdit_->text().toStdString());
    ApplyResolution(widthMeasure, widthUnit, resolution.res);
    ApplyResolution(heightMeasure, heightUnit, resolution.res);
}

void CNewImageDlg::OnResolutionUnitChanged()
{
    if (!bound_)
        return;
    readControls();
    resolutionEdit_->setText(QString::fromStdString(FormatResolution(resolution, resolutionUnit)));
}

void CNewImageDlg::accept()
{
    readControls();
    // A negative size, or one larger than the engine can hold, is refused like a zero one: no
    // document or layer can be made from it, and the profile keeps proposing what can be made.
    if (!TransformSizeAllowed(widthMeasure.pixels, heightMeasure.pixels)) {
        platform::MessageBox(LoadResCString(res::IDS_NO_ZERO_SIZE));
        return;
    }
    const char* s = kNewImageSection;
    if (layerMode)
        platform::WriteProfileInt(s, "object new content", contents);
    else {
        platform::WriteProfileInt(s, "new w", widthMeasure.pixels);
        platform::WriteProfileInt(s, "new h", heightMeasure.pixels);
        platform::WriteProfileInt(s, "new content", contents);
        platform::WriteProfileInt(s, "resolution", resolution.res);
        platform::WriteProfileInt(s, "runit", resolutionUnit);
    }
    platform::WriteProfileInt(s, "wunit", widthUnit);
    platform::WriteProfileInt(s, "hunit", heightUnit);
    QDialog::accept();
}

} // namespace engine
