// The GIF, JPEG, PNG and TIFF save option dialogs.
#include "engine/dialogs/ui/SaveOptionDialogs.h"

#include "engine/dialogs/ui/EffectDialogKit.h"
#include "platform/saveformats.h"
#include "platform/ui/sliderpairing.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace engine {

using effects::WithControlId;

// Builds one dialog whose controls depend on the format, and copies them back into the caller's
// values on OK. Controls that the format lacks stay null, and accept() uses that to leave their
// values alone. The values are held by reference, so they must outlive the dialog; the format is
// written to them at once, the rest only by accept(). For JPEG the edit holds the quality that
// counts, and the spin box and slider follow its text.
SaveOptionsDialog::SaveOptionsDialog(QWidget* parent, SaveOptionValues& values, int format)
    : QDialog(parent)
    , values_(values)
{
    values_.format = format;
    const bool jpeg = format == platform::kSaveJpeg, tiff = format == platform::kSaveTiff;
    const struct {
        int format;
        unsigned id;
        const char* caption;
    } kinds[] = {
        { platform::kSaveGif, IDD_GIF_OPTIONS, "GIF Save Options" },
        { platform::kSaveJpeg, IDD_JPEG_OPTIONS, "JPEG Save Options" },
        { platform::kSavePng, IDD_PNG_OPTIONS, "PNG Save Options" },
        { platform::kSaveTiff, IDD_TIFF_OPTIONS, "TIFF Save Options" },
    };
    for (const auto& kind : kinds)
        if (kind.format == format) {
            // The dialog is named after its numeric id, so the JPEG one is called "30298".
            setObjectName(QString::number(kind.id));
            setWindowTitle(QString::fromUtf8(kind.caption));
        }

    auto* layout = new QVBoxLayout(this);
    if (!tiff) {
        interlace_ = WithControlId(new QCheckBox(jpeg ? QStringLiteral("Progressive") : QStringLiteral("Interlace"), this),
            IDC_OPTIONS_INTERLACE);
        // One check box serves two values: progressive for JPEG, interlace for GIF and PNG.
        // accept() makes the same choice when it writes back.
        interlace_->setChecked(jpeg ? values_.progressive : values_.interlace);
        layout->addWidget(interlace_);
    }
    if (jpeg) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(QStringLiteral("&Quality:"), this);
        row->addWidget(label);
        quality_ = WithControlId(new QLineEdit(QString::number(values_.quality), this), IDC_JPEG_QUALITY);
        label->setBuddy(quality_);
        quality_->setMaximumWidth(48);
        row->addWidget(quality_);
        // The up-down arrows beside the edit: a spin box too narrow to show its own text.
        qualitySpin_ = WithControlId(new QSpinBox(this), IDC_JPEG_QUALITY_SPIN);
        qualitySpin_->setRange(0, 100);
        // Set before the signals are connected, so a stored 120 puts the spin box at 100 without
        // rewriting the edit's text.
        qualitySpin_->setValue(std::clamp(values_.quality, 0, 100));
        qualitySpin_->setFixedWidth(18);
        row->addWidget(qualitySpin_);
        qualitySlider_ = WithControlId(new QSlider(Qt::Horizontal, this), IDC_JPEG_QUALITY_SLIDER);
        qualitySlider_->setRange(0, 100);
        qualitySlider_->setValue(std::clamp(values_.quality, 0, 100));
        row->addWidget(qualitySlider_, 1);
        layout->addLayout(row);
        // An arrow click only changes the text; the edit's handler below then moves the slider.
        // Going from 75 to 76 writes "76", which sets the slider to 76.
        connect(qualitySpin_, &QSpinBox::valueChanged, this,
            [this](int value) { quality_->setText(QString::number(value)); });
        connect(platform::SliderPairing::Pair(qualitySlider_, quality_), &platform::SliderPairing::taken, qualitySpin_,
            &QSpinBox::setValue);
        // Whatever sets the quality (typing, the spin or the slider) shows in all three, so the
        // slider never points at another quality than the one OK keeps.
        connect(quality_, &QLineEdit::textChanged, this, [this] {
            int typed = 0;
            // Read without a prompt, since text is often incomplete while being typed; spin box
            // and slider then stay where they were.
            if (!effects::ReadIntField(quality_, 0, 100, &typed, false))
                return;
            // Without the blocker the spin box would write the text back into the edit and send
            // the cursor to its end in the middle of typing.
            const QSignalBlocker quiet(qualitySpin_);
            qualitySpin_->setValue(typed);
            qualitySlider_->setValue(typed);
        });
        saveSound_ = WithControlId(new QCheckBox(QStringLiteral("Save sound"), this), IDC_JPEG_SAVE_SOUND);
        saveSound_->setChecked(values_.saveSound);
        // Hidden when there is no sound, but still present, so accept() writes the same value
        // back.
        saveSound_->setVisible(values_.hasSound);
        layout->addWidget(saveSound_);
    }
    if (tiff) {
        auto* group = new QGroupBox(QStringLiteral("Compression"), this);
        auto* column = new QVBoxLayout(group);
        const char* names[] = { "None", "LZW", "Pack Bits", "Deflate", "JPEG" };
        for (int i = 0; i < 5; ++i) {
            // The button's position is the compression index, so names, ids and buttons must keep
            // one order: index 3 is Deflate.
            compression_[i] = WithControlId(new QRadioButton(QString::fromUtf8(names[i]), group), IDC_TIFF_COMPRESSION[i]);
            column->addWidget(compression_[i]);
        }
        // An index out of range takes the nearest end, so 7 checks JPEG and -1 checks None.
        compression_[std::clamp(values_.compressionIndex, 0, 4)]->setChecked(true);
        layout->addWidget(group);
    }
    // PNG gets no comment box, and its stored comment passes through unchanged.
    if (format != platform::kSavePng) {
        layout->addWidget(new QLabel(QStringLiteral("Comment:"), this));
        comment_ = WithControlId(new QPlainTextEdit(QString::fromStdString(values_.comment), this), IDC_OPTIONS_COMMENT);
        comment_->setFixedHeight(64);
        layout->addWidget(comment_);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &SaveOptionsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SaveOptionsDialog::reject);
}

int SaveOptionsDialog::DoModal()
{
    // Closing the window or pressing Escape also ends as 2.
    return exec() == QDialog::Accepted ? 1 : 2;
}

void SaveOptionsDialog::accept()
{
    // Starts from the stored quality, so formats without a quality edit write back what they had.
    int quality = values_.quality;
    // A quality outside 0 to 100 keeps the dialog open and says so.
    if (quality_ && !effects::ReadIntField(quality_, 0, 100, &quality, true))
        return;
    // Nothing is written before this point, so a refused quality leaves all the values as they
    // were.
    values_.quality = quality;
    if (interlace_)
        (values_.format == platform::kSaveJpeg ? values_.progressive : values_.interlace) = interlace_->isChecked();
    if (saveSound_)
        values_.saveSound = saveSound_->isChecked();
    for (int i = 0; i < 5; ++i)
        if (compression_[i] && compression_[i]->isChecked())
            values_.compressionIndex = i;
    if (comment_)
        values_.comment = comment_->toPlainText().toStdString();
    // Closes the dialog and ends exec(), so it comes after the values are complete.
    QDialog::accept();
}

CGifOptionsDlg::CGifOptionsDlg(QWidget* parent, SaveOptionValues& values)
    : SaveOptionsDialog(parent, values, platform::kSaveGif)
{
}
CJpegOptionsDlg::CJpegOptionsDlg(QWidget* parent, SaveOptionValues& values)
    : SaveOptionsDialog(parent, values, platform::kSaveJpeg)
{
}
CPngOptionsDlg::CPngOptionsDlg(QWidget* parent, SaveOptionValues& values)
    : SaveOptionsDialog(parent, values, platform::kSavePng)
{
}
CTiffOptionsDlg::CTiffOptionsDlg(QWidget* parent, SaveOptionValues& values)
    : SaveOptionsDialog(parent, values, platform::kSaveTiff)
{
}

} // namespace engine
