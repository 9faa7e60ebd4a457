// The Text dialog and the editor's way to it: the text tool's click, Edit Text and the view's
// idle check reach it as the document's text layer editor.
#include "engine/dialogs/ui/CTextDlg.h"

#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/ProfileValues.h"
#include "engine/core/Utilities.h"
#include "engine/dialogs/ui/CTextOptions.h"
#include "engine/dialogs/ui/CToolOptionsWnd.h"
#include "engine/document/AdjustmentTools.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/Sprite.h"
#include "engine/document/TextLayers.h"
#include "engine/res/resource.h"
#include "engine/ui/AdjustmentInputGuard.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "platform/msgbox.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <map>

namespace engine {

namespace {

constexpr const char* kSection = "type";

// Lines as the edit shows them ("\n") and as text layers keep them ("\r\n").
std::string toLayerText(const QString& shown)
{
    QString text = shown;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text.toStdString();
}

QString toShownText(const std::string& kept)
{
    QString text = QString::fromStdString(kept);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

std::map<const CImageDoc*, QPointer<CTextDlg>>& dialogs()
{
    static std::map<const CImageDoc*, QPointer<CTextDlg>> made;
    return made;
}

} // namespace

CTextDlg::CTextDlg(QWidget* parentView, CImageDoc& doc, int atX, int atY)
    : CPositionedDialog(parentView, kSection)
    , document(doc)
    , x(atX)
    , y(atY)
{
    setObjectName(QString::number(IDD_TEXT));
    setWindowTitle(QStringLiteral("Text"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Enter or paste your text in here:"), this));
    edit_ = new QPlainTextEdit(this);
    edit_->setObjectName(QString::number(IDC_TEXT_ENTRY));
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(edit_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("2"));
    // Enter belongs to the text: neither button is the default.
    for (QPushButton* button : { ok, close }) {
        button->setAutoDefault(false);
        button->setDefault(false);
        row->addWidget(button);
    }
    layout->addLayout(row);
    // The typing and OK end an adjustment in progress themselves before they change the layer;
    // Close only takes the window away, and the layer keeps what was rendered.
    MarkInputEffect(this, InputEffect::SettlesItself);
    connect(ok, &QPushButton::clicked, this, &CTextDlg::accept);
    connect(close, &QPushButton::clicked, this, &CTextDlg::reject);
    connect(edit_, &QPlainTextEdit::textChanged, this, [this] {
        if (!exchanging_)
            OnTextChanged();
    });
}

void CTextDlg::Open(bool editsLayer, int atX, int atY, CSprite* boundLayer, const std::string& withText)
{
    hasLayer = editsLayer;
    x = atX;
    y = atY;
    layer = boundLayer;
    text = withText;
    OnInitDialog();
    show();
    raise();
    activateWindow();
}

void CTextDlg::OnInitDialog()
{
    exchanging_ = true;
    edit_->setPlainText(toShownText(text));
    exchanging_ = false;
    firstChange = true;
    RestorePosition();
}

std::string CTextDlg::editText() const
{
    return toLayerText(edit_->toPlainText());
}

void CTextDlg::OnTextChanged()
{
    // The typing changes the document beside an adjustment left open meanwhile: that ends first.
    EndAdjustmentInProgress();
    text = editText();
    if (!text.empty()) {
        // A layer that left the document meanwhile (deleted, or no longer text) is made again,
        // and that is a step of its own.
        if (hasLayer && !(document.layers.Contains(layer) && layer->kind == kLayerText))
            hasLayer = false;
        // Once the text has its layer, later changes are not recorded: undoing the step that
        // made or first changed the layer takes all the typing. Until then each change is
        // recorded, so a layer made after a change that showed nothing is a step of its own.
        // Only the typing is kept out: the window stays open while the person works on, and
        // what is done beside it is recorded as usual.
        const bool joins = !firstChange && hasLayer;
        firstChange = false;
        const bool recording = document.recording;
        const std::uint64_t before = document.NewestStep();
        document.recording = recording && !joins;
        // The joined typing belongs to the step that took the first change: undoing that step
        // takes it all back, so the picture saved before it is reached again.
        if (joins)
            document.JoinChangesTo(typingStep_);
        Render();
        document.JoinChangesTo(0);
        document.recording = recording;
        if (!joins)
            typingStep_ = document.NewestStep() != before ? document.NewestStep() : 0;
        return;
    }
    if (hasLayer && document.activeLayer == layer) {
        // The deletion is a step of its own, and the text typed next makes a new one: a layer
        // deleted, or made, outside the history would come back beside the new one on redo.
        document.recording = true;
        document.DeleteLayer(layer);
    }
    hasLayer = false;
}

void CTextDlg::Render()
{
    if (text.empty())
        return;
    if (hasLayer && layer != document.activeLayer) {
        if (document.layers.Contains(layer) && layer->kind == kLayerText)
            document.SetActiveLayer(layer);
        else
            hasLayer = false;
    }
    TextLayerParams params;
    if (!ReadStoredTextFont(params.font))
        params.font = DefaultTextFont();
    const StoredTextSettings stored = ReadStoredTextSettings();
    params.antialias = stored.antialias;
    params.colour = stored.colour;
    params.alignment = stored.alignment;
    params.text = text;
    params.x = x;
    params.y = y;
    const bool hadLayer = hasLayer;
    bool made = false;
    if (!hadLayer) {
        made = document.AddTextLayer(params);
    } else if (CSprite* target = document.activeLayer) {
        // What the panel does not set stays the layer's own.
        params.outlineOnly = target->outlineOnly;
        params.hardShadow = target->hardShadow;
        params.hardShadowColour = target->hardShadowColour;
        params.layer = target;
        document.UpdateTextLayer(target, params);
    }
    if (CDibImage* image = document.GetActiveImage())
        image->InvalidateArea(0, 0, image->width, image->height);
    if (!hadLayer && made) {
        hasLayer = true;
        layer = document.activeLayer;
    }
}

void CTextDlg::accept()
{
    text = editText();
    if (text.empty()) {
        platform::MessageBox(LoadResCString(res::IDS_ENTER_THE_TEXT));
        return;
    }
    // Keeping the text changes the layer: an adjustment left open meanwhile ends first.
    EndAdjustmentInProgress();
    document.recording = true;
    // The text is kept by the layer it was typed into: another layer made active meanwhile
    // keeps the text it shows.
    if (hasLayer && document.layers.Contains(layer) && layer->kind == kLayerText)
        layer->SetText(text);
    QDialog::accept();
    OnDestroy();
}

void CTextDlg::reject()
{
    QDialog::reject();
    OnDestroy();
}

void CTextDlg::OnDestroy()
{
    document.recording = true;
}

CTextDlg* TextDialogOf(const CImageDoc& document)
{
    const auto found = dialogs().find(&document);
    return found == dialogs().end() ? nullptr : found->second.data();
}

void ForgetTextDialog(const CImageDoc& document)
{
    const auto found = dialogs().find(&document);
    if (found == dialogs().end())
        return;
    delete found->second.data();
    dialogs().erase(found);
}

namespace {

// The document's dialog, made on first use with its editing view as the parent.
CTextDlg* ensureDialog(CImageDoc& document, int x, int y)
{
    if (CTextDlg* made = TextDialogOf(document))
        return made;
    auto* frame = static_cast<CDockChildWnd*>(document.frame);
    auto* dialog = new CTextDlg(frame ? frame->view() : nullptr, document, x, y);
    dialogs()[&document] = dialog;
    return dialog;
}

class TextDialogEditor final : public TextLayerEditor {
public:
    void EditTextLayer(CImageDoc& document, CSprite& layer) override
    {
        CToolOptionsWnd* window = ToolOptionsWindow();
        auto* panel = window ? dynamic_cast<CTextOptions*>(window->Panel(IDD_TEXT_OPTIONS)) : nullptr;
        if (!panel)
            return;
        CTextDlg* dialog = ensureDialog(document, layer.anchorX, layer.anchorY);
        panel->LoadFromLayer(
            LogFontFromBytes(layer.logFont.data()), layer.antialias, layer.alignment, layer.textColour);
        dialog->Open(true, layer.anchorX, layer.anchorY, &layer, layer.GetText());
    }
    bool IsTextDialogOpen(const CImageDoc& document) const override
    {
        const CTextDlg* dialog = TextDialogOf(document);
        return dialog && dialog->isVisible();
    }
    bool TextDialogHasText(const CImageDoc& document) const override
    {
        const CTextDlg* dialog = TextDialogOf(document);
        return dialog && dialog->isVisible() && !dialog->text.empty();
    }
    void StartNewText(CImageDoc& document, int x, int y) override
    {
        if (IsTextDialogOpen(document) || !qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        ensureDialog(document, x, y)->Open(false, x, y, nullptr, {});
    }
    void CloseTextDialog(CImageDoc& document) override
    {
        if (CTextDlg* dialog = TextDialogOf(document); dialog && dialog->isVisible())
            dialog->reject();
    }
};

TextDialogEditor g_editor;

[[maybe_unused]] const bool kInstalled = (SetTextLayerEditor(&g_editor), true);

} // namespace

} // namespace engine
