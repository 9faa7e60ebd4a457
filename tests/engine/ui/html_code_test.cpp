// The HTML code dialogs and the image map's source: the codes built from the dialogs' fields,
// the picture's own size, the profile keys, texts escaped so that xmllint and Python's parser read
// exactly the areas drawn, and the saved map holding the text alone.
#include "engine/core/EngineSettings.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/DrawObj.h"
#include "engine/document/HtmlCode.h"
#include "engine/ui/FrameFileRoads.h"
#include "engine/ui/HtmlCodeDialogs.h"
#include "platform/profile.h"
#include "platform/ui/colorpages.h"
#include "tests/crashers.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/support/command_output.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace engine {
namespace {

namespace fs = std::filesystem;

// Answers the engine's file chooser with one path and keeps what it was asked.
class ChosenFile : public CFileDialogProvider {
public:
    std::optional<FileDialogAnswer> RunOpen(QWidget*, const FileDialogRequest& request) override
    {
        asked.push_back(request);
        return FileDialogAnswer { { path }, 1 };
    }
    std::optional<FileDialogAnswer> RunSave(QWidget*, const FileDialogRequest&) override { return std::nullopt; }
    std::string path;
    std::vector<FileDialogRequest> asked;
};

class HtmlCodeTest : public enginetest::UiFixture {
protected:
    void TearDown() override
    {
        SetFileDialogProvider(nullptr);
        UiFixture::TearDown();
    }
    fs::path Dir()
    {
        const fs::path dir = fs::path(testing::TempDir()) / "html_code";
        fs::create_directories(dir);
        return dir;
    }
    // Whether xmllint reads the page without a complaint (skips when it is not installed).
    bool XmllintAccepts(const std::string& page, std::string* complaints)
    {
        const fs::path file = Dir() / "page.html";
        std::ofstream(file, std::ios::binary) << page;
        *complaints = testsupport::CommandOutput("xmllint --html --noout '" + file.string() + "' 2>&1");
        return complaints->empty();
    }
    static bool HaveXmllint() { return testsupport::CommandOutput("command -v xmllint") != ""; }
};

TEST_F(HtmlCodeTest, ImageCodeFollowsTheFields)
{
    CAddImageCodeDlg dialog;
    dialog.m_strImageSource = "/pics/a.jpg"; // no such file: the size stays
    dialog.m_strAlt = "x";
    dialog.m_nBorder = 2;
    dialog.m_nAlignment = 1;
    dialog.m_nWidth = 50;
    dialog.m_bWidthPercent = true;
    dialog.m_nPathType = 0;
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.m_strCode, "<IMG src=\"file:///pics/a.jpg\" alt=\"x\" border=2  align=left width=50% >");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("1000")->text().toStdString(), dialog.m_strCode);
    SaveGrab(dialog, "add_image_code");

    // Edits rebuild the code at once.
    dialog.findChild<QSpinBox*>("5130")->setValue(3);
    dialog.findChild<QSpinBox*>("5131")->setValue(4);
    dialog.findChild<QSpinBox*>("5127")->setValue(40);
    dialog.findChild<QCheckBox*>("1339")->click();
    dialog.findChild<QSpinBox*>("5128")->setValue(30);
    dialog.findChild<QCheckBox*>("1340")->click();
    dialog.findChild<QComboBox*>("8755")->setCurrentIndex(0);
    EXPECT_EQ(dialog.m_strCode, "<IMG src=\"file:///pics/a.jpg\" alt=\"x\" border=3  vspace=4  width=40 height=30%>");

    struct Case {
        int type;
        const char* code;
    } paths[] = { { 1, "file:///pics/a.jpg" }, { 2, "file://a.jpg" } };
    for (const Case& c : paths) {
        dialog.findChild<QComboBox*>("5129")->setCurrentIndex(c.type);
        EXPECT_NE(dialog.m_strCode.find(std::string("src=\"") + c.code + "\""), std::string::npos) << dialog.m_strCode;
    }

    // A ':' or a '\\' in a file name is part of the name, whatever the path type.
    const Case names[] = { { 0, "file:///pics/a%3Ab%5Cc.jpg" }, { 1, "file:///pics/a%3Ab%5Cc.jpg" },
        { 2, "file://a%3Ab%5Cc.jpg" } };
    for (const Case& c : names) {
        CAddImageCodeDlg named;
        named.m_strImageSource = "/pics/a:b\\c.jpg";
        named.m_nPathType = c.type;
        named.OnInitDialog();
        EXPECT_EQ(named.m_strCode, std::string("<IMG src=\"") + c.code + "\">") << c.type;
    }

    CAddImageCodeDlg empty;
    empty.OnInitDialog();
    EXPECT_EQ(empty.m_strCode, "<IMG src=\"\">");
}

TEST_F(HtmlCodeTest, APictureSourceGivesItsOwnSizeAndTheProfileKeysAreUsed)
{
    platform::WriteProfileInt("html image", "path", 1);
    platform::WriteProfileInt("html image", "low res path", 2);
    const fs::path png = Dir() / "picture 640.png";
    QImage(640, 480, QImage::Format_RGB32).save(QString::fromStdString(png.string()));
    CAddImageCodeDlg dialog;
    EXPECT_EQ(dialog.m_nPathType, 1);
    EXPECT_EQ(dialog.m_nLowPathType, 2);
    dialog.OnInitDialog();
    platform::WriteProfileString("APP", "Open Directory", "/start/here");
    ChosenFile chooser;
    chooser.path = png.string();
    SetFileDialogProvider(&chooser);
    dialog.findChild<QPushButton*>("1016")->click();
    ASSERT_EQ(chooser.asked.size(), 1u);
    EXPECT_EQ(chooser.asked[0].title, "Get File Name");
    EXPECT_EQ(chooser.asked[0].folder, "/start/here");
    EXPECT_EQ(chooser.asked[0].filter.rfind("JPG (*.jpg)|*.jpg|", 0), 0u);
    EXPECT_EQ(dialog.m_nWidth, 640u);
    EXPECT_EQ(dialog.m_nHeight, 480u);
    EXPECT_NE(dialog.m_strCode.find("picture%20640.png\" width=640 height=480>"), std::string::npos)
        << dialog.m_strCode;
    EXPECT_EQ(platform::GetProfileString("APP", "Open Directory", ""), Dir().string());
}

// A PNG whose text chunk claims 1.7 GB gives no size: the fields keep theirs, and the reader
// set nothing aside for the claim.
TEST_F(HtmlCodeTest, APictureSourceClaimingMoreThanItHoldsLeavesTheSize)
{
    CAddImageCodeDlg dialog;
    dialog.m_nWidth = 50;
    dialog.m_nHeight = 40;
    dialog.OnInitDialog();
    ChosenFile chooser;
    chooser.path = std::string(TESS_TEST_DATA) + "/png/crashers/png-text-length-beyond-file.png";
    SetFileDialogProvider(&chooser);
    const auto largest
        = testsupport::LargestAllocation([&dialog] { dialog.findChild<QPushButton*>("1016")->click(); });
    ASSERT_EQ(chooser.asked.size(), 1u);
    EXPECT_EQ(dialog.m_nWidth, 50u);
    EXPECT_EQ(dialog.m_nHeight, 40u);
    if (largest)
        EXPECT_LT(*largest, testsupport::kCrasherAllocationLimit);
}

// The path types chosen are kept by Copy for the next dialog; Cancel keeps the stored ones.
TEST_F(HtmlCodeTest, CopyRemembersThePathTypes)
{
    platform::WriteProfileInt("html image", "path", 0);
    platform::WriteProfileInt("html image", "low res path", 0);
    const auto choose = [](int path, int low, const char* button) {
        CAddImageCodeDlg dialog;
        dialog.OnInitDialog();
        dialog.findChild<QComboBox*>("5129")->setCurrentIndex(path);
        dialog.findChild<QComboBox*>("5135")->setCurrentIndex(low);
        QTest::mouseClick(dialog.findChild<QPushButton*>(button), Qt::LeftButton);
    };
    choose(2, 1, "1");
    CAddImageCodeDlg next;
    next.OnInitDialog();
    EXPECT_EQ(next.findChild<QComboBox*>("5129")->currentIndex(), 2);
    EXPECT_EQ(next.findChild<QComboBox*>("5135")->currentIndex(), 1);
    choose(0, 0, "2");
    EXPECT_EQ(platform::GetProfileInt("html image", "path", -1), 2);
    EXPECT_EQ(platform::GetProfileInt("html image", "low res path", -1), 1);
}

TEST_F(HtmlCodeTest, ColourCodeTakesThePrefixOfItsTypeAndUndoesTyping)
{
    CAddColorCodeDlg dialog;
    dialog.m_color = platform::RGB(0, 0, 128);
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.m_strCode, "");
    dialog.findChild<QComboBox*>("1500")->setCurrentText("Navy");
    dialog.findChild<QComboBox*>("1389")->setCurrentIndex(1);
    EXPECT_EQ(dialog.m_strCode, "bgcolor=Navy");
    SaveGrab(dialog, "add_color_code");
    dialog.findChild<QComboBox*>("1389")->setCurrentIndex(6);
    EXPECT_EQ(dialog.m_strCode, "Navy");
    dialog.findChild<QLineEdit*>("1000")->setText("typed");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("1000")->text(), "Navy");
}

// The colour button's Select Color sheet gives the colour and its text as the page wrote it:
// a named page's name, its code once "Use name" is cleared, and a web-safe page's code even
// for a colour that has a name. Cancel leaves the code as it was.
TEST_F(HtmlCodeTest, ColourCodeTakesTheTextTheColourSheetChose)
{
    CAddColorCodeDlg dialog;
    dialog.m_color = platform::RGB(0, 0, 128);
    dialog.OnInitDialog();
    dialog.findChild<QComboBox*>("1389")->setCurrentIndex(1);
    // The first cell of a grid page, picked on the sheet the button opens, then OK or Cancel.
    auto pickFirstCell = [&dialog](int page, bool clearUseName, bool ok) {
        QTimer::singleShot(0, [=] {
            auto* sheet = qobject_cast<platform::CSelectColorSheet*>(QApplication::activeModalWidget());
            ASSERT_NE(sheet, nullptr);
            auto* grid = static_cast<platform::CColorGridPage*>(sheet->Pages()->widget(page));
            sheet->Pages()->setCurrentWidget(grid);
            if (auto* useName = grid->findChild<QCheckBox*>("1339"); clearUseName && useName)
                QTest::mouseClick(useName, Qt::LeftButton, {}, QPoint(4, useName->height() / 2));
            QTest::mouseClick(grid, Qt::LeftButton, {}, grid->GridRect().topLeft() + QPoint(2, 2));
            ok ? sheet->accept() : sheet->reject();
        });
        QTest::mouseClick(dialog.findChild<QPushButton*>("1403"), Qt::LeftButton);
    };
    pickFirstCell(2, false, true);
    EXPECT_EQ(dialog.m_color, platform::RGB(0xF0, 0xF8, 0xFF));
    EXPECT_EQ(dialog.m_strCode, "bgcolor=aliceblue");
    pickFirstCell(2, true, true);
    EXPECT_EQ(dialog.m_strCode, "bgcolor=F0F8FF");
    pickFirstCell(1, false, true); // white, which also has a name
    EXPECT_EQ(dialog.m_color, platform::RGB(255, 255, 255));
    EXPECT_EQ(dialog.m_strCode, "bgcolor=FFFFFF");
    pickFirstCell(2, false, false);
    EXPECT_EQ(dialog.m_color, platform::RGB(255, 255, 255));
    EXPECT_EQ(dialog.m_strCode, "bgcolor=FFFFFF");
}

// An area of each shape with texts that must not break out of their attributes.
std::list<CDrawObj*> HostileAreas()
{
    std::list<CDrawObj*> areas;
    auto* rect = new CDrawRect(RECT { 300, 200, 100, 50 }); // drawn towards its top left
    rect->m_link[ImageMapAreaLink::kUrl] = "http://a/?x=1&y=\"2\"";
    rect->m_link[ImageMapAreaLink::kComment] = "<b>it's</b>\nnext";
    rect->m_link[ImageMapAreaLink::kMouseOver] = "alert('a\"b')";
    auto* circle = new CDrawRect(RECT { 10, 20, 40, 40 });
    circle->m_nShape = CDrawRect::kCircle;
    circle->m_link[ImageMapAreaLink::kUrl] = "mailto:a@b";
    circle->m_link[ImageMapAreaLink::kTarget] = "_top\" onclick=\"x";
    auto* poly = new CDrawPoly(RECT {});
    for (POINT p : { POINT { 5, 6 }, POINT { 50, 7 }, POINT { 30, 60 } })
        poly->AddPoint(p, nullptr);
    poly->m_link[ImageMapAreaLink::kUrl] = "page.html";
    areas = { rect, circle, poly };
    return areas;
}

TEST_F(HtmlCodeTest, SnippetsAndMapsPassXmllintAndReadBackAsDrawn)
{
    if (!HaveXmllint())
        GTEST_SKIP() << "xmllint is not installed (scripts/deps installs libxml2-utils)";
    ImageCodeFields fields;
    fields.source = "/home/u/my \"odd\" <name>&'.png";
    fields.alt = "a \"quoted\" <alt> & 'text'\nline";
    fields.lowSource = "/x/low'.gif";
    std::string complaints;
    const std::string image = BuildImageCode(fields);
    EXPECT_TRUE(XmllintAccepts("<html><body>" + image + "</body></html>", &complaints)) << image << complaints;
    EXPECT_EQ(image.find('\0'), std::string::npos);
    EXPECT_EQ(std::count(image.begin(), image.end(), '"'), 6) << image;
    const std::string colour = BuildColorCode(1, "Navy");
    EXPECT_TRUE(XmllintAccepts("<html><body " + colour + "></body></html>", &complaints)) << complaints;

    std::list<CDrawObj*> areas = HostileAreas();
    const std::string map = WriteImageMap(areas, kMapCsim, "m\"ap");
    const std::string page = "<html><body><img src=\"a.png\" usemap=\"#map\">" + map + "</body></html>";
    EXPECT_TRUE(XmllintAccepts(page, &complaints)) << map << complaints;
    EXPECT_EQ(map.find('\0'), std::string::npos);

    // Python's parser sees one area per area, top first, with the shapes' own coordinates.
    std::ofstream(Dir() / "read.py") << R"(
import sys
from html.parser import HTMLParser
class P(HTMLParser):
    def handle_starttag(self, tag, attrs):
        if tag == 'area':
            a = dict(attrs)
            print(a['shape'], a['coords'], a['href'], repr(a.get('target')), repr(a['alt']))
P().feed(open(sys.argv[1]).read())
)";
    const std::string out = testsupport::CommandOutput(
        "python3 '" + (Dir() / "read.py").string() + "' '" + (Dir() / "page.html").string() + "' 2>&1");
    EXPECT_EQ(out,
        "poly 5,6,50,7,30,60 page.html None ''\n"
        "circle 20,30,10 mailto:a@b '_top\" onclick=\"x' ''\n"
        "rect 100,50,300,200 http://a/?x=1&y=\"2\" None \"<b>it's</b>\\nnext\"\n");
    for (CDrawObj* area : areas)
        delete area;
}

TEST_F(HtmlCodeTest, ServerMapsKeepOneAreaALine)
{
    std::list<CDrawObj*> areas = HostileAreas();
    EXPECT_EQ(WriteImageMap(areas, kMapNcsa, "m"),
        "poly page.html 5,6 50,7 30,60\n"
        "circle mailto:a@b 20,30 30,30\n"
        "# <b>it's</b> next\n"
        "rect http://a/?x=1&y=\"2\" 100,50 300,200\n");
    EXPECT_EQ(WriteImageMap(areas, kMapCern, "m"),
        "polygon (5,6) (50,7) (30,60) page.html\n"
        "circle (20,30) 10 mailto:a@b\n"
        "# <b>it's</b> next\n"
        "rect (100,50) (300,200) http://a/?x=1&y=\"2\"\n");
    for (CDrawObj* area : areas)
        delete area;
}

TEST_F(HtmlCodeTest, ViewSourceSavesTheTextAloneAndRemembersTheFolder)
{
    CImageDoc doc;
    const fs::path target = Dir() / "map.htm";
    std::ofstream(target) << "old contents that are longer than the new";
    CViewSourceDlg dialog(doc, "<map name=\"m\">\n</map>\n");
    ASSERT_TRUE(dialog.SaveTo(target.string()));
    std::ifstream in(target, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved, "<map name=\"m\">\n</map>\n");
    EXPECT_EQ(doc.imageMapPath, target.string());
    EXPECT_EQ(platform::GetProfileString("save", "image map folder", ""), Dir().string());
    // A folder that is not there: the message, and the dialog stays.
    CViewSourceDlg failing(doc, "x");
    EXPECT_FALSE(failing.SaveTo((Dir() / "missing" / "map.htm").string()));
    ASSERT_FALSE(messages_.empty());
    EXPECT_EQ(messages_.back().rfind("Fails to write to", 0), 0u);
}

} // namespace
} // namespace engine
