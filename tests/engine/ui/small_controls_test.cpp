// The small controls: what a link may open, the flat button's mouse rules and looks, and the
// theme loader that never finds a visual style.
#include "engine/ui/SmallControls.h"
#include "tests/engine/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace engine {
namespace {

using SmallControls = enginetest::UiFixture;

// Drives links, flat buttons and the theme loader directly and reads their public state back. A
// link hands its target to a replaceable opener, so the tests see what would have opened without
// launching it; a refused or failed open beeps and leaves the link unvisited. A flat button needs
// a press and a release inside it, then posts its command, which arrives once events are
// processed. The loader's failed lookup leaves the caller's value as it was.
TEST_F(SmallControls, LinksOpenOnlyWebAndMailAddresses)
{
    const struct {
        const char* link;
        bool opens;
    } cases[] = {
        { "http://example.org/", true },
        { "HTTPS://example.org/a?b=c", true },
        { "mailto:someone@example.org", true },
        { "http://", false },
        { "file:///etc/passwd", false },
        { "$(touch /tmp/owned)", false },
        { "-h", false },
        { "--help http://example.org", false },
        { "javascript:alert(1)", false },
        { "http://example.org/ $(id)", false },
        { "http://a\nb", false },
        { "", false },
    };
    for (const auto& c : cases) {
        CStaticLink link;
        std::vector<std::string> opened;
        link.opener = [&](const std::string& target) {
            opened.push_back(target);
            return true;
        };
        link.m_link = c.link;
        // The text holds an address that may be opened, so a refused target that fell back to it
        // would show up as an opened link.
        link.setText("http://fallback.example/");
        // An empty target does fall back to the text, so in this case the text itself has to be
        // one that is refused.
        if (!*c.link)
            link.setText("file:///etc/passwd");
        // The fixture's beep count runs on through the cases, so each case is judged by the
        // difference.
        const int beepsBefore = beeps_;
        link.OnClicked();
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.link;
        EXPECT_EQ(link.m_bVisited, c.opens) << c.link;
        EXPECT_EQ(beeps_ - beepsBefore, c.opens ? 0 : 1) << c.link;
    }
}

TEST_F(SmallControls, ALinkWithoutTargetOpensItsTextAndAFailedOpenBeeps)
{
    CStaticLink link;
    link.setText("https://example.org/help");
    std::string opened;
    bool succeed = false;
    // The flag is captured by reference, so setting it later changes what this same opener
    // reports.
    link.opener = [&](const std::string& target) {
        opened = target;
        return succeed;
    };
    link.OnClicked();
    // The click stores the text as the target, even though the open then fails.
    EXPECT_EQ(link.m_link, "https://example.org/help");
    EXPECT_EQ(opened, "https://example.org/help");
    EXPECT_FALSE(link.m_bVisited);
    EXPECT_EQ(beeps_, 1);
    succeed = true;
    QTest::mouseClick(&link, Qt::LeftButton);
    EXPECT_TRUE(link.m_bVisited);
}

// Three buttons in a row on a bar inside a top-level window, with command ids 1200 to 1202 and one
// shared icon. The first two are enabled and the third is left disabled for the tests to compare.
class FlatButtons : public SmallControls {
protected:
    void SetUp() override
    {
        SmallControls::SetUp();
        QPixmap icon(32, 32);
        icon.fill(Qt::darkGreen);
        // The buttons receive a pointer to this vector, so it is a member that lasts as long as
        // they do.
        images_.push_back(icon);
        target_ = std::make_unique<QWidget>();
        target_->resize(300, 100);
        bar_ = new QWidget(target_.get());
        bar_->setGeometry(0, 0, 300, 100);
        for (int i = 0; i < 3; ++i) {
            buttons_[i] = new CFlatImageButton;
            buttons_[i]->Create(i == 0 ? "Desktop"
                    : i == 1           ? "Documents"
                                       : "Pictures",
                QRect(i * 90, 0, 86, 80), bar_, 1200 + i, &images_, 0);
        }
        buttons_[0]->m_bEnabled = true;
        buttons_[1]->m_bEnabled = true;
        target_->show();
    }
    void TearDown() override
    {
        // Widgets must not outlive the application object, so the window and its bar go before the
        // base fixture is torn down.
        target_.reset();
        SmallControls::TearDown();
    }
    std::vector<QPixmap> images_;
    std::unique_ptr<QWidget> target_;
    QWidget* bar_ = nullptr;
    CFlatImageButton* buttons_[3] {};
};

TEST_F(FlatButtons, OnlyAPressAndReleaseInsideChoosesTheButton)
{
    CFlatImageButton& button = *buttons_[0];
    // The target is the top-level window, not the bar that was passed as the parent.
    EXPECT_EQ(button.m_pTarget, target_.get());
    QSignalSpy commands(&button, &CFlatImageButton::command);

    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_TRUE(button.m_bPressed);
    // The button is 86 pixels wide, so x = 200 lies outside it and the release must cancel the
    // press.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(200, 40));
    // A command would be posted, so without this the count would be zero even if the button had
    // wrongly been chosen.
    QApplication::processEvents();
    EXPECT_EQ(commands.count(), 0);
    EXPECT_FALSE(button.m_bSelected);
    EXPECT_FALSE(button.m_bPressed);

    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(commands.count(), 0); // posted, not sent
    QApplication::processEvents();
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands[0][0].toUInt(), 1200u);
    EXPECT_TRUE(button.m_bSelected);

    CFlatImageButton& disabled = *buttons_[2];
    QSignalSpy none(&disabled, &CFlatImageButton::command);
    QTest::mouseClick(&disabled, Qt::LeftButton, {}, QPoint(40, 40));
    QApplication::processEvents();
    EXPECT_EQ(none.count(), 0);
    EXPECT_FALSE(disabled.m_bSelected);
    EXPECT_FALSE(disabled.m_bPressed);
}

TEST_F(FlatButtons, SelectedHoveredAndDisabledLookDifferent)
{
    buttons_[0]->SetSelected(true);
    // The hover state is set by hand, so the picture does not depend on where the pointer is.
    buttons_[1]->m_bHover = true;
    const QImage selected = buttons_[0]->grab().toImage();
    const QImage hover = buttons_[1]->grab().toImage();
    const QImage disabled = buttons_[2]->grab().toImage();
    EXPECT_EQ(selected.pixelColor(5, 5), QColor(182, 189, 210));
    EXPECT_EQ(selected.pixelColor(0, 0), QColor(10, 36, 106));
    EXPECT_EQ(hover.pixelColor(5, 5), QColor(133, 146, 181));
    // The chosen button's icon sits one pixel lower and further right.
    EXPECT_EQ(hover.pixelColor(25, 16), QColor(Qt::darkGreen));
    EXPECT_NE(selected.pixelColor(25, 16), QColor(Qt::darkGreen));
    EXPECT_EQ(selected.pixelColor(26, 17), QColor(Qt::darkGreen));
    // Greyed, not the live icon.
    EXPECT_NE(disabled.pixelColor(25 + 8, 16 + 8), QColor(Qt::darkGreen));
    SaveGrab(*target_, "flat_buttons");
}

TEST_F(SmallControls, ThemeLoaderNeverOpensAndMapsImageNamesToResourceNames)
{
    CThemeLoader theme;
    EXPECT_FALSE(theme.Open(nullptr, L"SPIN"));
    EXPECT_FALSE(theme.IsOpen());
    // Any number the loader would not write by itself serves here: finding 7 again shows that the
    // failed lookup left it alone.
    int value = 7;
    EXPECT_FALSE(theme.GetThemeInt(4, 0, 2401, &value));
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(theme.LoadThemeBitmap(L"Blue\\SpinUp.bmp").isNull());
    // Backslashes and dots both become underscores, and a name with neither comes through
    // unchanged.
    EXPECT_EQ(CThemeLoader::ThemeBitmapResourceName(L"Blue\\SpinUp.bmp"), "Blue_SpinUp_bmp");
    EXPECT_EQ(CThemeLoader::ThemeBitmapResourceName(L"a.b.c\\d"), "a_b_c_d");
    EXPECT_EQ(CThemeLoader::ThemeBitmapResourceName(L"plain"), "plain");
}

} // namespace
} // namespace engine
