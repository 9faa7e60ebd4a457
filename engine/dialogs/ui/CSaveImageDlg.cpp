// The Save Image dialog.
#include "engine/dialogs/ui/CSaveImageDlg.h"

#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/Utilities.h"
#include "engine/core/ui/DibPaint.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/res/resource.h"
#include "engine/ui/ChooseColorSheet.h"
#include "platform/msgbox.h"
#include "platform/saveformats.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace engine {

namespace {

constexpr platform::COLORREF kNoMatte = static_cast<platform::COLORREF>(-1);

QString resText(unsigned id)
{
    return QString::fromStdString(LoadResCString(id));
}

} // namespace

void CMatteButton::paintEvent(QPaintEvent* event)
{
    if (Colour() != kNoMatte) {
        effects::CColorButton::paintEvent(event);
        return;
    }
    QPainter dc(this);
    dc.fillRect(rect(), palette().color(QPalette::Button));
    dc.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    dc.drawText(rect().adjusted(0, 2, 0, 0), Qt::AlignHCenter | Qt::AlignTop, resText(res::IDS_MATTE_NONE));
}

CSaveImageDlg::CSaveImageDlg(QWidget* parent, CImageDoc& document, const CDibImage& source, bool paletteOutput)
    : QDialog(parent)
    , document_(document)
    , source_(source)
    , paletteOutput_(paletteOutput)
{
    setObjectName(QString::number(IDD_SAVE_IMAGE));
    setWindowTitle(QStringLiteral("Save Image"));
    auto* layout = new QVBoxLayout(this);
    message_ = new QLabel(QStringLiteral("Click OK will update your file with the image displayed below."), this);
    message_->setObjectName(QString::number(IDC_SAVE_MESSAGE));
    message_->setWordWrap(true);
    layout->addWidget(message_);

    previewWnd_ = new CBitmapPreviewWnd(this);
    previewWnd_->Create(QRect(0, 0, 320, 240), this);
    previewWnd_->setObjectName(QString::number(IDC_SAVE_PREVIEW));
    previewWnd_->setMinimumSize(320, 240);
    layout->addWidget(previewWnd_, 1);

    auto* explanation = new QLabel(QStringLiteral("The matte is applied to transparent areas. Choosing None for the matte "
                                                  "creates hard-edged transparent area with white.  With Transparency "
                                                  "selected, the matte color is blended in the edge areas."),
        this);
    explanation->setObjectName(QString::number(IDC_SAVE_EXPLANATION));
    explanation->setWordWrap(true);
    layout->addWidget(explanation);

    auto* row = new QHBoxLayout;
    transparencyBox_ = new QCheckBox(QStringLiteral("Transparency"), this);
    transparencyBox_->setObjectName(QString::number(IDC_SAVE_TRANSPARENCY));
    row->addWidget(transparencyBox_);
    row->addStretch(1);
    auto* matteLabel = new QLabel(QStringLiteral("Matte:"), this);
    matteLabel->setObjectName(QString::number(IDC_SAVE_MATTE_LABEL));
    row->addWidget(matteLabel);
    matteButton_ = new CMatteButton(this);
    row->addWidget(matteButton_);
    auto* menuButton = new QPushButton(QStringLiteral(">"), this);
    menuButton->setObjectName(QString::number(IDC_SAVE_MATTE_MENU));
    menuButton->setFixedWidth(24);
    row->addWidget(menuButton);
    layout->addLayout(row);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    // Kept in the dialog but never shown; nothing answers it.
    auto* saveAs = new QPushButton(QStringLiteral("Save As..."), this);
    saveAs->setObjectName(QString::number(IDC_SAVE_AS_BUTTON));
    saveAs->hide();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(saveAs);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(matteButton_, &effects::CColorButton::colourChosen, this, [this](platform::COLORREF chosen) {
        matte_ = chosen;
        buildPreview();
    });
    connect(menuButton, &QPushButton::clicked, this, &CSaveImageDlg::showMatteMenu);

    // Initialisation: the document's matte; only the formats that keep transparency offer it,
    // checked as the document had it when the picture has an alpha buffer.
    matte_ = static_cast<platform::COLORREF>(document_.optimize->matteColor);
    const int format = GetEngineSettings().saveFormat;
    const bool keepsTransparency
        = format == platform::kSaveGif || format == platform::kSaveTiff || format == platform::kSavePng;
    transparencyBox_->setEnabled(keepsTransparency);
    transparency_ = keepsTransparency && source_.alpha && document_.GetOptimizeTransparency();
    transparencyBox_->setChecked(transparency_);
    matteButton_->SetColour(matte_);
    connect(transparencyBox_, &QCheckBox::toggled, this, &CSaveImageDlg::SetTransparency);
    buildPreview();
}

CSaveImageDlg::~CSaveImageDlg() = default;

void CSaveImageDlg::SetMessage(const std::string& text)
{
    message_->setText(QString::fromStdString(text));
}

int CSaveImageDlg::DoModal()
{
    return exec() == QDialog::Accepted ? 1 : 2;
}

void CSaveImageDlg::buildPreview()
{
    SaveImagePreview built;
    if (const unsigned failure
        = BuildSaveImagePreview(document_, source_, paletteOutput_, transparency_, matte_, built)) {
        // The preview keeps its last picture; the dialog stays open.
        platform::MessageBox(LoadResCString(failure), {}, platform::MB_OK);
        return;
    }
    const CDibImage* shown = built.shown ? built.shown.get() : built.working.get();
    const QImage picture = DibToImage(shown->dib);
    if (picture.isNull()) {
        platform::MessageBox(LoadResCString(res::IDS_PREVIEW_OPTIMIZED_FAILED), {}, platform::MB_OK);
        return;
    }
    preview_ = std::move(built);
    previewWnd_->SetBitmap(QPixmap::fromImage(picture));
}

void CSaveImageDlg::ChooseMatte(MatteChoice choice)
{
    const EngineSettings& settings = GetEngineSettings();
    switch (choice) {
    case kMatteNone:
        matte_ = kNoMatte;
        break;
    case kMatteForeground:
        matte_ = settings.foregroundColor;
        break;
    case kMatteBackground:
        matte_ = settings.backgroundColor;
        break;
    case kMatteUpperLeft: {
        platform::COLORREF corner = 0;
        if (!source_.GetPixel(0, 0, &corner))
            return;
        matte_ = corner;
        break;
    }
    case kMatteOther:
        AskMatteColour();
        return;
    }
    matteButton_->SetColour(matte_);
    buildPreview();
}

void CSaveImageDlg::AskMatteColour()
{
    platform::COLORREF chosen = matte_;
    if (!ChooseColorSheet(&chosen))
        return;
    matte_ = chosen;
    matteButton_->SetColour(matte_);
    buildPreview();
}

void CSaveImageDlg::SetTransparency(bool on)
{
    transparency_ = on;
    if (transparencyBox_->isChecked() != on)
        transparencyBox_->setChecked(on);
    repaint();
    buildPreview();
}

void CSaveImageDlg::showMatteMenu()
{
    QMenu menu(this);
    const unsigned items[] = { res::IDS_MATTE_NONE, res::IDS_USE_FOREGROUND_COLOR, res::IDS_USE_BACKGROUND_COLOR,
        res::IDS_UPPER_LEFT_CORNER_COLOR, res::IDS_MATTE_OTHER };
    for (int i = 0; i < 5; ++i)
        menu.addAction(resText(items[i]))->setData(i);
    const QWidget* button = findChild<QWidget*>(QString::number(IDC_SAVE_MATTE_MENU));
    if (const QAction* picked = menu.exec(button->mapToGlobal(button->rect().topRight())))
        ChooseMatte(static_cast<MatteChoice>(picked->data().toInt()));
}

std::unique_ptr<CDibImage> CSaveImageDlg::TakeImage()
{
    return std::move(preview_.working);
}

const CDibImage* CSaveImageDlg::ShownImage() const
{
    return preview_.shown ? preview_.shown.get() : preview_.working.get();
}

} // namespace engine
