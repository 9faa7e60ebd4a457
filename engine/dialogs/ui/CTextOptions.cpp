// The text tool's panel and its font lists.
#include "engine/dialogs/ui/CTextOptions.h"

#include "engine/core/EngineSettings.h"
#include "engine/core/ProfileValues.h"
#include "engine/core/Utilities.h"
#include "engine/core/ui/DibPaint.h"
#include "engine/dialogs/document/TextPanelValues.h"
#include "engine/dialogs/ui/CTextDlg.h"
#include "engine/dialogs/ui/CToolOptionsWnd.h"
#include "engine/document/AdjustmentTools.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/Sprite.h"
#include "engine/document/TextLayers.h"
#include "engine/ui/AdjustmentInputGuard.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/ChooseColorSheet.h"
#include "engine/ui/EngineWindows.h"
#include "platform/profile.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace engine {

namespace {

constexpr const char* kSection = "type";

// The size list's twips for a record's height; a stored height far out of range is held at the
// integer's end.
int twipsOfHeight(std::int32_t height)
{
    const long long twips = -static_cast<long long>(height) * 20;
    return static_cast<int>(std::clamp<long long>(twips, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The owner-drawn colour button: the item's rectangle, one pixel wider and taller, in its colour.
class TextColourButton : public QAbstractButton {
public:
    TextColourButton(const CTextOptions& panel, QWidget* parent)
        : QAbstractButton(parent)
        , panel_(panel)
    {
        setObjectName(QString::number(IDC_TEXT_COLOR));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect().adjusted(0, 0, 1, 1), ToQColor(panel_.Colour()));
    }

private:
    const CTextOptions& panel_;
};

[[maybe_unused]] const bool kRegistered
    = RegisterToolPanel(IDD_TEXT_OPTIONS, [] { return std::make_unique<CTextOptions>(); });

} // namespace

bool ReadStoredTextFont(LogFont& font)
{
    RegistryKey key;
    if (!key.Open(HKEY_CURRENT_USER, kSection, KEY_READ))
        return false;
    std::uint8_t bytes[kLogFontBytes] = {};
    std::uint8_t shorter[kLogFontBytes - 1] = {};
    // Only a value of the record's exact size is a font: it fits the record, but not one byte
    // less; and its face name must end inside the record.
    if (!key.ReadBinary("LogFont", bytes, sizeof bytes) || key.ReadBinary("LogFont", shorter, sizeof shorter)
        || !std::memchr(bytes + offsetof(LogFont, faceName), 0, sizeof font.faceName))
        return false;
    font = LogFontFromBytes(bytes);
    return true;
}

LogFont DefaultTextFont()
{
    const EngineSettings& settings = GetEngineSettings();
    LogFont font;
    font.height = settings.textFontSize;
    font.weight = 400;
    font.charSet = kDefaultCharset;
    SetFaceName(font, settings.textFontName);
    return font;
}

bool StoreTextFont(const LogFont& font)
{
    RegistryKey key;
    if (!key.Create(HKEY_CURRENT_USER, kSection, KEY_WRITE))
        return false;
    std::uint8_t bytes[kLogFontBytes] = {};
    LogFontToBytes(font, bytes);
    return key.WriteBinary("LogFont", bytes, sizeof bytes);
}

StoredTextSettings ReadStoredTextSettings()
{
    StoredTextSettings stored;
    stored.antialias = ReadProfileSwitch(kSection, "antialias", 1);
    stored.colour = ReadProfileColor(kSection, "color", GetEngineSettings().foregroundColor);
    stored.alignment = ReadProfileChoice(kSection, "align", 0, 2);
    return stored;
}

// --- the combos

CStockFontCombo::CStockFontCombo(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
}

QString CStockFontCombo::GetTheText() const
{
    return currentIndex() >= 0 && itemText(currentIndex()) == currentText() ? itemText(currentIndex()) : currentText();
}

void CStockFontCombo::SetTheText(const QString& text, bool exact)
{
    const int found = findText(text, exact ? Qt::MatchExactly : Qt::MatchStartsWith);
    if (found >= 0) {
        setCurrentIndex(found);
        return;
    }
    setCurrentIndex(-1);
    setEditText(text);
}

CFontNameCombo::CFontNameCombo(QWidget* parent)
    : CStockFontCombo(parent)
{
    setObjectName(QString::number(IDC_FONT_NAME));
}

void CFontNameCombo::FillFaces()
{
    for (const QString& family : QFontDatabase::families()) {
        FontItem item;
        item.face = family.toStdString();
        item.pitchAndFamily = QFontDatabase::isFixedPitch(family) ? 1 : 2;
        AddFace(item);
    }
}

void CFontNameCombo::AddFace(const FontItem& item)
{
    items_.push_back(item);
    addItem(QString::fromStdString(item.face), static_cast<int>(items_.size() - 1));
}

const FontItem* CFontNameCombo::Item(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    const int slot = itemData(index).toInt();
    return slot >= 0 && slot < static_cast<int>(items_.size()) ? &items_[std::size_t(slot)] : nullptr;
}

int CFontNameCombo::FindExact(const QString& face) const
{
    return findText(face, Qt::MatchExactly);
}

void CFontNameCombo::MatchFont(const std::string& face, std::uint8_t charSet)
{
    const QString wanted = QString::fromStdString(face);
    const int start = std::max(currentIndex(), 0);
    for (int step = 0; step < count(); ++step) {
        const int index = (start + step) % count();
        const FontItem* item = Item(index);
        if (item && item->face == face && (charSet == kDefaultCharset || item->charSet == charSet)) {
            if (index != currentIndex())
                setCurrentIndex(index);
            return;
        }
    }
    SetTheText(wanted, true);
}

CFontSizeCombo::CFontSizeCombo(QWidget* parent)
    : CStockFontCombo(parent)
{
    setObjectName(QString::number(IDC_FONT_SIZE));
}

void CFontSizeCombo::showPopup()
{
    emit droppingDown();
    CStockFontCombo::showPopup();
}

void CFontSizeCombo::EnumSizes(const QString& face)
{
    clear();
    if (face.isEmpty() || !QFontDatabase::families().contains(face))
        return;
    if (QFontDatabase::isSmoothlyScalable(face) || QFontDatabase::isScalable(face)) {
        for (int points : kStandardFontSizes)
            addItem(QString::number(points), points * 20);
        return;
    }
    for (int points : QFontDatabase::pointSizes(face))
        InsertSize(points * 20);
}

void CFontSizeCombo::InsertSize(int twips)
{
    const QString text = QString::fromStdString(TwipsToPointString(twips));
    if (findText(text, Qt::MatchExactly) >= 0)
        return;
    int at = count();
    for (int i = 0; i < count(); ++i)
        if (itemData(i).toInt() > twips) {
            at = i;
            break;
        }
    insertItem(at, text, twips);
}

int CFontSizeCombo::GetTwipSize() const
{
    return ParseTwipSize(GetTheText().toStdString());
}

void CFontSizeCombo::SetTwipSize(int twips)
{
    if (twips != GetTwipSize())
        SetTheText(QString::fromStdString(TwipsToPointString(twips)), true);
    lastSize_ = twips;
}

// --- the panel

CTextOptions::CTextOptions(QWidget* parent)
    : CToolPanel(IDD_TEXT_OPTIONS, kSection, 47920, ResetItems::AllOnly, parent)
{
    // Every change of the strip re-renders the active text layer, when there is one.
    MarkInputEffect(this, InputEffect::ChangesTextLayer);
}

void CTextOptions::BuildControls()
{
    faces_ = new CFontNameCombo(this);
    faces_->setGeometry(ReserveBox(150, 22));
    sizes_ = new CFontSizeCombo(this);
    sizes_->setGeometry(ReserveBox(52, 22));
    styles_ = AddCombo(IDC_FONT_STYLE, 90);
    styles_->addItems({ "Regular", "Bold", "Italic", "Bold Italic" });
    AddLabel(-1, "Angle:");
    angleEdit_ = new QLineEdit(this);
    angleEdit_->setObjectName(QString::number(IDC_TEXT_ANGLE));
    angleEdit_->setGeometry(ReserveBox(40, 22));
    auto* group = new QButtonGroup(this);
    const unsigned alignIds[3] = { IDC_ALIGN_LEFT, IDC_ALIGN_CENTER, IDC_ALIGN_RIGHT };
    const char* const alignTexts[3] = { "Left", "Center", "Right" };
    for (int i = 0; i < 3; ++i) {
        alignButtons_[i] = AddRadio(alignIds[i], alignTexts[i]);
        group->addButton(alignButtons_[i], i);
    }
    antialiasBox_ = AddCheck(IDC_TEXT_ANTIALIAS, "&Antialiasing");
    colourButton_ = new TextColourButton(*this, this);
    colourButton_->setGeometry(ReserveBox(22, 22));
    const std::pair<unsigned, const char*> commands[3]
        = { { ID_TEXT_NEW, "Starts new text" }, { ID_TEXT_DROP_SHADOW, "Add Drop Shadow" },
              { ID_TEXT_NO_DROP_SHADOW, "No Drop Shadow" } };
    for (const auto& [id, tip] : commands) {
        auto* button = new QPushButton(this);
        button->setObjectName(QString::number(id));
        button->setText(id == ID_TEXT_NEW ? "New" : id == ID_TEXT_DROP_SHADOW ? "Shadow" : "No Shadow");
        button->setProperty("tip", QString(tip));
        // The buttons give the view's commands, which their routing decides about.
        MarkInputEffect(button, InputEffect::GivesCommand);
        button->setGeometry(ReserveBox(button->sizeHint().width(), 24));
        connect(button, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
    }

    connect(faces_, &QComboBox::activated, this, [this] { OnFaceChanged(); });
    connect(sizes_, &QComboBox::currentTextChanged, this, [this] { OnSizeChanged(); });
    connect(sizes_, &CFontSizeCombo::droppingDown, this, [this] { OnSizeDropDown(); });
    // While typing, a size on its way ("0." before "0.5") may be invalid for a moment; once the
    // box is left, an invalid size gives way to the size the text keeps.
    connect(sizes_->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (Acting() && IsInvalidTwipSize(sizes_->GetTwipSize())) {
            Updating quiet(*this);
            sizes_->SetTwipSize(sizes_->LastSize());
        }
    });
    connect(styles_, &QComboBox::activated, this, [this](int style) { OnStyleChanged(style); });
    connect(angleEdit_, &QLineEdit::textChanged, this, [this] { OnAngleChanged(); });
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { OnAlignmentChanged(id); });
    connect(antialiasBox_, &QCheckBox::toggled, this, [this](bool on) { OnAntialiasChanged(on); });
    connect(static_cast<QAbstractButton*>(colourButton_), &QAbstractButton::clicked, this,
        [this] { OnColorButton(); });
}

void CTextOptions::InitControls()
{
    for (unsigned id : { ID_TEXT_NEW, ID_TEXT_DROP_SHADOW, ID_TEXT_NO_DROP_SHADOW })
        if (auto* button = Control<QPushButton>(id))
            button->setToolTip(button->property("tip").toString());
    if (!ReadStoredTextFont(font_))
        font_ = DefaultTextFont();
    const StoredTextSettings stored = ReadStoredTextSettings();
    align_ = stored.alignment;
    antialias_ = stored.antialias;
    angle_ = font_.escapement / 10;
    style_ = FontStyleOf(font_);
    faces_->FillFaces();
    faces_->MatchFont(font_.faceName, font_.charSet);
    sizes_->EnumSizes(faces_->GetTheText());
    sizes_->SetTwipSize(twipsOfHeight(font_.height));
    ToControls();
    UpdateAlignment();
}

void CTextOptions::ToControls()
{
    Updating quiet(*this);
    styles_->setCurrentIndex(style_);
    angleEdit_->setText(QString::number(angle_));
    for (int i = 0; i < 3; ++i)
        alignButtons_[i]->setChecked(i == align_);
    antialiasBox_->setChecked(antialias_ != 0);
    colourButton_->update();
}

void CTextOptions::StoreFont()
{
    // A key that cannot be made leaves the font unstored; the change still applies.
    StoreTextFont(font_);
}

void CTextOptions::OnFaceChanged()
{
    if (!Acting())
        return;
    QString typed = faces_->GetTheText();
    faces_->SetTheText(typed, false);
    typed = faces_->GetTheText();
    const int exact = typed.isEmpty() ? -1 : faces_->FindExact(typed);
    if (const FontItem* item = faces_->Item(exact)) {
        SetFaceName(font_, item->face);
        font_.charSet = item->charSet;
        font_.pitchAndFamily = item->pitchAndFamily;
    } else {
        SetFaceName(font_, typed.toStdString());
        font_.charSet = kDefaultCharset;
        font_.pitchAndFamily = 0;
    }
    StoreFont();
    ApplyToText();
}

void CTextOptions::OnSizeDropDown()
{
    if (!sizes_)
        return;
    const int twips = sizes_->GetTwipSize();
    const int exact = faces_->FindExact(faces_->GetTheText());
    // Filling the list passes the box through other texts on the way; no size is chosen until the
    // person picks one, so the text is not drawn again meanwhile.
    Updating quiet(*this);
    // Printer fonts would be asked of the printer; this system has none, so every face is the screen's.
    sizes_->EnumSizes(exact >= 0 ? faces_->itemText(exact) : QString());
    sizes_->SetTwipSize(IsInvalidTwipSize(twips) ? sizes_->LastSize() : twips);
}

void CTextOptions::OnSizeChanged()
{
    if (!Acting() || !sizes_)
        return;
    int twips = sizes_->GetTwipSize();
    if (IsInvalidTwipSize(twips))
        twips = sizes_->LastSize();
    font_.height = FontHeightFromTwips(twips);
    StoreFont();
    ApplyToText();
}

void CTextOptions::OnStyleChanged(int style)
{
    if (!Acting())
        return;
    style_ = std::clamp(style, 0, 3);
    ApplyFontStyle(font_, style_);
    StoreFont();
    ApplyToText();
}

void CTextOptions::OnAngleChanged()
{
    if (!Acting())
        return;
    const QString typed = angleEdit_->text().trimmed();
    bool number = false;
    double angle = typed.toDouble(&number);
    // An emptied box or a sign alone counts as no turn, as it always has.
    const bool onItsWay = typed.isEmpty() || typed == "-" || typed == "+";
    if (!number && onItsWay)
        angle = 0;
    // Other text, or an angle whose tenths do not fit the record (refused, not wrapped), would
    // stay shown while the text keeps its old angle: the box shows that angle again.
    if ((!number && !onItsWay) || !SetFontAngle(font_, angle)) {
        Updating quiet(*this);
        angleEdit_->setText(QString::number(angle_));
        return;
    }
    angle_ = angle;
    StoreFont();
    UpdateAlignment();
    ApplyToText();
}

void CTextOptions::OnAlignmentChanged(int alignment)
{
    if (!Acting())
        return;
    align_ = std::clamp(alignment, 0, 2);
    WriteInt("align", align_);
    ApplyToText();
}

void CTextOptions::OnAntialiasChanged(bool on)
{
    if (!Acting())
        return;
    antialias_ = on ? 1 : 0;
    WriteInt("antialias", antialias_);
    ApplyToText();
}

void CTextOptions::OnColorButton()
{
    platform::COLORREF colour = Colour();
    if (!ChooseColorSheet(&colour))
        return;
    OnShowColorInfo(colour);
}

CTextOptions* TextPanel()
{
    CToolOptionsWnd* window = ToolOptionsWindow();
    return window ? dynamic_cast<CTextOptions*>(window->Panel(IDD_TEXT_OPTIONS)) : nullptr;
}

platform::COLORREF CTextOptions::Colour() const
{
    return ReadStoredTextSettings().colour;
}

bool CTextOptions::OnShowColorInfo(platform::COLORREF colour)
{
    WriteInt("color", static_cast<int>(colour));
    if (colourButton_)
        colourButton_->update();
    ApplyToText();
    return true;
}

void CTextOptions::UpdateAlignment()
{
    const bool turned = angle_ != 0;
    if (turned && align_ != 0) {
        align_ = 0;
        Updating quiet(*this);
        for (int i = 0; i < 3; ++i)
            alignButtons_[i]->setChecked(i == 0);
    }
    for (QRadioButton* button : alignButtons_)
        if (button)
            button->setEnabled(!turned);
}

void CTextOptions::LoadFromLayer(const LogFont& font, int antialias, int alignment, platform::COLORREF colour)
{
    font_ = font;
    font_.faceName[sizeof font_.faceName - 1] = '\0';
    antialias_ = antialias ? 1 : 0;
    align_ = std::clamp(alignment, 0, 2);
    // The layer's values become the stored ones, which the Text dialog renders with.
    WriteInt("antialias", antialias_);
    WriteInt("color", static_cast<int>(colour));
    WriteInt("align", align_);
    angle_ = font_.escapement / 10;
    Updating quiet(*this);
    faces_->MatchFont(font_.faceName, font_.charSet);
    sizes_->SetTwipSize(twipsOfHeight(font_.height));
    style_ = FontStyleOf(font_);
    ToControls();
    OnSizeDropDown();
    UpdateAlignment();
    StoreFont();
}

void CTextOptions::ApplyToText()
{
    QtEngineWindowHost* windows = EngineWindows();
    CMainFrame* frame = windows ? windows->mainFrame() : nullptr;
    CDockChildWnd* child = frame ? frame->ActiveDocumentFrame() : nullptr;
    auto* view = child ? qobject_cast<CImageObjectView*>(child->activeView()) : nullptr;
    if (view)
        ApplyToDocument(view->GetDocument());
}

void CTextOptions::ApplyToDocument(CImageDoc& document)
{
    // The settings reach here from roads the input guard never sees (a colour picked off the
    // picture, the foreground colour's dialog answered OK, a swatch): when they render text, that
    // is a change, and the adjustment in progress ends first, as when the text is typed.
    if (TextSettingsRenderInto(document))
        EndAdjustmentInProgress();
    // The open Text dialog renders its own text with the settings just stored.
    if (CTextDlg* dialog = TextDialogOf(document); dialog && dialog->isVisible()) {
        dialog->Render();
        return;
    }
    CSprite* layer = document.activeLayer;
    if (!layer || layer->kind != kLayerText)
        return;
    TextLayerParams params;
    params.font = font_;
    params.text = layer->GetText();
    params.alignment = align_;
    params.colour = Colour();
    params.x = layer->anchorX;
    params.y = layer->anchorY;
    params.outlineOnly = layer->outlineOnly;
    params.hardShadow = layer->hardShadow;
    params.hardShadowColour = layer->hardShadowColour;
    params.antialias = antialias_;
    params.layer = layer;
    document.UpdateTextLayer(layer, params);
}

void CTextOptions::FollowActiveView(CImageObjectView* view)
{
    if (auto* button = Control<QPushButton>(ID_TEXT_NEW))
        button->setEnabled(view && view->IsViewCommandEnabled(ID_TEXT_NEW));
}

void CTextOptions::OnPanelCommand(unsigned id)
{
    switch (id) {
    case ID_TEXT_NEW:
    case ID_TEXT_DROP_SHADOW:
    case ID_TEXT_NO_DROP_SHADOW: ForwardToActiveView(id); break;
    case ID_TEXT_EDIT_LAYER: ForwardToActiveView(43794); break;
    default: break;
    }
}

} // namespace engine
