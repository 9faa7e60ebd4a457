// The area pages: the link type read from a URL and the URL composed for a type, new areas
// starting from the last used values, the URL history in the profile, the geometry pages, and
// the options page's defaults; the recent list under them.
#include "engine/core/RecentList.h"
#include "engine/core/EngineSettings.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/DrawObj.h"
#include "engine/ui/EngineWindows.h"
#include "engine/ui/ImageMapPages.h"
#include "platform/profile.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/support/command_output.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace engine {
namespace {

// Fixture for tests that build the area pages directly on areas held on the stack, with no
// document or view around them. A page takes its starting values from the area or from the last
// used ones, OnKillActive checks the input, and OnOK writes it back. The URL history outlives a
// page, so it is dropped on both sides of a test to keep one test's addresses out of the next.
class ImageMapPagesTest : public enginetest::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        FreeAreaUrlHistory();
    }
    void TearDown() override
    {
        // The reverse order of SetUp: the history goes first, while what the base fixture set up
        // still stands.
        FreeAreaUrlHistory();
        UiFixture::TearDown();
    }
    // Sets the URL and link type of a link page, as a user would, and confirms the page.
    static void Confirm(CImageMapPage1& page, const char* url, int type)
    {
        // Controls are found by object name, which is the control's number as text: 1357 is the
        // URL combo and 1519 the link type combo. The type passed in is the index in that second
        // combo.
        page.findChild<QComboBox*>("1357")->setEditText(url);
        page.findChild<QComboBox*>("1519")->setCurrentIndex(type);
        // OnOK must follow a passed OnKillActive, as that is the step that refuses an empty URL. A
        // failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(page.OnKillActive());
        page.OnOK();
    }
};

TEST_F(ImageMapPagesTest, LinkTypeComesFromTheUrlsSchemeInAnyCase)
{
    // The numbers are rows of the link type combo. Type 7 is the answer both for "news:x" and for
    // an empty URL.
    const std::pair<const char*, int> cases[] = { { "MAILTO:a@b", 6 }, { "http://x", 0 }, { "FTP://h", 1 },
        { "gopher://g", 2 }, { "file:/x", 3 }, { "wais://w", 4 }, { "telnet://t", 5 }, { "news:x", 7 }, { "", 7 } };
    for (auto [url, type] : cases)
        EXPECT_EQ(LinkTypeOfUrl(url), type) << url;
    CDrawRect area(RECT { 0, 0, 5, 5 });
    area.m_link[ImageMapAreaLink::kUrl] = "MAILTO:a@b";
    // With true the page treats the area as having data and takes the type from its stored URL,
    // not from the last used type.
    CImageMapPage1 page(&area, true);
    EXPECT_EQ(page.m_nLinkType, 6);
    EXPECT_EQ(page.findChild<QComboBox*>("1519")->currentIndex(), 6);
}

TEST_F(ImageMapPagesTest, TheStoredUrlTakesTheSchemeOfItsType)
{
    struct Case {
        const char* typed;
        int type;
        const char* stored;
    } cases[] = {
        { "ftp://h/p", 0, "http://h/p" },
        { "mailto:a@b", 7, "a@b" },
        { "mailto:a@b", 6, "mailto:a@b" },
        { "news:/x", 0, "http://x" },
        { "www.example.org/a", 0, "http://www.example.org/a" },
        // A local path under "File" is a file URL without a host.
        { "/home/u/a.html", 3, "file:///home/u/a.html" },
        { "file:///home/u/my page.html", 3, "file:///home/u/my%20page.html" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComposeAreaUrl(c.typed, c.type), c.stored) << c.typed;
    // The same rule through the page: what reaches the area is the composed URL, not the text in
    // the combo.
    CDrawRect area(RECT { 0, 0, 5, 5 });
    CImageMapPage1 page(&area, false);
    Confirm(page, "ftp://h/p", 0);
    EXPECT_EQ(area.m_link[ImageMapAreaLink::kUrl], "http://h/p");
}

TEST_F(ImageMapPagesTest, AnEmptyUrlKeepsTheUserOnTheLinkPage)
{
    CDrawRect area(RECT { 0, 0, 5, 5 });
    CImageMapPage1 page(&area, false);
    EXPECT_FALSE(page.OnKillActive());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Please enter the URL.");
    CAreaSettingsSheet sheet(&area, false);
    // Accepting the sheet runs into the same refusal, so the result is not Accepted and the area's
    // link stays unwritten.
    sheet.accept();
    EXPECT_NE(sheet.result(), QDialog::Accepted);
    EXPECT_TRUE(area.m_link[ImageMapAreaLink::kUrl].empty());
}

TEST_F(ImageMapPagesTest, ANewAreaStartsFromTheLastUsedValuesAndTheHistoryFollowsEachOk)
{
    CDrawRect first(RECT { 0, 0, 5, 5 });
    {
        CImageMapPage1 page(&first, false);
        page.findChild<QLineEdit*>("1537")->setText("_blank");
        page.findChild<QLineEdit*>("1355")->setText("the harbour");
        Confirm(page, "ftp://h/p", 1);
        // The script page is confirmed separately, as it remembers its own last used values.
        ImageMapJava java(&first, false);
        java.findChild<QLineEdit*>("1538")->setText("over()");
        java.OnOK();
    }
    // This area has no values of its own, so whatever its pages show was remembered from the first
    // area's OK.
    CDrawRect second(RECT { 0, 0, 5, 5 });
    CImageMapPage1 page(&second, false);
    EXPECT_EQ(page.findChild<QLineEdit*>("1537")->text(), "_blank");
    EXPECT_EQ(page.findChild<QLineEdit*>("1355")->text(), "the harbour");
    EXPECT_EQ(page.findChild<QComboBox*>("1519")->currentIndex(), 1);
    // The URL is the exception: it is offered in the history list but not filled in for a new
    // area.
    EXPECT_TRUE(page.findChild<QComboBox*>("1357")->currentText().isEmpty());
    ImageMapJava java(&second, false);
    EXPECT_EQ(java.findChild<QLineEdit*>("1538")->text(), "over()");

    // Twenty-one more OKs: the newest first, 20 kept, the history offered in the URL combo.
    for (int i = 1; i <= 21; ++i) {
        CImageMapPage1 each(&second, false);
        Confirm(each, ("http://site/" + std::to_string(i)).c_str(), 0);
    }
    EXPECT_EQ(platform::GetProfileString("Recent List", "Address1", ""), "http://site/21");
    EXPECT_EQ(platform::GetProfileString("Recent List", "Address20", ""), "http://site/2");
    EXPECT_EQ(platform::GetProfileString("Recent List", "Address21", "(none)"), "(none)");
    CImageMapPage1 last(&second, false);
    EXPECT_EQ(last.findChild<QComboBox*>("1357")->count(), 20);
    EXPECT_EQ(last.findChild<QComboBox*>("1357")->itemText(0), "http://site/21");
}

TEST_F(ImageMapPagesTest, TheNextRunOfTheEngineReadsTheHistoryAgain)
{
    CDrawRect area(RECT { 0, 0, 5, 5 });
    {
        CImageMapPage1 page(&area, false);
        Confirm(page, "http://one", 0);
    }
    // Between runs another copy of the program wrote the profile.
    StopEngineWithWindows();
    platform::WriteProfileString("Recent List", "Address1", "http://two");
    ASSERT_TRUE(StartEngineWithWindows(false));
    CImageMapPage1 page(&area, false);
    EXPECT_EQ(page.findChild<QComboBox*>("1357")->itemText(0), "http://two");
}

TEST_F(ImageMapPagesTest, RecentListMovesRepeatsForwardAndWritesNoStaleEntries)
{
    // Index 0 in the list is "Address1" in the profile: the stored numbers start at 1.
    CRecentList list("Recent List", "Address%d", 20);
    for (int i = 19; i >= 0; --i)
        list.Add("e" + std::to_string(i)); // e0 newest
    // The list is full with e0 to e19 at their own indexes. Adding e5 again moves it to the front,
    // so e0 to e4 shift down by one, e6 to e19 stay where they were, and nothing drops out.
    list.Add("e5");
    EXPECT_EQ(list[0], "e5");
    EXPECT_EQ(list[1], "e0");
    EXPECT_EQ(list[5], "e4");
    EXPECT_EQ(list[6], "e6");
    EXPECT_EQ(list[19], "e19");
    // Differing in case only is another address: the last entry drops out.
    list.Add("E6");
    EXPECT_EQ(list[0], "E6");
    EXPECT_EQ(list[7], "e6");
    EXPECT_EQ(list[19], "e18"); // e19 dropped
    // The script below sets optionxform to str because configparser otherwise lower-cases the key
    // names and "Address1" would not be found as written.
    list.WriteList();
    // Another reader of the profile finds the entries in order under their numbered names.
    const std::string read = testsupport::CommandOutput("/usr/bin/python3 -c \"import configparser,sys; "
        "c=configparser.RawConfigParser(); c.optionxform=str; c.read(sys.argv[1]); "
        "print(','.join(c['Recent List']['Address%d' % i] for i in range(1, 21)))\" '"
        + platform::ProfileFilePath() + "'");
    // Seven entries here and e6 to e18 after them make the 20 that the script prints; print adds
    // the line end.
    std::string expected = "E6,e5,e0,e1,e2,e3,e4";
    for (int i = 6; i <= 18; ++i)
        expected += ",e" + std::to_string(i);
    EXPECT_EQ(read, expected + "\n");
    // Removing index 0 twice takes E6 and then e5, which leaves 18 entries. The next write must
    // also clear numbers 19 and 20 left by the earlier one, or a reader would get stale addresses.
    list.Remove(0);
    list.Remove(0);
    list.WriteList();
    EXPECT_EQ(platform::GetProfileString("Recent List", "Address19", "(none)"), "(none)");
    // A second list object shares nothing with the first but the profile, so its entries prove
    // what was written.
    CRecentList back("Recent List", "Address%d", 20);
    back.ReadList();
    EXPECT_EQ(back[0], "e0");
}

TEST_F(ImageMapPagesTest, GeometryPagesShowAndWriteTheShape)
{
    // A circle drawn in a 30 x 20 box.
    CDrawRect circle(RECT { 100, 50, 130, 70 });
    // The radius is half the shorter side, 20 / 2 = 10, and the centre lies one radius in from the
    // left and top: 110, 60. It is not the middle of the box, which would be x = 115.
    circle.m_nShape = CDrawRect::kCircle;
    CImageMapCircle page(&circle);
    EXPECT_EQ(page.radius->value(), 10);
    EXPECT_EQ(page.centreX->value(), 110);
    EXPECT_EQ(page.centreY->value(), 60);
    // OK without an edit still rewrites the box as the circle's square, so the right edge moves
    // from 130 to 110 + 10 = 120.
    page.OnOK();
    const RECT r = circle.GetPosition();
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(r.right, 120);
    EXPECT_EQ(r.bottom, 70);

    CDrawRect rect(RECT { 40, 30, 10, 20 }); // drawn towards its top left
    // The page shows the normalised box: x is the smaller of 40 and 10, and the width is 40 - 10 =
    // 30.
    CImageMapRect rectPage(&rect);
    EXPECT_EQ(rectPage.x->value(), 10);
    EXPECT_EQ(rectPage.width->value(), 30);
    // A width of zero is accepted and puts the right edge on the left one. The height stops at 1
    // << 20 = 1048576, giving a bottom of 1048596.
    rectPage.width->setValue(0);
    rectPage.height->setValue(2000000000); // clamped
    rectPage.OnOK();
    EXPECT_EQ(rect.GetPosition().left, 10);
    EXPECT_EQ(rect.GetPosition().right, 10);
    EXPECT_EQ(rect.GetPosition().bottom, 20 + (1 << 20));

    CDrawPoly poly(RECT {});
    for (POINT p : { POINT { 1, 2 }, POINT { 30, 4 }, POINT { 5, 60 } })
        poly.AddPoint(p, nullptr);
    CImageMapPoly polyPage(&poly);
    ASSERT_EQ(polyPage.list->count(), 3);
    EXPECT_EQ(polyPage.list->item(1)->text(), "30,4");
    polyPage.x->setValue(99); // nothing selected: no item changes
    EXPECT_EQ(polyPage.list->item(1)->text(), "30,4");
    // Selecting a row loads its point into the spin boxes; from then on a changed value is written
    // into that row's text at once.
    polyPage.SelectItem(1);
    EXPECT_EQ(polyPage.x->value(), 30);
    polyPage.x->setValue(77);
    EXPECT_EQ(polyPage.list->item(1)->text(), "77,4");
    // A row that does not read as a pair of numbers is left out when OK rebuilds the points, so
    // the count stays 3.
    polyPage.list->addItem("no comma");
    polyPage.OnOK();
    ASSERT_EQ(poly.PointCount(), 3);
    EXPECT_EQ(poly.GetPoint(0).x, 1);
    EXPECT_EQ(poly.GetPoint(1).x, 77);
    EXPECT_EQ(poly.GetPoint(1).y, 4);
    EXPECT_EQ(poly.GetPoint(2).y, 60);
    // The bounding box follows the edited points: the largest x of 1, 77 and 5.
    EXPECT_EQ(poly.GetPosition().right, 77);
}

// Real clicks on the point list: a row takes the edits; a click on the empty part below the rows
// lets go of it, so the next edit rewrites no point.
TEST_F(ImageMapPagesTest, AClickBelowThePointsLetsGoOfThePoint)
{
    CDrawPoly poly(RECT {});
    for (POINT p : { POINT { 1, 2 }, POINT { 30, 4 }, POINT { 5, 60 } })
        poly.AddPoint(p, nullptr);
    CImageMapPoly page(&poly);
    // Tall enough to leave empty space under three rows, which the second click needs. The page is
    // shown and its events run before any row rectangle is asked for, so that the list has been
    // laid out.
    page.resize(300, 400);
    page.show();
    QApplication::processEvents();
    // Row rectangles are in viewport coordinates, so the clicks go to the viewport and not to the
    // list itself.
    QWidget* rows = page.list->viewport();
    QTest::mouseClick(rows, Qt::LeftButton, {}, page.list->visualItemRect(page.list->item(1)).center());
    EXPECT_EQ(page.x->value(), 30);
    page.x->setValue(31);
    EXPECT_EQ(page.list->item(1)->text(), "31,4");
    const QRect last = page.list->visualItemRect(page.list->item(2));
    // Guards the next click: 20 pixels under the last row must still be inside the viewport.
    ASSERT_LT(last.bottom() + 20, rows->height());
    QTest::mouseClick(rows, Qt::LeftButton, {}, QPoint(last.center().x(), last.bottom() + 20));
    EXPECT_TRUE(page.list->selectedItems().isEmpty()) << "no row stays highlighted";
    page.x->setValue(99);
    page.y->setValue(98);
    EXPECT_EQ(page.list->item(1)->text(), "31,4");
    EXPECT_EQ(page.list->item(2)->text(), "5,60");
}

TEST_F(ImageMapPagesTest, TheSheetHasThePagesOfTheShapeAndOkWritesThemAll)
{
    CDrawRect ellipse(RECT { 0, 0, 5, 5 });
    ellipse.m_nShape = CDrawRect::kEllipse;
    EXPECT_FALSE(CAreaSettingsSheet(&ellipse, true).HasPages());
    CDrawRect circle(RECT { 0, 0, 30, 20 });
    circle.m_nShape = CDrawRect::kCircle;
    CAreaSettingsSheet sheet(&circle, false);
    ASSERT_EQ(sheet.tabs()->count(), 3);
    EXPECT_EQ(sheet.tabs()->tabText(1), "Circle");
    EXPECT_EQ(sheet.windowTitle(), "Area Settings");
    // A URL is needed here, as the sheet does not accept an empty one.
    sheet.findChild<QComboBox*>("1357")->setEditText("http://a");
    SaveGrab(sheet, "image_map_area_sheet");
    sheet.accept();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(circle.m_link[ImageMapAreaLink::kUrl], "http://a");
    // The circle page was written too, though the test edited just the URL: the 30 x 20 box became
    // 20 x 20.
    EXPECT_EQ(circle.GetPosition().right, 20);
}

TEST_F(ImageMapPagesTest, OptionsPageStartsFromAFreshProfilesDefaultsAndWritesThem)
{
    EXPECT_EQ(GetEngineSettings().imageMapColor, platform::RGB(0, 255, 255));
    EXPECT_EQ(GetEngineSettings().imageMapFormat, 2);
    CImageMapOption page;
    EXPECT_EQ(page.m_color, platform::RGB(0, 255, 255));
    EXPECT_TRUE(page.findChild<QRadioButton*>("982")->isChecked());
    // Button 982 goes with format 2 and 980 with format 0. Checking one radio button unchecks its
    // neighbours in the group.
    page.findChild<QRadioButton*>("980")->setChecked(true);
    page.m_color = platform::RGB(255, 0, 0);
    page.OnOK();
    EXPECT_EQ(GetEngineSettings().imageMapFormat, 0);
    // The fallback -1 differs from the expected values, so a key that was not written fails the
    // test.
    EXPECT_EQ(platform::GetProfileInt("image map", "format", -1), 0);
    // The colour is stored as a number with red in the lowest byte, so RGB(255, 0, 0) is 255.
    EXPECT_EQ(platform::GetProfileInt("image map", "normal color", -1), 255);
    // The settings object is shared beyond this test, so the defaults checked at the top are put
    // back.
    GetEngineSettings().imageMapColor = platform::RGB(0, 255, 255);
    GetEngineSettings().imageMapFormat = 2;
}

} // namespace
} // namespace engine
