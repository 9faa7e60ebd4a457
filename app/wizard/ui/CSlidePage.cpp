// The slideshow page: how the show plays, its background colour and its shortcut.
#include "app/wizard/ui/CSlidePage.h"

#include "app/image/resstring.h"
#include "app/res/resource.h"
#include "app/shell/ui/ColorSwatch.h"
#include "app/wizard/OutputWriter.h"
#include "platform/profile.h"
#include "platform/ui/colorpages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace app {

namespace {

// The control's resource number, as text, is the object name, so a widget can be found with
// findChild by the same number the resources use.
QString id(unsigned controlId)
{
    return QString::number(controlId);
}

} // namespace

// Only the widgets and their grid are made here. The checks, the effect and the colour get their
// values later from DoPageDataExchange(false).
CSlidePage::CSlidePage()
    : COutputPage({res::IDD_SLIDESHOW, res::IDS_SLIDESHOW_TITLE, res::IDS_SLIDESHOW_SUBTITLE, "Create",
                   "Select or enter an output folder", "Enter output folder first", true, false, 1,
                   "There are no photos to show in the slide show. Add photos in Step 2 (Add Photos) first."})
{
    loop_ = NewCheckBox("Loop", res::IDC_SLIDE_LOOP);
    random_ = NewCheckBox("Random", res::IDC_SLIDE_RANDOM);
    fadeIn_ = NewCheckBox("Fade-in", res::IDC_SLIDE_FADE_IN);
    effect_ = NewCheckBox("Animation effect", res::IDC_SLIDE_EFFECT);
    effectList_ = new QComboBox;
    effectList_->setObjectName(id(res::IDC_SLIDE_EFFECT_LIST));
    effectList_->addItems({"Random", "Spin", "Vortex", "ScatterGather", "Spike", "Fireworks"});
    // Adding items to an empty combo box selects the first one. Clearing that keeps "none chosen"
    // (-1) distinct from entry 0, "Random".
    effectList_->setCurrentIndex(-1);
    colorButton_ = new CColorSwatch(res::IDC_SLIDE_COLOR, QSize(48, 22));
    connect(colorButton_, &QAbstractButton::clicked, this, [this] { OnColor(); });
    shortcut_ = NewCheckBox("Create a shortcut to the player ", res::IDC_SHORTCUT);
    // The clicked signal comes from the user and not from setChecked, so filling the page does not
    // run OnShortcut.
    connect(shortcut_, &QCheckBox::clicked, this, [this] { OnShortcut(); });
    desktop_ = NewCheckBox("On the Desktop", res::IDC_SHORTCUT_DESKTOP);

    auto* grid = new QGridLayout;
    grid->addWidget(loop_, 0, 0);
    grid->addWidget(random_, 0, 1);
    grid->addWidget(fadeIn_, 1, 0);
    grid->addWidget(effect_, 2, 0);
    grid->addWidget(effectList_, 2, 1);
    auto* colorLabel = new QLabel("Background color:");
    grid->addWidget(colorLabel, 3, 0);
    grid->addWidget(colorButton_, 3, 1, Qt::AlignLeft);
    grid->addWidget(shortcut_, 4, 0);
    grid->addWidget(desktop_, 4, 1);
    grid->setColumnStretch(2, 1);
    body()->addLayout(grid);
}

void CSlidePage::LoadPageMembers(const ProjectSettings& record)
{
    loop = record.toLoop;
    random = record.toRandom;
    fadeIn = record.toFadeIn;
    effect = record.toEffect;
    effectIndex = record.toIEffect;
    backgroundColor = record.toColor;
    shortcut = record.toShortcut;
    desktop = record.toDesktop;
}

// Every option is written twice, through Store into the project record and into the "To" section
// of the profile. A new option needs a line in both lists and one in LoadPageMembers, or its value
// is lost on the way in or out.
void CSlidePage::SavePageMembers(ProjectSettings& record)
{
    Store(record, record.toLoop, loop);
    Store(record, record.toRandom, random);
    Store(record, record.toFadeIn, fadeIn);
    Store(record, record.toEffect, effect);
    Store(record, record.toIEffect, effectIndex);
    Store(record, record.toColor, backgroundColor);
    Store(record, record.toShortcut, shortcut);
    Store(record, record.toDesktop, desktop);
    platform::WriteProfileInt("To", "loop", loop);
    platform::WriteProfileInt("To", "random", random);
    platform::WriteProfileInt("To", "fadein", fadeIn);
    platform::WriteProfileInt("To", "effect", effect);
    platform::WriteProfileInt("To", "ieffect", effectIndex);
    platform::WriteProfileInt("To", "color", backgroundColor);
    platform::WriteProfileInt("To", "shortcut", shortcut);
    platform::WriteProfileInt("To", "desktop", desktop);
}

// The saving half leaves out backgroundColor: the swatch only displays it, and OnColor writes the
// member directly.
bool CSlidePage::DoPageDataExchange(bool save)
{
    if (save) {
        loop = loop_->isChecked();
        random = random_->isChecked();
        fadeIn = fadeIn_->isChecked();
        effect = effect_->isChecked();
        effectIndex = effectList_->currentIndex();
        shortcut = shortcut_->isChecked();
        desktop = desktop_->isChecked();
        return true;
    }
    loop_->setChecked(loop);
    random_->setChecked(random);
    fadeIn_->setChecked(fadeIn);
    effect_->setChecked(effect);
    // An index outside the list shows as no choice. With six entries, 6 or -1 both select nothing,
    // and the next save reads -1 back.
    effectList_->setCurrentIndex(effectIndex >= 0 && effectIndex < effectList_->count() ? effectIndex : -1);
    shortcut_->setChecked(shortcut);
    desktop_->setChecked(desktop);
    colorButton_->SetColor(backgroundColor);
    return true;
}

// OnShortcut follows clicks alone, so the state of the desktop check has to be set once here from
// the loaded value.
void CSlidePage::PageSetActive()
{
    desktop_->setEnabled(shortcut != 0);
}

void CSlidePage::OnShortcut()
{
    DoDataExchange(true);
    desktop_->setEnabled(shortcut != 0);
}

// The other controls are read into their members before the dialog opens. When the dialog is
// cancelled the function returns before backgroundColor or the swatch is touched; otherwise both
// take the same 0x00BBGGRR value.
void CSlidePage::OnColor()
{
    DoDataExchange(true);
    platform::COLORREF color = platform::COLORREF(backgroundColor);
    if (!platform::AskForColor(this, color, QString::fromStdString(LoadResString(res::IDS_SELECT_COLOR))))
        return;
    backgroundColor = int(color);
    colorButton_->SetColor(backgroundColor);
}

void CSlidePage::OnRunCompleted()
{
    OfferToPlay("Tessaline has finished creating the slide show. What do you want to do next?", kPlayerFileName);
}

} // namespace app
