// Step 3's window: the six panels over one set of page values, saved into the project and the
// profile, and the sample framed on every change.
#include "app/wizard/ui/CStylePage.h"

#include "app/document/CImageDoc.h"
#include "app/image/CDibImage.h"
#include "app/image/FileTypeTable.h"
#include "app/image/resstring.h"
#include "app/image/ui/DibImageUi.h"
#include "app/imagefiles/Patterns.h"
#include "app/res/resource.h"
#include "app/shell/projectsession.h"
#include "app/image/DibResample.h"
#include "app/image/folders.h"
#include "app/shell/ui/Artwork.h"
#include "app/shell/ui/CBitmapCtrl.h"
#include "app/shell/ui/OpenFileDialog.h"
#include "app/shell/ui/ColorSwatch.h"
#include "app/shell/ui/NumEdit.h"
#include "app/shell/ui/PatternPicker.h"
#include "app/shell/ui/SliderEdit.h"
#include "app/wizard/FramePipeline.h"
#include "app/wizard/MessageText.h"
#include "app/wizard/ProjectFileFormat.h"
#include "app/wizard/WelcomeProject.h"
#include "app/wizard/ui/StyleFileDialogs.h"
#include "app/wizard/ui/CFromPage.h"
#include "app/wizard/ui/CMySheet.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/ui/colorpages.h"
#include "platform/waitcursor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace app {

namespace {

// The object name is the resource number as text, which lets findChild reach any control of the
// page by its id.
QString id(unsigned controlId)
{
    return QString::number(controlId);
}

constexpr QSize kSwatchSize(40, 20);

// The page's one answerer of each kind (the hook types differ), empty for the real dialog.
template <typename Hook>
Hook& hook()
{
    // The static belongs to the template instance, so there is one slot for each hook type. Two
    // hooks declared with the same function type would end up sharing a slot and answering for
    // each other.
    static Hook answerer;
    return answerer;
}

// A label whose underlined letter moves the focus to its control.
QLabel* buddyLabel(const char* text, QWidget* buddy)
{
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

QLineEdit* numberEdit(unsigned controlId)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(id(controlId));
    edit->setMaximumWidth(70);
    return edit;
}

// The edit with its up-down arrows beside it, stepping within the range.
QWidget* withSpin(QLineEdit* edit, int minimum, int maximum)
{
    // The edit becomes a child of this box, and EnableControls depends on that: it switches the
    // edit's parent widget on and off to take the arrows along. An edit that is not wrapped here
    // has its whole panel as parent.
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    row->addWidget(edit);
    auto* spin = new CIntSpinButton(edit, box);
    spin->SetRange(minimum, maximum);
    row->addWidget(spin);
    row->addStretch(1);
    return box;
}

// Bitmap 157 or a chosen picture on the image button: white shows the button through.
QPixmap whiteTransparent(const QPixmap& picture)
{
    // The mask makes the pixels that match white exactly transparent. Near-white pixels, such as
    // those a smooth resize leaves at an edge, stay visible.
    QPixmap shown = picture;
    shown.setMask(picture.createMaskFromColor(Qt::white));
    return shown;
}

// A number edit's value when it is a number inside its range; anything else leaves the old
// value, and is reported when the panel's values are checked.
int readNumber(const QLineEdit* edit, int minimum, int maximum, int old)
{
    // Parsing as long long leaves room to reject a number too big for an int instead of wrapping
    // it. With the range 0 to 65535, "70000", "12a" and an empty edit all return the old value,
    // while " 640 " is trimmed and gives 640.
    bool ok = false;
    const long long value = edit->text().trimmed().toLongLong(&ok);
    if (!ok || value < minimum || value > maximum)
        return old;
    return static_cast<int>(value);
}

// The record's style group shown on the Frame or Border panel.
bool isStylePanel(int panel)
{
    // These two panels share style_ and one set of controls, so handlers of those controls ask
    // this before they touch the record.
    return panel == CStylePage::kFramePanel || panel == CStylePage::kBorderPanel;
}

} // namespace

// The four setters work alike: the new answerer goes in and the one it replaces is returned, so a
// caller can put it back afterwards. The slot is shared by every page, not held by one, and an
// empty function brings the real dialog back.
CStylePage::ColorChooser CStylePage::SetColorChooser(ColorChooser chooser)
{
    return std::exchange(hook<ColorChooser>(), std::move(chooser));
}

CStylePage::ImageChooser CStylePage::SetImageChooser(ImageChooser chooser)
{
    return std::exchange(hook<ImageChooser>(), std::move(chooser));
}

CStylePage::StyleNamer CStylePage::SetStyleNamer(StyleNamer namer)
{
    return std::exchange(hook<StyleNamer>(), std::move(namer));
}

CStylePage::StyleChooser CStylePage::SetStyleChooser(StyleChooser chooser)
{
    return std::exchange(hook<StyleChooser>(), std::move(chooser));
}

// The order of this table is the panel numbering: the loop index is passed to SwitchPanel, indexes
// panelButtons_, and must agree with the panel constants and with the captions in ShowPanel.
CStylePage::CStylePage() : CMyPage(res::IDD_LAYOUT_AND_STYLE, res::IDS_STEP3_TITLE, res::IDS_STEP3_SUBTITLE)
{
    auto* buttons = new QVBoxLayout;
    const std::pair<unsigned, const char*> panels[] = {
        { res::IDC_PANEL_LAYOUT, "Layout" }, { res::IDC_PANEL_BACKGROUND, "Background" },
        { res::IDC_PANEL_PICTURE, "Picture" }, { res::IDC_PANEL_FRAME, "Frame" },
        { res::IDC_PANEL_BORDER, "Border" }, { res::IDC_PANEL_SHADOW, "Shadow" },
    };
    for (int panel = 0; panel < 6; ++panel) {
        auto* button = new QPushButton(panels[panel].second);
        button->setObjectName(id(panels[panel].first));
        buttons->addWidget(button);
        panelButtons_[panel] = button;
        connect(button, &QPushButton::clicked, this, [this, panel] { SwitchPanel(panel); });
    }
    buttons->addStretch(1);
    const std::pair<unsigned, const char*> styleFiles[] = {
        { res::IDC_SAVE_STYLE, "Save Style..." }, { res::IDC_LOAD_STYLE, "Load Style..." },
    };
    // Both buttons act on the project as a whole, so they stay beside the panels and are not part
    // of any of them.
    for (const auto& [controlId, text] : styleFiles) {
        auto* button = new QPushButton(text);
        button->setObjectName(id(controlId));
        buttons->addWidget(button);
        connect(button, &QPushButton::clicked, this,
                controlId == res::IDC_SAVE_STYLE ? &CStylePage::OnSaveStyle : &CStylePage::OnLoadStyle);
    }

    options_ = new QGroupBox("Layout Options");
    options_->setObjectName(id(res::IDC_PANEL_CAPTION));
    // Five pages are stacked for six panels, because Frame and Border use the same one. ShowPanel
    // turns the panel number into the page index, so the order of these calls matters.
    stack_ = new QStackedWidget;
    stack_->addWidget(buildLayoutPanel());
    stack_->addWidget(buildBackgroundPanel());
    stack_->addWidget(buildPicturePanel());
    stack_->addWidget(buildStylePanel());
    stack_->addWidget(buildShadowPanel());
    auto* optionsLayout = new QVBoxLayout(options_);
    optionsLayout->addWidget(stack_);

    auto* page = new QHBoxLayout(this);
    page->addLayout(buttons);
    page->addWidget(options_);
    page->addWidget(buildSampleView(), 1);
}

CStylePage::~CStylePage() = default;

// The button group's ids are the layout numbers, so checkedId() can be stored as layout_ directly
// and button(layout_) finds the radio to check.
QWidget* CStylePage::buildLayoutPanel()
{
    auto* panel = new QWidget;
    auto* grid = new QGridLayout(panel);
    layoutGroup_ = new QButtonGroup(this);
    const std::pair<unsigned, const char*> radios[] = {
        { res::IDC_LAYOUT_CROP, "CROP PHOTO FOR BEST FIT" }, { res::IDC_LAYOUT_FIT, "BEST FIT WITHOUT CROPPING" },
        { res::IDC_LAYOUT_FRAME, "PICTURE FRAME STYLE" }, { res::IDC_LAYOUT_MATCH, "MATCH PHOTO DIMENSION" },
    };
    // Each layout with its sketch and what it does, in the order of the radios.
    const unsigned pictures[] = { res::IDC_LAYOUT_PICTURE_CROP, res::IDC_LAYOUT_PICTURE_FIT,
                                  res::IDC_LAYOUT_PICTURE_FRAME, res::IDC_LAYOUT_PICTURE_MATCH };
    const unsigned captions[] = { res::IDC_LAYOUT_CAPTION_CROP, res::IDC_LAYOUT_CAPTION_FIT,
                                  res::IDC_LAYOUT_CAPTION_FRAME, res::IDC_LAYOUT_CAPTION_MATCH };
    for (int layout = 0; layout < kLayoutTypeCount; ++layout) {
        auto* picture = new QLabel;
        picture->setObjectName(id(pictures[layout]));
        picture->setPixmap(LoadLayoutPicture(layout));
        auto* radio = new QRadioButton(radios[layout].second);
        radio->setObjectName(id(radios[layout].first));
        layoutGroup_->addButton(radio, layout);
        auto* caption = new QLabel(kLayoutDescriptions[layout]);
        caption->setObjectName(id(captions[layout]));
        // Wrapped, the descriptions read whole in a page no wider than the default window.
        caption->setWordWrap(true);
        // Each layout takes two grid rows: the radio on the first, its description on the second,
        // and the sketch across both. Layout 2, for example, uses rows 4 and 5.
        grid->addWidget(picture, 2 * layout, 0, 2, 1);
        grid->addWidget(radio, 2 * layout, 1);
        grid->addWidget(caption, 2 * layout + 1, 1, Qt::AlignTop);
    }
    grid->setRowStretch(2 * kLayoutTypeCount, 1);
    // idClicked is emitted for clicks and not for setChecked, so FillControls can check a radio
    // without starting OnLayoutClicked.
    connect(layoutGroup_, &QButtonGroup::idClicked, this, [this](int) { OnLayoutClicked(); });
    return panel;
}

// The radio ids 0, 1 and 2 are the stored background types: solid colour, image and pattern.
// Handlers that set backgroundType_ themselves rely on these numbers.
QWidget* CStylePage::buildBackgroundPanel()
{
    auto* panel = new QWidget;
    auto* grid = new QGridLayout(panel);
    backgroundGroup_ = new QButtonGroup(this);
    auto* solid = new QRadioButton("Solid Color");
    solid->setObjectName(id(res::IDC_BACKGROUND_SOLID));
    auto* image = new QRadioButton("Image");
    image->setObjectName(id(res::IDC_BACKGROUND_IMAGE));
    patternRadio_ = new QRadioButton("Pattern");
    patternRadio_->setObjectName(id(res::IDC_BACKGROUND_PATTERN));
    backgroundGroup_->addButton(solid, 0);
    backgroundGroup_->addButton(image, 1);
    backgroundGroup_->addButton(patternRadio_, 2);
    backgroundSwatch_ = new CColorSwatch(res::IDC_BACKGROUND_COLOR, kSwatchSize);
    imageButton_ = new QPushButton;
    imageButton_->setObjectName(id(res::IDC_BACKGROUND_IMAGE_BUTTON));
    imageButton_->setFixedSize(104, 104);
    imageButton_->setIconSize(QSize(100, 100));
    defaultImage_ = new QPushButton("Default");
    defaultImage_->setObjectName(id(res::IDC_BACKGROUND_DEFAULT));
    scale_ = new QCheckBox("Scale");
    scale_->setObjectName(id(res::IDC_BACKGROUND_SCALE));
    backgroundOpacityEdit_ = new wcSliderButton;
    backgroundOpacityEdit_->setObjectName(id(res::IDC_BACKGROUND_OPACITY));
    backgroundOpacityEdit_->SetRange(0, 100);
    backgroundPicker_ = new CButtonCombo2(this);
    backgroundPicker_->setFixedSize(40, 32);

    grid->addWidget(solid, 0, 0);
    grid->addWidget(backgroundSwatch_, 0, 1);
    grid->addWidget(image, 1, 0);
    grid->addWidget(imageButton_, 1, 1, 2, 1);
    grid->addWidget(defaultImage_, 3, 1);
    grid->addWidget(scale_, 4, 1);
    grid->addWidget(patternRadio_, 5, 0);
    grid->addWidget(backgroundPicker_, 5, 1);
    grid->addWidget(buddyLabel("&Opacity:", backgroundOpacityEdit_), 6, 0);
    grid->addWidget(backgroundOpacityEdit_, 6, 1);
    grid->setRowStretch(7, 1);

    connect(backgroundGroup_, &QButtonGroup::idClicked, this, [this](int type) {
        Apply();
        if (type == 1)
            EnableControls();
    });
    connect(backgroundSwatch_, &QAbstractButton::clicked, this, [this] { OnColorSwatch(res::IDC_BACKGROUND_COLOR); });
    connect(imageButton_, &QPushButton::clicked, this, &CStylePage::OnImageButton);
    connect(defaultImage_, &QPushButton::clicked, this, &CStylePage::OnDefaultImage);
    connect(scale_, &QCheckBox::clicked, this, &CStylePage::OnScaleClicked);
    // textChanged is also emitted when the program sets the text, hence the test of filling_. The
    // test of the panel keeps a change that arrives while another panel is on show from being
    // saved, since SavePanel stores whichever panel is current.
    connect(backgroundOpacityEdit_, &QLineEdit::textChanged, this, [this] {
        if (filling_ || panel_ != kBackgroundPanel)
            return;
        backgroundOpacity_ = backgroundOpacityEdit_->GetPos();
        FillControls();
        SavePanel();
    });
    return panel;
}

// The four edits here are placed straight into the panel's grid without arrows, so their parent is
// the panel itself. They must not be passed to the enabling helper in EnableControls, which would
// switch the whole panel.
QWidget* CStylePage::buildPicturePanel()
{
    auto* panel = new QWidget;
    auto* grid = new QGridLayout(panel);
    pictureWidth_ = numberEdit(res::IDC_PICTURE_WIDTH);
    pictureHeight_ = numberEdit(res::IDC_PICTURE_HEIGHT);
    presets_ = new QComboBox;
    presets_->setObjectName(id(res::IDC_PICTURE_PRESET));
    for (const PictureSizePreset& preset : kPictureSizePresets)
        presets_->addItem(preset.text);
    // Filling an empty combo box selects its first entry. The selection is removed because the
    // list only offers sizes to copy into the edits; it does not show which size is in use.
    presets_->setCurrentIndex(-1);
    positionGroup_ = new QButtonGroup(this);
    auto* centre = new QRadioButton("Center");
    centre->setObjectName(id(res::IDC_PICTURE_CENTER));
    auto* custom = new QRadioButton("Customized");
    custom->setObjectName(id(res::IDC_PICTURE_CUSTOM));
    positionGroup_->addButton(centre, 0);
    positionGroup_->addButton(custom, 1);
    offsetX_ = numberEdit(res::IDC_PICTURE_OFFSET_X);
    offsetY_ = numberEdit(res::IDC_PICTURE_OFFSET_Y);

    grid->addWidget(presets_, 0, 0, 1, 2);
    grid->addWidget(buddyLabel("Width:", pictureWidth_), 1, 0);
    grid->addWidget(pictureWidth_, 1, 1);
    grid->addWidget(buddyLabel("Height:", pictureHeight_), 2, 0);
    grid->addWidget(pictureHeight_, 2, 1);
    grid->addWidget(centre, 3, 0, 1, 2);
    grid->addWidget(custom, 4, 0, 1, 2);
    grid->addWidget(buddyLabel("Offset X:", offsetX_), 5, 0);
    grid->addWidget(offsetX_, 5, 1);
    grid->addWidget(buddyLabel("Offset Y:", offsetY_), 6, 0);
    grid->addWidget(offsetY_, 6, 1);
    grid->setRowStretch(7, 1);

    // The activated signal is emitted only when the user picks an entry, and also when the same
    // entry is picked again, so a preset can be reapplied after the numbers were edited.
    connect(presets_, &QComboBox::activated, this, &CStylePage::OnPresetChosen);
    connect(positionGroup_, &QButtonGroup::idClicked, this, [this](int) { Apply(); });
    for (QLineEdit* edit : { pictureWidth_, pictureHeight_, offsetX_, offsetY_ })
        connect(edit, &QLineEdit::textChanged, this, &CStylePage::OnTypedValue);
    return panel;
}

// One set of controls serves both the Frame and the Border panel. Which of the two the values
// belong to is decided by panel_ when they are loaded or saved, not by anything in these widgets.
QWidget* CStylePage::buildStylePanel()
{
    auto* panel = new QWidget;
    auto* grid = new QGridLayout(panel);
    typeLabel_ = new QLabel("Frame type:");
    typeLabel_->setObjectName(id(res::IDC_STYLE_TYPE_LABEL));
    styleType_ = new QComboBox;
    styleType_->setObjectName(id(res::IDC_STYLE_TYPE));
    for (const char* text : kBorderTypeTexts)
        styleType_->addItem(text);
    size_ = numberEdit(res::IDC_STYLE_SIZE);
    outer_ = numberEdit(res::IDC_STYLE_OUTER);
    inner_ = numberEdit(res::IDC_STYLE_INNER);
    bevelGroup_ = new QButtonGroup(this);
    auto* up = new QRadioButton("&Up");
    up->setObjectName(id(res::IDC_STYLE_UP));
    auto* down = new QRadioButton("&Down");
    down->setObjectName(id(res::IDC_STYLE_DOWN));
    bevelGroup_->addButton(up, 0);
    bevelGroup_->addButton(down, 1);
    fuzzy_ = new wcSliderButton;
    fuzzy_->setObjectName(id(res::IDC_STYLE_FUZZY));
    fuzzy_->SetRange(0, 100);
    roundCorner_ = numberEdit(res::IDC_STYLE_ROUND_CORNER);
    styleSwatch_ = new CColorSwatch(res::IDC_STYLE_COLOR, kSwatchSize);
    patternLabel_ = new QLabel("Pattern:");
    patternLabel_->setObjectName(id(res::IDC_STYLE_PATTERN_LABEL));
    stylePicker_ = new CButtonCombo2(this);
    stylePicker_->setFixedSize(40, 32);

    // A label is added at row and the field beside it at row++, so the counter moves on once per
    // line. A new line needs exactly one increment, or it lands on top of its neighbour.
    int row = 0;
    grid->addWidget(typeLabel_, row, 0);
    grid->addWidget(styleType_, row++, 1);
    grid->addWidget(buddyLabel("&Size:", size_), row, 0);
    grid->addWidget(withSpin(size_, 0, 100), row++, 1);
    grid->addWidget(buddyLabel("&Outer size:", outer_), row, 0);
    grid->addWidget(withSpin(outer_, 0, 100), row++, 1);
    grid->addWidget(buddyLabel("&Inner size:", inner_), row, 0);
    grid->addWidget(withSpin(inner_, 0, 100), row++, 1);
    grid->addWidget(new QLabel("Bevel type:"), row, 0);
    auto* bevel = new QHBoxLayout;
    bevel->addWidget(up);
    bevel->addWidget(down);
    grid->addLayout(bevel, row++, 1);
    grid->addWidget(new QLabel("Fuzziness:"), row, 0);
    grid->addWidget(fuzzy_, row++, 1);
    grid->addWidget(buddyLabel("Corner radius:", roundCorner_), row, 0);
    grid->addWidget(withSpin(roundCorner_, 1, 100), row++, 1);
    grid->addWidget(new QLabel("Color:"), row, 0);
    grid->addWidget(styleSwatch_, row++, 1);
    grid->addWidget(patternLabel_, row, 0);
    grid->addWidget(stylePicker_, row++, 1);
    grid->setRowStretch(row, 1);

    connect(styleType_, &QComboBox::activated, this, &CStylePage::OnStyleTypeChanged);
    connect(bevelGroup_, &QButtonGroup::idClicked, this, [this](int) { Apply(); });
    connect(styleSwatch_, &QAbstractButton::clicked, this, [this] { OnColorSwatch(res::IDC_STYLE_COLOR); });
    for (QLineEdit* edit : { size_, outer_, inner_, roundCorner_ })
        connect(edit, &QLineEdit::textChanged, this, &CStylePage::OnTypedValue);
    // The slider edit reports programmatic changes too, so filling_ stops FillControls from
    // calling back into this handler. The position is stored first and then written out again
    // through FillControls, so that Apply reads the same number back from the control.
    connect(fuzzy_, &QLineEdit::textChanged, this, [this] {
        if (filling_ || !isStylePanel(panel_))
            return;
        style_.fuzzy = fuzzy_->GetPos();
        FillControls();
        Apply();
    });
    return panel;
}

QWidget* CStylePage::buildShadowPanel()
{
    auto* panel = new QWidget;
    auto* grid = new QGridLayout(panel);
    shadowOnCheck_ = new QCheckBox("Draw Shadows");
    shadowOnCheck_->setObjectName(id(res::IDC_SHADOW_ON));
    shadowXEdit_ = numberEdit(res::IDC_SHADOW_X);
    shadowYEdit_ = numberEdit(res::IDC_SHADOW_Y);
    shadowSizeEdit_ = numberEdit(res::IDC_SHADOW_SIZE);
    shadowOpacityEdit_ = new wcSliderButton;
    shadowOpacityEdit_->setObjectName(id(res::IDC_SHADOW_OPACITY));
    shadowOpacityEdit_->SetRange(0, 100);
    shadowSwatch_ = new CColorSwatch(res::IDC_SHADOW_COLOR, kSwatchSize);
    shadowBackgroundSwatch_ = new CColorSwatch(res::IDC_SHADOW_BACKGROUND, kSwatchSize);

    grid->addWidget(shadowOnCheck_, 0, 0, 1, 2);
    grid->addWidget(buddyLabel("Offset &X:", shadowXEdit_), 1, 0);
    grid->addWidget(withSpin(shadowXEdit_, -4096, 4096), 1, 1);
    grid->addWidget(buddyLabel("Offset &Y:", shadowYEdit_), 2, 0);
    grid->addWidget(withSpin(shadowYEdit_, -4096, 4096), 2, 1);
    grid->addWidget(buddyLabel("&Size:", shadowSizeEdit_), 3, 0);
    grid->addWidget(withSpin(shadowSizeEdit_, 1, 500), 3, 1);
    grid->addWidget(buddyLabel("&Opacity:", shadowOpacityEdit_), 4, 0);
    grid->addWidget(shadowOpacityEdit_, 4, 1);
    grid->addWidget(new QLabel("Color:"), 5, 0);
    grid->addWidget(shadowSwatch_, 5, 1);
    grid->addWidget(new QLabel("Background color:"), 6, 0);
    grid->addWidget(shadowBackgroundSwatch_, 6, 1);
    grid->setRowStretch(7, 1);

    // Apply comes first because it reads the check into shadowOn_, and EnableControls decides by
    // that member and not by the check.
    connect(shadowOnCheck_, &QCheckBox::clicked, this, [this] {
        Apply();
        EnableControls();
    });
    for (QLineEdit* edit : { shadowXEdit_, shadowYEdit_, shadowSizeEdit_ })
        connect(edit, &QLineEdit::textChanged, this, &CStylePage::OnTypedValue);
    connect(shadowOpacityEdit_, &QLineEdit::textChanged, this, [this] {
        if (filling_ || panel_ != kShadowPanel)
            return;
        shadowOpacity_ = shadowOpacityEdit_->GetPos();
        FillControls();
        SavePanel();
    });
    // One handler serves all four swatches, and the control number passed to it picks the member
    // that receives the colour.
    connect(shadowSwatch_, &QAbstractButton::clicked, this, [this] { OnColorSwatch(res::IDC_SHADOW_COLOR); });
    connect(shadowBackgroundSwatch_, &QAbstractButton::clicked, this,
            [this] { OnColorSwatch(res::IDC_SHADOW_BACKGROUND); });
    return panel;
}

QWidget* CStylePage::buildSampleView()
{
    auto* group = new QGroupBox("Sample View");
    group->setObjectName(id(res::IDC_SAMPLE_GROUP));
    auto* layout = new QGridLayout(group);
    // This frame only reserves the space and gives the size. The picture itself is drawn by
    // preview_, a child of the page laid over the frame, which is why its position has to be
    // converted to page coordinates.
    sampleFrame_ = new QFrame;
    sampleFrame_->setObjectName(id(res::IDC_SAMPLE_FRAME));
    sampleFrame_->setFrameShape(QFrame::StyledPanel);
    sampleFrame_->setMinimumSize(160, 120);
    // The panels differ in width, so the frame changes size as they are switched, not only
    // when the page does.
    sampleFrame_->installEventFilter(this);
    auto* refresh = new QPushButton;
    refresh->setObjectName(id(res::IDC_SAMPLE_REFRESH));
    refresh->setIcon(LoadRefreshIcon());
    refresh->setIconSize(QSize(24, 24));
    resolutionLabel_ = new QLabel;
    resolutionLabel_->setObjectName(id(res::IDC_FRAME_RESOLUTION_LABEL));
    layout->addWidget(sampleFrame_, 0, 0, 1, 2);
    layout->setRowStretch(0, 1);
    layout->addWidget(refresh, 1, 0);
    layout->addWidget(resolutionLabel_, 1, 1);
    layout->setColumnStretch(1, 1);
    connect(refresh, &QPushButton::clicked, this, [this] { Apply(); });
    return group;
}

// Fills the two pattern pickers once for the life of the page. Without a pattern list or a strip
// they stay without a grid, which is why LoadPanel asks IsCreated() before it selects a pattern.
void CStylePage::OnInitDialog()
{
    const ProjectSettings* record = CurrentProject();
    // With no project open, both pickers start at the current global pattern.
    const int framePattern = record ? record->framePattern : g_currentPatternIndex;
    const int backgroundPattern = record ? record->backgroundPattern : g_currentPatternIndex;
    const PatternList* patterns = GetPatternList();
    std::unique_ptr<CDibImage> strip = patterns ? BuildPatternStrip() : nullptr;
    if (strip) {
        const QImage picture = CreateBitmap(*strip);
        // The count is capped at the number of slots, so a longer pattern list shows only its
        // first kPatternSlotCount entries.
        const int count = static_cast<int>(std::min<std::size_t>(patterns->size(), kPatternSlotCount));
        const QString tips = QString::fromStdString(GetPatternNameList());
        stylePicker_->SetPatternSource(stylePicker_->geometry(), 7, 9, picture, count, res::IDC_STYLE_PICKER, tips);
        backgroundPicker_->SetPatternSource(backgroundPicker_->geometry(), 7, 9, picture, count,
                                            res::IDC_BACKGROUND_PICKER, tips);
        stylePicker_->ApplySelection(framePattern, framePattern);
        backgroundPicker_->ApplySelection(backgroundPattern, backgroundPattern);
    }
    stylePicker_->setObjectName(id(res::IDC_STYLE_PICKER));
    backgroundPicker_->setObjectName(id(res::IDC_BACKGROUND_PICKER));
    connect(stylePicker_, &CButtonCombo2::patternChosen, this, &CStylePage::OnPatternChosen);
    connect(backgroundPicker_, &CButtonCombo2::patternChosen, this, &CStylePage::OnPatternChosen);
    // Set last: until now OnTypedValue ignores every text change, so nothing written into the
    // edits during setup can reach the record.
    created_ = true;
}

// The flag is inverted: 0 means there is something to save. SettleChanged may set it back to 1
// when the change turns out to have been undone.
void CStylePage::MarkChanged()
{
    if (ProjectSettings* record = CurrentProject())
        record->unchanged = 0;
}

// Writes the members of all panels into their controls, not only those on show. ReadControls reads
// all of them back, so a member set in code has to pass through here before Apply or SavePanel
// follows a read; otherwise the old control value overwrites it.
void CStylePage::FillControls()
{
    // While this is set, the textChanged handlers return at once. Without it the first setText
    // would trigger ReadControls, which would replace the members not yet written with the stale
    // contents of their controls.
    filling_ = true;
    // button() returns null for an id the group does not have, so a stored value outside the known
    // range leaves the radios as they were.
    if (QAbstractButton* b = layoutGroup_->button(layout_))
        b->setChecked(true);
    if (QAbstractButton* b = backgroundGroup_->button(backgroundType_))
        b->setChecked(true);
    backgroundSwatch_->SetColor(backgroundColor_);
    scale_->setChecked(backgroundScale_ != 0);
    backgroundOpacityEdit_->SetPos(backgroundOpacity_);
    pictureWidth_->setText(QString::number(pictureX_));
    pictureHeight_->setText(QString::number(pictureY_));
    if (QAbstractButton* b = positionGroup_->button(picturePos_))
        b->setChecked(true);
    offsetX_->setText(QString::number(pictureIX_));
    offsetY_->setText(QString::number(pictureIY_));
    styleType_->setCurrentIndex(style_.type);
    size_->setText(QString::number(style_.size));
    outer_->setText(QString::number(style_.outer));
    inner_->setText(QString::number(style_.inner));
    if (QAbstractButton* b = bevelGroup_->button(style_.up ? 1 : 0))
        b->setChecked(true);
    fuzzy_->SetPos(style_.fuzzy);
    roundCorner_->setText(QString::number(style_.roundCorner));
    styleSwatch_->SetColor(style_.color);
    shadowOnCheck_->setChecked(shadowOn_ != 0);
    shadowXEdit_->setText(QString::number(shadowX_));
    shadowYEdit_->setText(QString::number(shadowY_));
    shadowSizeEdit_->setText(QString::number(shadowSize_));
    shadowOpacityEdit_->SetPos(shadowOpacity_);
    shadowSwatch_->SetColor(shadowColor_);
    shadowBackgroundSwatch_->SetColor(shadowBackgroundColor_);
    filling_ = false;
}

// Takes every control into its member without complaint: a number that is empty or out of range
// keeps its previous value. Colours, patterns and the image path are not read, because their
// members are set by the handlers that choose them.
void CStylePage::ReadControls()
{
    // checkedId() is -1 when no radio is checked, and the maximum turns that into choice 0.
    layout_ = std::max(0, layoutGroup_->checkedId());
    backgroundType_ = std::max(0, backgroundGroup_->checkedId());
    backgroundScale_ = scale_->isChecked() ? 1 : 0;
    backgroundOpacity_ = backgroundOpacityEdit_->GetPos();
    pictureX_ = readNumber(pictureWidth_, 0, 65535, pictureX_);
    pictureY_ = readNumber(pictureHeight_, 0, 65535, pictureY_);
    picturePos_ = std::max(0, positionGroup_->checkedId());
    pictureIX_ = readNumber(offsetX_, 0, 65535, pictureIX_);
    pictureIY_ = readNumber(offsetY_, 0, 65535, pictureIY_);
    style_.type = std::max(0, styleType_->currentIndex());
    // The limits given in these calls have to match those in PanelNumbers. A number accepted there
    // but refused here would be dropped without a message.
    style_.size = readNumber(size_, 1, 100, style_.size);
    style_.outer = readNumber(outer_, 0, 100, style_.outer);
    style_.inner = readNumber(inner_, 0, 100, style_.inner);
    style_.up = std::max(0, bevelGroup_->checkedId());
    style_.fuzzy = fuzzy_->GetPos();
    style_.roundCorner = readNumber(roundCorner_, 1, 100, style_.roundCorner);
    shadowOn_ = shadowOnCheck_->isChecked() ? 1 : 0;
    shadowX_ = readNumber(shadowXEdit_, -4096, 4096, shadowX_);
    shadowY_ = readNumber(shadowYEdit_, -4096, 4096, shadowY_);
    shadowSize_ = readNumber(shadowSizeEdit_, 1, 1000, shadowSize_);
    shadowOpacity_ = shadowOpacityEdit_->GetPos();
}

// Copies only the current panel's part of the record into the members, so panel_ must be set
// beforehand. The controls are not touched apart from the pickers and the swatch; ShowPanel or
// FillControls has to follow.
void CStylePage::LoadPanel()
{
    const ProjectSettings* record = CurrentProject();
    if (!record)
        return;
    switch (panel_) {
    case kLayoutPanel: layout_ = record->layoutType; break;
    case kBackgroundPanel:
        backgroundType_ = record->backgroundType;
        backgroundColor_ = record->backgroundColor;
        backgroundImage_ = record->backgroundImage;
        backgroundScale_ = record->backgroundScale;
        backgroundOpacity_ = record->backgroundOpacity;
        backgroundPattern_ = record->backgroundPattern;
        if (backgroundPicker_->Grid()->IsCreated())
            backgroundPicker_->ApplySelection(backgroundPattern_, backgroundPattern_);
        // Without a mat there is nothing for an image or pattern to fill.
        if (layout_ == kLayoutCropToFit || layout_ == kLayoutMatchPhoto) {
            backgroundType_ = 0;
            backgroundImage_.clear();
        }
        break;
    case kPicturePanel:
        pictureX_ = record->pictureX;
        pictureY_ = record->pictureY;
        picturePos_ = record->picturePos;
        pictureIX_ = record->pictureIX;
        pictureIY_ = record->pictureIY;
        break;
    case kFramePanel:
    case kBorderPanel:
        style_ = LoadStyleValues(*record, panel_ == kBorderPanel);
        // The pattern grid is moved only for a style that uses a pattern, and only if OnInitDialog
        // managed to build it.
        if (style_.type == kBorderPattern && stylePicker_->Grid()->IsCreated())
            stylePicker_->ApplySelection(style_.pattern, style_.pattern);
        styleSwatch_->update();
        break;
    case kShadowPanel:
        shadowOn_ = record->shadowOn;
        shadowOpacity_ = record->shadowOpacity;
        shadowX_ = record->shadowX;
        shadowY_ = record->shadowY;
        shadowSize_ = record->shadowSize;
        shadowColor_ = record->shadowColor;
        shadowBackgroundColor_ = record->shadowBackgroundColor;
        break;
    default: break;
    }
}

// Stores the current panel's members in the record and the profile, then works out whether the
// project changed. It checks nothing itself, so callers that must not store a bad value run
// CheckNumbers and CheckSizes first.
void CStylePage::SavePanel()
{
    ProjectSettings* record = CurrentProject();
    if (!record)
        return;
    // Leaving a panel or moving between them saves it too: only a value that differs is a
    // change the user is asked to save on the way out.
    const std::optional<std::string> before = EncodeProjectFile(*record, record->projectName, false);
    switch (panel_) {
    case kLayoutPanel:
        // The picture's values are taken here, before SettlePicture overwrites them with the frame
        // size. With a 640 x 480 picture on a 1024 x 768 frame, choosing the crop layout keeps 640
        // x 480 here and then writes 1024 x 768 into the record.
        if (record->layoutType == kLayoutPictureFrame && layout_ != kLayoutPictureFrame)
            pictureFrameKept_ = PictureValues { record->pictureX, record->pictureY, record->picturePos,
                record->pictureIX, record->pictureIY };
        record->layoutType = layout_;
        SaveLayoutPanel(*record);
        SettlePicture(*record);
        break;
    case kBackgroundPanel:
        record->backgroundScale = backgroundScale_;
        record->backgroundPattern = backgroundPattern_;
        record->backgroundType = backgroundType_;
        record->backgroundOpacity = backgroundOpacity_;
        record->backgroundColor = backgroundColor_;
        record->backgroundImage = backgroundImage_;
        SaveBackgroundPanel(*record);
        break;
    case kPicturePanel:
        record->pictureX = pictureX_;
        record->pictureY = pictureY_;
        record->pictureIX = pictureIX_;
        record->pictureIY = pictureIY_;
        record->picturePos = picturePos_;
        SavePicturePanel(*record);
        break;
    case kFramePanel:
    case kBorderPanel: SaveStyleValues(*record, panel_ == kBorderPanel, style_); break;
    case kShadowPanel:
        record->shadowOn = shadowOn_;
        record->shadowOpacity = shadowOpacity_;
        record->shadowX = shadowX_;
        record->shadowY = shadowY_;
        record->shadowSize = shadowSize_;
        record->shadowColor = shadowColor_;
        record->shadowBackgroundColor = shadowBackgroundColor_;
        SaveShadowPanel(*record);
        break;
    default: break;
    }
    // The record is encoded before and after and the two texts are compared, so storing the same
    // values again does not mark the project. The comparison comes before SettleChanged because
    // that function only acts on a project already marked.
    if (EncodeProjectFile(*record, record->projectName, false) != before)
        MarkChanged();
    SettleChanged();
}

void CStylePage::SettlePicture(ProjectSettings& record)
{
    // Only the picture frame layout places the picture itself; the others frame it at the frame
    // size, centred. What the picture frame had is kept with the page for a way back to it.
    if (record.layoutType == kLayoutPictureFrame)
        return;
    // Record and members are set together, so that saving the Picture panel later cannot bring the
    // old size back. For a frame of 800 x 600 the picture becomes 800 x 600, at offset 0, 0 and
    // position 0.
    record.picturePos = picturePos_ = 0;
    record.pictureIX = pictureIX_ = 0;
    record.pictureIY = pictureIY_ = 0;
    record.pictureX = pictureX_ = record.resolutionX;
    record.pictureY = pictureY_ = record.resolutionY;
}

void CStylePage::SettleChanged()
{
    // A project that had nothing to save when the page was entered has nothing to save again
    // once the record stands as its file holds it, or as the page showed it then while the file
    // is still the same (a change taken back, a style put back).
    ProjectSettings* record = CurrentProject();
    // enteredFile_ is set only when the project had nothing to save on entry. A project that came
    // in with unsaved changes therefore stays marked, whatever is undone on this page.
    if (!record || record->unchanged || !enteredFile_)
        return;
    const std::optional<std::string> now = EncodeProjectFile(*record, record->projectName, false);
    const std::optional<std::string> file = platform::ReadFileBytes(GetProjectFilePath(record->projectName));
    // Two matches count. Either the record now encodes to exactly what the file holds, or the file
    // is still the one read on entry and the record is back to how it stood then. The second
    // covers a file whose text differs from a fresh encoding even though nothing was edited.
    if (now && file && (*now == *file || (*file == *enteredFile_ && *now == enteredRecord_)))
        record->unchanged = 1;
}

// Brings the window in line with panel_: caption, page, enabled state and contents. The members
// must have been loaded already, since both calls at the end work from them.
void CStylePage::ShowPanel()
{
    static const char* const kCaptions[] = { "Layout Options", "Background Options", "Picture Options",
                                             "Frame Options", "Border Options", "Shadow Options" };
    options_->setTitle(kCaptions[panel_]);
    // The Frame and Border panels share one set of controls.
    stack_->setCurrentIndex(panel_ <= kFramePanel ? panel_ : panel_ - 1);
    typeLabel_->setText(panel_ == kBorderPanel ? "Border type:" : "Frame type:");
    EnableControls();
    FillControls();
}

// Every decision here is made from the members, so it can run before the controls are filled. It
// must run again whenever layout_, style_.type or shadowOn_ changes.
void CStylePage::EnableControls()
{
    // The picture can be placed by hand only in the picture frame layout, and a background is
    // offered only in the two layouts that have a mat.
    panelButtons_[kPicturePanel]->setEnabled(layout_ == kLayoutPictureFrame);
    panelButtons_[kBackgroundPanel]->setEnabled(layout_ == kLayoutFitOnMat || layout_ == kLayoutPictureFrame);
    const StyleControls on = StyleControlsFor(style_.type);
    // An edit with arrows sits in a box with them; the arrows go with the edit.
    const auto enableWithSpin = [](QLineEdit* edit, bool enable) { edit->parentWidget()->setEnabled(enable); };
    enableWithSpin(size_, on.size);
    enableWithSpin(outer_, on.outerInner);
    enableWithSpin(inner_, on.outerInner);
    for (QAbstractButton* b : bevelGroup_->buttons())
        b->setEnabled(on.bevel);
    fuzzy_->setEnabled(on.fuzzy);
    stylePicker_->setEnabled(on.pattern);
    patternLabel_->setEnabled(on.pattern);
    enableWithSpin(roundCorner_, on.roundCorner);
    styleSwatch_->setEnabled(on.color);
    // The member, not the check: a panel is enabled before its controls are filled.
    const bool shadow = shadowOn_ != 0;
    for (QLineEdit* edit : { shadowXEdit_, shadowYEdit_, shadowSizeEdit_ })
        enableWithSpin(edit, shadow);
    for (QWidget* w : std::initializer_list<QWidget*> { shadowOpacityEdit_, shadowSwatch_, shadowBackgroundSwatch_ })
        w->setEnabled(shadow);
}

// The sizes matter only while a style panel is on show. On the other panels the check passes at
// once, so leftover style values cannot hold the user there.
bool CStylePage::CheckSizes()
{
    if (!isStylePanel(panel_) || StyleSizesFit(style_))
        return true;
    platform::MessageBox(LoadResString(res::IDS_3D_SIZES_TOO_LARGE), {}, platform::MB_OK);
    return false;
}

// Lists the edits to be checked on the current panel with their limits. Layout and Background have
// no typed numbers of this kind and return an empty list, which CheckNumbers passes.
std::vector<CStylePage::NumberField> CStylePage::PanelNumbers()
{
    switch (panel_) {
    case kPicturePanel:
        return { { pictureWidth_, 0, 65535 }, { pictureHeight_, 0, 65535 }, { offsetX_, 0, 65535 },
                 { offsetY_, 0, 65535 } };
    case kFramePanel:
    case kBorderPanel: return { { size_, 1, 100 }, { outer_, 0, 100 }, { inner_, 0, 100 }, { roundCorner_, 1, 100 } };
    case kShadowPanel: return { { shadowXEdit_, -4096, 4096 }, { shadowYEdit_, -4096, 4096 }, { shadowSizeEdit_, 1, 1000 } };
    default: return {};
    }
}

bool CStylePage::CheckNumbers()
{
    // Only what the user can change on the panel on show; a field the style does not use is off.
    for (const NumberField& field : PanelNumbers()) {
        // The value read is thrown away: this pass only decides whether the panel may be taken,
        // and ReadControls fetches the numbers afterwards. isEnabled() also reflects the parent
        // box, so an edit whose box was switched off is skipped.
        int value = 0;
        if (field.edit->isEnabled() && !ReadIntegerEdit(field.edit, field.minimum, field.maximum, value))
            return false;
    }
    return true;
}

// The full path for a change: check the numbers, read them, check the sizes, store, draw.
// CheckNumbers has to precede ReadControls, which would silently keep the old value for a bad
// number. When a check fails, neither the save nor the drawing here takes place.
bool CStylePage::Apply()
{
    if (!CheckNumbers())
        return false;
    ReadControls();
    if (!CheckSizes())
        return false;
    SavePanel();
    RenderPreview();
    return true;
}

// Leaves the panel on show, if its values pass, and opens the given one. False means the page is
// still on the old panel, either because the number is out of range or because a value was
// refused.
bool CStylePage::SwitchPanel(int panel)
{
    if (panel < kLayoutPanel || panel > kShadowPanel || !CheckNumbers())
        return false;
    ReadControls();
    if (!CheckSizes())
        return false;
    // Saving must come before panel_ changes, since SavePanel and the checks go by the current
    // panel. Done the other way round, the new panel's outdated members would be stored and the
    // edits just made would be lost.
    SavePanel();
    panel_ = panel;
    LoadPanel();
    ShowPanel();
    return true;
}

// Changing to the picture frame may need the picture's size put back before the layout is applied.
// A picture whose size already differs from the frame's is left as it is.
void CStylePage::OnLayoutClicked()
{
    ProjectSettings* record = CurrentProject();
    if (record && record->layoutType != kLayoutPictureFrame && layoutGroup_->checkedId() == kLayoutPictureFrame
        && record->pictureX == record->resolutionX && record->pictureY == record->resolutionY) {
        // The other layouts hold the picture at the frame size, which here would fill the whole
        // mat and leave no background on its edges: the picture frame takes the picture it had
        // before another layout was chosen on this visit, else the one its panel was last given
        // (the size the profile keeps for it).
        PictureValues picture;
        // pictureFrameKept_ is empty until the picture frame layout has been left during this
        // visit, so on the first change to it the values come from the profile, read into a
        // temporary record.
        if (pictureFrameKept_) {
            picture = *pictureFrameKept_;
        } else {
            ProjectSettings stored;
            LoadProjectSettings(stored, CurrentPatternIndex());
            picture = { stored.pictureX, stored.pictureY, stored.picturePos, stored.pictureIX, stored.pictureIY };
        }
        // The record is written directly because saving the Layout panel stores the layout and not
        // the picture members. The Picture panel later loads its values from the record.
        record->pictureX = pictureX_ = picture.x;
        record->pictureY = pictureY_ = picture.y;
        record->picturePos = picturePos_ = picture.pos;
        record->pictureIX = pictureIX_ = picture.ix;
        record->pictureIY = pictureIY_ = picture.iy;
    }
    // Apply has to run before EnableControls, because it moves the checked radio into layout_, by
    // which the Picture and Background buttons are enabled.
    Apply();
    EnableControls();
}

// Stores the shown values under the type being left and then loads those kept for the new type. It
// runs after the combo box has already changed, so the old type is known only from style_.
void CStylePage::OnStyleTypeChanged(int index)
{
    ProjectSettings* record = CurrentProject();
    if (!record || !isStylePanel(panel_))
        return;
    // The shown values belong to the type shown before the change.
    StyleValues old = style_;
    // This read puts the new index into style_.type, which is why the copy was taken first. The
    // typed values are then carried over into the copy, while its type, colour and pattern stay
    // those of the old type.
    ReadControls();
    old.size = style_.size;
    old.outer = style_.outer;
    old.inner = style_.inner;
    old.up = style_.up;
    old.fuzzy = style_.fuzzy;
    old.roundCorner = style_.roundCorner;
    SaveStyleValues(*record, panel_ == kBorderPanel, old);
    // The new type is set in a copy, and LoadStyleValues picks the values for it from there. The
    // record itself gets the new type when Apply saves the panel.
    ProjectSettings loaded = *record;
    (panel_ == kBorderPanel ? loaded.borderType : loaded.frameType) = index;
    style_ = LoadStyleValues(loaded, panel_ == kBorderPanel);
    // The controls must show the new type's values before Apply, whose ReadControls would
    // otherwise store the old type's numbers under the new type.
    FillControls();
    EnableControls();
    Apply();
}

// The preset's size goes into the members and then into the edits, because Apply reads the edits
// back. Any index outside the table, such as -1 for no selection, is ignored.
void CStylePage::OnPresetChosen(int index)
{
    if (index < 0 || index >= static_cast<int>(std::size(kPictureSizePresets)))
        return;
    pictureX_ = kPictureSizePresets[index].width;
    pictureY_ = kPictureSizePresets[index].height;
    FillControls();
    Apply();
}

// Runs on each keystroke, so it must not report anything: a half-typed number simply keeps the old
// value. The edits are not refilled here, since that would rewrite the text under the user's
// cursor.
void CStylePage::OnTypedValue()
{
    if (!created_ || filling_)
        return;
    ReadControls();
    SavePanel();
    // Each value taken, typed or stepped, shows in the sample at once; 3D sizes that do not fit
    // wait for their message until the panel is left.
    if (!isStylePanel(panel_) || StyleSizesFit(style_))
        RenderPreview();
}

// The controls are read first so that numbers typed on the panel survive the FillControls that
// follows. The colours themselves have no readable control, so the chosen value goes straight into
// the member through target.
void CStylePage::OnColorSwatch(int controlId)
{
    ReadControls();
    int* target = nullptr;
    switch (controlId) {
    case res::IDC_STYLE_COLOR: target = &style_.color; break;
    case res::IDC_SHADOW_COLOR: target = &shadowColor_; break;
    case res::IDC_SHADOW_BACKGROUND: target = &shadowBackgroundColor_; break;
    case res::IDC_BACKGROUND_COLOR: target = &backgroundColor_; break;
    default: return;
    }
    platform::COLORREF color = static_cast<platform::COLORREF>(*target);
    // The hook, when set, takes the place of the dialog and gets the same colour variable to
    // change. If it returns false, the member keeps its old colour and nothing is saved.
    const bool taken = hook<ColorChooser>() ? hook<ColorChooser>()(this, color) : platform::AskForColor(this, color, QString::fromStdString(LoadResString(res::IDS_SELECT_COLOR)));
    if (!taken)
        return;
    *target = static_cast<int>(color);
    if (controlId == res::IDC_STYLE_COLOR) {
        // Only the colour changed: the sizes on show were checked when they were typed.
        SavePanel();
        FillControls();
        RenderPreview();
        return;
    }
    // Choosing a background colour also selects the solid background. FillControls then moves the
    // radio to match; without it, Apply would read the former type back from the group.
    if (controlId == res::IDC_BACKGROUND_COLOR)
        backgroundType_ = 0;
    FillControls();
    Apply();
}

// Both pickers send their choice here, told apart by control number. A background pattern also
// switches the type to 2, and the radio must be refilled before Apply reads it; the style pattern
// has no control that could overwrite it.
void CStylePage::OnPatternChosen(int controlId, int pattern)
{
    if (controlId == static_cast<int>(res::IDC_STYLE_PICKER)) {
        style_.pattern = pattern;
    } else {
        backgroundPattern_ = pattern;
        backgroundType_ = 2;
        FillControls();
    }
    Apply();
}

// Asks for a picture and makes it the background. Folder and filter start from the profile, and
// nothing is written back there if the dialog is cancelled.
void CStylePage::OnImageButton()
{
    ReadControls();
    std::string folder = platform::GetProfileString("open", "style folder", GetMyPicturesFolder());
    int filterIndex = platform::GetProfileInt("open", "style index", 11);
    std::string file;
    bool chosen = false;
    if (hook<ImageChooser>()) {
        chosen = hook<ImageChooser>()(this, folder, filterIndex, file);
    } else {
        std::vector<std::string> files;
        // A dialog that is accepted but hands back no file counts as cancelled, so front() is
        // never called on an empty list.
        chosen = ChooseFilesToOpen(this, QString::fromStdString(LoadResString(res::IDS_GET_FILE_NAME)), folder,
                                   OpenImageFilters(), false, true, filterIndex, files) && !files.empty();
        if (chosen)
            file = files.front();
    }
    if (!chosen)
        return;
    platform::WriteProfileInt("open", "style index", filterIndex);
    backgroundImage_ = file;
    backgroundType_ = 1;
    platform::WriteProfileString("open", "style folder", std::filesystem::path(file).parent_path().string());
    // Loading comes before Apply because a picture that cannot be read clears backgroundImage_.
    // What is then saved is an image background without a path, shown on the button as the default
    // picture, and not the path of the unreadable file.
    ShowBackgroundImage(true);
    FillControls();
    Apply();
}

// An empty path with type 1 stands for the default picture. Scaling is switched on with it, and
// FillControls checks the Scale box and the Image radio before Apply reads them.
void CStylePage::OnDefaultImage()
{
    backgroundImage_.clear();
    backgroundScale_ = 1;
    backgroundType_ = 1;
    FillControls();
    Apply();
    ShowBackgroundImage(false);
}

// ReadControls takes the new state of the check. Touching Scale also selects the image background,
// so the type is set after the read, which would otherwise replace it with the radio still
// checked.
void CStylePage::OnScaleClicked()
{
    ReadControls();
    backgroundType_ = 1;
    FillControls();
    Apply();
    ShowBackgroundImage(false);
}

// Draws the chosen picture, or the default one, on the image button. As a side effect a path that
// cannot be loaded is cleared, with a message only if report is set, so a caller that wants this
// in the record must save afterwards.
void CStylePage::ShowBackgroundImage(bool report)
{
    const QSize area = imageButton_->iconSize();
    QPixmap shown;
    if (!backgroundImage_.empty()) {
        // The whole picture is read and scaled to the button here.
        const platform::WaitCursor wait;
        const bool known = FindFileTypeCode(backgroundImage_) != 0;
        LookupFileTypeByExtension(backgroundImage_);
        CImageDoc document;
        // A file name of no known type is not opened at all, and it ends up in the same branch as
        // a file that fails to load.
        bool loaded = known && document.OnOpenDocument(backgroundImage_, 1);
        CDibImage& image = *document.GetImage();
        if (loaded) {
            const platform::SIZE size = image.GetSize();
            if (backgroundScale_) {
                int width = 0;
                int height = 0;
                FitSizeInFrame(size.cx, size.cy, area.width(), area.height(), width, height);
                // When the fitted size equals the picture's own, the resize is skipped. A very
                // narrow picture could come out with a side of 0, which counts as a failed load.
                loaded = width > 0 && height > 0 &&
                    (width == size.cx && height == size.cy ? true : image.Resize(width, height, RESIZE_FILTERED) != 0);
            } else {
                // Without scaling, the top left part is shown at its real size. On the 100 x 100
                // icon, a 400 x 80 picture is cut to 100 x 80.
                loaded = image.Crop({ 0, 0, std::min<int>(size.cx, area.width()), std::min<int>(size.cy, area.height()) });
            }
        }
        if (loaded)
            shown = whiteTransparent(QPixmap::fromImage(CreateBitmap(image)));
        if (shown.isNull()) {
            if (report)
                platform::MessageBox("Failed to load " + backgroundImage_, {}, platform::MB_OK);
            backgroundImage_.clear();
        }
    }
    // Reached with no path and after a failed load alike, so the button is never left without a
    // picture by a bad file.
    if (shown.isNull())
        shown = whiteTransparent(LoadDefaultBackgroundPicture());
    imageButton_->setIcon(shown);
}

// The record's background picture on the image button; a file that is gone is forgotten.
void CStylePage::ShowRecordBackgroundImage(ProjectSettings& record)
{
    // The scale is taken over together with the path, because ShowBackgroundImage draws by both
    // members.
    backgroundImage_ = record.backgroundImage;
    backgroundScale_ = record.backgroundScale;
    if (!backgroundImage_.empty() && std::filesystem::is_regular_file(backgroundImage_)) {
        ShowBackgroundImage(true);
        resolutionLabel_->setText(QString::asprintf("Frame resolution: %u x %u", unsigned(record.resolutionX),
                                                    unsigned(record.resolutionY)));
    } else {
        record.backgroundImage.clear();
        backgroundImage_.clear();
        ShowBackgroundImage(false);
    }
}

// Asks for a name and writes the current settings as a style file. saveAs does the work and
// returns whether the dialog may close.
void CStylePage::OnSaveStyle()
{
    ProjectSettings* record = CurrentProject();
    if (!record)
        return;
    // What is saved is what the page shows, so it must pass the checks of leaving the panel.
    ReadControls();
    if (!CheckSizes())
        return;
    // A new style starts empty: the name and description of the style saved or loaded last
    // would otherwise be saved again, unnoticed, under the name typed over them.
    std::string name;
    std::string text;
    // The style is written while the name is asked for: a name refused, by the page or by the
    // disk, or a style not to be replaced, leaves the user in the dialog with name and
    // description as typed.
    const auto saveAs = [this, record](const std::string& typed, const std::string& description) {
        // Leading dots go, as from a project's name: the style file would be hidden.
        const std::string candidate = ProjectNameFromText(typed);
        // An empty path means that no file can be made from this name. The check precedes
        // SavePanel and the swap below, so a refused name changes nothing.
        if (GetStyleFilePath(candidate).empty()) {
            platform::MessageBox(
                FormatMessageText("\"%s\" cannot be used as a style name.", candidate), {}, platform::MB_OK);
            return false;
        }
        SavePanel();
        // The record carries the name and description during the write, and the former ones are
        // held for a write that fails. After a successful save the new ones stay in the record.
        std::string oldName = std::exchange(record->styleName, candidate);
        std::string oldText = std::exchange(record->styleText, description);
        // Only what every style file carries. The output settings, the requirements and the size
        // group (whose frame resolution is Step 1's) stay with the project: loading a style would
        // otherwise change them behind the user's back.
        const int groups = std::exchange(record->fileGroups, 0);
        // fileGroups is 0 only for the length of this call and is put back whatever the result, so
        // the project's own file keeps its groups.
        const int saved = SaveProjectFile(record->projectName, 1);
        record->fileGroups = groups;
        if (!saved) {
            record->styleName = std::move(oldName);
            record->styleText = std::move(oldText);
        }
        return saved != 0;
    };
    // With a hook there is no dialog to hold open, so the result of saveAs is not needed. The real
    // dialog gets saveAs itself and calls it while it is still open.
    if (hook<StyleNamer>()) {
        if (hook<StyleNamer>()(this, name, text))
            saveAs(name, text);
    } else {
        AskStyleName(this, name, text, saveAs);
    }
}

// Lets the user choose a style and lays it over the open project. The record is replaced only
// after the whole file has been read, and then the profile, the members, the controls and the
// sample follow from it.
void CStylePage::OnLoadStyle()
{
    ProjectSettings* record = CurrentProject();
    if (!record)
        return;
    const std::vector<StyleFileEntry> styles = ListStyleFiles();
    std::string name;
    if (!(hook<StyleChooser>() ? hook<StyleChooser>()(this, styles, name) : ChooseStyleFile(this, styles, name)))
        return;
    // Read into a copy: a file cut short would otherwise leave the project half restyled.
    ProjectSettings loaded = *record;
    if (!LoadProjectFile(loaded, name, 1)) {
        platform::MessageBox(FormatMessageText("Failed to open style \"%s\".", name), {}, platform::MB_OK);
        return;
    }
    *record = std::move(loaded);
    // The image is handled first because a background file that no longer exists is removed from
    // the record here, before the panels are written to the profile.
    ShowRecordBackgroundImage(*record);
    SaveStylePanels(*record);
    // Marking comes before SettleChanged, which ignores a project not marked as changed. Loading a
    // style that leaves the record as it was on entry thus ends with nothing to save.
    MarkChanged();
    // layout_ must be current before LoadPanel and ShowPanel, which use it to decide whether a
    // background image applies and which panel buttons are enabled. SettlePicture goes by the
    // record and fits the picture to the frame if the style's layout needs that.
    layout_ = record->layoutType;
    SettlePicture(*record);
    SettleChanged();
    LoadPanel();
    ShowPanel();
    RenderPreview();
}

// Prepares a visit to the page. Settings and profile are copied before anything is adjusted, so
// that mayDropFixes can put back exactly what was there when the user refuses to lose fixes.
void CStylePage::OnSetActive()
{
    ProjectSettings* record = CurrentProject();
    if (!record)
        return;
    entered_ = std::make_unique<ProjectSettings>();
    CopyProjectSettings(*record, *entered_, true, true, false, false, false);
    enteredProfile_ = ReadStyleProfile();
    // The kept picture belongs to one visit; a value from an earlier one could come from another
    // project.
    pictureFrameKept_.reset();
    layout_ = record->layoutType;
    LoadPanel();
    // This may alter the record without marking it. The snapshot below is therefore taken
    // afterwards, so the page's own adjustment does not count as an edit by the user.
    SettlePicture(*record);
    enteredFile_.reset();
    if (record->unchanged) {
        // The file is read along with the record because either can differ from the other without
        // an edit; SettleChanged compares against both.
        enteredFile_ = platform::ReadFileBytes(GetProjectFilePath(record->projectName));
        enteredRecord_ = EncodeProjectFile(*record, record->projectName, false).value_or(std::string());
    }
    ShowPanel();
    // Once a sample is loaded, the button already shows its picture, so the image file is not read
    // again on every visit.
    if (!sample_.HasSample())
        ShowRecordBackgroundImage(*record);
    FillControls();
    // The sample is made once control is back in the event loop, when the page has been laid out
    // and sampleFrame_ has its real size.
    QTimer::singleShot(0, this, &CStylePage::DeferredCreate);
}

// Moves on only after the values are checked and stored. The question about lost fixes comes last,
// since it compares the stored record with what the photos were framed with.
bool CStylePage::OnWizardNext()
{
    if (!CheckNumbers())
        return false;
    ReadControls();
    const bool fits = CheckSizes();
    if (fits)
        SavePanel();
    const ProjectSettings* record = CurrentProject();
    if (!fits || !record)
        return false;
    // Asked for the picture frame layout when either side is too large. On a mat of 1024 x 768, a
    // picture of 1100 x 500 brings the question up, while one of exactly 1024 x 768 does not.
    if (layout_ == kLayoutPictureFrame &&
        (record->pictureX > record->resolutionX || record->pictureY > record->resolutionY) &&
        platform::MessageBox("The picture is bigger than the mat. Do you want to continue?", {},
                             platform::MB_YESNO) != platform::IDYES)
        return false;
    return mayDropFixes();
}

// Returns true when Step 4 may frame the photos again: there are no fixes, none would be lost, or
// the user agrees. On a refusal the page goes back to the settings it was entered with and the
// user stays on it.
bool CStylePage::mayDropFixes()
{
    ProjectSettings* record = CurrentProject();
    if (!record || record->fixedFiles.empty())
        return true;
    const bool losesFixes = std::any_of(record->fixedFiles.begin(), record->fixedFiles.end(), [&](const std::string& file) {
        const auto made = record->framedWith.find(file);
        // A fixed file counts only if it is known what it was framed with and that differs from
        // the present record. One changed file is enough to ask.
        return made != record->framedWith.end() && !FramedAlike(made->second, *record);
    });
    if (!losesFixes
        || platform::MessageBox("The photos are framed again in Step 4 with the changed settings, and fixes made to "
                                "them there are lost. Do you want to continue?",
               {}, platform::MB_YESNO | platform::MB_ICONQUESTION)
            == platform::IDYES)
        return true;
    // No: the photos keep the style they were framed with, and the page shows it again. The
    // profile gets back what it held too, so the next new project does not start with the
    // refused style.
    if (entered_) {
        // The flag is carried across the copy, so that taking settings back does not by itself
        // decide whether the project needs saving. SettleChanged then clears the mark if the
        // record is as it was on entry.
        const int unchanged = record->unchanged;
        CopyProjectSettings(*entered_, *record, true, true, false, false, false);
        record->unchanged = unchanged;
        SettleChanged();
        // The kept picture came from the changes just refused, so it must not be offered for the
        // restored layout.
        pictureFrameKept_.reset();
        RestoreStyleProfile(enteredProfile_);
        // From here the page is rebuilt as on entry: the layout first, because loading and
        // enabling depend on it, then the panel's members, the controls and the sample.
        layout_ = record->layoutType;
        LoadPanel();
        ShowPanel();
        FillControls();
        RenderPreview();
    }
    return false;
}

bool CStylePage::OnWizardBack()
{
    // A value the page refuses keeps the user on the page to put it right.
    if (!CheckNumbers())
        return false;
    ReadControls();
    if (CheckSizes())
        SavePanel();
    return true;
}

// Closing stores the shown values in the same way as going back, so they are in the record before
// the project is offered for saving.
bool CStylePage::OnQueryCancel()
{
    return OnWizardBack();
}

bool CStylePage::KeepShownValues()
{
    return OnWizardBack();
}

// Makes the sample window if there is none, loads the sample at the frame's size and draws it. It
// runs after each activation and again from RemakePreview, so the window is created only when
// missing while the sample is loaded on every call.
void CStylePage::DeferredCreate()
{
    if (!preview_) {
        preview_ = new CBitmapCtrl(this);
        // The frame's geometry is relative to its group box, and mapTo shifts it into the page's
        // coordinates, because the preview is a child of the page.
        preview_->Create(sampleFrame_->geometry().translated(sampleFrame_->parentWidget()->mapTo(this, QPoint())), this);
        // A sample smaller than the window sits in its middle, not in a corner.
        preview_->SetCentered(true);
        preview_->show();
    }
    if (const ProjectSettings* record = CurrentProject())
        sample_.LoadSample(record->workingFileList, sampleFrame_->width(), sampleFrame_->height());
    RenderPreview();
}

void CStylePage::resizeEvent(QResizeEvent* event)
{
    CMyPage::resizeEvent(event);
    RemakePreview();
}

bool CStylePage::eventFilter(QObject* watched, QEvent* event)
{
    // A frame of the size the sample was last placed at needs nothing: the page's own resize
    // has made the sample anew already.
    if (watched == sampleFrame_ && event->type() == QEvent::Resize && sampleFrame_->size() != placedRect_.size())
        RemakePreview();
    return CMyPage::eventFilter(watched, event);
}

// The sample is loaded for one size of the frame, so a new size needs a new window and a new
// sample. Before DeferredCreate has run once there is no window, and resizes during the first
// layout cost nothing.
void CStylePage::RemakePreview()
{
    if (!preview_)
        return;
    delete preview_;
    // The pointer is cleared because DeferredCreate creates a window only when it finds null here.
    preview_ = nullptr;
    DeferredCreate();
}

// Covers the whole frame with the preview and remembers that rectangle. eventFilter compares its
// size with the frame's, so it has to be updated with every placement.
void CStylePage::PlacePreviewWindow()
{
    placedRect_ = QRect(sampleFrame_->mapTo(this, QPoint()), sampleFrame_->size());
    preview_->setGeometry(placedRect_);
}

// Draws the sample with the record's present settings. It reads the record and not the page's
// members, so changes must be saved before it is called.
void CStylePage::RenderPreview()
{
    const ProjectSettings* record = CurrentProject();
    if (!sample_.HasSample() || !preview_ || !record)
        return;
    // The last drawing shrank the preview to the size of its picture, so it is spread over the
    // full frame again before the new size is worked out.
    PlacePreviewWindow();
    std::unique_ptr<CImageDoc> framed;
    switch (sample_.Render(*record, placedRect_.width(), placedRect_.height(), framed)) {
    case StyleSample::kFramed: {
        const platform::SIZE size = framed->GetImage()->GetSize();
        // QRect's right() and bottom() name the last pixel inside, while this RECT ends one past
        // it. A frame at left 10 with width 200 has right() 209, and the edge passed on is 210.
        const platform::RECT placed { placedRect_.left(), placedRect_.top(), placedRect_.right() + 1,
                                      placedRect_.bottom() + 1 };
        const platform::RECT at = PlacePreview(placed, size.cx, size.cy);
        preview_->setGeometry(at.left, at.top, at.right - at.left, at.bottom - at.top);
        preview_->ShowImage(QPixmap::fromImage(CreateBitmap(*framed->GetImage())));
        // The page takes ownership of the framed document here, which frees the one from the
        // previous drawing.
        framed_ = std::move(framed);
        break;
    }
    case StyleSample::kFramingFailed:
        // The old picture is removed, because it would show settings that are no longer the chosen
        // ones.
        preview_->ShowImage(QPixmap());
        framed_.reset();
        break;
    default: break; // the last picture stays
    }
}

} // namespace app
