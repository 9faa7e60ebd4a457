// The colour swatch control: its face, and what a pick in the "Select Color" sheet sets.
#include "engine/browser/ui/CColorSwatchCtrl.h"

#include "engine/core/EngineSettings.h"
#include "platform/ui/colorpages.h"

#include <QApplication>
#include <QImage>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using platform::RGB;

namespace {

class ColorSwatch : public ::testing::Test {
protected:
    // The next sheet picks the web-safe cell at the top left (white) and ends with OK or Cancel.
    void answerNextSheet(bool ok)
    {
        QTimer::singleShot(0, [this, ok] {
            auto* sheet = qobject_cast<platform::CSelectColorSheet*>(QApplication::activeModalWidget());
            ASSERT_TRUE(sheet);
            title = sheet->windowTitle();
            auto* grid = static_cast<platform::CColorGridPage*>(sheet->Pages()->widget(1));
            sheet->Pages()->setCurrentWidget(grid);
            QTest::mouseClick(grid, Qt::LeftButton, {}, grid->GridRect().topLeft() + QPoint(2, 2));
            ok ? sheet->accept() : sheet->reject();
        });
    }

    int argc = 1;
    char name[5] = "test";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };
    QString title;
};

} // namespace

TEST_F(ColorSwatch, APickSetsTheSwatchAndOnlyTheTargetsColour)
{
    // The engine starts from the event loop once there is an application.
    QApplication::processEvents();
    engine::EngineSettings& settings = engine::GetEngineSettings();
    const auto foreground = settings.foregroundColor, background = settings.backgroundColor;
    engine::CColorSwatchCtrl swatch;
    swatch.resize(40, 32);
    swatch.SetColour(RGB(200, 0, 0));
    swatch.show();
    swatch.grab().save(QString(TESS_BUILD_DIR) + "/colorswatch.png");
    const QImage face = swatch.grab().toImage();
    EXPECT_EQ(face.pixelColor(20, 16), QColor(200, 0, 0));
    EXPECT_EQ(face.pixelColor(5, 4), QColor(Qt::black)); // the outline

    // Untouched, the swatch sets neither colour; the arrow zone opens the same sheet.
    EXPECT_EQ(swatch.GetTarget(), engine::CColorSwatchCtrl::Neither);
    answerNextSheet(true);
    QTest::mouseClick(&swatch, Qt::LeftButton, {}, QPoint(35, 16));
    EXPECT_EQ(title, "Select Color");
    EXPECT_EQ(swatch.Colour(), RGB(255, 255, 255));
    EXPECT_EQ(settings.foregroundColor, foreground);
    EXPECT_EQ(settings.backgroundColor, background);
    EXPECT_FALSE(swatch.IsPressed());

    const struct {
        int target;
        bool ok;
    } cases[] = { { engine::CColorSwatchCtrl::Foreground, true }, { engine::CColorSwatchCtrl::Background, true },
        { engine::CColorSwatchCtrl::Background, false } };
    for (const auto& c : cases) {
        settings.foregroundColor = RGB(1, 1, 1);
        settings.backgroundColor = RGB(2, 2, 2);
        swatch.SetColour(RGB(3, 3, 3));
        swatch.SetTarget(c.target);
        answerNextSheet(c.ok);
        QTest::mouseClick(&swatch, Qt::LeftButton, {}, QPoint(10, 16));
        const auto chosen = c.ok ? RGB(255, 255, 255) : RGB(3, 3, 3);
        EXPECT_EQ(swatch.Colour(), chosen);
        EXPECT_EQ(settings.foregroundColor, c.ok && c.target == 0 ? chosen : RGB(1, 1, 1));
        EXPECT_EQ(settings.backgroundColor, c.ok && c.target == 1 ? chosen : RGB(2, 2, 2));
    }
    settings.foregroundColor = foreground;
    settings.backgroundColor = background;

    // Disabled, only the face and a grey arrow show.
    swatch.setEnabled(false);
    const QImage disabled = swatch.grab().toImage();
    EXPECT_NE(disabled.pixelColor(20, 16), QColor(255, 255, 255));
}
