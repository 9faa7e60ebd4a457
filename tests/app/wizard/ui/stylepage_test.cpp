// Step 3 driven as a user would: each panel fills, enables and saves its controls, the 3D sizes
// are checked, colours and patterns switch the background, the sample follows, and the style
// survives leaving the page and the project file.
#include "app/document/CImageDoc.h"
#include "platform/ui/colorpages.h"
#include "app/image/CDibImage.h"
#include "app/image/FileTypeTable.h"
#include "app/image/ui/DibImageUi.h"
#include "app/imagefiles/Patterns.h"
#include "app/imagefiles/SaveDispatcher.h"
#include "app/res/resource.h"
#include "app/shell/projectsession.h"
#include "app/shell/ui/CBitmapCtrl.h"
#include "platform/ui/colorpicker.h"
#include "app/shell/ui/PatternPicker.h"
#include "app/wizard/FramePipeline.h"
#include "app/wizard/ProjectFileFormat.h"
#include "app/wizard/StyleValues.h"
#include "app/wizard/WelcomeProject.h"
#include "app/wizard/projectfiles.h"
#include "app/wizard/ui/CStylePage.h"
#include "app/wizard/ui/StyleFileDialogs.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/waitcursor.h"

#include "../project_fixture.h"
#include "wizard_ui_support.h"
#include "tests/support/picker_grid.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>

namespace fs = std::filesystem;
using namespace app;

namespace {

const fs::path kPhoto = fs::path(TESS_TEST_DATA) / "framing" / "photo.jpg";

class StyleStep : public ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        TestApplication();
        BuildFileTypeTable();
        LoadPatterns();
        record().workingFileList = kPhoto.string() + "|";
        record().resolutionX = 800;
        record().resolutionY = 600;
        record().layoutType = kLayoutFitOnMat;
        previousColor = CStylePage::SetColorChooser([this](QWidget*, platform::COLORREF& colour) {
            ++colourSheets;
            if (!colourAnswer)
                return false;
            colour = *colourAnswer;
            return true;
        });
        page = std::make_unique<CStylePage>();
        page->resize(900, 480);
        page->show();
        page->OnInitDialog();
        page->OnSetActive();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        page.reset();
        CStylePage::SetColorChooser(previousColor);
        FreePatternList();
        ProjectFixture::TearDown();
    }

    template <typename T = QWidget>
    T* control(unsigned controlId)
    {
        T* found = page->findChild<T*>(QString::number(controlId));
        EXPECT_TRUE(found) << controlId;
        return found;
    }
    // A radio takes a mouse click on its mark or text only; click() presses it as a whole.
    void click(unsigned controlId) { control<QAbstractButton>(controlId)->click(); }
    void type(unsigned controlId, const QString& text)
    {
        QLineEdit* edit = control<QLineEdit>(controlId);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    void chooseStyle(int styleType)
    {
        auto* combo = control<QComboBox>(res::IDC_STYLE_TYPE);
        combo->setCurrentIndex(styleType);
        emit combo->activated(styleType);
    }
    bool enabled(unsigned controlId) { return control(controlId)->isEnabled(); }
    QString caption() { return control<QGroupBox>(res::IDC_PANEL_CAPTION)->title(); }
    void shot(const char* name) { SaveShot(*page, std::string("stylepage-") + name + ".png"); }
    std::vector<unsigned char> sampleBytes()
    {
        const CImageDoc* framed = page->framedSample();
        if (!framed)
            return {};
        platform::HGLOBAL dib = framed->GetImage()->GetHandle();
        platform::GlobalLockGuard lock(dib);
        const auto* p = static_cast<const unsigned char*>(lock.data());
        return { p, p + platform::GlobalSize(dib) };
    }

    std::unique_ptr<CStylePage> page;
    std::optional<platform::COLORREF> colourAnswer;
    int colourSheets = 0;
    CStylePage::ColorChooser previousColor;
};

} // namespace

TEST_F(StyleStep, LayoutDecidesThePictureAndBackgroundPanels)
{
    EXPECT_EQ(caption(), "Layout Options");
    ASSERT_TRUE(page->previewWindow());
    EXPECT_FALSE(sampleBytes().empty());
    struct Case {
        unsigned radio;
        int layout;
        bool picture, background;
    };
    const Case cases[] = {
        { res::IDC_LAYOUT_CROP, 0, false, false },
        { res::IDC_LAYOUT_FIT, 1, false, true },
        { res::IDC_LAYOUT_FRAME, 2, true, true },
        { res::IDC_LAYOUT_MATCH, 3, false, false },
    };
    for (const Case& c : cases) {
        click(c.radio);
        EXPECT_EQ(record().layoutType, c.layout);
        EXPECT_EQ(platform::GetProfileInt("Layout", "type", -1), c.layout);
        EXPECT_EQ(enabled(res::IDC_PANEL_PICTURE), c.picture) << c.layout;
        EXPECT_EQ(enabled(res::IDC_PANEL_BACKGROUND), c.background) << c.layout;
    }
    EXPECT_EQ(record().unchanged, 0);
    click(res::IDC_LAYOUT_FRAME);
    shot("layout");
}

TEST_F(StyleStep, BackgroundTypeFollowsColourPatternAndImage)
{
    click(res::IDC_PANEL_BACKGROUND);
    EXPECT_EQ(caption(), "Background Options");
    record().backgroundType = 1;

    // A pattern from the picker, then a colour from the sheet, each switch the type.
    auto* picker = control<CButtonCombo2>(res::IDC_BACKGROUND_PICKER);
    emit picker->patternChosen(res::IDC_BACKGROUND_PICKER, 12);
    EXPECT_EQ(record().backgroundType, 2);
    EXPECT_EQ(record().backgroundPattern, 12);
    EXPECT_EQ(platform::GetProfileInt("Background", "pattern", -1), 12);

    const std::vector<unsigned char> before = sampleBytes();
    colourAnswer = 0x0000FF;
    click(res::IDC_BACKGROUND_COLOR);
    EXPECT_EQ(record().backgroundType, 0);
    EXPECT_EQ(record().backgroundColor, 0x0000FF);
    EXPECT_EQ(platform::GetProfileInt("Background", "color", -1), 0x0000FF);
    EXPECT_NE(sampleBytes(), before); // the sample is framed again on the red mat
    shot("background");

    // Cancelling the sheet leaves the type; "Default" makes it an image without a file.
    emit picker->patternChosen(res::IDC_BACKGROUND_PICKER, 3);
    colourAnswer.reset();
    click(res::IDC_BACKGROUND_COLOR);
    EXPECT_EQ(record().backgroundType, 2);
    click(res::IDC_BACKGROUND_DEFAULT);
    EXPECT_EQ(record().backgroundType, 1);
    EXPECT_TRUE(record().backgroundImage.empty());
    EXPECT_EQ(record().backgroundScale, 1);
    EXPECT_EQ(colourSheets, 2);
}

TEST_F(StyleStep, BackgroundImageChoice)
{
    click(res::IDC_PANEL_BACKGROUND);
    const fs::path bad = root / "pictures" / "bad.png";
    fs::create_directories(bad.parent_path());
    std::ofstream(bad) << "not a picture";
    std::optional<std::string> chosen;
    auto previous = CStylePage::SetImageChooser([&](QWidget*, const std::string&, int& index, std::string& file) {
        if (!chosen)
            return false;
        file = *chosen;
        index = 3;
        return true;
    });
    struct Case {
        std::optional<std::string> file;
        int type;
        std::string image;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        { std::nullopt, 0, "", {} }, // cancelled: nothing changes
        { kPhoto.string(), 1, kPhoto.string(), {} },
        { bad.string(), 1, "", { "Failed to load " + bad.string() } }, // unreadable: forgotten
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.value_or("cancel"));
        chosen = c.file;
        messages.clear();
        click(res::IDC_BACKGROUND_IMAGE_BUTTON);
        EXPECT_EQ(record().backgroundType, c.type);
        EXPECT_EQ(record().backgroundImage, c.image);
        EXPECT_EQ(messages, c.messages);
    }
    EXPECT_EQ(platform::GetProfileInt("open", "style index", 0), 3);
    EXPECT_EQ(platform::GetProfileString("open", "style folder", ""), bad.parent_path().string());
    CStylePage::SetImageChooser(previous);
}

TEST_F(StyleStep, PicturePanelSizesAndOffsets)
{
    click(res::IDC_LAYOUT_FRAME);
    click(res::IDC_PANEL_PICTURE);
    EXPECT_EQ(caption(), "Picture Options");
    auto* presets = control<QComboBox>(res::IDC_PICTURE_PRESET);
    presets->setCurrentIndex(8);
    emit presets->activated(8);
    EXPECT_EQ(record().pictureX, 0);
    EXPECT_EQ(record().pictureY, 0);
    EXPECT_EQ(control<QLineEdit>(res::IDC_PICTURE_WIDTH)->text(), "0");
    // Typed sizes reach the record at once.
    type(res::IDC_PICTURE_WIDTH, "500");
    click(res::IDC_PICTURE_CUSTOM);
    type(res::IDC_PICTURE_OFFSET_X, "25");
    EXPECT_EQ(record().pictureX, 500);
    EXPECT_EQ(record().picturePos, 1);
    EXPECT_EQ(record().pictureIX, 25);
    EXPECT_EQ(platform::GetProfileInt("Picture", "ix", -1), 25);
    shot("picture");
}

TEST_F(StyleStep, FramePanelEnablesByStyleType)
{
    click(res::IDC_PANEL_FRAME);
    EXPECT_EQ(caption(), "Frame Options");
    EXPECT_EQ(control<QLabel>(res::IDC_STYLE_TYPE_LABEL)->text(), "Frame type:");
    struct Case {
        int type;
        bool size, outerInner, bevel, fuzzy, pattern, corner, colour;
    };
    const Case cases[] = {
        { 0, false, false, false, false, false, false, false }, { 1, true, true, false, false, false, false, true },
        { 2, true, false, false, false, false, false, true },   { 3, true, false, true, false, false, false, true },
        { 4, true, false, false, true, false, false, true },    { 5, true, false, false, false, true, false, false },
        { 6, true, false, false, false, false, false, true },   { 7, true, false, false, false, false, false, true },
        { 8, false, false, false, false, false, true, true },   { 9, true, false, false, false, false, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kBorderTypeTexts[c.type]);
        chooseStyle(c.type);
        EXPECT_EQ(record().frameType, c.type);
        EXPECT_EQ(enabled(res::IDC_STYLE_SIZE), c.size);
        EXPECT_EQ(enabled(res::IDC_STYLE_OUTER), c.outerInner);
        EXPECT_EQ(enabled(res::IDC_STYLE_INNER), c.outerInner);
        EXPECT_EQ(enabled(res::IDC_STYLE_UP), c.bevel);
        EXPECT_EQ(enabled(res::IDC_STYLE_FUZZY), c.fuzzy);
        EXPECT_EQ(enabled(res::IDC_STYLE_PICKER), c.pattern);
        EXPECT_EQ(enabled(res::IDC_STYLE_ROUND_CORNER), c.corner);
        EXPECT_EQ(enabled(res::IDC_STYLE_COLOR), c.colour);
    }
    // Round corners: the chosen colour reaches the record and the profile.
    chooseStyle(kBorderRoundCorners);
    colourAnswer = 0x00AA00;
    click(res::IDC_STYLE_COLOR);
    EXPECT_EQ(record().frameColor, 0x00AA00);
    EXPECT_EQ(platform::GetProfileInt("Frame", "color", -1), 0x00AA00);
    // On the narrowest page the sample is a fifth of the 800 x 600 frame, so are its corners:
    // radius 10 rounds hardly two pixels, radius 40 a clear eight, in the corner colour.
    page->resize(page->minimumSizeHint().width(), 480);
    QCoreApplication::processEvents();
    type(res::IDC_STYLE_ROUND_CORNER, "40");
    click(res::IDC_SAMPLE_REFRESH);
    ASSERT_TRUE(page->framedSample());
    const QImage sample = CreateBitmap(*page->framedSample()->GetImage());
    ASSERT_EQ(sample.size(), QSize(160, 120));
    for (const QPoint corner : { QPoint(0, 0), QPoint(159, 0), QPoint(0, 119), QPoint(159, 119), QPoint(2, 1) })
        EXPECT_EQ(sample.pixelColor(corner), QColor(0, 0xAA, 0)) << corner.x() << "," << corner.y();
    EXPECT_EQ(sample.pixelColor(8, 1), QColor(Qt::white)); // the mat inside the curve
    shot("frame");
}

// A 3D mat frame whose lines are wider than itself reaches the project through a colour choice,
// which saves the panel without checking the sizes; the sample then shows the photo on its mat
// without the frame rather than nothing.
TEST_F(StyleStep, AMatFrameOfTooWideLinesLeavesTheSampleWithoutIt)
{
    click(res::IDC_PANEL_FRAME);
    chooseStyle(kBorder3D);
    type(res::IDC_STYLE_SIZE, "8");
    type(res::IDC_STYLE_INNER, "8");
    type(res::IDC_STYLE_OUTER, "8");
    messages.clear();
    colourAnswer = 0x2040A0;
    click(res::IDC_STYLE_COLOR);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(record().frameType, kBorder3D);
    EXPECT_EQ(record().frameInner, 8);
    ASSERT_NE(page->framedSample(), nullptr);
    EXPECT_FALSE(sampleBytes().empty());
    shot("frame-3d-too-wide");
}

TEST_F(StyleStep, BorderPanelChecksThe3DSizes)
{
    const int frameType = record().frameType, frameWidth = record().frameWidth;
    click(res::IDC_PANEL_BORDER);
    EXPECT_EQ(caption(), "Border Options");
    EXPECT_EQ(control<QLabel>(res::IDC_STYLE_TYPE_LABEL)->text(), "Border type:");
    chooseStyle(kBorder3D);
    type(res::IDC_STYLE_SIZE, "5");
    type(res::IDC_STYLE_INNER, "3");
    type(res::IDC_STYLE_OUTER, "3");
    messages.clear();
    click(res::IDC_PANEL_SHADOW);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The outer and inner of bevel can not be larger than the width of height of the frame.");
    EXPECT_EQ(page->currentPanel(), CStylePage::kBorderPanel);

    type(res::IDC_STYLE_SIZE, "6");
    click(res::IDC_PANEL_SHADOW);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(page->currentPanel(), CStylePage::kShadowPanel);
    EXPECT_EQ(record().borderWidth, 6);
    EXPECT_EQ(record().borderInner, 3);
    EXPECT_EQ(record().borderOuter, 3);
    EXPECT_EQ(platform::GetProfileInt("Border", "width", -1), 6);
    // The Border panel leaves the Frame group alone.
    EXPECT_EQ(record().frameType, frameType);
    EXPECT_EQ(record().frameWidth, frameWidth);
    click(res::IDC_PANEL_BORDER);
    shot("border");
}

TEST_F(StyleStep, ShadowPanelFollowsTheCheck)
{
    click(res::IDC_PANEL_SHADOW);
    EXPECT_EQ(caption(), "Shadow Options");
    const unsigned others[] = { res::IDC_SHADOW_X, res::IDC_SHADOW_Y, res::IDC_SHADOW_SIZE, res::IDC_SHADOW_OPACITY,
                                res::IDC_SHADOW_COLOR, res::IDC_SHADOW_BACKGROUND };
    for (bool on : { true, false, true }) {
        click(res::IDC_SHADOW_ON);
        EXPECT_EQ(record().shadowOn, on ? 1 : 0);
        for (unsigned other : others)
            EXPECT_EQ(enabled(other), on) << other;
    }
    type(res::IDC_SHADOW_X, "-12");
    colourAnswer = 0x808080;
    click(res::IDC_SHADOW_BACKGROUND);
    EXPECT_EQ(record().shadowX, -12);
    EXPECT_EQ(record().shadowBackgroundColor, 0x808080);
    EXPECT_EQ(platform::GetProfileInt("Drop shadow", "x", 0), -12);
    shot("shadow");
}

TEST_F(StyleStep, LeavingKeepsTheStyleInTheRecordAndFile)
{
    click(res::IDC_LAYOUT_FRAME);
    click(res::IDC_PANEL_PICTURE);
    type(res::IDC_PICTURE_WIDTH, "900");
    // A picture wider than the mat is asked about; No stays.
    answer = platform::IDNO;
    messages.clear();
    EXPECT_FALSE(page->OnWizardNext());
    EXPECT_EQ(messages, std::vector<std::string> { "The picture is bigger than the mat. Do you want to continue?" });
    type(res::IDC_PICTURE_WIDTH, "700");
    click(res::IDC_PANEL_BORDER);
    chooseStyle(kBorderBevel);
    click(res::IDC_STYLE_DOWN);
    EXPECT_TRUE(page->OnWizardBack());
    page->OnSetActive();
    EXPECT_EQ(page->currentPanel(), CStylePage::kBorderPanel);
    EXPECT_EQ(control<QComboBox>(res::IDC_STYLE_TYPE)->currentIndex(), kBorderBevel);
    EXPECT_TRUE(page->OnWizardNext());

    record().projectName = "Styled";
    ASSERT_EQ(SaveProjectFile("Styled", 0), 1);
    ProjectSettings reopened;
    ResetProjectSettings(reopened, kDefaultPatternIndex);
    ASSERT_EQ(LoadProjectFile(reopened, "Styled", 0), 1);
    EXPECT_EQ(reopened.layoutType, kLayoutPictureFrame);
    EXPECT_EQ(reopened.pictureX, 700);
    EXPECT_EQ(reopened.borderType, kBorderBevel);
    EXPECT_EQ(reopened.borderUp, 1);
}

// A photo fixed on Step 4 loses its fix when a changed style frames it again: Next asks, No keeps
// the style the photos were framed with, Yes goes on with the new one.
TEST_F(StyleStep, AStyleChangeThatDropsFixesAsksFirst)
{
    record().frameType = kBorderFlat;
    record().frameWidth = 25;
    page->OnSetActive();
    const std::string framed = "/work/Resize/photo.jpg";
    record().framedWith[framed] = FramingFingerprint(record());
    record().fixedFiles.insert(framed);
    // Nothing changed: no question.
    messages.clear();
    EXPECT_TRUE(page->OnWizardNext());
    EXPECT_TRUE(messages.empty());

    const std::string question = "The photos are framed again in Step 4 with the changed settings, and fixes made to "
                                 "them there are lost. Do you want to continue?";
    // The profile holds the style of the last new project, which the refused one must not replace.
    platform::WriteProfileInt("Frame", "type", kBorderFlat);
    platform::WriteProfileInt("Frame", "width", 30);
    platform::DeleteProfileValue("Frame", "up");
    page->OnSetActive();
    click(res::IDC_PANEL_FRAME);
    type(res::IDC_STYLE_SIZE, "10");
    chooseStyle(kBorderBevel);
    click(res::IDC_STYLE_DOWN);
    answer = platform::IDNO;
    EXPECT_FALSE(page->OnWizardNext());
    EXPECT_EQ(messages, std::vector<std::string> { question });
    EXPECT_EQ(record().frameWidth, 25) << "No keeps the style the photos were framed with";
    EXPECT_EQ(record().frameType, kBorderFlat);
    EXPECT_EQ(control<QLineEdit>(res::IDC_STYLE_SIZE)->text(), "25");
    EXPECT_EQ(platform::GetProfileInt("Frame", "type", -1), kBorderFlat) << "and so does the profile";
    EXPECT_EQ(platform::GetProfileInt("Frame", "width", -1), 30);
    EXPECT_EQ(platform::GetProfileInt("Frame", "up", -1), -1);
    shot("fixes-kept");

    type(res::IDC_STYLE_SIZE, "10");
    answer = platform::IDYES;
    messages.clear();
    EXPECT_TRUE(page->OnWizardNext());
    EXPECT_EQ(messages, std::vector<std::string> { question });
    EXPECT_EQ(record().frameWidth, 10);

    // A photo not fixed is framed again without a question.
    record().fixedFiles.clear();
    page->OnSetActive();
    type(res::IDC_STYLE_SIZE, "12");
    messages.clear();
    EXPECT_TRUE(page->OnWizardNext());
    EXPECT_TRUE(messages.empty());
}

// Fixes made before the program closed are kept with the project: after it is opened again from
// the welcome page, a style change still asks before framing the fixed photo anew.
TEST_F(StyleStep, AfterAReopenAStyleChangeStillAsksAboutTheFixes)
{
    record().frameType = kBorderFlat;
    record().frameWidth = 25;
    record().workingFileList.clear();
    const std::string framed = GetProjectWorkFolder("Trip") + "/Resize/photo.jpg";
    record().framedWith[framed] = FramingFingerprint(record());
    record().fixedFiles.insert(framed);
    record().projectName = "Trip";
    ASSERT_EQ(SaveProjectFile("Trip", 0), 1);
    // The program ends; the next one opens the project as the welcome page's Next does.
    LoadProjectSettings(record(), CurrentPatternIndex());
    ASSERT_TRUE(record().fixedFiles.empty());
    int mode = kUpdateExistingProject;
    ASSERT_TRUE(StartProject("Trip", mode));
    EXPECT_EQ(record().fixedFiles, std::set<std::string> { framed });

    page->OnSetActive();
    click(res::IDC_PANEL_FRAME);
    type(res::IDC_STYLE_SIZE, "10");
    answer = platform::IDNO;
    messages.clear();
    EXPECT_FALSE(page->OnWizardNext());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("fixes made to them there are lost"), std::string::npos);
    EXPECT_EQ(record().frameWidth, 25);
}

// Every control of the page and every layout, taken away and back again, leaves the style the
// photos were framed with: the sample is framed as before, and Next does not ask about the fixes,
// neither then nor once the project was saved and opened again.
TEST_F(StyleStep, ARoundTripAwayAndBackKeepsTheFixes)
{
    // Small frames, as the sample is framed at every click; the picture frame's picture fits.
    platform::WriteProfileInt("Picture", "x", 160);
    platform::WriteProfileInt("Picture", "y", 120);
    const fs::path work = GetProjectWorkFolder("Trip");
    const fs::path photo = work / "photo.jpg";
    fs::copy_file(kPhoto, photo);
    const std::string framed = (work / "Resize" / "photo.jpg").string();
    const auto previousImage = CStylePage::SetImageChooser([](QWidget*, const std::string&, int&, std::string& file) {
        file = kPhoto.string();
        return true;
    });
    const auto colour = [this](unsigned swatch, platform::COLORREF c) {
        colourAnswer = c;
        click(swatch);
    };
    const auto pattern = [this](unsigned picker, int index) {
        emit control<CButtonCombo2>(picker)->patternChosen(int(picker), index);
    };
    const unsigned layoutRadios[] = { res::IDC_LAYOUT_CROP, res::IDC_LAYOUT_FIT, res::IDC_LAYOUT_FRAME,
        res::IDC_LAYOUT_MATCH };
    // The frame, border and shadow read no layout's values: one layout without a mat and one
    // with do for them.
    const std::set<int> all = { 0, 1, 2, 3 }, onMat = { 1, 2 }, pictureFrame = { 2 }, withAndWithoutMat = { 0, 2 };
    // Each road starts on the project's layout; the frame is flat, the border 3D.
    struct RoundTrip {
        std::string what;
        std::set<int> layouts;
        std::function<void(int layout)> go;
    };
    std::vector<RoundTrip> trips;
    for (int other = 0; other < 4; ++other)
        trips.push_back({ "to layout " + std::to_string(other) + " and back", all, [&, other](int layout) {
                             click(res::IDC_PANEL_LAYOUT);
                             click(layoutRadios[other]);
                             click(layoutRadios[layout]);
                         } });
    // The roads of one panel: the panel opened, then the way away and back.
    const auto onPanel = [&](std::string name, unsigned panel, std::set<int> layouts) {
        return [&, name, panel, layouts](std::string what, std::function<void()> away) {
            trips.push_back({ name + ": " + what, layouts, [&, panel, away](int) {
                                 click(panel);
                                 away();
                             } });
        };
    };
    const auto background = [&, road = onPanel("background", res::IDC_PANEL_BACKGROUND, onMat)](
                                std::string what, std::function<void()> away) {
        road(what + ", Solid Color", [&, away] {
            away();
            click(res::IDC_BACKGROUND_SOLID);
        });
    };
    background("Image", [&] { click(res::IDC_BACKGROUND_IMAGE); });
    background("Pattern", [&] { click(res::IDC_BACKGROUND_PATTERN); });
    background("a pattern chosen", [&] { pattern(res::IDC_BACKGROUND_PICKER, 12); });
    background("a picture chosen", [&] { click(res::IDC_BACKGROUND_IMAGE_BUTTON); });
    background("Default", [&] { click(res::IDC_BACKGROUND_DEFAULT); });
    background("Scale twice", [&] {
        click(res::IDC_BACKGROUND_SCALE);
        click(res::IDC_BACKGROUND_SCALE);
    });
    background("another colour and white again", [&] {
        colour(res::IDC_BACKGROUND_COLOR, 0x123456);
        colour(res::IDC_BACKGROUND_COLOR, 0xFFFFFF);
    });
    background("opacity 40 and 100 again", [&] {
        type(res::IDC_BACKGROUND_OPACITY, "40");
        type(res::IDC_BACKGROUND_OPACITY, "100");
    });
    const auto picture = onPanel("picture", res::IDC_PANEL_PICTURE, pictureFrame);
    picture("Customized and Center again", [&] {
        click(res::IDC_PICTURE_CUSTOM);
        click(res::IDC_PICTURE_CENTER);
    });
    picture("offsets typed while centred", [&] {
        type(res::IDC_PICTURE_OFFSET_X, "25");
        type(res::IDC_PICTURE_OFFSET_Y, "35");
    });
    picture("a preset, and the size typed back", [&] {
        const QString width = control<QLineEdit>(res::IDC_PICTURE_WIDTH)->text();
        const QString height = control<QLineEdit>(res::IDC_PICTURE_HEIGHT)->text();
        auto* presets = control<QComboBox>(res::IDC_PICTURE_PRESET);
        presets->setCurrentIndex(3);
        emit presets->activated(3);
        type(res::IDC_PICTURE_WIDTH, width);
        type(res::IDC_PICTURE_HEIGHT, height);
    });
    for (unsigned panel : { res::IDC_PANEL_FRAME, res::IDC_PANEL_BORDER }) {
        // Each road ends on the type the panel showed.
        const auto style = [&, road = onPanel(panel == res::IDC_PANEL_FRAME ? "frame" : "border", panel,
                                   withAndWithoutMat)](std::string what, std::function<void(int type)> away) {
            road(what, [&, away] {
                const int type = control<QComboBox>(res::IDC_STYLE_TYPE)->currentIndex();
                away(type);
                chooseStyle(type);
            });
        };
        style("every other type and back", [&](int type) {
            for (int other = 0; other < kBorderTypeCount; ++other) {
                chooseStyle(other);
                chooseStyle(type);
            }
        });
        style("size typed and back", [&](int) {
            const QString size = control<QLineEdit>(res::IDC_STYLE_SIZE)->text();
            type(res::IDC_STYLE_SIZE, "20");
            type(res::IDC_STYLE_SIZE, size);
        });
        style("another colour and back", [&, panel](int) {
            const platform::COLORREF was = panel == res::IDC_PANEL_FRAME ? record().frameColor : record().borderColor;
            colour(res::IDC_STYLE_COLOR, 0x0000FF);
            colour(res::IDC_STYLE_COLOR, was);
        });
        style("a pattern chosen on Decorative Pattern", [&](int) {
            chooseStyle(kBorderPattern);
            pattern(res::IDC_STYLE_PICKER, 20);
        });
        style("Bevel Down and Up", [&](int) {
            chooseStyle(kBorderBevel);
            click(res::IDC_STYLE_DOWN);
            click(res::IDC_STYLE_UP);
        });
        style("fuzziness on Fuzzy", [&](int) {
            chooseStyle(kBorderFuzzy);
            type(res::IDC_STYLE_FUZZY, "50");
        });
        style("corner radius on Round Corners", [&](int) {
            chooseStyle(kBorderRoundCorners);
            type(res::IDC_STYLE_ROUND_CORNER, "30");
        });
        style("outer and inner typed on 3D and back", [&](int) {
            chooseStyle(kBorder3D);
            for (unsigned edit : { res::IDC_STYLE_OUTER, res::IDC_STYLE_INNER }) {
                const QString was = control<QLineEdit>(edit)->text();
                type(edit, "1");
                type(edit, was);
            }
        });
    }
    const auto shadow = onPanel("shadow", res::IDC_PANEL_SHADOW, withAndWithoutMat);
    shadow("on and off", [&] {
        click(res::IDC_SHADOW_ON);
        click(res::IDC_SHADOW_ON);
    });
    shadow("on, every value changed, off", [&] {
        click(res::IDC_SHADOW_ON);
        type(res::IDC_SHADOW_X, "30");
        type(res::IDC_SHADOW_Y, "-5");
        type(res::IDC_SHADOW_SIZE, "40");
        type(res::IDC_SHADOW_OPACITY, "50");
        colour(res::IDC_SHADOW_COLOR, 0x0000FF);
        colour(res::IDC_SHADOW_BACKGROUND, 0xFF0000);
        click(res::IDC_SHADOW_ON);
    });

    const auto next = [this](const std::string& when) {
        messages.clear();
        EXPECT_TRUE(page->OnWizardNext()) << when;
        EXPECT_EQ(messages, std::vector<std::string> {}) << when;
    };
    for (int layout : all) {
        for (const RoundTrip& trip : trips) {
            if (!trip.layouts.count(layout))
                continue;
            SCOPED_TRACE("layout " + std::to_string(layout) + ", " + trip.what);
            // The project as Step 4 framed it and a fix was made there, saved.
            LoadProjectSettings(record(), CurrentPatternIndex());
            record().projectName = "Trip";
            record().workingFileList = photo.string() + "|";
            record().resolutionX = 200;
            record().resolutionY = 150;
            record().layoutType = layout;
            record().frameType = kBorderFlat;
            record().borderType = kBorder3D;
            page->OnSetActive();
            ASSERT_TRUE(page->OnWizardNext());
            record().framedWith = { { framed, FramingFingerprint(record()) } };
            record().fixedFiles = { framed };
            ASSERT_EQ(SaveProjectFile("Trip", 0), 1);

            // Back on Step 3: away and back.
            page->OnSetActive();
            QCoreApplication::processEvents();
            const std::vector<unsigned char> sample = sampleBytes();
            ASSERT_FALSE(sample.empty());
            trip.go(layout);
            EXPECT_EQ(sampleBytes(), sample) << "the round trip changed what the photo is framed with";
            next("after the round trip");

            ASSERT_EQ(SaveProjectFile("Trip", 0), 1);
            LoadProjectSettings(record(), CurrentPatternIndex());
            int mode = kUpdateExistingProject;
            ASSERT_TRUE(StartProject("Trip", mode));
            ASSERT_EQ(record().fixedFiles, std::set<std::string> { framed });
            page->OnSetActive();
            next("after a reopen");
        }
    }
    CStylePage::SetImageChooser(previousImage);
}

// Panels are saved as the user moves between them and off the page: only a value that differs
// leaves the project to be saved on the way out.
TEST_F(StyleStep, OnlyAChangedValueMarksTheProjectChanged)
{
    record().unchanged = 1;
    for (unsigned panel : { res::IDC_PANEL_BACKGROUND, res::IDC_PANEL_PICTURE, res::IDC_PANEL_FRAME,
             res::IDC_PANEL_BORDER, res::IDC_PANEL_SHADOW, res::IDC_PANEL_LAYOUT })
        if (enabled(panel))
            click(panel);
    EXPECT_TRUE(page->OnWizardNext());
    EXPECT_TRUE(page->OnWizardBack());
    EXPECT_EQ(record().unchanged, 1);
    click(res::IDC_PANEL_SHADOW);
    click(res::IDC_SHADOW_ON);
    click(res::IDC_PANEL_LAYOUT);
    EXPECT_EQ(record().unchanged, 0);
}

TEST_F(StyleStep, SampleIsFramedWithinTheSampleFrame)
{
    CBitmapCtrl* preview = page->previewWindow();
    ASSERT_TRUE(preview);
    const QWidget* frame = control(res::IDC_SAMPLE_FRAME);
    const QRect area(frame->mapTo(page.get(), QPoint()), frame->size());
    EXPECT_TRUE(area.contains(preview->geometry())) << preview->geometry().x() << "," << preview->geometry().y();
    // Centred: equal margins up to one pixel.
    const QRect at = preview->geometry();
    EXPECT_LE(std::abs((at.left() - area.left()) - (area.right() - at.right())), 1);
    EXPECT_LE(std::abs((at.top() - area.top()) - (area.bottom() - at.bottom())), 1);
    // A resize makes the window anew and frames again.
    page->resize(1000, 560);
    QCoreApplication::processEvents();
    ASSERT_TRUE(page->previewWindow());
    EXPECT_FALSE(sampleBytes().empty());
}

TEST_F(StyleStep, ColourTakenOnAnyPageOfTheSheetRepaintsTheSample)
{
    // The real sheet this time, driven as a user would: a grid page, a cell, OK.
    const CStylePage::ColorChooser test = CStylePage::SetColorChooser(nullptr);
    click(res::IDC_PANEL_BACKGROUND);
    click(res::IDC_BACKGROUND_PATTERN);
    struct Case {
        int page, column, row;
        platform::COLORREF colour;
    };
    const Case cases[] = {
        { 1, 17, 6, platform::RGB(0, 0, 255) },      // web safe, entry 210
        { 2, 13, 9, platform::RGB(154, 205, 50) }, // named, "yellowgreen"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const std::vector<unsigned char> before = sampleBytes();
        QTimer::singleShot(0, [&c] {
            auto* sheet = qobject_cast<platform::CSelectColorSheet*>(QApplication::activeModalWidget());
            ASSERT_TRUE(sheet);
            auto* grid = static_cast<platform::CColorGridPage*>(sheet->Pages()->widget(c.page));
            sheet->Pages()->setCurrentWidget(grid);
            const QRect g = grid->GridRect();
            const QSize cell = grid->CellSize();
            QTest::mouseClick(grid, Qt::LeftButton, {},
                              g.topLeft() + QPoint(c.column * cell.width() + 3, c.row * cell.height() + 3));
            SaveShot(*sheet, "stylepage-colorsheet-" + std::to_string(c.page) + ".png");
            sheet->accept();
        });
        click(res::IDC_BACKGROUND_COLOR);
        EXPECT_EQ(record().backgroundColor, static_cast<int>(c.colour));
        EXPECT_EQ(record().backgroundType, 0);
        EXPECT_EQ(control(res::IDC_BACKGROUND_COLOR)->grab().toImage().pixelColor(5, 5),
                  QColor(platform::GetRValue(c.colour), platform::GetGValue(c.colour), platform::GetBValue(c.colour)));
        EXPECT_NE(sampleBytes(), before);
    }
    CStylePage::SetColorChooser(test);
}

TEST_F(StyleStep, ScaleShowsTheBackgroundPictureFittedOrCropped)
{
    click(res::IDC_PANEL_BACKGROUND);
    auto previous = CStylePage::SetImageChooser([](QWidget*, const std::string&, int&, std::string& file) {
        file = kPhoto.string();
        return true;
    });
    click(res::IDC_BACKGROUND_IMAGE_BUTTON);
    CStylePage::SetImageChooser(previous);
    auto* button = control<QPushButton>(res::IDC_BACKGROUND_IMAGE_BUTTON);
    const auto shownSize = [button] { return button->icon().availableSizes().value(0); };
    EXPECT_EQ(shownSize(), QSize(100, 67)); // the 600 x 400 photo fitted

    // The check makes the type "Image" whatever it was, and the button shows the new state.
    struct Case {
        int scale;
        QSize shown;
    };
    for (const Case& c : { Case { 0, QSize(100, 100) }, Case { 1, QSize(100, 67) } }) {
        SCOPED_TRACE(c.scale);
        click(res::IDC_BACKGROUND_PATTERN);
        ASSERT_EQ(record().backgroundType, 2);
        click(res::IDC_BACKGROUND_SCALE);
        EXPECT_EQ(record().backgroundScale, c.scale);
        EXPECT_EQ(platform::GetProfileInt("Background", "scale", -1), c.scale);
        EXPECT_EQ(record().backgroundType, 1);
        EXPECT_TRUE(control<QAbstractButton>(res::IDC_BACKGROUND_IMAGE)->isChecked());
        EXPECT_EQ(record().backgroundImage, kPhoto.string());
        EXPECT_EQ(shownSize(), c.shown);
    }

    // "Default" shows the mat's own paper, its white margin see-through.
    click(res::IDC_BACKGROUND_DEFAULT);
    const QImage paper = button->icon().pixmap(QSize(100, 100)).toImage();
    EXPECT_EQ(paper.size(), QSize(100, 100));
    EXPECT_EQ(qAlpha(paper.pixel(1, 1)), 0);
    EXPECT_EQ(qAlpha(paper.pixel(50, 50)), 255);
}

TEST_F(StyleStep, ArrowsStepTheNumbersWithinTheirRanges)
{
    record().shadowOn = 1;
    struct Case {
        int panel, styleType;
        unsigned edit;
        const char* start;
        bool up;
        int ProjectSettings::*field;
        int expected;
    };
    const Case cases[] = {
        { CStylePage::kFramePanel, kBorderFlat, res::IDC_STYLE_SIZE, "10", true, &ProjectSettings::frameWidth, 11 },
        { CStylePage::kFramePanel, kBorder3D, res::IDC_STYLE_OUTER, "0", false, &ProjectSettings::frameOuter, 0 },
        { CStylePage::kBorderPanel, kBorder3D, res::IDC_STYLE_INNER, "2", true, &ProjectSettings::borderInner, 3 },
        { CStylePage::kBorderPanel, kBorderRoundCorners, res::IDC_STYLE_ROUND_CORNER, "1", false,
          &ProjectSettings::borderRoundCorner, 1 },
        { CStylePage::kShadowPanel, 0, res::IDC_SHADOW_X, "-4096", false, &ProjectSettings::shadowX, -4096 },
        { CStylePage::kShadowPanel, 0, res::IDC_SHADOW_Y, "-3", true, &ProjectSettings::shadowY, -2 },
        // The arrows stop at 500 although a typed size may go to 1000.
        { CStylePage::kShadowPanel, 0, res::IDC_SHADOW_SIZE, "500", true, &ProjectSettings::shadowSize, 500 },
        { CStylePage::kShadowPanel, 0, res::IDC_SHADOW_SIZE, "800", false, &ProjectSettings::shadowSize, 500 },
    };
    const unsigned panelButtons[] = { res::IDC_PANEL_LAYOUT, res::IDC_PANEL_BACKGROUND, res::IDC_PANEL_PICTURE,
                                      res::IDC_PANEL_FRAME, res::IDC_PANEL_BORDER, res::IDC_PANEL_SHADOW };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        click(panelButtons[c.panel]);
        if (c.panel != CStylePage::kShadowPanel)
            chooseStyle(c.styleType);
        type(c.edit, c.start);
        QLineEdit* edit = control<QLineEdit>(c.edit);
        platform::CIntSpinButton* spin = edit->parentWidget()->findChild<platform::CIntSpinButton*>();
        ASSERT_TRUE(spin);
        for (QToolButton* arrow : spin->findChildren<QToolButton*>())
            if ((arrow->arrowType() == Qt::UpArrow) == c.up)
                arrow->click();
        EXPECT_EQ(record().*c.field, c.expected);
        EXPECT_EQ(edit->text().toInt(), c.expected);
    }
    // The arrows go off with their edit.
    click(res::IDC_SHADOW_ON);
    EXPECT_FALSE(control<QLineEdit>(res::IDC_SHADOW_SIZE)->parentWidget()->findChild<platform::CIntSpinButton*>()->isEnabled());
}

TEST_F(StyleStep, LayoutPanelShowsEachLayoutsSketchAndWhatItDoes)
{
    const unsigned pictures[] = { 1081, 1082, 1083, 1084 };
    const unsigned captions[] = { 7014, 7015, 25009, 25008 };
    std::vector<QImage> seen;
    for (int layout = 0; layout < kLayoutTypeCount; ++layout) {
        const QImage sketch = control<QLabel>(pictures[layout])->pixmap().toImage();
        EXPECT_EQ(sketch.size(), QSize(80, 60));
        for (const QImage& other : seen)
            EXPECT_NE(sketch, other) << layout;
        seen.push_back(sketch);
        EXPECT_EQ(control<QLabel>(captions[layout])->text(), kLayoutDescriptions[layout]);
    }
    EXPECT_FALSE(control<QPushButton>(res::IDC_SAMPLE_REFRESH)->icon().isNull());
    EXPECT_EQ(control<QGroupBox>(res::IDC_SAMPLE_GROUP)->title(), "Sample View");
}

namespace {

// Answers the page's style dialogs for the user and notes what the load dialog offered.
struct StyleAnswers {
    StyleAnswers()
    {
        previousNamer = CStylePage::SetStyleNamer([this](QWidget*, std::string& n, std::string& t) {
            ++asked;
            if (!name)
                return false;
            n = *name;
            t = text;
            return true;
        });
        previousChooser = CStylePage::SetStyleChooser(
            [this](QWidget*, const std::vector<StyleFileEntry>& styles, std::string& n) {
                offered = styles;
                if (!chosen)
                    return false;
                n = *chosen;
                return true;
            });
    }
    ~StyleAnswers()
    {
        CStylePage::SetStyleNamer(previousNamer);
        CStylePage::SetStyleChooser(previousChooser);
    }
    std::optional<std::string> name, chosen;
    std::string text;
    int asked = 0;
    std::vector<StyleFileEntry> offered;
    CStylePage::StyleNamer previousNamer;
    CStylePage::StyleChooser previousChooser;
};

// Every value a project file stores, to see that nothing at all changed.
std::string storedValues(const ProjectSettings& record)
{
    return EncodeProjectFile(record, "same", false).value_or("");
}

} // namespace

TEST_F(StyleStep, SavedStyleLoadsBackIntoThePage)
{
    StyleAnswers answers;
    click(res::IDC_PANEL_FRAME);
    chooseStyle(kBorderNeon);
    type(res::IDC_STYLE_SIZE, "14");
    colourAnswer = 0x00AA00;
    click(res::IDC_STYLE_COLOR);
    click(res::IDC_PANEL_SHADOW);
    click(res::IDC_SHADOW_ON);
    type(res::IDC_SHADOW_X, "-5");
    answers.name = "Green neon";
    answers.text = "Neon mat frame, shadow to the left";
    click(res::IDC_SAVE_STYLE);
    EXPECT_EQ(answers.asked, 1);
    EXPECT_TRUE(messages.empty()) << messages.front();
    const fs::path styles = data / "Styles";
    ASSERT_TRUE(fs::is_regular_file(styles / "Green neon.tqs"));
    EXPECT_EQ(record().styleName, "Green neon");
    // A typed number waits for the next click to reach the sample.
    click(res::IDC_SAMPLE_REFRESH);
    const std::vector<unsigned char> styled = sampleBytes();

    // Restyle the project, then take the saved style back.
    click(res::IDC_PANEL_FRAME);
    chooseStyle(kBorderFlat);
    click(res::IDC_PANEL_SHADOW);
    type(res::IDC_SHADOW_X, "20");
    click(res::IDC_SHADOW_ON);
    click(res::IDC_PANEL_LAYOUT);
    click(res::IDC_LAYOUT_CROP);
    ASSERT_EQ(record().layoutType, kLayoutCropToFit);
    EXPECT_NE(sampleBytes(), styled);
    // Only style files are offered, each with its description.
    std::ofstream(styles / "notes.txt") << "not a style";
    fs::create_directories(styles / "Folder.tqs");
    answers.chosen = "Green neon";
    record().unchanged = 1;
    click(res::IDC_LOAD_STYLE);
    ASSERT_EQ(answers.offered.size(), 1u);
    EXPECT_EQ(answers.offered[0].name, "Green neon");
    EXPECT_EQ(answers.offered[0].text, "Neon mat frame, shadow to the left");

    EXPECT_EQ(record().layoutType, kLayoutFitOnMat);
    EXPECT_EQ(record().frameType, kBorderNeon);
    EXPECT_EQ(record().frameNeonWidth, 14);
    EXPECT_EQ(record().shadowOn, 1);
    EXPECT_EQ(record().shadowX, -5);
    EXPECT_EQ(record().unchanged, 0);
    EXPECT_EQ(platform::GetProfileInt("Frame", "type", -1), kBorderNeon);
    EXPECT_EQ(platform::GetProfileInt("Drop shadow", "x", 0), -5);
    // The shown panel and the others show the style again, and the sample is framed with it.
    EXPECT_EQ(page->currentPanel(), CStylePage::kLayoutPanel);
    EXPECT_TRUE(control<QAbstractButton>(res::IDC_LAYOUT_FIT)->isChecked());
    EXPECT_TRUE(enabled(res::IDC_PANEL_BACKGROUND));
    EXPECT_EQ(sampleBytes(), styled);
    click(res::IDC_PANEL_SHADOW);
    EXPECT_TRUE(control<QAbstractButton>(res::IDC_SHADOW_ON)->isChecked());
    EXPECT_EQ(control<QLineEdit>(res::IDC_SHADOW_X)->text(), "-5");
    click(res::IDC_PANEL_FRAME);
    EXPECT_EQ(control<QComboBox>(res::IDC_STYLE_TYPE)->currentIndex(), kBorderNeon);
    EXPECT_EQ(control<QLineEdit>(res::IDC_STYLE_SIZE)->text(), "14");
    EXPECT_EQ(control(res::IDC_STYLE_COLOR)->grab().toImage().pixelColor(5, 5), QColor(0, 0xAA, 0));
    shot("loadedstyle");
}

// Earlier builds saved styles under names a new style may no longer take (blanks at either end,
// a dot at the end): the person's style is still offered by Load Style, and loads.
TEST_F(StyleStep, StylesSavedUnderNamesNowRefusedAreOfferedAndLoad)
{
    StyleAnswers answers;
    click(res::IDC_PANEL_FRAME);
    chooseStyle(kBorderNeon);
    type(res::IDC_STYLE_SIZE, "14");
    answers.name = "Kept";
    answers.text = "Saved by an earlier build";
    click(res::IDC_SAVE_STYLE);
    const fs::path styles = data / "Styles";
    fs::path saved = styles / "Kept.tqs";
    ASSERT_TRUE(fs::is_regular_file(saved));
    for (const char* name : {"Trailing dot.", " Leading blank", "Trailing blank ", "Both ends. "}) {
        SCOPED_TRACE(std::string("\"") + name + "\"");
        const fs::path old = styles / (std::string(name) + ".tqs");
        fs::rename(saved, old);
        saved = old;
        click(res::IDC_PANEL_FRAME);
        chooseStyle(kBorderFlat);
        messages.clear();
        answers.chosen = name;
        click(res::IDC_LOAD_STYLE);
        ASSERT_EQ(answers.offered.size(), 1u);
        EXPECT_EQ(answers.offered[0].name, name);
        EXPECT_EQ(answers.offered[0].text, "Saved by an earlier build");
        EXPECT_TRUE(messages.empty()) << messages.front();
        EXPECT_EQ(record().frameType, kBorderNeon);
        EXPECT_EQ(record().frameNeonWidth, 14);
        click(res::IDC_PANEL_FRAME);
        EXPECT_EQ(control<QComboBox>(res::IDC_STYLE_TYPE)->currentIndex(), kBorderNeon);
    }
}

TEST_F(StyleStep, StyleFileStepsThatStopChangeNothing)
{
    StyleAnswers answers;
    const fs::path styles = data / "Styles";
    fs::create_directories(styles);
    // A saved style to be refused over, and one cut short.
    record().styleName = "Kept";
    record().frameType = kBorderFlat;
    ASSERT_EQ(SaveProjectFile("", 1), 1);
    const std::string kept = platform::ReadFileBytes((styles / "Kept.tqs").string()).value();
    std::ofstream(styles / "Cut.tqs", std::ios::binary) << kept.substr(0, 40);
    record().styleName.clear();
    click(res::IDC_PANEL_FRAME);
    chooseStyle(kBorderNeon);
    messages.clear();

    struct Case {
        const char* what;
        unsigned button;
        std::optional<std::string> name, chosen;
        int answer;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        { "naming cancelled", res::IDC_SAVE_STYLE, std::nullopt, std::nullopt, platform::IDYES, {} },
        { "a name with a slash", res::IDC_SAVE_STYLE, "a/b", std::nullopt, platform::IDYES,
          { "\"a/b\" cannot be used as a style name." } },
        { "replacing refused", res::IDC_SAVE_STYLE, "Kept", std::nullopt, platform::IDNO,
          { "The style existed.  Do you want to overwrite it?" } },
        { "choice cancelled", res::IDC_LOAD_STYLE, std::nullopt, std::nullopt, platform::IDYES, {} },
        { "a file cut short", res::IDC_LOAD_STYLE, std::nullopt, "Cut", platform::IDYES,
          { "Failed to open style \"Cut\"." } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = storedValues(record());
        const std::vector<unsigned char> sample = sampleBytes();
        answers.name = c.name;
        answers.chosen = c.chosen;
        answer = c.answer;
        messages.clear();
        click(c.button);
        EXPECT_EQ(messages, c.said);
        EXPECT_EQ(storedValues(record()), before);
        EXPECT_EQ(record().styleName, "");
        EXPECT_EQ(record().frameType, kBorderNeon);
        EXPECT_EQ(control<QComboBox>(res::IDC_STYLE_TYPE)->currentIndex(), kBorderNeon);
        EXPECT_EQ(sampleBytes(), sample);
        EXPECT_EQ(platform::ReadFileBytes((styles / "Kept.tqs").string()), kept);
    }
    EXPECT_FALSE(fs::exists(styles / "a"));
}

// A name no style file can take is refused inside the Save Style dialog, which stays open with
// the name selected, so that the next keys type over it and an Escape leaves only the dialog.
TEST_F(StyleStep, ARefusedStyleNameKeepsTheDialogOpenWithTheNameSelected)
{
    messages.clear();
    QTimer::singleShot(0, [this] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        auto* edit = dialog->findChild<QLineEdit*>("name");
        edit->selectAll();
        QTest::keyClicks(edit, "a/b");
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(messages, std::vector<std::string> { "\"a/b\" cannot be used as a style name." });
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(edit->selectedText(), "a/b");
        QTest::keyClicks(edit, "Warm");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    click(res::IDC_SAVE_STYLE);
    EXPECT_EQ(record().styleName, "Warm");
    EXPECT_TRUE(fs::is_regular_file(data / "Styles" / "Warm.tqs"));
    EXPECT_FALSE(fs::exists(data / "Styles" / "a"));
}

// A style name typed with leading dots loses them, as a project name does: its file is not
// hidden. A name of dots only is refused, as it is for a project.
TEST_F(StyleStep, LeadingDotsOfAStyleNameGo)
{
    const fs::path styles = data / "Styles";
    const struct {
        const char* typed;
        const char* saved; // null: refused
    } cases[] = { { ".st", "st" }, { "...Warm.paper", "Warm.paper" }, { "..", nullptr }, { "...", nullptr } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        messages.clear();
        record().styleName.clear();
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            auto* edit = dialog->findChild<QLineEdit*>("name");
            edit->selectAll();
            QTest::keyClicks(edit, c.typed);
            QTest::keyClick(edit, Qt::Key_Return);
            if (dialog->isVisible())
                dialog->reject();
        });
        click(res::IDC_SAVE_STYLE);
        if (c.saved) {
            EXPECT_TRUE(messages.empty()) << messages.front();
            EXPECT_EQ(record().styleName, c.saved);
            EXPECT_TRUE(fs::is_regular_file(styles / (std::string(c.saved) + ".tqs")));
        } else {
            EXPECT_EQ(messages, std::vector<std::string> { "\"" + std::string(c.typed) + "\" cannot be used as a style name." });
            EXPECT_EQ(record().styleName, "");
        }
    }
    // No hidden file was written.
    for (const auto& entry : fs::directory_iterator(styles))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

// Save Style offers a new style, empty, also after another was saved; Enter at the question of
// replacing a saved style keeps that style.
TEST_F(StyleStep, SaveStyleStartsEmptyAndEnterKeepsASavedStyle)
{
    const fs::path styles = data / "Styles";
    // Enter on a question gives its default button.
    const platform::MessageBoxHandler recorder = platform::SetMessageBoxHandler(
        [this](const std::string& text, const std::string&, unsigned flags) {
            messages.push_back(text);
            return platform::DefaultMessageBoxAnswer(flags);
        });
    const auto save = [&](const QString& name, const QString& description) {
        QString shownName, shownText;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            auto* edit = dialog->findChild<QLineEdit*>("name");
            auto* text = dialog->findChild<QPlainTextEdit*>("text");
            shownName = edit->text();
            shownText = text->toPlainText();
            QTest::keyClicks(edit, name);
            QTest::keyClicks(text, description);
            QTest::keyClick(edit, Qt::Key_Return);
            if (dialog->isVisible())
                dialog->reject();
        });
        click(res::IDC_SAVE_STYLE);
        return std::pair { shownName, shownText };
    };
    EXPECT_EQ(save("Warm", "Orange paper"), std::pair(QString(), QString()));
    const std::optional<std::string> warm = platform::ReadFileBytes((styles / "Warm.tqs").string());
    ASSERT_TRUE(warm);
    messages.clear();
    EXPECT_EQ(save("Cool", "Blue glass"), std::pair(QString(), QString()));
    ProjectSettings stored;
    ASSERT_EQ(LoadProjectFile(stored, "Cool", 1), 1);
    EXPECT_EQ(stored.styleText, "Blue glass");
    EXPECT_TRUE(messages.empty());

    save("Warm", "Replaced");
    EXPECT_EQ(messages, std::vector<std::string> { "The style existed.  Do you want to overwrite it?" });
    EXPECT_EQ(platform::ReadFileBytes((styles / "Warm.tqs").string()), warm);
    platform::SetMessageBoxHandler(recorder);
}

// A name the disk refuses, and No to replacing a saved style, leave the user in the Save Style
// dialog as a refused name does: the name and the description as typed, the name selected.
TEST_F(StyleStep, AStyleNotWrittenKeepsTheDialogOpen)
{
    const fs::path styles = data / "Styles";
    fs::create_directories(styles);
    record().styleName = "Kept";
    ASSERT_EQ(SaveProjectFile("", 1), 1);
    const std::optional<std::string> kept = platform::ReadFileBytes((styles / "Kept.tqs").string());
    record().styleName.clear();
    const std::string tooLong(300, 'x');
    const struct {
        const char* what;
        std::string name;
        int answer;
        std::string said;
    } cases[] = {
        { "a name the disk refuses", tooLong, platform::IDYES,
          "Failed to write the style file \"" + (styles / (tooLong + ".tqs")).string() + "\"" },
        { "No to replacing a saved style", "Kept", platform::IDNO, "The style existed.  Do you want to overwrite it?" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        answer = c.answer;
        bool stayed = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            auto* edit = dialog->findChild<QLineEdit*>("name");
            auto* description = dialog->findChild<QPlainTextEdit*>("text");
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromStdString(c.name));
            QTest::keyClicks(description, "Warm paper");
            QTest::keyClick(edit, Qt::Key_Return);
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].substr(0, c.said.size()), c.said);
            stayed = dialog->isVisible();
            EXPECT_EQ(edit->selectedText().toStdString(), c.name);
            EXPECT_EQ(description->toPlainText(), "Warm paper");
            answer = platform::IDYES;
            QTest::keyClicks(edit, "Warm");
            QTest::keyClick(edit, Qt::Key_Return);
            if (dialog->isVisible())
                dialog->reject();
        });
        click(res::IDC_SAVE_STYLE);
        EXPECT_TRUE(stayed);
        EXPECT_EQ(record().styleName, "Warm");
        ProjectSettings stored;
        ASSERT_EQ(LoadProjectFile(stored, "Warm", 1), 1);
        EXPECT_EQ(stored.styleText, "Warm paper");
        EXPECT_EQ(platform::ReadFileBytes((styles / "Kept.tqs").string()), kept);
        fs::remove(styles / "Warm.tqs");
        record().styleName.clear();
        record().styleText.clear();
    }
}

TEST_F(StyleStep, StyleDialogsNameAndOfferTheStyles)
{
    // Naming: OK waits for a name; blanks around it are dropped.
    std::string name = "Warm";
    std::string text = "Old text";
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_TRUE(dialog);
        auto* edit = dialog->findChild<QLineEdit*>("name");
        auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        edit->clear();
        EXPECT_FALSE(ok->isEnabled());
        QTest::keyClicks(edit, "  Sunset mat ");
        EXPECT_TRUE(ok->isEnabled());
        auto* description = dialog->findChild<QPlainTextEdit*>("text");
        EXPECT_EQ(description->toPlainText(), "Old text");
        description->setPlainText("Orange paper, round corners");
        SaveShot(*dialog, "stylepage-savestyle.png");
        ok->click();
    });
    ASSERT_TRUE(AskStyleName(page.get(), name, text));
    EXPECT_EQ(name, "Sunset mat");
    EXPECT_EQ(text, "Orange paper, round corners");

    // Choosing: the description of the style selected; a double click takes it.
    const std::vector<StyleFileEntry> styles = { { "Green neon", "Neon frame" }, { "Sunset mat", "Orange paper" } };
    std::string chosen;
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_TRUE(dialog);
        auto* list = dialog->findChild<QListWidget*>("styles");
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(dialog->findChild<QLabel*>("text")->text(), "Neon frame");
        list->setCurrentRow(1);
        EXPECT_EQ(dialog->findChild<QLabel*>("text")->text(), "Orange paper");
        SaveShot(*dialog, "stylepage-loadstyle.png");
        emit list->itemDoubleClicked(list->item(1));
    });
    ASSERT_TRUE(ChooseStyleFile(page.get(), styles, chosen));
    EXPECT_EQ(chosen, "Sunset mat");
    // With nothing saved there is nothing to take.
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_TRUE(dialog);
        EXPECT_FALSE(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
        static_cast<QDialog*>(dialog)->reject();
    });
    chosen.clear();
    EXPECT_FALSE(ChooseStyleFile(page.get(), {}, chosen));
    EXPECT_TRUE(chosen.empty());
}

TEST_F(StyleStep, SampleShowsTheWholeSlideAtTheChosenSizeOnEveryPanel)
{
    record().resolutionX = 1600;
    record().resolutionY = 1200;
    page->OnSetActive();
    QCoreApplication::processEvents();
    // The panels differ in width, so the sample frame grows and shrinks as they are switched;
    // Draw Shadows is turned on and off again.
    const struct {
        unsigned click;
        const char* name;
    } steps[] = {
        {res::IDC_PANEL_LAYOUT, "layout"},   {res::IDC_PANEL_SHADOW, "shadow"}, {res::IDC_SHADOW_ON, "shadows-on"},
        {res::IDC_SHADOW_ON, "shadows-off"}, {res::IDC_PANEL_FRAME, "frame"},   {res::IDC_PANEL_LAYOUT, "layout-again"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        click(step.click);
        QCoreApplication::processEvents();
        shot((std::string("whole-") + step.name).c_str());
        CBitmapCtrl* preview = page->previewWindow();
        ASSERT_TRUE(preview);
        const CImageDoc* framed = page->framedSample();
        ASSERT_TRUE(framed);
        const QImage slide = CreateBitmap(*framed->GetImage()).convertToFormat(QImage::Format_RGB32);
        // The slide keeps the shape of the chosen size and lies whole inside the sample frame.
        EXPECT_LE(std::abs(slide.width() * 1200 - slide.height() * 1600), 1600);
        const QWidget* frame = control(res::IDC_SAMPLE_FRAME);
        const QRect area(frame->mapTo(page.get(), QPoint()), frame->size());
        EXPECT_TRUE(area.contains(preview->geometry()));
        EXPECT_EQ(preview->size(), slide.size());
        // Every pixel on screen is the slide's: nothing of an earlier picture or of what lay
        // under the window is left.
        EXPECT_TRUE(preview->grab().toImage().convertToFormat(QImage::Format_RGB32) == slide);
    }
}

// A number that is none, or lies outside its range, is refused by the field's name and range when
// the panel is left, and the sample follows every number taken, typed or stepped, at once.
TEST_F(StyleStep, NumbersAreCheckedByNameAndTheSampleFollowsEachOne)
{
    click(res::IDC_PANEL_BORDER);
    chooseStyle(kBorderRoundCorners);
    const int radius = record().borderRoundCorner;
    // What is typed is taken as long as it is a number in range: "99999" passes 99 on its way.
    const struct {
        const char* typed;
        const char* message;
        int taken;
    } refused[] = {
        { "abc", "Corner radius: enter an integer between 1 and 100.", radius },
        { "", "Corner radius: enter an integer between 1 and 100.", radius },
        { "-5", "Corner radius: enter an integer between 1 and 100.", radius },
        { "99999", "Corner radius: enter an integer between 1 and 100.", 99 },
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.typed);
        messages.clear();
        type(res::IDC_STYLE_ROUND_CORNER, r.typed);
        click(res::IDC_PANEL_SHADOW);
        EXPECT_EQ(messages, std::vector<std::string> { r.message });
        EXPECT_EQ(page->currentPanel(), CStylePage::kBorderPanel);
        EXPECT_EQ(record().borderRoundCorner, r.taken);
    }
    messages.clear();
    type(res::IDC_STYLE_ROUND_CORNER, "20");
    click(res::IDC_PANEL_SHADOW);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(page->currentPanel(), CStylePage::kShadowPanel);
    EXPECT_EQ(record().borderRoundCorner, 20);

    // The shadow moved by a typed offset and by an arrow shows in the sample without a refresh.
    click(res::IDC_SHADOW_ON);
    std::vector<unsigned char> before = sampleBytes();
    ASSERT_FALSE(before.empty());
    type(res::IDC_SHADOW_X, "40");
    std::vector<unsigned char> typed = sampleBytes();
    EXPECT_NE(typed, before);
    QLineEdit* offset = control<QLineEdit>(res::IDC_SHADOW_Y);
    for (QToolButton* arrow : offset->parentWidget()->findChild<platform::CIntSpinButton*>()->findChildren<QToolButton*>())
        if (arrow->arrowType() == Qt::UpArrow)
            for (int i = 0; i < 10; ++i)
                arrow->click();
    EXPECT_NE(sampleBytes(), typed);
    shot("typed-shadow");
}

// Choosing the picture frame layout after another one: the picture is the picture panel's own
// size, not the frame size the other layout held it at, so the mat shows on all four edges.
TEST_F(StyleStep, PictureFrameLayoutShowsTheMatOnAllFourEdges)
{
    ASSERT_EQ(record().pictureX, 800); // held at the frame size by the layout before
    click(res::IDC_LAYOUT_FRAME);
    click(res::IDC_PANEL_FRAME);
    chooseStyle(kBorderBevel);
    type(res::IDC_STYLE_SIZE, "25");
    click(res::IDC_PANEL_PICTURE);
    EXPECT_EQ(control<QLineEdit>(res::IDC_PICTURE_WIDTH)->text(), "640");
    EXPECT_EQ(control<QLineEdit>(res::IDC_PICTURE_HEIGHT)->text(), "480");
    EXPECT_EQ(record().layoutType, kLayoutPictureFrame);
    EXPECT_EQ(record().pictureX, 640);
    EXPECT_EQ(record().pictureY, 480);

    // A 3:2 photo fits the 640 x 480 picture and sits in the middle of the 800 x 600 mat.
    const platform::COLORREF photo = platform::RGB(40, 90, 200);
    CImageDoc document;
    ASSERT_TRUE(document.GetImage()->Create(1500, 1000, 24));
    document.GetImage()->FillColor(nullptr, photo);
    ASSERT_EQ(FramePhoto(record(), document, nullptr), 1);
    // Resampling a flat colour may round it by a level or two.
    const auto isPhoto = [&](int x, int y) {
        platform::COLORREF c = 0;
        document.GetImage()->GetPixelRGB(x, y, c);
        for (int shift : {0, 8, 16})
            if (std::abs(int(c >> shift & 0xFF) - int(photo >> shift & 0xFF)) > 3)
                return false;
        return true;
    };
    EXPECT_TRUE(isPhoto(400, 300));
    EXPECT_TRUE(isPhoto(81, 300));
    for (const auto& [x, y] : {std::pair {60, 300}, std::pair {740, 300}, std::pair {400, 70}, std::pair {400, 530}})
        EXPECT_FALSE(isPhoto(x, y)) << x << "," << y;
    shot("picture-frame-bevel");
}

// Reading and scaling whole pictures on the window's thread (the background picture for its
// button, the first photo for the sample, the framing of the sample) shows the busy pointer.
TEST_F(StyleStep, WholePicturesAreScaledUnderTheBusyPointer)
{
    struct Shown {
        int begun = 0, ended = 0, deepest = 0, depth = 0;
        bool offTheWindowsThread = false;
    } shown;
    const auto previous = platform::SetWaitCursorHandler([&shown](bool waiting) {
        shown.offTheWindowsThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
        shown.depth += waiting ? 1 : -1;
        shown.deepest = std::max(shown.deepest, shown.depth);
        (waiting ? shown.begun : shown.ended)++;
    });
    const auto steps = [&](const char* what, const std::function<void()>& step) {
        SCOPED_TRACE(what);
        shown = {};
        step();
        QCoreApplication::processEvents();
        EXPECT_GE(shown.begun, 1);
        EXPECT_EQ(shown.begun, shown.ended);
        EXPECT_EQ(shown.depth, 0);
        EXPECT_FALSE(shown.offTheWindowsThread);
    };
    click(res::IDC_PANEL_BACKGROUND);
    auto previousImage = CStylePage::SetImageChooser([](QWidget*, const std::string&, int&, std::string& file) {
        file = kPhoto.string();
        return true;
    });
    steps("background picture", [&] { click(res::IDC_BACKGROUND_IMAGE_BUTTON); });
    CStylePage::SetImageChooser(previousImage);
    steps("sample framed anew", [&] { click(res::IDC_BACKGROUND_SCALE); });
    // Another first photo: it is read and shrunk for the sample when the page is shown again.
    const fs::path other = root / "other.jpg";
    fs::copy_file(kPhoto, other);
    record().workingFileList = other.string() + "|";
    steps("new sample photo", [&] { page->OnSetActive(); });
    platform::SetWaitCursorHandler(previous);
}

// The sample window centres a picture smaller than itself, also once made anew for a new size.
TEST_F(StyleStep, TheSampleWindowCentresASmallerPicture)
{
    for (const QSize pageSize : { QSize(900, 480), QSize(980, 560) }) {
        SCOPED_TRACE(pageSize.width());
        page->resize(pageSize);
        QCoreApplication::processEvents();
        CBitmapCtrl* preview = page->previewWindow();
        ASSERT_TRUE(preview);
        const QSize view = preview->ViewRect().size();
        ASSERT_GT(view.width(), 10);
        ASSERT_GT(view.height(), 8);
        QPixmap small(10, 8);
        small.fill(Qt::red);
        preview->ShowImage(small);
        EXPECT_EQ(preview->Offset(), QPoint(-((view.width() - 10) / 2), -((view.height() - 8) / 2)));
    }
}

// Picker 9018 beside "Pattern:" is the frame's (or border's) pattern; the background keeps its own.
TEST_F(StyleStep, StylePickerChoosesTheFramePatternOnly)
{
    click(res::IDC_PANEL_BACKGROUND);
    emit control<CButtonCombo2>(res::IDC_BACKGROUND_PICKER)->patternChosen(res::IDC_BACKGROUND_PICKER, 12);
    click(res::IDC_PANEL_FRAME);
    chooseStyle(kBorderPattern);
    const int backgroundType = record().backgroundType;
    emit control<CButtonCombo2>(res::IDC_STYLE_PICKER)->patternChosen(res::IDC_STYLE_PICKER, 17);
    EXPECT_EQ(record().framePattern, 17);
    EXPECT_EQ(platform::GetProfileInt("Frame", "pattern", -1), 17);
    EXPECT_EQ(record().backgroundPattern, 12);
    EXPECT_EQ(record().backgroundType, backgroundType);
}

// "Change Pattern..." and "Reset All Patterns" in either picker of the page reach both: the other
// picker shows the new picture and its name at once, as the one the command came from.
TEST_F(StyleStep, BothPatternPickersShowAChangedOrResetPattern)
{
    const fs::path folder = fs::temp_directory_path() / ("tess-style-pattern-" + std::to_string(QCoreApplication::applicationPid()));
    fs::create_directories(folder);
    const fs::path file = folder / "sunset.png";
    {
        CDibImage picture;
        ASSERT_EQ(picture.Create(20, 20, 24), 1);
        picture.FillColor(nullptr, platform::RGB(250, 120, 10));
        ASSERT_EQ(picture.SaveFile(file.string(), kSavePng), 1);
    }
    int command = ID_CHANGE_PATTERN;
    const CButtonCombo2::MenuChooser previousMenu
        = CButtonCombo2::SetMenuChooser([&command](QWidget*, QPoint) { return command; });
    const CButtonCombo2::FileChooser previousFile
        = CButtonCombo2::SetFileChooser([&file](QWidget*, const std::string&, int&, std::string& chosen) {
              chosen = file.string();
              return true;
          });
    const auto rightClickCell = [](CButtonCombo2* picker, int cell) {
        testsupport::RightClickGridCell(picker, picker->Grid(), cell);
    };
    const auto cellColour = [](CButtonCombo2* picker, int cell) {
        return picker->Strip().pixelColor(cell * kPatternCellSize + kPatternCellSize / 2, kPatternCellSize / 2);
    };
    click(res::IDC_PANEL_FRAME);
    chooseStyle(kBorderPattern);
    auto* style = control<CButtonCombo2>(res::IDC_STYLE_PICKER);
    click(res::IDC_PANEL_BACKGROUND);
    auto* background = control<CButtonCombo2>(res::IDC_BACKGROUND_PICKER);
    ASSERT_TRUE(style && background);
    const QColor builtIn = cellColour(style, 12);
    const QString builtInName = style->Grid()->Tips()[12];

    rightClickCell(background, 12);
    EXPECT_EQ(GetPatternLabel(12), "sunset (20, 20)");
    for (CButtonCombo2* picker : { background, style }) {
        SCOPED_TRACE(picker->objectName().toStdString());
        EXPECT_EQ(cellColour(picker, 12), QColor(250, 120, 10));
        EXPECT_EQ(picker->Grid()->Tips()[12], "sunset (20, 20)");
    }

    // Reset from the other picker.
    click(res::IDC_PANEL_FRAME);
    command = ID_RESET_ALL_PATTERNS;
    rightClickCell(style, 3);
    for (CButtonCombo2* picker : { background, style }) {
        SCOPED_TRACE(picker->objectName().toStdString());
        EXPECT_EQ(cellColour(picker, 12), builtIn);
        EXPECT_EQ(picker->Grid()->Tips()[12], builtInName);
    }
    CButtonCombo2::SetMenuChooser(previousMenu);
    CButtonCombo2::SetFileChooser(previousFile);
    fs::remove_all(folder);
}
