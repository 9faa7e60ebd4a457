// The Image Information and Comment dialog, reached by the document's command through the
// service windows.
#include "engine/dialogs/ui/CImageInfoDlg.h"

#include "engine/core/EngineSettings.h"
#include "engine/dialogs/ui/EffectDialogWindows.h"
#include "engine/document/CImageDoc.h"
#include "engine/ui/CDockChildWnd.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace engine {

namespace {

bool hasEditingView(const CImageDoc& document)
{
    const auto* frame = static_cast<const CDockChildWnd*>(document.frame);
    return frame && frame->view();
}

} // namespace

CImageInfoDlg::CImageInfoDlg(QWidget* parent, CImageDoc& document)
    : QDialog(parent)
    , document_(document)
{
    setObjectName(QString::number(IDD_IMAGE_INFO));
    setWindowTitle(QStringLiteral("Image Information and Comment"));
    const EngineSettings& settings = GetEngineSettings();
    texts = MakeImageInfoTexts(document, hasEditingView(document), settings.screenResolution, settings.screenResolutionY);

    auto* layout = new QVBoxLayout(this);
    auto* facts = new QFormLayout;
    const struct {
        const char* label;
        int id;
        const std::string& text;
    } rows[] = {
        { "Dimensions:", IDC_INFO_DIMENSIONS, texts.dimensions },
        { "Resolutions:", IDC_INFO_RESOLUTION, texts.resolution },
        { "Layers:", IDC_INFO_LAYERS, texts.layers },
        { "Float Layer:", IDC_INFO_FLOATING, texts.floatingLayer },
        { "Selection:", IDC_INFO_SELECTION, texts.selection },
        { "Path:", IDC_INFO_PATH, texts.path },
        { "Channels:", IDC_INFO_CHANNELS, texts.channels },
        { "Buffer:", IDC_INFO_BUFFER, texts.buffer },
    };
    for (const auto& row : rows) {
        auto* value = new QLabel(QString::fromStdString(row.text), this);
        value->setObjectName(QString::number(row.id));
        auto* label = new QLabel(QString::fromUtf8(row.label), this);
        facts->addRow(label, value);
        // The buffer row is kept in the dialog but never shown.
        if (row.id == IDC_INFO_BUFFER)
            label->hide(), value->hide();
    }
    layout->addLayout(facts);
    layout->addWidget(new QLabel(QStringLiteral("You can change comment below and click OK to save it."), this));
    comment_ = new QPlainTextEdit(QString::fromStdString(texts.comment), this);
    comment_->setObjectName(QString::number(IDC_INFO_COMMENT));
    shownComment_ = comment_->toPlainText();
    layout->addWidget(comment_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CImageInfoDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CImageInfoDlg::reject);
}

int CImageInfoDlg::DoModal()
{
    return exec() == QDialog::Accepted ? 1 : 2;
}

void CImageInfoDlg::accept()
{
    // A comment the person left alone stays as it is, byte for byte: the edit shows line ends and
    // bytes that are no UTF-8 its own way, and its text read back would differ from the comment.
    if (const QString typed = comment_->toPlainText(); typed != shownComment_) {
        texts.comment = typed.toStdString();
        StoreImageComment(document_, texts.comment);
    }
    QDialog::accept();
}

void effects::EffectDialogWindows::ShowImageInformation(CImageDoc& document)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    CImageInfoDlg dialog(nullptr, document);
    dialog.DoModal();
}

} // namespace engine
