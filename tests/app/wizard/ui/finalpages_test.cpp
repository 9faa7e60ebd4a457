// Step 6 driven as a user would: each project type ends on its own page, the pages fill from
// the project and store what the user set in the project and the profile, controls enable one
// another, and Finish refuses with the page's message until it can start.
#include "app/image/FileTypeTable.h"
#include "app/res/resource.h"
#include "app/shell/projectsession.h"
#include "app/shell/projectsettings.h"
#include "app/wizard/ui/CBrowsePage.h"
#include "app/wizard/ui/CMySheet.h"
#include "app/wizard/ui/CSendPage.h"
#include "app/wizard/ui/CSlidePage.h"
#include "app/wizard/ui/CToPage.h"

#include "../project_fixture.h"
#include "final_page_support.h"
#include "wizard_ui_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;
using namespace app;

namespace {

// Base for the final page tests. A test sets up record(), calls open(), then works on the page
// through control() and its short forms. The page belongs to the sheet that open() returns, so
// that sheet has to stay alive as long as the page is used.
class FinalStep : public ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        // Qt ends the program when a widget is built without an application object, so this runs
        // in SetUp, before a test body can open a sheet.
        TestApplication();
        BuildFileTypeTable();
    }
    // The sheet of the type, moved from the sequence step to its final page.
    std::unique_ptr<CMySheet> open(int type) { return OpenAtFinalPage(type, page); }
    // Controls are found by object name, which is the resource id in decimal. The result is null
    // when the page has no such child or when it is not a W, so a test can use it to ask whether a
    // control exists.
    template <class W> W* control(unsigned id) const { return page->findChild<W*>(QString::number(id)); }
    QCheckBox* check(unsigned id) const { return control<QCheckBox>(id); }
    QLineEdit* edit(unsigned id) const { return control<QLineEdit>(id); }
    // Selecting the old text first makes the typed keys replace it instead of joining it. The text
    // must not be empty: with no key to type, the old text would stay.
    void retype(unsigned id, const QString& text)
    {
        edit(id)->selectAll();
        QTest::keyClicks(edit(id), text);
    }
    // Goes through the real button, so a disabled one ignores the press just as it would for a
    // user.
    static void press(CMySheet& sheet, QWizard::WizardButton which) { sheet.button(which)->click(); }

    // Set by open() and replaced by each further call. It survives Back and Next, since the wizard
    // keeps its pages, but not the end of the sheet.
    COutputPage* page = nullptr;
};

} // namespace

TEST_F(FinalStep, EachProjectTypeEndsOnItsOwnPage)
{
    // What is expected for one project type. The two flags say whether the page has the folder
    // controls and the Preview button at all, not whether they are enabled.
    struct Case {
        int type;
        unsigned dialog;
        const char* title;
        const char* subtitle;
        const char* finish;
        bool folder;
        bool preview;
    };
    const Case cases[] = {
        {19871, 30351, "Step 6 of 6 - Send Photos", "Click 'Send' and select E-mail account", "Send", false, false},
        {19872, 134, "Step 6 of 6 - Export Photos", "Choose export folder", "Export", true, false},
        {19873, 30352, "Step 6 of 6 - Create Slideshow", "Choose output folder and customize slideshow", "Create",
         true, true},
        {19874, 30353, "Step 6 of 6 - Create Photo Browser", "Choose output folder and customize photo browser",
         "Create", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto sheet = open(c.type);
        // An assertion that ends the test, because the lines below go through the pointer.
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->dialogId(), c.dialog);
        EXPECT_EQ(page->title(), c.title);
        EXPECT_EQ(page->subTitle(), c.subtitle);
        EXPECT_EQ(sheet->button(QWizard::FinishButton)->text(), c.finish);
        EXPECT_TRUE(sheet->button(QWizard::FinishButton)->isVisible());
        EXPECT_TRUE(sheet->button(QWizard::FinishButton)->isEnabled());
        EXPECT_FALSE(sheet->button(QWizard::NextButton)->isVisible());
        EXPECT_TRUE(sheet->button(QWizard::BackButton)->isEnabled());
        // Comparing the null test with the flag checks both directions: the control must be there
        // for 19872 and must be absent for 19871.
        EXPECT_EQ(control<QComboBox>(res::IDC_OUTPUT_FOLDER) != nullptr, c.folder);
        EXPECT_EQ(control<QAbstractButton>(res::IDC_BROWSE_FOLDER) != nullptr, c.folder);
        EXPECT_EQ(control<QAbstractButton>(res::IDC_PREVIEW) != nullptr, c.preview);
        ASSERT_NE(check(res::IDC_RENAME_FILES), nullptr);
        ASSERT_NE(control<QProgressBar>(res::IDC_OUTPUT_PROGRESS), nullptr);
        SaveShot(*sheet, "final-page-" + std::to_string(c.type) + ".png");
    }
}

TEST_F(FinalStep, RenamingShowsTheProjectNameAndKeepsTheMaskWhileOff)
{
    record().projectName = "Trip";
    record().toRename = 0;
    auto sheet = open(19871);
    EXPECT_FALSE(check(res::IDC_RENAME_FILES)->isChecked());
    EXPECT_EQ(edit(res::IDC_RENAME_MASK)->text(), "Trip"); // no mask of its own

    retype(res::IDC_RENAME_MASK, "%f (%n)");
    press(*sheet, QWizard::BackButton); // renaming off: the mask is not taken
    EXPECT_EQ(sheet->currentId(), kSequencePageId);
    // Leaving by Back is what stores the page. Only the check itself went to the profile here:
    // "none" comes back because the mask's key was not written, while "rename" reads 0 and not the
    // fallback -1.
    EXPECT_EQ(record().renameMask, "");
    EXPECT_EQ(platform::GetProfileString("To", "rename mask", "none"), "none");
    EXPECT_EQ(platform::GetProfileInt("To", "rename", -1), 0);

    // The same page is entered again, so the pointer from open() still holds and the next Back
    // stores a second time.
    sheet->next();
    check(res::IDC_RENAME_FILES)->click();
    retype(res::IDC_RENAME_MASK, "%f (%n)");
    press(*sheet, QWizard::BackButton);
    EXPECT_EQ(record().toRename, 1);
    EXPECT_EQ(record().renameMask, "%f (%n)");
    EXPECT_EQ(platform::GetProfileString("To", "rename mask", ""), "%f (%n)");
    EXPECT_EQ(record().unchanged, 0);

    // Renaming on with the mask left as shown, the project's name: that is the default, kept
    // empty, so that the next project is named after itself.
    sheet->next();
    edit(res::IDC_RENAME_MASK)->selectAll();
    QTest::keyClicks(edit(res::IDC_RENAME_MASK), "Trip");
    press(*sheet, QWizard::BackButton);
    EXPECT_EQ(record().renameMask, "");
    // The fallback differs from the expected text on purpose: an empty result proves that the key
    // was written empty over "%f (%n)", where a missing key would give "none".
    EXPECT_EQ(platform::GetProfileString("To", "rename mask", "none"), "");
    ProjectSettings next;
    LoadProjectSettings(next, 0);
    next.projectName = "Big60";
    // The whole project is replaced and nothing is copied from the old one. The page shown next
    // must therefore have renaming on from the loaded settings, and "Big60" from the new name
    // because the mask is empty.
    record() = next;
    sheet->next();
    EXPECT_TRUE(check(res::IDC_RENAME_FILES)->isChecked());
    EXPECT_EQ(edit(res::IDC_RENAME_MASK)->text(), "Big60");
}

TEST_F(FinalStep, SlideshowSettingsComeFromTheProjectAndGoBackWithTheProfile)
{
    // The page fills from the project when it is entered, so these values have to be in place
    // before open().
    record().toLoop = 1;
    record().toRandom = 0;
    record().toFadeIn = 1;
    record().toEffect = 1;
    record().toIEffect = -1;
    record().toColor = 0x004080FF; // blue 0x40, green 0x80, red 0xFF
    record().toShortcut = 0;
    record().toDesktop = 1;
    record().outputFolder = "/tmp/shows";
    auto sheet = open(19873);
    EXPECT_TRUE(check(res::IDC_SLIDE_LOOP)->isChecked());
    EXPECT_FALSE(check(res::IDC_SLIDE_RANDOM)->isChecked());
    EXPECT_TRUE(check(res::IDC_SLIDE_FADE_IN)->isChecked());
    EXPECT_TRUE(check(res::IDC_SLIDE_EFFECT)->isChecked());
    auto* effects = control<QComboBox>(res::IDC_SLIDE_EFFECT_LIST);
    // An index of -1 is a combo box with nothing chosen, so a project without an effect shows an
    // empty choice even while the effect check is on.
    EXPECT_EQ(effects->currentIndex(), -1);
    EXPECT_EQ(effects->count(), 6);
    // The project stores the effect as its index in this list, not as its name, so a change in the
    // order would give saved projects another effect. This pins one entry, and the count above
    // pins the length.
    EXPECT_EQ(effects->itemText(3), "ScatterGather");
    EXPECT_EQ(control<QComboBox>(res::IDC_OUTPUT_FOLDER)->currentText(), "/tmp/shows");
    auto* color = control<QAbstractButton>(res::IDC_SLIDE_COLOR);
    const QImage swatch = color->grab().toImage();
    // QColor takes red first, while red is the lowest byte of the stored value: 0x004080FF has to
    // appear as (0xFF, 0x80, 0x40). Looking at two opposite corners shows that the colour reaches
    // the edges of the button.
    EXPECT_EQ(swatch.pixelColor(0, 0), QColor(0xFF, 0x80, 0x40));
    EXPECT_EQ(swatch.pixelColor(swatch.width() - 1, swatch.height() - 1), QColor(0xFF, 0x80, 0x40));

    // "On the Desktop" follows the shortcut check at once, both ways.
    QCheckBox* desktop = check(res::IDC_SHORTCUT_DESKTOP);
    // The project has toDesktop at 1, so the check is disabled without losing its value; the value
    // is still 1 when the page is stored below.
    EXPECT_FALSE(desktop->isEnabled());
    check(res::IDC_SHORTCUT)->click();
    EXPECT_TRUE(desktop->isEnabled());
    check(res::IDC_SHORTCUT)->click();
    EXPECT_FALSE(desktop->isEnabled());
    // The third click leaves the shortcut on (off, on, off, on), which is the 1 expected in
    // toShortcut after Back.
    check(res::IDC_SHORTCUT)->click();

    // The colour sheet offers its three pages; OK takes the colour picked on the named page.
    bool sheetSeen = false;
    // Has to be queued before the click below: the colour sheet is modal, so click() returns only
    // once it is closed, and this timer fires inside the sheet's own event loop. Queued
    // afterwards, nothing would close it.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // A failed assertion in the lambda leaves only the lambda. The flag lets the test itself
        // notice that the sheet did not appear.
        sheetSeen = true;
        EXPECT_EQ(dialog->windowTitle(), "Select Color");
        auto* tabs = dialog->findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->count(), 3);
        SaveShot(*dialog, "final-slideshow-color-sheet.png");
        // Accepted without picking another colour, so toColor must come back as the same
        // 0x004080FF.
        dialog->accept();
    });
    color->click();
    EXPECT_TRUE(sheetSeen);

    check(res::IDC_SLIDE_LOOP)->click();
    check(res::IDC_SLIDE_RANDOM)->click();
    effects->setCurrentIndex(5);
    press(*sheet, QWizard::BackButton);
    const ProjectSettings& saved = record();
    EXPECT_EQ(saved.toLoop, 0);
    EXPECT_EQ(saved.toRandom, 1);
    EXPECT_EQ(saved.toIEffect, 5);
    EXPECT_EQ(saved.toShortcut, 1);
    EXPECT_EQ(saved.toDesktop, 1);
    EXPECT_EQ(saved.toColor, 0x004080FF);
    const std::pair<const char*, int> keys[] = {{"loop", 0}, {"random", 1}, {"fadein", 1}, {"effect", 1},
                                                {"ieffect", 5}, {"color", 0x004080FF}, {"shortcut", 1},
                                                {"desktop", 1}};
    // The fallback -7 is none of the expected values, so a key that was not written fails instead
    // of passing by chance.
    for (const auto& [key, value] : keys)
        EXPECT_EQ(platform::GetProfileInt("To", key, -7), value) << key;
    EXPECT_EQ(platform::GetProfileString("To", "to", ""), "/tmp/shows");
}

TEST_F(FinalStep, PhotoBrowserBannerSizesAndTheirChecks)
{
    record().toBanner = 1;
    record().title = "Pictures";
    record().subtitle = "By Tessaline";
    // The numbers set here lie within their ranges (1 row is the lowest allowed), so a refusal
    // later in the test comes from the one value typed there.
    record().toColumns = 20;
    record().toRows = 1;
    record().toWidth = 640;
    record().toHeight = 480;
    record().toFlip = 1;
    record().toShortcut = 1;
    record().outputFolder = (root / "out").string();
    auto sheet = open(19874);
    // The cast is not checked at run time. It holds because type 19874 ends on a CBrowsePage.
    auto* browser = static_cast<CBrowsePage*>(page);
    EXPECT_TRUE(control<QRadioButton>(res::IDC_BANNER_TEXT)->isChecked());
    EXPECT_EQ(edit(res::IDC_BANNER_TITLE)->text(), "Pictures");
    EXPECT_EQ(edit(res::IDC_BANNER_SUBTITLE)->text(), "By Tessaline");
    EXPECT_EQ(edit(res::IDC_BROWSER_COLUMNS)->text(), "20");
    EXPECT_EQ(edit(res::IDC_BROWSER_HEIGHT)->text(), "480");
    EXPECT_TRUE(check(res::IDC_BROWSER_FLIP)->isChecked());
    EXPECT_TRUE(check(res::IDC_SHORTCUT_DESKTOP)->isEnabled());
    // No banner image: the built-in picture.
    EXPECT_EQ(control<QToolButton>(res::IDC_BANNER_BUTTON)->iconSize(), QSize(128, 128));

    // The text banner's controls are usable exactly with "Use Text".
    const unsigned textControls[] = {res::IDC_BANNER_TITLE, res::IDC_BANNER_SUBTITLE, res::IDC_BANNER_TITLE_LABEL,
                                     res::IDC_BANNER_SUBTITLE_LABEL};
    // "Use Text" is already on, and clicking a radio button that is on changes nothing, so the
    // image button has to be clicked first to see the controls switch.
    control<QRadioButton>(res::IDC_BANNER_IMAGE)->click();
    for (unsigned id : textControls)
        EXPECT_FALSE(control<QWidget>(id)->isEnabled()) << id;
    control<QRadioButton>(res::IDC_BANNER_TEXT)->click();
    for (unsigned id : textControls)
        EXPECT_TRUE(control<QWidget>(id)->isEnabled()) << id;

    // Numbers outside their ranges stop Finish with the range; nothing starts.
    struct Typed {
        unsigned id;
        const char* text;
        const char* message;
    };
    // The first three are one step outside their limits: 5 below 6, 11 above 10, 199 below 200.
    // "12x" stands for text that is no integer and gets the same kind of message.
    const Typed refused[] = {
        {res::IDC_BROWSER_COLUMNS, "5", "Columns: enter an integer between 6 and 1000."},
        {res::IDC_BROWSER_ROWS, "11", "Rows: enter an integer between 1 and 10."},
        {res::IDC_BROWSER_WIDTH, "199", "Width: enter an integer between 200 and 1500."},
        {res::IDC_BROWSER_HEIGHT, "12x", "Height: enter an integer between 200 and 1500."},
    };
    for (const Typed& typed : refused) {
        messages.clear();
        const QString before = edit(typed.id)->text();
        retype(typed.id, typed.text);
        press(*sheet, QWizard::FinishButton);
        EXPECT_EQ(messages, std::vector<std::string>{typed.message}) << typed.text;
        EXPECT_EQ(browser->runState, COutputPage::kIdle);
        // The good value goes back in, so that the next round fails on its own field and yields
        // exactly one message.
        retype(typed.id, before);
    }

    // Typed while the text banner is chosen, since the image choice below disables this edit. The
    // ampersand and the quotes must reach the project and the profile unchanged.
    retype(res::IDC_BANNER_TITLE, "Our & \"Trip\"");
    // An image banner needs its image, before Finish and before Preview.
    control<QRadioButton>(res::IDC_BANNER_IMAGE)->click();
    const std::function<void()> starts[] = {[&] { press(*sheet, QWizard::FinishButton); },
                                            [&] { control<QAbstractButton>(res::IDC_PREVIEW)->click(); }};
    for (const auto& start : starts) {
        messages.clear();
        start();
        EXPECT_EQ(messages, std::vector<std::string>{"Click on the Image button to select an image file"});
        EXPECT_EQ(browser->runState, COutputPage::kIdle);
    }

    // A file that is no known image, or does not load, is reported and the built-in picture stays.
    const fs::path notImage = root / "notes.txt";
    std::ofstream(notImage) << "text";
    const fs::path brokenImage = root / "broken.png";
    std::ofstream(brokenImage) << "not a png";
    // Two ways to fail with one message: the first file's extension is no image type, the second
    // has a PNG name but content that does not decode.
    for (const fs::path& file : {notImage, brokenImage}) {
        messages.clear();
        browser->bannerImage = file.string();
        browser->ShowBannerImage(true);
        EXPECT_EQ(messages, std::vector<std::string>{"Failed to load " + file.string()});
        EXPECT_EQ(control<QToolButton>(res::IDC_BANNER_BUTTON)->iconSize(), QSize(128, 128));
    }
    // A real one shows at its own size, its white see-through.
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::white);
    logo.setPixelColor(5, 5, Qt::red);
    const fs::path logoFile = root / "logo.png";
    ASSERT_TRUE(logo.save(QString::fromStdString(logoFile.string())));
    // Chosen with the button: the open dialog starts in the remembered folder with the
    // remembered filter, and remembers the new ones.
    platform::WriteProfileString("open", "folder", root.string());
    messages.clear();
    QString startFolder;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Get File Name");
        startFolder = dialog->directory().absolutePath();
        dialog->selectNameFilter(dialog->nameFilters().at(2)); // PNG
        dialog->selectFile(QString::fromStdString(logoFile.string()));
        // accept() is protected in QFileDialog, so it is called by name through the meta object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    control<QToolButton>(res::IDC_BANNER_BUTTON)->click();
    EXPECT_EQ(startFolder.toStdString(), root.string());
    EXPECT_EQ(browser->bannerImage, logoFile.string());
    // The remembered filter counts from one: the entry at(2) in Qt's list is stored as 3.
    EXPECT_EQ(platform::GetProfileInt("open", "index", 0), 3);
    EXPECT_EQ(platform::GetProfileString("open", "folder", ""), logoFile.parent_path().string());
    EXPECT_TRUE(messages.empty());
    auto* bannerButton = control<QToolButton>(res::IDC_BANNER_BUTTON);
    EXPECT_EQ(bannerButton->iconSize(), QSize(40, 20));
    const QImage shown = bannerButton->icon().pixmap(QSize(40, 20)).toImage();
    EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0);
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(Qt::red));
    SaveShot(*sheet, "final-photo-browser-banner.png");

    retype(res::IDC_BROWSER_COLUMNS, "8");
    retype(res::IDC_BROWSER_ROWS, "2");
    check(res::IDC_BROWSER_FLIP)->click();
    press(*sheet, QWizard::BackButton);
    const ProjectSettings& saved = record();
    EXPECT_EQ(saved.toBanner, 0);
    // The title is stored although the image banner is chosen, unlike a rename mask with renaming
    // off, so switching back to text does not lose it.
    EXPECT_EQ(saved.title, "Our & \"Trip\"");
    EXPECT_EQ(saved.bannerImage, logoFile.string());
    EXPECT_EQ(saved.toColumns, 8);
    EXPECT_EQ(saved.toRows, 2);
    EXPECT_EQ(saved.toFlip, 0);
    EXPECT_EQ(platform::GetProfileInt("To", "banner", -1), 0);
    EXPECT_EQ(platform::GetProfileInt("To", "column", -1), 8);
    EXPECT_EQ(platform::GetProfileInt("To", "row", -1), 2);
    EXPECT_EQ(platform::GetProfileInt("To", "flip", -1), 0);
    EXPECT_EQ(platform::GetProfileInt("To", "width", -1), 640);
    EXPECT_EQ(platform::GetProfileString("To", "title", ""), "Our & \"Trip\"");
    EXPECT_EQ(platform::GetProfileString("To", "subtitle", ""), "By Tessaline");
    EXPECT_EQ(platform::GetProfileString("To", "banner image file", ""), logoFile.string());
}

TEST_F(FinalStep, FolderPagesNeedAFolderAndRememberIt)
{
    platform::WriteProfileString("Settings", "To0", "/srv/a");
    platform::WriteProfileString("Settings", "To1", "/srv/b");
    platform::WriteProfileString("Settings", "To", "/srv/b");
    const std::pair<int, const char*> pages[] = {{19872, "Enter export folder first"},
                                                 {19873, "Enter output folder first"},
                                                 {19874, "Enter output folder first"}};
    for (const auto& [type, message] : pages) {
        SCOPED_TRACE(type);
        messages.clear();
        record().outputFolder.clear();
        auto sheet = open(type);
        auto* folder = control<QComboBox>(res::IDC_OUTPUT_FOLDER);
        // Still two in the later rounds: the folder browsed to in one round enters only that
        // page's list, and the round ends without Back or a run that would store it.
        EXPECT_EQ(folder->count(), 2);
        EXPECT_EQ(folder->itemText(0), "/srv/a");
        EXPECT_EQ(folder->currentText(), ""); // the project's folder, which is none
        press(*sheet, QWizard::FinishButton);
        EXPECT_EQ(messages, std::vector<std::string>{message});
        EXPECT_EQ(page->runState, COutputPage::kIdle);
        EXPECT_TRUE(sheet->button(QWizard::FinishButton)->isEnabled());

        // "Browse...": the folder picked goes to the top of the list and is shown.
        const fs::path picked = root / ("picked " + std::to_string(type));
        fs::create_directories(picked);
        QString title;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            title = dialog->windowTitle();
            // The dialog is put in the parent and the folder selected by name, so the result must
            // be the selected folder and not the one being displayed.
            dialog->setDirectory(QString::fromStdString(root.string()));
            dialog->selectFile(QString::fromStdString(picked.string()));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        control<QAbstractButton>(res::IDC_BROWSE_FOLDER)->click();
        EXPECT_EQ(title, "Get Folder");
        EXPECT_EQ(folder->currentText().toStdString(), picked.string());
        EXPECT_EQ(folder->itemText(0).toStdString(), picked.string());
    }
}
