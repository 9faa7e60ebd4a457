// The information bar in the running editor: made by the frame the first time it is shown, the
// colour and rectangle read-outs, the live read-out over an editing view, and its closing.
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/dialogs/ui/CInfoBar.h"
#include "engine/dialogs/ui/CSwatchBar.h"
#include "engine/document/CImageDoc.h"
#include "engine/pixel/channel.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/FrameColorBars.h"
#include "platform/profile.h"
#include "tests/engine/dialogs/ui/editor_frame_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>

namespace engine {
namespace {

using platform::RGB;

constexpr int kFields[9] = { 5110, 5111, 5112, 5113, 1410, 5114, 5116, 5115, 5117 };

class InfoBar : public enginetest::EditorFrameFixture {
protected:
    // The fields in the order R, G, B, I, hex, X, Y, W, H.
    std::vector<QString> Fields(const CInfoBar& bar)
    {
        std::vector<QString> out;
        for (int id : kFields)
            out.push_back(bar.FieldText(id));
        return out;
    }
    static std::vector<QString> Texts(std::initializer_list<const char*> texts)
    {
        std::vector<QString> out;
        for (const char* text : texts)
            out.push_back(QString::fromUtf8(text));
        return out;
    }
};

TEST_F(InfoBar, TheFramesCommandMakesTheBarOnceAndCloseHidesIt)
{
    EXPECT_EQ(FindInfoBar(*frame), nullptr) << "no window before it is first shown";
    frame->resize(900, 600);
    frame->show();
    QApplication::processEvents();
    ASSERT_TRUE(frame->RouteCommand(32942));
    CInfoBar* bar = FindInfoBar(*frame);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(platform::GetProfileInt("Default", "color palette", -1), 1);
    bar->close();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(platform::GetProfileInt("Default", "color palette", -1), 0);
    EXPECT_EQ(frame->infoWindowVisible, 0);
    ASSERT_TRUE(frame->RouteCommand(32942));
    EXPECT_EQ(FindInfoBar(*frame), bar);
    EXPECT_EQ(frame->findChildren<CInfoBar*>().size(), 1);
    enginetest::UiFixture::SaveGrab(*bar, "info_bar");
}

TEST_F(InfoBar, ColourAndRectangleMessagesFillTheirFieldsAndEmptyTheOthers)
{
    CInfoBar* bar = EnsureInfoBar(*frame);
    EXPECT_EQ(Fields(*bar), Texts({ "...", "...", "...", "...", "...", "...", "...", "...", "..." }));
    bar->OnShowColorInfo(RGB(255, 128, 0), 7);
    EXPECT_EQ(Fields(*bar), Texts({ "255", "128", "0", "7", "#FF8000", "...", "...", "...", "..." }));
    const platform::RECT dragged { 10, 20, 110, 70 };
    bar->OnShowRectInfo(&dragged);
    EXPECT_EQ(Fields(*bar), Texts({ "...", "...", "...", "...", "...", "10", "20", "100", "50" }));
    bar->OnShowRectInfo(nullptr);
    EXPECT_EQ(Fields(*bar), Texts({ "...", "...", "...", "...", "...", "...", "...", "...", "..." }));

    // A right-clicked swatch reaches the bar through the frame.
    auto* swatches = qobject_cast<CSwatchBar*>(frame->colorBars()->BarWindow(kPanelSwatches));
    ASSERT_NE(swatches, nullptr);
    emit swatches->showColorInfo(RGB(1, 2, 3), 4);
    EXPECT_EQ(bar->FieldText(1410), "#010203");
    EXPECT_EQ(bar->FieldText(5113), "4");
}

TEST_F(InfoBar, TheLiveReadOutFollowsTheEditingViewAndShowsNothingWithoutOne)
{
    CInfoBar* bar = EnsureInfoBar(*frame);
    bar->ReadOut(QPoint(10, 10));
    EXPECT_EQ(Fields(*bar), Texts({ "...", "...", "...", "...", "...", "...", "...", "...", "..." }));

    CImageObjectView* view = OpenView(60, 40, [](CDibImage& image) { image.SetPixelRGB(12, 9, RGB(255, 128, 0)); });
    view->SelectRectangle(5, 6, 30, 20, kChannelReplace);
    bar->ReadOut(view->mapToGlobal(view->CanvasToClient(12, 9)));
    EXPECT_EQ(Fields(*bar), Texts({ "255", "128", "0", "...", "#FF8000", "12", "9", "30", "20" }));
    // Off the picture the fields empty again, all but the last colour.
    bar->ReadOut(view->mapToGlobal(QPoint(view->width() + 5, 0)));
    EXPECT_EQ(Fields(*bar), Texts({ "...", "...", "...", "...", "#FF8000", "...", "...", "...", "..." }));
}

} // namespace
} // namespace engine
