// The Frame dialog.
#include "engine/dialogs/ui/CFrameDlg.h"

#include "engine/core/EngineSettings.h"
#include "engine/core/Utilities.h"
#include "engine/document/AdjustmentTools.h"
#include "engine/document/PictureHold.h"
#include "engine/document/ServiceWindows.h"
#include "platform/ui/numedit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace engine::effects {

namespace {

// Width, height, outer and inner: edit, up-down, label and the smallest valid value.
struct FieldSpec {
    int edit;
    int spin;
    const char* label;
    int low;
};
// The row order is shared by edits_, spins_, labels_ and the arrays in readValues and writeValues.
// enableByType also counts on outer and inner being rows 2 and 3, so a row cannot be moved here
// alone.
constexpr FieldSpec kFields[4] = {
    { 101, 1260, "Frame &width (pixels):", 1 },
    { 102, 1261, "Frame &height (pixels):", 1 },
    { 103, 1262, "&Outer size (pixels):", 0 },
    { 104, 1263, "&Inner size (pixels):", 0 },
};

} // namespace

// The settings are held by reference and written while the window is open: a matte colour or a
// type is stored as soon as it is chosen, before OK.
CFrameDlg::CFrameDlg(QWidget* parent, CImageDoc& document, FrameSettings& settings)
    : CPositionedDialog(parent, "frame")
    , document_(document)
    , settings_(settings)
{
    setWindowTitle(QStringLiteral("Frame"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    type_ = new QComboBox(this);
    type_->setObjectName(QStringLiteral("1019"));
    // The row number is stored as the frame type and compared with kFrameBevel and kFrameAddFrame,
    // so the order of these names must match those values.
    for (unsigned id : { IDS_FRAME_TYPE_FRAME, IDS_FRAME_TYPE_BORDER, IDS_FRAME_TYPE_BEVEL })
        type_->addItem(QString::fromStdString(LoadResCString(id)));
    grid->addWidget(new QLabel(QStringLiteral("Type:"), this), 0, 0);
    grid->addWidget(type_, 0, 1, 1, 2);
    for (int i = 0; i < 4; ++i) {
        labels_[i] = new QLabel(QString::fromLatin1(kFields[i].label), this);
        edits_[i] = AddIntEdit(kFields[i].edit);
        labels_[i]->setBuddy(edits_[i]);
        spins_[i] = new platform::CIntSpinButton(edits_[i], this);
        spins_[i]->setObjectName(QString::number(kFields[i].spin));
        spins_[i]->SetRange(0, 100);
        grid->addWidget(labels_[i], i + 1, 0);
        grid->addWidget(edits_[i], i + 1, 1);
        grid->addWidget(spins_[i], i + 1, 2);
    }
    // Both radio buttons have this box as their parent, which makes them exclusive: checking one
    // clears the other, so readValues needs to ask only down_.
    auto* direction = new QGroupBox(this);
    auto* directionLayout = new QHBoxLayout(direction);
    up_ = new QRadioButton(QStringLiteral("&Up"), direction);
    up_->setObjectName(QStringLiteral("1401"));
    down_ = new QRadioButton(QStringLiteral("&Down"), direction);
    down_->setObjectName(QStringLiteral("1402"));
    directionLayout->addWidget(up_);
    directionLayout->addWidget(down_);
    grid->addWidget(direction, 5, 0, 1, 3);
    swatch_ = new CColorButton(this);
    auto* more = new QPushButton(QStringLiteral(">"), this);
    more->setObjectName(QStringLiteral("1002"));
    more->setFixedWidth(24);
    auto* matteRow = new QHBoxLayout;
    matteRow->addWidget(swatch_);
    matteRow->addWidget(more);
    matteRow->addStretch();
    grid->addWidget(new QLabel(QStringLiteral("Matte color:"), this), 6, 0);
    grid->addLayout(matteRow, 6, 1, 1, 2);
    layout->addLayout(grid);
    layout->addWidget(ButtonRow());

    // The colour goes straight into the settings, which is why readValues does not read the
    // swatch.
    connect(swatch_, &CColorButton::colourChosen, this, [this](platform::COLORREF colour) { settings_.matte = colour; });
    connect(more, &QPushButton::clicked, this, [this, more] {
        QMenu menu(this);
        menu.addAction(QString::fromStdString(LoadResCString(IDS_USE_FOREGROUND)))->setData(1);
        menu.addAction(QString::fromStdString(LoadResCString(IDS_USE_BACKGROUND)))->setData(2);
        // Stays 0 when the menu is closed without a choice, and the matte colour is then left
        // alone.
        int choice = 0;
        // The menu is a local object and also a child of this window, so deleting the window while
        // the menu is open would destroy it wrongly. A false result means the window is on its way
        // out, and the choice is dropped.
        if (!runOwnLoop([&] {
                if (QAction* chosen = menu.exec(more->mapToGlobal(QPoint(more->width(), 0))))
                    choice = chosen->data().toInt();
            }))
            return;
        if (choice)
            TakeMenuColour(choice);
    });

    writeValues();
    // The type handler is not connected yet, so the first enabling has to be asked for here.
    enableByType();
    // Only now: while the values are written, a change of type would read the direction back
    // from buttons not yet set.
    connect(type_, &QComboBox::currentIndexChanged, this, [this] {
        // The result may be ignored: if a number is out of range readValues stores nothing, not
        // even the type, so the next line stores the type by itself.
        readValues(false);
        settings_.type = type_->currentIndex();
        enableByType();
    });
    RestorePosition();
}

// Copies the colour as it is now; a later change of the foreground or background does not reach
// the matte. The swatch keeps its own colour and has to be told.
void CFrameDlg::TakeMenuColour(int choice)
{
    const EngineSettings& engine = GetEngineSettings();
    if (choice == 1)
        settings_.matte = engine.foregroundColor;
    else if (choice == 2)
        settings_.matte = engine.backgroundColor;
    swatch_->SetColour(settings_.matte);
    update();
}

// Stores all the values or none. Width 0 fails against its low of 1, outer 0 passes, and 101 fails
// in every field. Outer and inner are checked even while the type has them disabled, so a bad
// number there still blocks OK.
bool CFrameDlg::readValues(bool prompt)
{
    int read[4] = { settings_.width, settings_.height, settings_.outer, settings_.inner };
    for (int i = 0; i < 4; ++i)
        if (!ReadIntField(edits_[i], kFields[i].low, 100, &read[i], prompt))
            return false;
    settings_.width = read[0], settings_.height = read[1], settings_.outer = read[2], settings_.inner = read[3];
    settings_.direction = down_->isChecked() ? 1 : 0;
    settings_.type = type_->currentIndex();
    return true;
}

// Any direction other than 1 is shown as up, and readValues later stores that as 0.
void CFrameDlg::writeValues()
{
    const int values[4] = { settings_.width, settings_.height, settings_.outer, settings_.inner };
    for (int i = 0; i < 4; ++i)
        edits_[i]->setText(QString::number(values[i]));
    type_->setCurrentIndex(settings_.type);
    (settings_.direction == 1 ? down_ : up_)->setChecked(true);
    swatch_->SetColour(settings_.matte);
}

// Goes by the list's current row, not the stored type. The direction belongs to the bevel, outer
// and inner to the added frame; width and height stay enabled for every type, so the loop starts
// at 2.
void CFrameDlg::enableByType()
{
    const int type = type_->currentIndex();
    up_->setEnabled(type == kFrameBevel);
    down_->setEnabled(type == kFrameBevel);
    for (int i = 2; i < 4; ++i) {
        labels_[i]->setEnabled(type == kFrameAddFrame);
        edits_[i]->setEnabled(type == kFrameAddFrame);
        spins_[i]->setEnabled(type == kFrameAddFrame);
    }
}

// Only marks and hides the window; runOwnLoop does the deleting. Call it while InItsOwnLoop() is
// true, since with no loop running nothing would follow the mark.
void CFrameDlg::LetGo()
{
    letGo_ = true;
    hide();
}

// Loops are counted because they can nest. If the window is let go at a depth of 2, the inner call
// drops the count to 1 and returns false, and the outer one reaches 0 and schedules the deletion.
// Because deleteLater waits for the event loop, the object is still there while the callers
// return.
bool CFrameDlg::runOwnLoop(const std::function<void()>& loop)
{
    ++ownLoops_;
    // The 0 is just a value to return; results of the loop travel through the variables the caller
    // captured.
    RunHoldingModalWindows(&document_, [&loop] {
        loop();
        return 0;
    });
    --ownLoops_;
    if (!letGo_)
        return true;
    // The picture's contents went: the window, found again, goes once its loops returned.
    if (ownLoops_ == 0)
        deleteLater();
    return false;
}

// The outcome starts as StayOpen, so a field that fails and a frame that was not applied leave by
// the same early return with the window still open.
void CFrameDlg::accept()
{
    // A range message, the narrow-frame message and the flatten question are loops of their own:
    // the picture's file read again or its close meanwhile answers them as their Cancel.
    FrameOutcome outcome = FrameOutcome::StayOpen;
    const bool goOn = runOwnLoop([this, &outcome] {
        if (!readValues(true))
            return;
        // The dialog stays open beside the picture: an adjustment begun since it opened keeps a
        // copy of the picture before the frame, which it would later put back over the framed one.
        EndAdjustmentInProgress();
        outcome = ApplyFrame(document_, settings_);
    });
    // When goOn is false the window has been let go and is already due for deletion, so it must
    // not be accepted as well, whatever the outcome says.
    if (!goOn || outcome == FrameOutcome::StayOpen)
        return;
    CPositionedDialog::accept();
}

} // namespace engine::effects
