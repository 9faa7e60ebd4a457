// The editor's toolbars: wrapping, measuring and fitting their buttons, and the display modes
// that reach every toolbar.
#include "engine/ui/CNGenericToolBar.h"
#include "tests/engine/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QToolButton>

namespace engine {
namespace {

const QSize kButton(23, 22);

std::vector<ToolBarButton> buttons(int count)
{
    std::vector<ToolBarButton> out;
    for (int i = 0; i < count; ++i)
        out.push_back({ 100 + i, 0, 0, 0 });
    return out;
}

ToolBarButton separator(int width, int command = 0)
{
    return { command, ToolBarButton::kSeparator, 0, width };
}

TEST(ToolBarLayout, ButtonsInOneRowAndWrappedRows)
{
    auto row = buttons(10);
    EXPECT_EQ(WrapToolBar(row, kButton, kBarUnbounded), 1);
    EXPECT_EQ(SizeOfWrappedButtons(row, kButton), QSize(230, 24));

    // Five buttons, a separator of 8, five more: wrapped at the separator, which adds 5 + 3.
    auto split = buttons(5);
    split.push_back(separator(8));
    for (const auto& b : buttons(5))
        split.push_back(b);
    EXPECT_EQ(WrapToolBar(split, kButton, 120), 2);
    EXPECT_TRUE(split[5].wraps());
    EXPECT_EQ(SizeOfWrappedButtons(split, kButton), QSize(115, 24 + 5 + 3 + 24));

    // Without a separator the row ends at the last button that fits; hidden buttons count nothing.
    auto plain = buttons(6);
    plain[1].state |= ToolBarButton::kHidden;
    EXPECT_EQ(WrapToolBar(plain, kButton, 50), 3);
    EXPECT_EQ(SizeOfWrappedButtons(plain, kButton), QSize(46, 72));
    // A control on a separator is never a wrap point.
    std::vector<ToolBarButton> control = { separator(100, 900), separator(100, 901) };
    EXPECT_EQ(WrapToolBar(control, kButton, 50), 1);
    EXPECT_EQ(SizeOfWrappedButtons(control, kButton), QSize(200, 0));
}

TEST(ToolBarLayout, FittingFindsTheNarrowestWidthAndTheHeightAsked)
{
    auto row = buttons(10);
    // 100 pixels hold four buttons a row: three rows, and no wider than needed.
    EXPECT_EQ(FitToolBar(row, kButton, 100, false), QSize(92, 72));
    EXPECT_EQ(FitToolBar(row, kButton, kBarUnbounded, false), QSize(230, 24));
    // Vertical: the width whose rows fill a height of 48 (two rows).
    EXPECT_EQ(FitToolBar(row, kButton, 48, true), QSize(115, 48));
    EXPECT_EQ(FitToolBar(row, kButton, 72, true), QSize(92, 72));
}

TEST(ToolBarLayout, DynamicLayoutByMode)
{
    ToolBarLayoutState state;
    state.mruWidth = 46;
    auto row = buttons(4);
    const struct {
        unsigned mode;
        int length;
        bool floating;
        QSize size;
    } cases[] = {
        { LM_HORZDOCK | LM_HORZ, kBarLengthFree, false, QSize(92 + 2, 24) }, // fixed, docked top
        { LM_VERTDOCK, kBarLengthFree, false, QSize(23 + 2, 96) }, // fixed, vertical
        { LM_MRUWIDTH, kBarLengthFree, true, QSize(46, 48) }, // last floating width
        { LM_HORZ, 69, true, QSize(46, 48) }, // width given
        { LM_HORZ | LM_LENGTHY, 24, true, QSize(92, 24) }, // height given
        { LM_HORZ | LM_COMMIT, kBarLengthFree, true, QSize(46, 48) }, // floating: MRU
    };
    for (const auto& c : cases) {
        state.floating = c.floating;
        EXPECT_EQ(CalcToolBarDynamicLayout(row, kButton, c.length, c.mode, state), c.size) << c.mode;
    }
    // A committed floating width is remembered.
    state.floating = true;
    CalcToolBarDynamicLayout(row, kButton, 92, LM_HORZ | LM_COMMIT, state);
    EXPECT_EQ(state.mruWidth, 92);
}

class GenericToolBars : public enginetest::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        CNGenericToolBar::ResetModes();
        frame_ = std::make_unique<QMainWindow>();
        for (int t = 0; t < 2; ++t) {
            bars_[t] = new CNGenericToolBar(frame_.get());
            frame_->addToolBar(bars_[t]);
            bars_[t]->labels = { "Open", "Save", "Print" };
            QPixmap icon(16, 16);
            for (int i = 0; i < 3; ++i) {
                icon.fill(QColor::fromHsv(i * 100, 200, 200));
                bars_[t]->addAction(QIcon(icon), QString("Button %1").arg(i));
            }
            bars_[t]->m_labelIndexes = { 0, 1 }; // the third button has no label
        }
        frame_->resize(420, 90);
        frame_->show();
    }
    void TearDown() override
    {
        frame_.reset();
        UiFixture::TearDown();
    }
    std::unique_ptr<QMainWindow> frame_;
    CNGenericToolBar* bars_[2] {};
};

TEST_F(GenericToolBars, ModeCommandsReachEveryToolbar)
{
    EXPECT_EQ(CNGenericToolBar::toolbars().size(), 2u);
    bars_[0]->OnCommand(ID_TOOLBAR_IMAGES);
    EXPECT_TRUE(CNGenericToolBar::showImages());
    EXPECT_FALSE(CNGenericToolBar::showText());
    EXPECT_EQ(bars_[1]->refreshCount(), 1);
    EXPECT_EQ(bars_[1]->toolButtonStyle(), Qt::ToolButtonIconOnly);
    SaveGrab(*frame_, "toolbars_images");

    bars_[1]->OnCommand(ID_TOOLBAR_IMAGES); // already so: nothing
    EXPECT_EQ(bars_[0]->refreshCount(), 1);
    EXPECT_EQ(bars_[1]->refreshCount(), 1);

    bars_[0]->OnCommand(ID_TOOLBAR_IMAGES_TEXT);
    for (CNGenericToolBar* bar : bars_) {
        EXPECT_EQ(bar->refreshCount(), 2);
        EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        auto text
            = [bar](int i) { return qobject_cast<QToolButton*>(bar->widgetForAction(bar->actions()[i]))->text(); };
        EXPECT_EQ(text(1), "Save");
        EXPECT_EQ(text(2), "");
    }
    SaveGrab(*frame_, "toolbars_images_text");

    bars_[1]->m_bHasImages = false;
    bars_[0]->OnCommand(ID_TOOLBAR_TEXT);
    EXPECT_EQ(bars_[0]->toolButtonStyle(), Qt::ToolButtonTextOnly);
    bars_[0]->OnCommand(ID_TOOLBAR_IMAGES);
    EXPECT_EQ(bars_[1]->iconSize(), QSize(0, 0)); // no images even in images-only mode
    bars_[0]->OnCommand(ID_TOOLBAR_TEXT);
    SaveGrab(*frame_, "toolbars_text");

    delete bars_[1];
    EXPECT_EQ(CNGenericToolBar::toolbars(), std::vector<CNGenericToolBar*> { bars_[0] });
    EXPECT_FALSE(bars_[0]->OnCommand(999));
}

} // namespace
} // namespace engine
