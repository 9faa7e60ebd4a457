// The Lighting dialog and the service window that runs it for the Lighting command.
#include "engine/dialogs/ui/CLightingDlg.h"

#include "engine/core/DibImage.h"
#include "engine/core/Utilities.h"
#include "engine/core/ui/DibPaint.h"
#include "engine/dialogs/document/LightingPreview.h"
#include "engine/dialogs/ui/EffectDialogWindows.h"
#include "engine/pixel/lighting.h"
#include "platform/ui/percentagectrl.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace engine::effects {

namespace {

// Edits one light and its material values in the global LightingSettings, with a preview that
// shows the result. The control handlers write straight into the settings and then call
// scheduleUpdate, whose one-shot timer runs recompute; that renders the preview and keeps it as
// painted_ for PaintPreview to draw. The preview frame holds no state beyond its dialog pointer
// and hands paint and mouse events to the dialog, so the handle is drawn and dragged there. The
// settings are not put back here on Cancel, and RunLightingDialog reports how the dialog ended.
constexpr platform::COLORREF kBarColour = 0xEFCEC6;
constexpr platform::COLORREF kBarBackground = 0xC0C0C0;
// Units in each bar. At a scale of 0.1 the full bar is 5.0, at the glossy scale of 1.0 it is 50.
constexpr unsigned kBarTotal = 50;

// The preview frame 1551: it paints and takes the mouse for its dialog.
class LightingPreviewFrame : public QWidget {
public:
    LightingPreviewFrame(CLightingDlg* dialog, int width, int height)
        : QWidget(dialog)
        , dialog_(dialog)
    {
        setObjectName(QString::number(IDC_PREVIEW_FRAME));
        setFixedSize(width, height);
        // Moves arrive with no button held as well; MovePreview drops them unless a drag is on.
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override { dialog_->PaintPreview(this); }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            dialog_->PressPreview(event->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* event) override { dialog_->MovePreview(event->position().toPoint()); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            dialog_->ReleasePreview();
    }

private:
    CLightingDlg* dialog_;
};

// Clamps first, so a component outside 0 to 1 cannot overflow the byte, then rounds to nearest:
// 0.5 gives 127.5 + 0.5 = 128. A colour stored by the swatch handler as byte / 255.0 comes back as
// the same byte.
std::uint8_t colourByte(double v)
{
    return static_cast<std::uint8_t>(std::floor(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5));
}

} // namespace

CLightingDlg::CLightingDlg(QWidget* parent, CImageDoc& document, CDibImage& image)
    : CPositionedDialog(parent, "lighting")
    , document_(document)
    , image_(image)
{
    setObjectName(QString::number(IDD_LIGHTING));
    setWindowTitle(QStringLiteral("Lighting"));
    LightingValues& s = LightingSettings;
    lightType_ = s.lightType;
    lightColour_ = platform::RGB(colourByte(s.lightColor.r), colourByte(s.lightColor.g), colourByte(s.lightColor.b));

    frame_ = new LightingPreviewFrame(this, previewWidth_, previewHeight_);
    // Has to come before the first paint. Nothing is lit here: recompute_ starts true, so the
    // first PaintPreview does the first render.
    LightingInit(&image_, &document_, true, previewWidth_, previewHeight_);

    auto* lightBox = new QGroupBox(QStringLiteral("Light"), this);
    auto* light = new QGridLayout(lightBox);
    type_ = new QComboBox(lightBox);
    type_->setObjectName(QString::number(IDC_LIGHT_TYPE));
    // The order of the two items matters, because the change handler below takes the combo index
    // itself as the light type.
    type_->addItem(QString::fromStdString(LoadResCString(IDS_LIGHT_POINT)));
    type_->addItem(QString::fromStdString(LoadResCString(IDS_LIGHT_SUN)));
    // A stored type other than kLightDirectional shows as the first item. The handlers are
    // connected further down, so setting the opening values schedules no update.
    type_->setCurrentIndex(lightType_ == kLightDirectional ? 1 : 0);
    swatch_ = new CColorButton(lightBox);
    swatch_->SetColour(lightColour_);
    auto* intensity = addBar(IDC_INTENSITY_BAR, s.diffuseIntensity, false);
    auto* ambience = addBar(IDC_AMBIENCE_BAR, s.ambient, false);
    // addBar creates the bars as children of the dialog; adding them to a group's grid moves them
    // under that group box.
    light->addWidget(type_, 0, 0, 1, 2);
    light->addWidget(swatch_, 0, 2);
    light->addWidget(new QLabel(QStringLiteral("Intersity:"), lightBox), 1, 0);
    light->addWidget(intensity, 1, 1, 1, 2);
    light->addWidget(new QLabel(QStringLiteral("Ambience:"), lightBox), 2, 0);
    light->addWidget(ambience, 2, 1, 1, 2);

    auto* reflectionBox = new QGroupBox(QStringLiteral("Reflection"), this);
    auto* reflection = new QGridLayout(reflectionBox);
    auto* diffuse = addBar(IDC_DIFFUSE_BAR, s.diffuseReflectivity, false);
    auto* mirror = addBar(IDC_MIRROR_BAR, s.specularReflectivity, false);
    auto* glossy = addBar(IDC_GLOSSY_BAR, s.highlight, true);
    reflection->addWidget(new QLabel(QStringLiteral("Diffuse:"), reflectionBox), 0, 0);
    reflection->addWidget(diffuse, 0, 1);
    reflection->addWidget(new QLabel(QStringLiteral("Mirror:"), reflectionBox), 1, 0);
    reflection->addWidget(mirror, 1, 1);
    reflection->addWidget(new QLabel(QStringLiteral("Glossy:"), reflectionBox), 2, 0);
    reflection->addWidget(glossy, 2, 1);

    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* controls = new QVBoxLayout;
    controls->addWidget(lightBox);
    controls->addWidget(reflectionBox);
    controls->addStretch();
    top->addWidget(frame_, 0, Qt::AlignTop);
    top->addLayout(controls);
    outer->addLayout(top);
    outer->addWidget(ButtonRow(false));

    // In all five handlers boundary 0 is the one that counts, since takeBar reads item 0. The
    // scale passed must match the one addBar gave the bar: 0.1 for these four, 1.0 for glossy. The
    // targets are members of the global settings, so the captured pointers stay good for the
    // dialog's life.
    connect(intensity, &platform::CPercentageCtrl::percentageChanged, this,
        [this, intensity](int boundary) { if (boundary == 0) takeBar(intensity, &LightingSettings.diffuseIntensity, 0.1); });
    connect(ambience, &platform::CPercentageCtrl::percentageChanged, this,
        [this, ambience](int boundary) { if (boundary == 0) takeBar(ambience, &LightingSettings.ambient, 0.1); });
    connect(diffuse, &platform::CPercentageCtrl::percentageChanged, this,
        [this, diffuse](int boundary) { if (boundary == 0) takeBar(diffuse, &LightingSettings.diffuseReflectivity, 0.1); });
    connect(mirror, &platform::CPercentageCtrl::percentageChanged, this,
        [this, mirror](int boundary) { if (boundary == 0) takeBar(mirror, &LightingSettings.specularReflectivity, 0.1); });
    connect(glossy, &platform::CPercentageCtrl::percentageChanged, this,
        [this, glossy](int boundary) { if (boundary == 0) takeBar(glossy, &LightingSettings.highlight, 1.0); });
    connect(type_, &QComboBox::currentIndexChanged, this, [this](int index) {
        lightType_ = index;
        // A combo box reports -1 when nothing is selected; the check keeps such an index out of
        // the settings.
        if (index == kLightPoint || index == kLightDirectional)
            LightingSettings.lightType = index;
        scheduleUpdate();
    });
    connect(swatch_, &CColorButton::colourChosen, this, [this](platform::COLORREF colour) {
        lightColour_ = colour;
        RgbaColor& c = LightingSettings.lightColor;
        // The settings hold components from 0 to 1, so a byte of 51 is stored as 0.2.
        c.r = platform::GetRValue(colour) / 255.0;
        c.g = platform::GetGValue(colour) / 255.0;
        c.b = platform::GetBValue(colour) / 255.0;
        update();
        scheduleUpdate();
    });

    timer_.setObjectName(QString::number(IDT_LIGHTING_UPDATE));
    // One shot: a pause in the changes gives one render, and the timer then rests until the next
    // change.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        recompute();
        frame_->update();
    });
    // Closed, however it closed, the dialog reads the image no more: a road that ended it may
    // free the layers before the dialog's window is gone.
    connect(this, &QDialog::finished, &timer_, &QTimer::stop);
}

// LightingSettings outlives the dialog, so the preview kept in it is dropped explicitly. The light
// and material values stay for the next opening.
CLightingDlg::~CLightingDlg()
{
    LightingSettings.preview.reset();
}

// Splits the bar into the value and the rest, which together make kBarTotal. A value of 1.5 gives
// 15 units and a rest of 35; glossy values are taken as whole units, without the factor of ten.
platform::CPercentageCtrl* CLightingDlg::addBar(int id, double value, bool glossy)
{
    auto* bar = new platform::CPercentageCtrl(this);
    bar->setObjectName(QString::number(id));
    bar->setFixedSize(160, 20);
    // The cap also protects the subtraction below: 7.2 would give 72 units, and 50 - 72 would wrap
    // round in unsigned arithmetic.
    const unsigned first = std::min(kBarTotal, static_cast<unsigned>(glossy ? value : value * 10));
    bar->AddItem(first, glossy ? QStringLiteral("%0.0f") : QStringLiteral("%0.1f"), kBarColour);
    bar->AddItem(kBarTotal - first, {}, kBarBackground);
    bar->SetScale(glossy ? 1.0 : 0.1);
    return bar;
}

// The reverse of addBar: 15 units at a scale of 0.1 are stored as about 1.5.
void CLightingDlg::takeBar(platform::CPercentageCtrl* bar, double* target, double scale)
{
    *target = bar->GetItemValue(0) * scale;
    scheduleUpdate();
}

void CLightingDlg::scheduleUpdate()
{
    // Starting a running timer restarts it, so a quick series of changes is rendered once, after
    // the last.
    timer_.start(100);
}

void CLightingDlg::recompute()
{
    // Cleared before the render, so a failed one is not tried again on every paint. The old
    // picture then stays until the next change starts the timer.
    recompute_ = false;
    if (!LightingRenderPreview())
        return;
    ++renders_;
    painted_ = DibToImage(LightingSettings.preview->dib);
}

void CLightingDlg::PaintPreview(QWidget* frame)
{
    // True just for the first paint; later renders come from the timer, which repaints the frame
    // itself.
    if (recompute_)
        recompute();
    QPainter painter(frame);
    if (!painted_.isNull())
        painter.drawImage(QPoint(0, 0), painted_);
    // Worked out afresh at each paint, so the handle follows the mouse at once while the picture
    // under it waits for the timer.
    const LightingHandle h = LightingHandleAt(previewWidth_, previewHeight_);
    if (!h.shown)
        return;
    painter.setClipRect(QRect(h.boxLeft, h.boxTop, h.boxWidth, h.boxHeight));
    painter.setPen(Qt::black);
    painter.setBrush(QColor(255, 40, 0));
    // A point light is a dot in the corner of the handle's box. A directional one is a circle
    // around the handle's point, with a line from there to the centre: h.x of 100 starts the
    // circle's rectangle at 96.
    if (LightingSettings.lightType == kLightPoint) {
        painter.drawEllipse(QRect(h.boxLeft, h.boxTop, 7, 7));
        return;
    }
    if (h.circle)
        painter.drawEllipse(QRect(h.x - 4, h.y - 4, 7, 7));
    if (h.line)
        painter.drawLine(h.x, h.y, h.centreX, h.centreY);
}

void CLightingDlg::PressPreview(const QPoint& at)
{
    if (LightingHandleHit(previewWidth_, previewHeight_, at.x(), at.y()))
        dragging_ = true;
}

void CLightingDlg::MovePreview(const QPoint& at)
{
    if (!dragging_)
        return;
    // The timer fires from the event loop, after this method has returned, so the render sees the
    // light moved by the next line.
    scheduleUpdate();
    LightingMoveLight(previewWidth_, previewHeight_, at.x(), at.y());
    frame_->update();
}

void CLightingDlg::ReleasePreview()
{
    // A pending timer is left running, so the last position of the drag still gets its render.
    dragging_ = false;
}

bool EffectDialogWindows::RunLightingDialog(CImageDoc& document, CDibImage& image)
{
    // Widgets need a QApplication. With none, or with a plain QCoreApplication, the answer is
    // false, the same as for a dialog not confirmed.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    CLightingDlg window(QApplication::activeWindow(), document, image);
    return window.DoModal() == 1;
}

} // namespace engine::effects
