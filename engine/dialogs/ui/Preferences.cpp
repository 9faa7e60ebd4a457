// The Preferences sheet and its four pages.
#include "engine/dialogs/ui/Preferences.h"

#include "engine/core/EngineSettings.h"
#include "engine/core/Utilities.h"
#include "engine/document/CEngineApp.h"
#include "engine/res/resource.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/pixel/scale.h"
#include "engine/ui/CImageMapView.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CImageViewIndex.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/EngineWindows.h"
#include "engine/ui/FolderPicker.h"
#include "engine/ui/FrameDialogs.h"
#include "engine/ui/FrameMembers.h"
#include "platform/profile.h"
#include "platform/userdirs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace engine {

namespace {

// Builds the modal sheet of settings pages and carries values between its controls and the
// program's shared settings. A page reads the settings while it is built or in OnInitDialog, lets
// the user change its controls and its own colour copies, and stores them back in OnOK, partly in
// the profile too. The General page finds its check boxes by object name, a numeric id written as
// text, so the ids used for building, loading and saving must agree. A frame command registered at
// program start opens the sheet.
constexpr int kFiltersLength = 999;
constexpr unsigned kSelectFolderTitle = 56;
constexpr unsigned kPreferencesCaption = 57;

QString ResText(unsigned id) { return QString::fromStdString(LoadResCString(id)); }

// The sizes are compared first because std::equal reads as many bytes of b as a has. The bytes go
// to tolower as unsigned char, since a negative value there is undefined. "*.JPG" and "*.jpg"
// count as the same.
bool SameWithoutCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// A button that shows its colour, one pixel larger than itself all round.
void ShowColour(QPushButton* button, platform::COLORREF colour)
{
    // The swatch leaves 4 pixels free on each side of the button, so a 100 x 30 button gets a 92 x
    // 22 swatch. A button without a size yet gets 40 x 16.
    QPixmap swatch(button->size().isEmpty() ? QSize(40, 16) : button->size() - QSize(8, 8));
    swatch.fill(QColor(platform::GetRValue(colour), platform::GetGValue(colour), platform::GetBValue(colour)));
    button->setIcon(QIcon(swatch));
    button->setIconSize(swatch.size());
}

// The system colour dialog started on the colour; true with the choice taken.
bool PickColour(QWidget* owner, platform::COLORREF& colour)
{
    const QColor chosen = QColorDialog::getColor(
        QColor(platform::GetRValue(colour), platform::GetGValue(colour), platform::GetBValue(colour)), owner);
    // A cancelled dialog returns an invalid colour; the caller's colour then stays as it was and
    // the button is not redrawn.
    if (!chosen.isValid())
        return false;
    colour = platform::RGB(chosen.red(), chosen.green(), chosen.blue());
    return true;
}

// A click on the colour button opens the colour dialog on its colour and shows the choice.
void ConnectColourButton(QWidget* page, QPushButton* button, platform::COLORREF& colour)
{
    // The handler keeps a reference to the colour, not a copy, so the variable must live as long
    // as the page. With the page as context, Qt drops the connection when the page is destroyed.
    QObject::connect(button, &QPushButton::clicked, page, [page, button, &colour] {
        if (PickColour(page, colour))
            ShowColour(button, colour);
    });
}

// The order of the entries matters: pages load and save a list by its current index, so moving an
// entry changes what an already stored number means.
QComboBox* List(QWidget* parent, int id, std::initializer_list<QString> entries)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::number(id));
    for (const QString& entry : entries)
        list->addItem(entry);
    return list;
}

// Any change of the page's controls marks it modified.
void MarkOnChanges(CPropertyPage& page)
{
    // The search covers the controls that exist at the time of the call, at any depth, so a page
    // must call this after building them. The signals chosen here come from the user: setChecked,
    // setText and setCurrentIndex do not raise them, so loading values through those calls leaves
    // the page unmarked.
    for (auto* box : page.findChildren<QAbstractButton*>())
        QObject::connect(box, &QAbstractButton::clicked, &page, [&page] { page.SetModified(); });
    for (auto* edit : page.findChildren<QLineEdit*>())
        QObject::connect(edit, &QLineEdit::textEdited, &page, [&page] { page.SetModified(); });
    for (auto* list : page.findChildren<QComboBox*>())
        QObject::connect(list, &QComboBox::activated, &page, [&page] { page.SetModified(); });
}

// Keeps the "Options" section name in one place for the integer settings that OnOK of the General
// page stores.
void WriteOption(const char* key, int value) { platform::WriteProfileInt("Options", key, value); }

} // namespace

// The one instance is created on the first call and lives until the program ends. Callers get a
// reference, so what the General page stores is seen by the next reader.
GeneralOptions& GetGeneralOptions()
{
    static GeneralOptions options;
    return options;
}

// ---- General ----

CShowOptions::CShowOptions(QWidget* parent)
    : CPropertyPage("General", 3740, parent)
    , folder_(new QLineEdit(this))
    , filters_(new QLineEdit(this))
    , minutes_(new QSpinBox(this))
{
    auto* layout = new QVBoxLayout(this);
    auto* startup = new QGroupBox("Startup", this);
    auto* startupLayout = new QGridLayout(startup);
    // Check creates the box as a child of the page, and adding it to this layout moves it under
    // the group box. Later lookups still find it because findChild searches through nested
    // children.
    startupLayout->addWidget(Check(1253, "When starting, do partial &expanding in folder window", true), 0, 0, 1, 2);
    startupLayout->addWidget(Check(1341, "When starting, &always open the following folder first"), 1, 0, 1, 2);
    folder_->setObjectName("1306");
    startupLayout->addWidget(folder_, 2, 0);
    auto* browse = new QPushButton("...", this);
    browse->setObjectName("1018");
    browse->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    startupLayout->addWidget(browse, 2, 1);
    startupLayout->addWidget(Check(1339, "When selecting an item in Folder Window, do single e&xpanding", true), 3, 0);
    startupLayout->addWidget(Check(1254, "Allow only one Image Quillory &running"), 4, 0, 1, 2);
    startupLayout->addWidget(Check(1256, "&Load on Windows startup"), 5, 0, 1, 2);
    layout->addWidget(startup);
    auto* icons = new QGroupBox("Icon", this);
    auto* iconLayout = new QVBoxLayout(icons);
    iconLayout->addWidget(Check(1257, "Create Icon on &Desktop"));
    iconLayout->addWidget(Check(1258, "Create Icon in Start &Menu"));
    layout->addWidget(icons);
    auto* exit = new QGroupBox("Exit", this);
    auto* exitLayout = new QVBoxLayout(exit);
    exitLayout->addWidget(Check(1351, "Clear all &history when exit"));
    layout->addWidget(exit);
    // The first entry spells out std::pair so that the list's type can be deduced; the bare braces
    // after it then convert to the same pair of an int and a text pointer. The last argument hides
    // these boxes.
    for (auto [id, text] : { std::pair { 1380, "Rel&oad files on startup" }, { 1008, "Dra&g-and-drop text editing" },
             { 1012, "Reload last pro&ject on startup" }, { 1009, "A&utomatic reload of externally modified files" },
             { 1014, "Remem&ber last text editing position" }, { 1010, "Notif&y file changes" } })
        layout->addWidget(Check(id, text, true));
    layout->addWidget(Check(1056, "&No splash screen"));
    auto* filterRow = new QGridLayout;
    filterRow->addWidget(new QLabel("Filters:", this), 0, 0);
    filters_->setObjectName("1373");
    // Longer text is cut by the edit itself, so OnOK never receives more than 999 characters of
    // filters.
    filters_->setMaxLength(kFiltersLength);
    filterRow->addWidget(filters_, 0, 1);
    auto* reset = new QPushButton("Reset", this);
    reset->setObjectName("48147");
    filterRow->addWidget(reset, 0, 2);
    filterRow->addWidget(Check(1603, "Auto Save in every:"), 1, 0);
    minutes_->setObjectName("1355");
    minutes_->setRange(1, 100);
    filterRow->addWidget(minutes_, 1, 1);
    filterRow->addWidget(new QLabel("minutes", this), 1, 2);
    layout->addLayout(filterRow);
    connect(browse, &QPushButton::clicked, this, &CShowOptions::OnBrowse);
    connect(reset, &QPushButton::clicked, this, &CShowOptions::OnReset);
    // Comes after the last control is added, since controls created later would not be connected.
    // Browse and Reset change their edits through setText, which raises no textEdited; it is the
    // click on the button that marks the page.
    MarkOnChanges(*this);
    // The arrows of a spin box change its value without a textEdited from its inner edit, so its
    // value is watched separately.
    connect(minutes_, &QSpinBox::valueChanged, this, [this] { SetModified(); });
}

// The id becomes the object name by which OnInitDialog and OnOK look the box up. A hidden box
// still exists and holds its state, so a setting such as 1253 passes through the sheet unchanged.
// Leaving such a box out instead would make those lookups return null, which they do not test.
QCheckBox* CShowOptions::Check(int id, const char* text, bool hidden)
{
    auto* box = new QCheckBox(text, this);
    box->setObjectName(QString::number(id));
    if (hidden)
        box->setVisible(false);
    return box;
}

void CShowOptions::OnInitDialog()
{
    const EngineSettings& s = GetEngineSettings();
    const GeneralOptions& g = GetGeneralOptions();
    // The result of findChild is used untested, so each id passed here needs a box made by Check
    // in the constructor. The ticks for startup and the two shortcuts come from asking the system
    // state, not from stored settings.
    auto set = [this](int id, bool on) { findChild<QCheckBox*>(QString::number(id))->setChecked(on); };
    set(1256, IsInStartup());
    set(1257, HasDesktopShortcut());
    set(1258, HasStartMenuShortcut());
    set(1253, s.startPartial);
    set(1341, s.startInFolder);
    set(1339, g.singleExpand);
    set(1254, g.oneInstance);
    set(1351, s.clearHistory);
    set(1380, s.reloadFiles);
    set(1012, s.reloadLastProject);
    set(1009, s.autoReload);
    set(1010, s.notifyChange);
    set(1603, s.autoSave);
    // The user's pictures folder (the home folder without one) is opened first by default.
    const std::string pictures = platform::GetUserDirectory("PICTURES");
    folder_->setText(QString::fromStdString(platform::GetProfileString("Options", "Default Dir", pictures)));
    set(1056, platform::GetProfileInt("APP", "Show Splash Screen", 1) == 0);
    filters_->setText(QString::fromStdString(s.fileFilters));
    // Brings a stored value into the range of the spin box: 0 becomes 1 and 250 becomes 100.
    minutes_->setValue(std::clamp(s.autoSaveMinutes, 1, 100));
}

void CShowOptions::OnBrowse()
{
    const std::string chosen
        = PickFolder(this, LoadResCString(kSelectFolderTitle), folder_->text().toStdString(), false);
    // An empty result means that no folder was chosen, and the text already in the edit is kept.
    if (!chosen.empty())
        folder_->setText(QString::fromStdString(chosen));
}

// Changes just the text in the edit; the stored filters follow when OnOK runs.
void CShowOptions::OnReset() { filters_->setText(ResText(res::IDS_OPEN_FILE_PATTERNS)); }

// No entry is refused here, as the controls limit their own input: the minutes to 1 to 100 and the
// filters by length.
bool CShowOptions::OnKillActive() { return true; }

void CShowOptions::OnOK()
{
    EngineSettings& s = GetEngineSettings();
    GeneralOptions& g = GetGeneralOptions();
    // Gives 1 or 0 rather than a bool, the form in which the options are later written to the
    // profile as integers.
    auto on = [this](int id) { return findChild<QCheckBox*>(QString::number(id))->isChecked() ? 1 : 0; };
    s.startPartial = on(1253);
    s.startInFolder = on(1341);
    g.oneInstance = on(1254);
    g.singleExpand = on(1339);
    s.clearHistory = on(1351);
    s.reloadFiles = on(1380);
    s.autoReload = on(1009);
    s.notifyChange = on(1010);
    s.reloadLastProject = on(1012);
    s.autoSave = on(1603);
    // The interval and the auto save flag must be in the shared settings before
    // AutoSaveSettingsChanged is called further down, because that call takes no arguments.
    s.autoSaveMinutes = minutes_->value();
    // Removing a shortcut that is not there does nothing.
    if (on(1257))
        AddDesktopShortcut();
    else if (HasDesktopShortcut())
        RemoveDesktopShortcut();
    if (on(1258))
        AddStartMenuShortcut();
    else if (HasStartMenuShortcut())
        RemoveStartMenuShortcut();
    if (on(1256))
        AddToStartup();
    else if (IsInStartup())
        RemoveFromStartup();
    // The folder is stored when the option to open it is ticked. With the box clear, an edited
    // path is dropped and the profile keeps the earlier one.
    if (s.startInFolder)
        platform::WriteProfileString("Options", "Default Dir", folder_->text().toStdString());
    const std::string filters = filters_->text().toStdString();
    // A change of letter case alone counts as no change: nothing is written and the hook stays
    // quiet.
    if (!SameWithoutCase(filters, s.fileFilters)) {
        // The setting and the profile are both updated before the hook runs, so a listener reading
        // either gets the new filters. The hook may be empty, hence the test before the call.
        s.fileFilters = filters;
        platform::WriteProfileString("APP", "filters", filters);
        if (FileFiltersChangedHook())
            FileFiltersChangedHook()();
    }
    WriteOption(kAutoSaveKey, s.autoSave);
    WriteOption("Auto Save Time", s.autoSaveMinutes);
    // Pictures open now save by the new settings from here on, not only those opened later.
    CImageObjectView::AutoSaveSettingsChanged();
    WriteOption("Start Partial", s.startPartial);
    WriteOption("Start C:", s.startInFolder);
    WriteOption("One Instance", g.oneInstance);
    WriteOption("Clear History", s.clearHistory);
    WriteOption("Reload", s.reloadFiles);
    WriteOption("Single Expand", g.singleExpand);
    WriteOption("Auto Reload", s.autoReload);
    WriteOption("Notify Change", s.notifyChange);
    WriteOption("Last Project", s.reloadLastProject);
    // The box says "No splash screen" while the key says to show it, so the value is inverted:
    // ticked writes 0. OnInitDialog inverts it back, and a missing key counts as 1, which leaves
    // the box clear.
    platform::WriteProfileInt("APP", "Show Splash Screen", on(1056) ? 0 : 1);
}

// ---- Image Editor ----

CImageOptionPage::CImageOptionPage(QWidget* parent)
    : CPropertyPage("Image Editor", 30213, parent)
    , gridColour1(GetEngineSettings().transparencyColor1)
    , gridColour2(GetEngineSettings().transparencyColor2)
{
    auto* layout = new QVBoxLayout(this);
    auto* monitor = new QGroupBox("8-Bit Monitor", this);
    auto* monitorLayout = new QGridLayout(monitor);
    // Radio buttons with the same parent exclude one another. The dithering pair belongs to this
    // group box and the undo pair to its own, so a choice in one leaves the other alone.
    dither_[0] = new QRadioButton("&No dithering", monitor);
    dither_[0]->setObjectName("980");
    dither_[1] = new QRadioButton("&Dithering", monitor);
    dither_[1]->setObjectName("982");
    monitorLayout->addWidget(dither_[0], 0, 0);
    monitorLayout->addWidget(dither_[1], 1, 0);
    monitorLayout->addWidget(new QLabel("&Palette:", monitor), 0, 1);
    palette_ = List(monitor, 1378, { ResText(65502), ResText(65503), ResText(65504) });
    monitorLayout->addWidget(palette_, 1, 1);
    layout->addWidget(monitor);
    auto* display = new QGroupBox("Display", this);
    auto* displayLayout = new QGridLayout(display);
    displayLayout->addWidget(new QLabel("Trasparency grid colors:", display), 0, 0);
    colour1_ = new QPushButton(display);
    colour1_->setObjectName("1403");
    colour2_ = new QPushButton(display);
    colour2_->setObjectName("1405");
    displayLayout->addWidget(colour1_, 0, 1);
    displayLayout->addWidget(colour2_, 0, 2);
    displayLayout->addWidget(new QLabel("Interpolation:", display), 1, 0);
    // OnOK stores the index of the chosen entry and hands the same number to the scaling code, so
    // these three must keep their order although their resource ids are not in sequence.
    interpolation_ = List(display, 1388, { ResText(52852), ResText(65532), ResText(52853) });
    displayLayout->addWidget(interpolation_, 1, 1, 1, 2);
    displayLayout->addWidget(new QLabel("Display mode:", display), 2, 0);
    displayMode_ = List(display, 1389, { ResText(8723), ResText(8724) });
    displayLayout->addWidget(displayMode_, 2, 1, 1, 2);
    layout->addWidget(display);
    auto* undo = new QGroupBox("Undo", this);
    auto* undoLayout = new QGridLayout(undo);
    undoMode_[0] = new QRadioButton("Unlimited Undo", undo);
    undoMode_[0]->setObjectName("983");
    undoMode_[1] = new QRadioButton("Undo level:", undo);
    undoMode_[1]->setObjectName("981");
    undoLevels_ = new QSpinBox(undo);
    undoLevels_->setObjectName("1365");
    undoLevels_->setRange(0, 100);
    undoLayout->addWidget(undoMode_[0], 0, 0);
    undoLayout->addWidget(undoMode_[1], 1, 0);
    undoLayout->addWidget(undoLevels_, 1, 1);
    layout->addWidget(undo);
    // The dialog changes the page's own colour, not the shared setting; OnOK copies it over. Until
    // then a new choice shows on the button alone.
    ConnectColourButton(this, colour1_, gridColour1);
    ConnectColourButton(this, colour2_, gridColour2);
    MarkOnChanges(*this);
}

void CImageOptionPage::OnInitDialog()
{
    const EngineSettings& s = GetEngineSettings();
    undoLevels_->setValue(std::clamp(s.undoLevels, 0, 100));
    // Any non-zero setting selects the second button. Checking one clears the other, so no
    // separate uncheck is needed.
    dither_[s.ditherDisplay ? 1 : 0]->setChecked(true);
    undoMode_[s.undoMode ? 1 : 0]->setChecked(true);
    palette_->setCurrentIndex(s.paletteType);
    interpolation_->setCurrentIndex(s.interpolation);
    displayMode_->setCurrentIndex(s.displayType);
    ShowColour(colour1_, gridColour1);
    ShowColour(colour2_, gridColour2);
}

void CImageOptionPage::OnOK()
{
    EngineSettings& s = GetEngineSettings();
    s.undoLevels = undoLevels_->value();
    s.ditherDisplay = dither_[1]->isChecked() ? 1 : 0;
    s.undoMode = undoMode_[1]->isChecked() ? 1 : 0;
    s.paletteType = palette_->currentIndex();
    s.transparencyColor1 = gridColour1;
    s.transparencyColor2 = gridColour2;
    // A COLORREF fills the low 24 bits, white being 0x00FFFFFF or 16777215, so the cast to int
    // does not turn negative.
    platform::WriteProfileInt("trans", "color1", static_cast<int>(gridColour1));
    platform::WriteProfileInt("trans", "color2", static_cast<int>(gridColour2));
    // A combo box with nothing selected reports -1, which can happen when the loaded index was out
    // of range. It is stored as 0, the first entry.
    s.displayType = std::max(0, displayMode_->currentIndex());
    platform::WriteProfileInt("display", "type", s.displayType);
    s.interpolation = std::max(0, interpolation_->currentIndex());
    platform::WriteProfileInt(LoadResCString(res::IDS_DEFAULT_SECTION), "interpolation", s.interpolation);
    // The list's entries stand in the order of the scaling's own codes.
    ScaleInterpolation = s.interpolation;
}

// ---- Rulers and Grid ----

CImageOptionPage2::CImageOptionPage2(QWidget* parent)
    : CPropertyPage("Rulers and Grid", 30326, parent)
    , gridColour(GetEngineSettings().gridColor)
{
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGroupBox("Grid", this);
    auto* gridLayout = new QGridLayout(grid);
    auto* show = new QCheckBox("Grid", grid);
    show->setObjectName("1512");
    gridLayout->addWidget(show, 0, 0);
    gridLayout->addWidget(new QLabel("Color:", grid), 1, 0);
    colour_ = new QPushButton(grid);
    colour_->setObjectName("1404");
    gridLayout->addWidget(colour_, 1, 1);
    gridLayout->addWidget(new QLabel("Style:", grid), 2, 0);
    style_ = List(grid, 1470, { ResText(65464), ResText(65470), ResText(65471) });
    gridLayout->addWidget(style_, 2, 1);
    gridLayout->addWidget(new QLabel("Gridline:", grid), 3, 0);
    lineSize_ = new QDoubleSpinBox(grid);
    lineSize_->setObjectName("1306");
    // The spin box holds the size to this range and to one decimal, also when a setting is loaded:
    // a stored 25.0 shows as 20.0, and OnOK then saves 20.0.
    lineSize_->setRange(0.1, 20.0);
    lineSize_->setSingleStep(0.1);
    lineSize_->setDecimals(1);
    gridLayout->addWidget(lineSize_, 3, 1);
    gridUnit_ = List(grid, 1471, { "pixels", "inches", "cm" });
    gridLayout->addWidget(gridUnit_, 3, 2);
    layout->addWidget(grid);
    auto* rulers = new QGroupBox("Rulers", this);
    auto* rulerLayout = new QGridLayout(rulers);
    rulerLayout->addWidget(new QLabel("Units:", rulers), 0, 0);
    rulerUnit_ = List(rulers, 1472, { "pixels", "inches", "cm" });
    rulerLayout->addWidget(rulerUnit_, 0, 1);
    layout->addWidget(rulers);
    ConnectColourButton(this, colour_, gridColour);
    MarkOnChanges(*this);
}

void CImageOptionPage2::OnInitDialog()
{
    const EngineSettings& s = GetEngineSettings();
    style_->setCurrentIndex(s.gridStyle);
    gridUnit_->setCurrentIndex(s.gridUnit);
    rulerUnit_->setCurrentIndex(s.rulerUnit);
    lineSize_->setValue(s.gridSize);
    ShowColour(colour_, gridColour);
}

void CImageOptionPage2::OnOK()
{
    EngineSettings& s = GetEngineSettings();
    s.gridSize = lineSize_->value();
    // As with the other lists, -1 for no selection becomes the first entry.
    s.gridStyle = std::max(0, style_->currentIndex());
    s.gridColor = gridColour;
    s.gridUnit = std::max(0, gridUnit_->currentIndex());
    s.rulerUnit = std::max(0, rulerUnit_->currentIndex());
    // The active view shows the new grid and rulers at once, whichever mode it shows.
    QtEngineWindowHost* host = EngineWindows();
    // There may be no window host, main frame or open document. Each step is tested in turn, and
    // the early return below then leaves the settings stored with nothing to redraw.
    CDockChildWnd* child = host && host->mainFrame() ? host->mainFrame()->ActiveDocumentFrame() : nullptr;
    QWidget* active = child ? child->activeView() : nullptr;
    if (!active)
        return;
    // A document frame can offer several views, so having one is not enough: it must also be the
    // active one. The current scroll position is passed on so that the rulers match the part of
    // the picture in view.
    if (CImageObjectView* view = child->view(); view && active == view) {
        view->update();
        view->UpdateRulers(0, view->m_ptScroll.x, view->m_ptScroll.y, 0, 0, 1);
    } else if (CImageMapView* map = child->mapView(); map && active == map) {
        map->update();
        map->UpdateRulers(0, map->m_ptScroll.x, map->m_ptScroll.y, 0, 0, 1);
    } else if (CImageViewIndex* index = child->imageViewIndex(); index && active == index) {
        index->UpdateRulers(0, index->m_ptScroll.x, index->m_ptScroll.y, 0, 0, 1);
    }
}

// ---- Image Comment ----

CShowCommentDlg::CShowCommentDlg(QWidget* parent)
    : CPropertyPage("Image Comment", 30296, parent)
    , comment_(new QPlainTextEdit(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Enter default comment for new image:", this));
    comment_->setObjectName("1355");
    // The stored comment wins; the resource text stands in while the profile has none. It is
    // loaded here in the constructor, as this page has no OnInitDialog of its own in this file.
    comment_->setPlainText(QString::fromStdString(
        platform::GetProfileString("comment", "string", LoadResCString(res::IDS_DEFAULT_COMMENT))));
    layout->addWidget(comment_);
}

void CShowCommentDlg::OnOK()
{
    // Writes the text even when it was not edited, so after the first OK the profile's text is
    // used in place of the resource default.
    platform::WriteProfileString("comment", "string", comment_->toPlainText().toStdString());
}

void RunPreferences(QWidget* owner)
{
    // The sheet lives on the stack and is the parent of its pages, so Qt deletes them with it when
    // this function returns. DoModal must therefore finish first, and no pointer to a page may be
    // kept afterwards.
    CPropertySheet sheet(ResText(kPreferencesCaption), owner);
    sheet.AddPage(new CShowOptions(&sheet));
    sheet.AddPage(new CImageOptionPage(&sheet));
    sheet.AddPage(new CImageOptionPage2(&sheet));
    sheet.AddPage(new CShowCommentDlg(&sheet));
    sheet.DoModal();
}

namespace {

// Adapts RunPreferences to the command table, whose handlers receive the main frame; the frame
// becomes the owner of the sheet.
void RunPreferencesCommand(CMainFrame& frame) { RunPreferences(&frame); }

// Registers command 41049 during static initialisation, before main runs. The comma expression
// drops the result of the call and yields true, giving the constant a value. Nothing reads that
// constant, which is why it is marked maybe_unused.
[[maybe_unused]] const bool kInstalled = (SetFrameDialogCommand(41049, { RunPreferencesCommand, nullptr }), true);

} // namespace

} // namespace engine
