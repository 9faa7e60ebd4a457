// The Layer Location dialog and the document's way to it through the service windows.
#include "engine/dialogs/ui/CLayerLocationDlg.h"

#include "engine/dialogs/ui/EffectDialogWindows.h"
#include "platform/ui/numedit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace engine {

CLayerLocationDlg::CLayerLocationDlg(QWidget* parent, CImageDoc& document, CSprite* layer)
    : CPositionedDialog(parent, "object option")
    , moves_(document, layer)
{
    setObjectName(QString::number(IDD_LAYER_LOCATION));
    setWindowTitle(QStringLiteral("Layer Location"));
    const platform::POINT start = moves_.Start();
    x = start.x;
    y = start.y;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Layer location:"), this));
    auto* grid = new QGridLayout;
    xEdit_ = AddIntEdit(IDC_LOCATION_X);
    yEdit_ = AddIntEdit(IDC_LOCATION_Y);
    xSpin_ = new platform::CIntSpinButton(xEdit_, this);
    ySpin_ = new platform::CIntSpinButton(yEdit_, this);
    xSpin_->setObjectName(QString::number(IDC_LOCATION_X_SPIN));
    ySpin_->setObjectName(QString::number(IDC_LOCATION_Y_SPIN));
    grid->addWidget(new QLabel(QStringLiteral("X:"), this), 0, 0);
    grid->addWidget(xEdit_, 0, 1);
    grid->addWidget(xSpin_, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Y:"), this), 1, 0);
    grid->addWidget(yEdit_, 1, 1);
    grid->addWidget(ySpin_, 1, 2);
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    auto* apply = new QPushButton(QStringLiteral("Apply"), this);
    apply->setObjectName(QStringLiteral("1"));
    apply->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QString::number(IDC_LOCATION_CLOSE));
    close->setAutoDefault(false);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    cancel->setAutoDefault(false);
    for (QPushButton* button : { apply, close, cancel })
        buttons->addWidget(button);
    layout->addLayout(buttons);
    connect(apply, &QPushButton::clicked, this, &CLayerLocationDlg::OnApply);
    connect(close, &QPushButton::clicked, this, &CLayerLocationDlg::OnClose);
    connect(cancel, &QPushButton::clicked, this, &CLayerLocationDlg::reject);

    for (platform::CIntSpinButton* spin : { xSpin_, ySpin_ })
        spin->SetRange(-kLayerLocationLimit, kLayerLocationLimit);
    xSpin_->SetPos(x);
    ySpin_->SetPos(y);
    RestorePosition();
}

int CLayerLocationDlg::DoModal()
{
    exec();
    return 1;
}

void CLayerLocationDlg::OnApply()
{
    // A refused text says why and moves nothing; the value read before stays.
    if (!effects::ReadIntField(xEdit_, -kLayerLocationLimit, kLayerLocationLimit, &x, true)
        || !effects::ReadIntField(yEdit_, -kLayerLocationLimit, kLayerLocationLimit, &y, true))
        return;
    moves_.Apply(x, y);
}

void CLayerLocationDlg::OnClose()
{
    // The typed text no longer matters once the dialog ends, so a refused one does not hold it
    // open with the document's undo recording already back on.
    moves_.Close();
    done(QDialog::Accepted);
}

void CLayerLocationDlg::reject()
{
    moves_.Cancel();
    done(QDialog::Accepted);
}

void CLayerLocationDlg::closeEvent(QCloseEvent* event)
{
    event->ignore();
    OnClose();
}

// ---- the document's way to the dialog ----

namespace effects {

namespace {

// The one dialog open at a time, for the command's enabling.
CLayerLocationDlg* g_layerLocation = nullptr;

} // namespace

void EffectDialogWindows::RunLayerLocationDialog(CImageDoc& document, CSprite* layer)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || g_layerLocation)
        return;
    auto dialog = std::make_unique<CLayerLocationDlg>(nullptr, document, layer);
    g_layerLocation = dialog.get();
    dialog->DoModal();
    g_layerLocation = nullptr;
}

bool EffectDialogWindows::IsLayerLocationOpen()
{
    return g_layerLocation != nullptr;
}

} // namespace effects

} // namespace engine
