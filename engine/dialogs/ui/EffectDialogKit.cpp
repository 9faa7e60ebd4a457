// The effect dialogs' shared pieces: position memory, whole-number edits, swatch and preview.
#include "engine/dialogs/ui/EffectDialogKit.h"

#include "engine/core/Utilities.h"
#include "engine/core/ui/DibPaint.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/res/resource.h"
#include "engine/ui/ChooseColorSheet.h"
#include "platform/helpfile.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/screen.h"
#include "platform/ui/roundslider.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMoveEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QSlider>

#include <cmath>

namespace engine::effects {

// Shared behaviour for effect dialogs: whole-number edits are checked, window positions are kept
// in the profile, and a filter's result is drawn inside the dialog. A preview dialog does its
// setup on first show, where a derived class can crop the preview and run its filter; each run
// keeps an image that the next paint draws over the frame's area. Edits, sliders and dials reach
// the values through ReadValues, silently while the user is still changing them and with prompts
// on OK. RestorePosition has to run before any move is remembered.
bool ReadIntField(QLineEdit* edit, int low, int high, int* value, bool prompt)
{
    bool ok = false;
    // Parsing as long long lets 3000000000 be refused by the range test, before the cast to int
    // could change it.
    const long long typed = edit->text().trimmed().toLongLong(&ok);
    if (ok && typed >= low && typed <= high) {
        *value = static_cast<int>(typed);
        return true;
    }
    // With a range of 1 to 100, "250" parses and gets the range prompt, while "abc" or an empty
    // edit gets the plain whole-number prompt.
    if (prompt) {
        QString text = QString::fromStdString(LoadResCString(ok ? IDS_PARSE_INT_RANGE : IDS_PARSE_INT));
        text.replace(QLatin1String("%1"), QString::number(low)).replace(QLatin1String("%2"), QString::number(high));
        // The message is a loop of its own: the edit's window may go meanwhile.
        const QPointer<QLineEdit> field(edit);
        platform::MessageBox(text.toStdString(), {}, platform::MB_OK | platform::MB_ICONWARNING);
        // The guard is null if the edit was destroyed during the message; a hidden edit is not
        // given the focus either.
        if (field && field->isVisible()) {
            field->setFocus();
            field->selectAll();
        }
    }
    return false;
}

void SliderFollowsEdit(QLineEdit* edit, QAbstractSlider* slider)
{
    // The slider is the connection's context, so the link ends with whichever of the two widgets
    // goes first. Reading without a prompt keeps half-typed text quiet: on a 1 to 100 slider,
    // typing 250 moves it to 2, then 25, and the refused 250 leaves it there.
    QObject::connect(edit, &QLineEdit::textChanged, slider, [edit, slider] {
        int typed = 0;
        if (ReadIntField(edit, slider->minimum(), slider->maximum(), &typed, false))
            slider->setValue(typed);
    });
}

// ---- position ----

CPositionedDialog::CPositionedDialog(QWidget* parent, std::string section)
    : QDialog(parent)
    , section_(std::move(section))
{
}

int CPositionedDialog::DoModal()
{
    // Escape and the title bar's close button also end as a rejection, hence 2.
    return exec() == QDialog::Accepted ? 1 : 2;
}

void CPositionedDialog::RestorePosition()
{
    const int x = platform::GetProfileInt(section_.c_str(), "x", 0);
    const int y = platform::GetProfileInt(section_.c_str(), "y", 0);
    if (platform::IsPointOnScreen(x, y))
        move(x, y);
    // Set last, so a move event delivered during the restoring move is not written back. A dialog
    // that never calls this method never stores a position.
    placed_ = true;
}

void CPositionedDialog::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // A position on the screen's edge is what a window gets before it is placed; never kept.
    const QPoint at = pos();
    // Both coordinates must be non-zero: a move to (0, 300) leaves the stored pair untouched,
    // while (-8, 40) is stored.
    if (placed_ && at.x() != 0 && at.y() != 0) {
        platform::WriteProfileInt(section_.c_str(), "x", at.x());
        platform::WriteProfileInt(section_.c_str(), "y", at.y());
    }
}

QLineEdit* CPositionedDialog::AddIntEdit(int id, QWidget* parent)
{
    auto* edit = new QLineEdit(parent ? parent : this);
    edit->setObjectName(QString::number(id));
    edit->setMaximumWidth(60);
    return edit;
}

QSlider* CPositionedDialog::AddSlider(int id, int low, int high)
{
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(QString::number(id));
    slider->setRange(low, high);
    return slider;
}

void CPositionedDialog::keyPressEvent(QKeyEvent* event)
{
    // Only a bare F1 is taken, and only by a dialog that offers help; other keys go on to QDialog,
    // which handles Enter and Escape.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier && (help_ || answersHelpKey_)) {
        if (help_)
            help_->click();
        else
            platform::ShowHelpFile(GetHelpFilePath());
        return;
    }
    QDialog::keyPressEvent(event);
}

QWidget* CPositionedDialog::ButtonRow(bool withHelp)
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"), row);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), row);
    cancel->setObjectName(QStringLiteral("2"));
    layout->addWidget(ok);
    layout->addWidget(cancel);
    // accept is virtual, so this connection reaches a derived override, such as the validation in
    // CFilterPreviewDlg.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    if (withHelp) {
        auto* help = new QPushButton(QStringLiteral("Help"), row);
        help->setObjectName(QString::number(IDC_HELP));
        // Without this, Enter would open the help whenever the Help button had the focus.
        help->setAutoDefault(false);
        layout->addWidget(help);
        connect(help, &QPushButton::clicked, this, [] { platform::ShowHelpFile(GetHelpFilePath()); });
        help_ = help;
    }
    return row;
}

// ---- swatch ----

CColorButton::CColorButton(QWidget* parent)
    : QPushButton(parent)
{
    setObjectName(QString::number(IDC_COLOR_SWATCH));
    setFixedSize(40, 20);
    connect(this, &QPushButton::clicked, this, [this] {
        // The sheet works on a copy, so cancelling it leaves the swatch's colour alone.
        platform::COLORREF chosen = colour_;
        if (ChooseColorSheet(&chosen)) {
            SetColour(chosen);
            emit colourChosen(chosen);
        }
    });
}

// Emits nothing: colourChosen reports only a choice made in the sheet, so code can set the swatch
// without triggering its listeners.
void CColorButton::SetColour(platform::COLORREF colour)
{
    colour_ = colour;
    update();
}

void CColorButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(platform::GetRValue(colour_), platform::GetGValue(colour_), platform::GetBValue(colour_)));
    // This paint replaces the button's normal drawing, so the focus mark is drawn here. The
    // outline is one pixel wider than its rectangle, so -3 leaves the same two-pixel margin as the
    // 2 on the other sides.
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}

// ---- preview ----

CFilterPreviewDlg::CFilterPreviewDlg(QWidget* parent, std::string section, CImageDoc& document)
    : CPositionedDialog(parent, std::move(section))
    , document_(document)
{
}

void CFilterPreviewDlg::showEvent(QShowEvent* event)
{
    CPositionedDialog::showEvent(event);
    if (!initialised_) {
        // Set before the call, so a show event arriving during OnInitDialog cannot start it again.
        // A constructor could not do this work, because the derived override is not reachable from
        // there.
        initialised_ = true;
        OnInitDialog();
    }
}

void CFilterPreviewDlg::accept()
{
    if (ReadValues(true))
        CPositionedDialog::accept();
}

void CFilterPreviewDlg::FollowDial(
    platform::CRoundSliderCtrl* dial, std::function<void(int)> take, std::function<void()> recompute)
{
    // The edits are read first and the dial's position is taken after, so the dial has the last
    // word over an angle still standing in an edit.
    connect(dial, &platform::CRoundSliderCtrl::positionMoved, this, [this, take](int position) {
        ReadValues(false);
        take(position);
    });
    connect(dial, &platform::CRoundSliderCtrl::positionFinal, this, [this, take, recompute](int position) {
        ReadValues(false);
        take(position);
        recompute();
    });
}

void CFilterPreviewDlg::ShowAngleOnDial(platform::CRoundSliderCtrl* dial, double angle)
{
    // Infinity and NaN have no int value, so the dial stays where it is.
    if (!std::isfinite(angle))
        return;
    // fmod keeps the sign and bounds the number before the cast: -725.5 becomes -725, then -5. On
    // a dial of 0 to 359 the step below turns that into 355; on one of -180 to 180, 270 becomes
    // -90.
    int degrees = static_cast<int>(std::fmod(std::trunc(angle), 360.0));
    if (degrees > dial->maximum())
        degrees -= 360;
    else if (degrees < dial->minimum())
        degrees += 360;
    // Setting the value is not a move of the user's: the dial reports nothing back.
    dial->setValue(degrees);
}

QWidget* CFilterPreviewDlg::AddPreviewFrame(int width, int height)
{
    auto* frame = new QFrame(this);
    frame->setObjectName(QString::number(IDC_PREVIEW_FRAME));
    frame->setFrameShape(QFrame::Box);
    frame->setFixedSize(width, height);
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    frame_ = frame;
    return frame;
}

QRect CFilterPreviewDlg::PreviewFrameRect() const
{
    if (!frame_)
        return {};
    // mapTo gives dialog coordinates even when a layout has put the frame inside another widget.
    return QRect(frame_->mapTo(this, QPoint(0, 0)), frame_->size());
}

bool CFilterPreviewDlg::SetUpPreview()
{
    const QSize size = frame_ ? frame_->size() : QSize();
    if (preview_.SetUp(document_, size.width(), size.height()))
        return true;
    platform::MessageBox(LoadResCString(res::IDS_SELECTED_IMAGE_FAILED));
    // Queued because, during the first show, exec() has not started its loop yet; a direct reject
    // would close the dialog before there was a loop to end.
    QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    return false;
}

bool CFilterPreviewDlg::RunPreview(const std::function<bool(CDibImage&)>& filter, unsigned failure)
{
    if (!preview_.Source())
        return false;
    ++previewRuns_;
    const bool done = preview_.Compute(filter);
    // Dropped first, so a run without a painted result leaves the frame empty instead of showing
    // the previous picture.
    painted_ = QImage();
    if (const std::unique_ptr<CDibImage> painted = preview_.PaintedResult())
        painted_ = DibToImage(painted->dib);
    // Requested before the message, whose own loop can then repaint the dialog behind it.
    update();
    if (!done && failure)
        platform::MessageBox(LoadResCString(failure));
    return done;
}

bool CFilterPreviewDlg::RunPreview(const FilterCall& call, unsigned failure)
{
    return RunPreview([&call](CDibImage& image) { return RunFilterCall(call, image, nullptr); }, failure);
}

void CFilterPreviewDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    if (painted_.isNull() || !frame_)
        return;
    const QRect frame = PreviewFrameRect();
    // QRect's right() and bottom() name the last pixel inside, while a RECT ends one past it: a
    // frame at 10 and 180 wide has right() 189 and needs 190.
    const RECT to = PreviewDestination(
        RECT { frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1 }, painted_.width(), painted_.height());
    QPainter painter(this);
    painter.drawImage(QPoint(to.left, to.top), painted_);
}

} // namespace engine::effects
