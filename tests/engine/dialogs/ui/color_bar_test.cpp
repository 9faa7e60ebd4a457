// The colour panel offscreen: quick colours and the profile, the foreground and background
// buttons, brightness, and colours shown exactly as they are stored.
#include "engine/core/EngineSettings.h"
#include "engine/dialogs/ui/CColorBar.h"
#include "engine/dialogs/ui/CPainterPaletteWnd.h"
#include "engine/dialogs/ui/CTextOptions.h"
#include "engine/dialogs/ui/CToolOptionsWnd.h"
#include "platform/profile.h"
#include "platform/ui/colorpages.h"
#include "platform/ui/percentagectrl.h"
#include "tests/engine/engine_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QTimer>

namespace engine {
namespace {

using platform::RGB;

int g_argc = 1;
char g_name[] = "test";
char* g_argv[] = { g_name, nullptr };

class ColorBar : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        app_ = std::make_unique<QApplication>(g_argc, g_argv);
        // The engine starts from the event loop once there is an application; let it, so the
        // colours set below are those of the running engine.
        QApplication::processEvents();
        GetEngineSettings().foregroundColor = RGB(128, 128, 128);
        GetEngineSettings().backgroundColor = RGB(255, 255, 255);
    }
    void TearDown() override
    {
        EngineFixture::TearDown();
        app_.reset();
    }
    std::unique_ptr<CColorBar> openBar()
    {
        auto bar = std::make_unique<CColorBar>();
        bar->OnInitDialogBar();
        bar->show();
        return bar;
    }
    void click(CColorBar& bar, unsigned id, Qt::KeyboardModifiers modifiers = {})
    {
        auto* button = bar.findChild<QWidget*>(QString::number(id));
        ASSERT_TRUE(button) << id;
        QTest::mouseClick(button, Qt::LeftButton, modifiers, button->rect().center());
    }
    // Any sheet that opens is counted and answered with the colour given.
    void answerSheets(platform::COLORREF answer)
    {
        QTimer::singleShot(0, [this, answer] {
            auto* sheet = qobject_cast<platform::CSelectColorSheet*>(QApplication::activeModalWidget());
            if (!sheet)
                return;
            ++sheets_;
            const char* const edits[3] = { "1049", "1050", "1051" };
            const int channels[3] = { platform::GetRValue(answer), platform::GetGValue(answer), platform::GetBValue(answer) };
            for (int c = 0; c < 3; ++c)
                sheet->findChild<QLineEdit*>(edits[c])->setText(QString::number(channels[c]));
            sheet->accept();
        });
    }

    std::unique_ptr<QApplication> app_;
    int sheets_ = 0;
};

TEST_F(ColorBar, QuickColoursComeFromTheProfileAndShiftClickStoresTheEditedColour)
{
    CColorBar unopened;
    for (int i = 0; i < kQuickColorCount; ++i)
        EXPECT_EQ(unopened.QuickColor(i), kDefaultQuickColors[std::size_t(i)]) << i;
    EXPECT_EQ(kDefaultQuickColors[7], RGB(213, 0, 123));
    EXPECT_EQ(kDefaultQuickColors[23], RGB(132, 0, 255));

    auto bar = openBar();
    bar->grab().save(QString(TESS_BUILD_DIR) + "/colorbar.png");
    GetEngineSettings().foregroundColor = RGB(255, 0, 0);
    click(*bar, 5195, Qt::ShiftModifier);
    EXPECT_EQ(platform::GetProfileInt("qpaint", "5", -1), 255);
    EXPECT_EQ(bar->QuickColor(5), RGB(255, 0, 0));
    EXPECT_EQ(CColorBar().QuickColor(5), RGB(255, 0, 0));
    // Without Shift the quick colour becomes the edited colour.
    click(*bar, 5190 + 12);
    EXPECT_EQ(GetEngineSettings().foregroundColor, RGB(255, 255, 0));
    EXPECT_EQ(bar->Label(0), "R: 255");
}

TEST_F(ColorBar, TheFirstClickOnASwatchSwitchesTheSecondOpensTheSheet)
{
    auto bar = openBar();
    answerSheets(RGB(9, 9, 9));
    click(*bar, IDC_COLOR_BAR_BACKGROUND);
    QApplication::processEvents();
    EXPECT_TRUE(bar->EditsBackground());
    EXPECT_EQ(sheets_, 0);
    EXPECT_EQ(bar->Label(0), "R: 255"); // the background is shown

    answerSheets(RGB(9, 8, 7));
    click(*bar, IDC_COLOR_BAR_BACKGROUND);
    EXPECT_EQ(sheets_, 1);
    EXPECT_EQ(GetEngineSettings().backgroundColor, RGB(9, 8, 7));
    EXPECT_EQ(GetEngineSettings().foregroundColor, RGB(128, 128, 128));

    // White while the background is edited changes only the background.
    click(*bar, IDC_COLOR_BAR_WHITE);
    EXPECT_EQ(GetEngineSettings().backgroundColor, RGB(255, 255, 255));
    EXPECT_EQ(GetEngineSettings().foregroundColor, RGB(128, 128, 128));

    // Swap with black in front and white behind: white in front, the edited one shown.
    GetEngineSettings().foregroundColor = RGB(0, 0, 0);
    click(*bar, IDC_COLOR_BAR_SWAP);
    EXPECT_EQ(GetEngineSettings().foregroundColor, RGB(255, 255, 255));
    EXPECT_EQ(GetEngineSettings().backgroundColor, RGB(0, 0, 0));
    EXPECT_EQ(bar->Label(0), "R: 0");
    click(*bar, IDC_COLOR_BAR_FOREGROUND);
    EXPECT_FALSE(bar->EditsBackground());
    EXPECT_EQ(sheets_, 1);
}

TEST_F(ColorBar, BrightnessKeepsHueAndSaturation)
{
    auto bar = openBar();
    bar->SetColor(RGB(255, 0, 0), true, true, true);
    bar->OnBrightnessEdited(50);
    EXPECT_EQ(GetEngineSettings().foregroundColor, RGB(127, 0, 0));
    EXPECT_EQ(bar->Label(0), "R: 127");

    // The same by a drag on the brightness bar.
    bar->SetColor(RGB(255, 0, 0), true, true, true);
    platform::CPercentageCtrl* brightness = bar->Bar(IDC_COLOR_BAR_BRIGHTNESS_BAR);
    brightness->SetItem(50, QString(), 0, RGB(198, 206, 239));
    bar->OnPercentageChanged(brightness, 0);
    EXPECT_EQ(GetEngineSettings().foregroundColor, RGB(127, 0, 0));

    // A drag on the green bar replaces only green, and the brightness bar turns grey and blue.
    platform::CPercentageCtrl* green = bar->Bar(IDC_COLOR_BAR_GREEN_BAR);
    green->SetItem(200, QString(), 0, RGB(132, 247, 57));
    bar->OnPercentageChanged(green, 0);
    EXPECT_EQ(GetEngineSettings().foregroundColor, RGB(127, 200, 0));
    EXPECT_EQ(brightness->item(0).colour, RGB(128, 128, 128));
}

TEST_F(ColorBar, ShownColoursAreStoredExactlyAndNeverWrittenIntoTheEditedOne)
{
    auto bar = openBar();
    // A colour whose brightness (78) would not give it back unchanged.
    bar->SetColor(RGB(200, 100, 50), true, true, true);
    QApplication::processEvents();
    EXPECT_EQ(GetEngineSettings().foregroundColor, RGB(200, 100, 50));
    EXPECT_EQ(bar->Brightness(), 78);
    EXPECT_EQ(bar->Field()->GetColor(), RGB(200, 100, 50));

    // A new background while the foreground is edited: stored as the background, shown in the
    // labels and bars, and the field and the foreground stay as they are.
    bar->SetColor(RGB(10, 20, 30), true, false, true);
    QApplication::processEvents();
    EXPECT_EQ(GetEngineSettings().backgroundColor, RGB(10, 20, 30));
    EXPECT_EQ(GetEngineSettings().foregroundColor, RGB(200, 100, 50));
    EXPECT_EQ(bar->Field()->GetColor(), RGB(200, 100, 50));
    EXPECT_EQ(bar->Label(2), "B: 30");
    EXPECT_EQ(bar->Bar(IDC_COLOR_BAR_RED_BAR)->GetItemValue(0), 10u);
}

TEST_F(ColorBar, EveryNewForegroundReachesTheTextPanelWhileItIsShown)
{
    QMainWindow frame;
    CToolOptionsWnd* window = EnsureToolOptionsWindow(&frame);
    ASSERT_TRUE(window);
    window->ShowPanel(IDD_TEXT_OPTIONS);
    frame.show();
    window->show();
    CTextOptions* text = TextPanel();
    ASSERT_TRUE(text);
    ASSERT_TRUE(text->isVisible());
    auto bar = openBar();
    auto textColour = [&] { return text->Colour(); };
    struct Step {
        const char* what;
        std::function<void()> act;
        platform::COLORREF expected;
    } steps[] = {
        { "foreground from the frame", [&] { bar->SetColor(RGB(1, 2, 3), true, true, true); }, RGB(1, 2, 3) },
        { "background from the frame", [&] { bar->SetColor(RGB(9, 9, 9), true, false, true); }, RGB(1, 2, 3) },
        { "white into the foreground", [&] { click(*bar, IDC_COLOR_BAR_WHITE); }, RGB(255, 255, 255) },
        { "edit the background", [&] { click(*bar, IDC_COLOR_BAR_BACKGROUND); }, RGB(255, 255, 255) },
        { "black into the background", [&] { click(*bar, IDC_COLOR_BAR_BLACK); }, RGB(255, 255, 255) },
        { "swap", [&] { click(*bar, IDC_COLOR_BAR_SWAP); }, RGB(0, 0, 0) },
        { "brightness of the background", [&] { bar->OnBrightnessEdited(50); }, RGB(0, 0, 0) },
        { "edit the foreground", [&] { click(*bar, IDC_COLOR_BAR_FOREGROUND); }, RGB(0, 0, 0) },
        { "green channel", [&] { bar->OnChannelEdited(1, 77); }, RGB(0, 77, 0) },
        { "brightness of the foreground", [&] { bar->OnBrightnessEdited(100); }, RGB(0, 255, 0) },
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(textColour(), step.expected) << step.what;
        EXPECT_EQ(GetEngineSettings().foregroundColor, step.expected) << step.what;
    }
    EXPECT_EQ(platform::GetProfileInt("type", "color", -1), static_cast<int>(RGB(0, 255, 0)));

    // A text panel that is not on screen is left alone.
    window->ShowPanel(30289); // the hand tool's panel
    ASSERT_FALSE(text->isVisible());
    bar->SetColor(RGB(5, 6, 7), true, true, true);
    EXPECT_EQ(textColour(), RGB(0, 255, 0));
}

} // namespace
} // namespace engine
