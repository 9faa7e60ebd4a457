// The small dialog controls: link colours and clicks, the colour static's painting, the
// slider's shades and end squares, and off-screen painting. Grabs are saved for viewing.
#include "app/shell/ui/StaticControls.h"

#include "app/res/resource.h"
#include "app/shell/ui/Beep.h"
#include "app/shell/ui/VisualStyle.h"

#include "platform/colorhls.h"

#include "qt_application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace app;

namespace {

class Controls : public ::testing::Test {
protected:
    testsupport::TestApplication application;
};

int countColour(const QImage& image, QColor colour, int tolerance = 0)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance
                && std::abs(c.blue() - colour.blue()) <= tolerance)
                ++count;
        }
    return count;
}

void save(QWidget& widget, const char* name)
{
    widget.grab().save(QString(TESS_BUILD_DIR) + "/" + name);
}

} // namespace

TEST_F(Controls, LinkIsBlueAndUnderlinedOnlyForTextStatics)
{
    struct Case {
        unsigned style;
        bool coloured;
    } cases[] = { { SS_LEFT, true }, { SS_CENTER, true }, { SS_RIGHT, true }, { SS_ICON, false }, { SS_BLACKFRAME, false } };
    for (const Case& c : cases) {
        CStaticLink link;
        link.setText("www.example.org");
        link.SetStyle(c.style);
        link.resize(200, 24);
        QImage shot = link.grab().toImage();
        EXPECT_TRUE(link.HasNotify()) << c.style;
        EXPECT_EQ(countColour(shot, QColor(0, 0, 255)) > 20, c.coloured) << c.style;
        if (c.style == SS_LEFT)
            save(link, "staticlink.png");
    }
}

// Contrast as the common rules for readable text measure it.
double contrast(QColor a, QColor b)
{
    const auto luminance = [](QColor c) {
        const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(Controls, LinkReadsOnEveryStyleVisitedOrNot)
{
    const QPalette oldPalette = QApplication::palette();
    const QString oldSheet = qApp->styleSheet();
    auto previousOpener = CStaticLink::SetOpener([](const std::string&) { return true; });
    for (unsigned look : {res::ID_VIEW_APPLOOK_BLUE, res::ID_VIEW_APPLOOK_BLACK, res::ID_VIEW_APPLOOK_SILVER,
                          res::ID_VIEW_APPLOOK_AQUA}) {
        ApplyVisualStyle(look);
        CStaticLink link;
        link.setText("https://www.korvelline.com/tessaline");
        link.resize(300, 24);
        for (bool visited : {false, true}) {
            SCOPED_TRACE(std::to_string(look) + (visited ? " visited" : ""));
            if (visited)
                link.OnClicked();
            const QImage shot = link.grab().toImage();
            const QColor background = link.palette().color(QPalette::Window);
            // The underline is drawn in the link's colour itself, unblended.
            double best = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    best = std::max(best, contrast(shot.pixelColor(x, y), background));
            EXPECT_GE(best, 4.5);
            if (look == res::ID_VIEW_APPLOOK_BLACK)
                shot.save(QString(TESS_BUILD_DIR) + (visited ? "/staticlink-dark-visited.png" : "/staticlink-dark.png"));
        }
    }
    CStaticLink::SetOpener(previousOpener);
    QApplication::setPalette(oldPalette);
    qApp->setStyleSheet(oldSheet);
}

TEST_F(Controls, LinkClickOpensItsTargetOrBeepsAndStaysBlue)
{
    std::vector<std::string> opened;
    int beeps = 0;
    bool opens = false;
    auto previousOpener = CStaticLink::SetOpener([&](const std::string& target) {
        opened.push_back(target);
        return opens;
    });
    auto previousBeeper = SetBeepHandler([&] { ++beeps; });

    CStaticLink link;
    link.setText("https://example.org/tessaline");
    link.resize(260, 24);
    link.show();
    QTest::mouseClick(&link, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://example.org/tessaline"); // the text became the target
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(link.IsVisited());
    EXPECT_GT(countColour(link.grab().toImage(), QColor(0, 0, 255)), 20);

    opens = true;
    link.SetLink("https://example.org/other");
    QTest::mouseClick(&link, Qt::LeftButton);
    EXPECT_EQ(opened.back(), "https://example.org/other");
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(link.IsVisited());
    QImage visited = link.grab().toImage();
    EXPECT_GT(countColour(visited, QColor(128, 0, 128)), 20);
    EXPECT_EQ(countColour(visited, QColor(0, 0, 255)), 0);
    save(link, "staticlink-visited.png");

    CStaticLink::SetOpener(previousOpener);
    SetBeepHandler(previousBeeper);
}

TEST_F(Controls, ColourStaticPaintsItsOwnColoursAndAlignment)
{
    QWidget panel;
    auto* row = new QHBoxLayout(&panel);
    CXColorStatic* statics[3];
    const unsigned styles[3] = { SS_LEFT, SS_CENTER | SS_CENTERIMAGE, SS_RIGHT };
    for (int i = 0; i < 3; ++i) {
        statics[i] = new CXColorStatic(&panel);
        statics[i]->SetStyle(styles[i]);
        statics[i]->setMinimumSize(150, 40);
        row->addWidget(statics[i]);
    }
    panel.show();
    statics[0]->SetWindowText("Creating pages...");
    statics[1]->SetBackgroundColor(platform::RGB(0, 0, 0), true);
    statics[1]->SetTextColor(platform::RGB(255, 255, 255), true);
    statics[1]->SetWindowText("Histogram");
    statics[2]->SetWindowText("Done");
    // Until told otherwise the colours are the button face's.
    EXPECT_EQ(ToQColor(statics[0]->GetBackgroundColor()), panel.palette().color(QPalette::Button));
    save(panel, "xcolorstatic.png");

    QImage dark = statics[1]->grab().toImage();
    EXPECT_EQ(dark.pixelColor(0, 0), QColor(0, 0, 0));
    EXPECT_GT(countColour(dark, QColor(255, 255, 255)), 10);
    // Centred both ways: the white text lies around the middle.
    int minX = dark.width(), maxX = 0, minY = dark.height(), maxY = 0;
    for (int y = 0; y < dark.height(); ++y)
        for (int x = 0; x < dark.width(); ++x)
            if (dark.pixelColor(x, y).lightness() > 128) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    EXPECT_NEAR((minX + maxX) / 2.0, dark.width() / 2.0, 3);
    EXPECT_NEAR((minY + maxY) / 2.0, dark.height() / 2.0, 3);
}

TEST_F(Controls, ColourStaticMarginsMoveTheTextAndAnImageReplacesIt)
{
    CXColorStatic label;
    label.resize(120, 40);
    label.SetBackgroundColor(platform::RGB(0, 0, 0), false);
    label.SetTextColor(platform::RGB(255, 255, 255), false);
    label.show();
    label.SetWindowText("Margins");
    auto firstLitColumn = [](const QImage& image) {
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (image.pixelColor(x, y).lightness() > 128)
                    return x;
        return -1;
    };
    const int plain = firstLitColumn(label.grab().toImage());
    label.SetMargins(30, 0);
    label.update();
    const int moved = firstLitColumn(label.grab().toImage());
    ASSERT_GE(plain, 0);
    EXPECT_NEAR(moved - plain, 30, 1);

    // An image of the list, centred, takes the text's place; an index outside the list keeps the text.
    QPixmap green(10, 10);
    green.fill(Qt::green);
    label.SetImageList({ green }, 0);
    label.update();
    QImage shown = label.grab().toImage();
    EXPECT_EQ(countColour(shown, QColor(0, 255, 0)), 100);
    EXPECT_EQ(shown.pixelColor(60, 20), QColor(0, 255, 0));
    EXPECT_EQ(countColour(shown, QColor(255, 255, 255), 60), 0) << "no text beside the image";
    label.SetImageList({ green }, 1);
    label.update();
    shown = label.grab().toImage();
    EXPECT_EQ(countColour(shown, QColor(0, 255, 0)), 0);
    EXPECT_EQ(firstLitColumn(shown), moved);
}

TEST_F(Controls, SliderShadesAndEndSquaresFollowOrientationAndTicks)
{
    CCustomDrawSliderCtrl probe;
    const platform::COLORREF base = platform::RGB(82, 142, 181);
    EXPECT_EQ(probe.GetBaseColor(), base);
    EXPECT_EQ(probe.GetThumbBorderColor(), platform::ColorAdjustLuma(base, -333, true));
    EXPECT_EQ(probe.GetLightColor(), platform::ColorAdjustLuma(base, 500, true));
    EXPECT_EQ(probe.GetShadowColor(), platform::ColorAdjustLuma(base, -210, true));
    EXPECT_EQ(probe.GetDarkColor(), platform::ColorAdjustLuma(base, -500, true));

    struct Case {
        Qt::Orientation orientation;
        QSlider::TickPosition ticks;
        QRect start, end; // for a 200 x 40 (horizontal) or 40 x 200 (vertical) slider
        const char* shot;
    } cases[] = {
        { Qt::Horizontal, QSlider::TicksBelow, QRect(QPoint(1, 1), QPoint(8, 8)), QRect(QPoint(192, 1), QPoint(199, 8)), "slider-h.png" },
        { Qt::Horizontal, QSlider::TicksAbove, QRect(QPoint(1, 32), QPoint(8, 39)), QRect(QPoint(192, 32), QPoint(199, 39)), "slider-h-top.png" },
        { Qt::Vertical, QSlider::TicksRight, QRect(QPoint(1, 1), QPoint(8, 8)), QRect(QPoint(1, 192), QPoint(8, 199)), "slider-v.png" },
        { Qt::Vertical, QSlider::TicksLeft, QRect(QPoint(32, 1), QPoint(39, 8)), QRect(QPoint(32, 192), QPoint(39, 199)), "slider-v-left.png" },
    };
    for (const Case& c : cases) {
        CCustomDrawSliderCtrl slider(c.orientation);
        slider.setTickPosition(c.ticks);
        slider.setRange(0, 10);
        slider.setValue(4);
        slider.resize(c.orientation == Qt::Horizontal ? QSize(200, 40) : QSize(40, 200));
        EXPECT_EQ(slider.StartSquare(), c.start) << c.shot;
        EXPECT_EQ(slider.EndSquare(), c.end) << c.shot;
        QImage shot = slider.grab().toImage();
        EXPECT_EQ(shot.pixelColor(c.start.center()), QColor(Qt::white)) << c.shot;
        EXPECT_EQ(shot.pixelColor(c.end.center()), ToQColor(slider.GetDarkColor())) << c.shot;
        EXPECT_EQ(shot.pixelColor(c.start.topLeft()), ToQColor(base)) << c.shot;
        shot.save(QString(TESS_BUILD_DIR) + "/" + c.shot);
    }

    // A disabled slider's thumb is faded; a focused one shows the checkerboard.
    CCustomDrawSliderCtrl enabled, disabled;
    for (auto* s : { &enabled, &disabled }) {
        s->setRange(0, 10);
        s->setValue(5);
        s->resize(200, 40);
    }
    disabled.setEnabled(false);
    auto thumbCentre = [](CCustomDrawSliderCtrl& s) {
        QStyleOptionSlider option;
        option.initFrom(&s);
        option.orientation = s.orientation();
        option.minimum = s.minimum();
        option.maximum = s.maximum();
        option.sliderPosition = s.value();
        return s.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &s).center();
    };
    QColor on = enabled.grab().toImage().pixelColor(thumbCentre(enabled));
    QColor off = disabled.grab().toImage().pixelColor(thumbCentre(disabled));
    EXPECT_EQ(on, ToQColor(base));
    EXPECT_GT(off.lightness(), on.lightness() + 30);
    disabled.grab().save(QString(TESS_BUILD_DIR) + "/slider-disabled.png");
}

