// The option bars: their docked and floating sizes, the profile keys that keep them, and the
// tool-option panels that the options bar shows one at a time.
#include "engine/ui/DialogBars.h"
#include "platform/profile.h"
#include "tests/engine/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QTest>

namespace engine {
namespace {

using DialogBars = enginetest::UiFixture;

// CalcDynamicLayout is driven through a table of lengths and modes. Each row checks the size
// returned and also the four stored sizes, because a call with a real length changes them.
TEST_F(DialogBars, DynamicLayoutByMode)
{
    CResizableDlgBar bar(30300);
    auto* content = new QLabel("options");
    // A fixed size gives the bar a known request, so the sizes it starts with must be at least 120
    // by 80.
    content->setFixedSize(120, 80);
    bar.SetContent(content);
    // The sizes start from what the contents ask for.
    EXPECT_GE(bar.m_dockedCx, 120);
    EXPECT_GE(bar.m_floatingCy, 80);
    // Four different values, so that a docked size taken for a floating one, or a width for a
    // height, shows up in the result.
    bar.m_dockedCx = 150, bar.m_dockedCy = 90, bar.m_floatingCx = 200, bar.m_floatingCy = 100;
    const struct {
        int length;
        unsigned mode;
        bool resizeDockedToo;
        QSize result;
        int dockedCx, dockedCy, floatingCx, floatingCy;
    } cases[] = {
        { -1, LM_STRETCH | LM_HORZ | LM_HORZDOCK, false, { 32767, 90 }, 150, 90, 200, 100 },
        { -1, LM_STRETCH | LM_VERTDOCK, false, { 150, 32767 }, 150, 90, 200, 100 },
        { -1, LM_HORZDOCK, false, { 150, 90 }, 150, 90, 200, 100 },
        { -1, LM_MRUWIDTH, false, { 200, 100 }, 150, 90, 200, 100 },
        { 130, LM_LENGTHY, false, { 200, 130 }, 150, 90, 200, 130 },
        { 140, LM_LENGTHY, true, { 200, 140 }, 150, 140, 200, 140 },
        { 250, 0, false, { 250, 140 }, 150, 140, 250, 140 },
        { 260, LM_HORZ, true, { 260, 140 }, 260, 140, 260, 140 },
    };
    // The rows share one bar and build on each other, so their order matters. A length of -1
    // changes nothing. With LM_LENGTHY the length is a height: 130 makes the floating size 200 by
    // 130. Without it the length is a width: 250 gives 250 by 140, where 140 is the height left by
    // the row before.
    for (const auto& c : cases) {
        // With this flag set the new length goes into the docked size as well: 140 with LM_LENGTHY
        // turns the docked height from 90 into 140.
        bar.m_bResizeDockedToo = c.resizeDockedToo;
        EXPECT_EQ(bar.CalcDynamicLayout(c.length, c.mode), c.result) << c.mode << " " << c.length;
        EXPECT_EQ(bar.m_dockedCx, c.dockedCx);
        EXPECT_EQ(bar.m_dockedCy, c.dockedCy);
        EXPECT_EQ(bar.m_floatingCx, c.floatingCx);
        EXPECT_EQ(bar.m_floatingCy, c.floatingCy);
    }
}

TEST_F(DialogBars, FloatingSizesGoThroughTheProfile)
{
    CResizableDlgBar bar(59393);
    bar.SetContent(new QLabel("x"));
    bar.m_floatingCx = 321, bar.m_floatingCy = 123;
    bar.SaveState("Layers");
    // The section is the name given to SaveState, a hyphen and the bar's id. The default of 0
    // makes a missing entry fail.
    EXPECT_EQ(platform::GetProfileInt("Layers-59393", "szFloatCX", 0), 321);
    EXPECT_EQ(platform::GetProfileInt("Layers-59393", "szFloatCY", 0), 123);

    // A second bar with the same id, since the id is part of the section it reads.
    CResizableDlgBar again(59393);
    again.SetContent(new QLabel("x"));
    again.LoadState("Layers");
    EXPECT_EQ(again.m_floatingCx, 321);
    EXPECT_EQ(again.m_floatingCy, 123);
    // Nothing stored: the sizes stay.
    again.LoadState("Channels");
    EXPECT_EQ(again.m_floatingCx, 321);
}

// Writes each hook call with the panel's id into a log shared with the test, so that the order
// across several panels can be compared.
class RecordingPanel : public CToolOptionsPanel {
public:
    RecordingPanel(unsigned id, std::vector<std::string>& log)
        : CToolOptionsPanel(id)
        , log_(log)
    {
    }
    void OnPanelShown() override { log_.push_back("shown " + std::to_string(templateId())); }
    void OnPanelHiding() override { log_.push_back("hiding " + std::to_string(templateId())); }
    void OnPanelDestroying() override { log_.push_back("destroying " + std::to_string(templateId())); }

private:
    // Held by reference, so the log must outlive the panels.
    std::vector<std::string>& log_;
};

TEST_F(DialogBars, TheOptionsBarShowsOnePanelAtATime)
{
    // Declared outside the block, because the panels still write to it while the bar is destroyed.
    std::vector<std::string> log;
    {
        CToolOptionsBar bar(59420);
        // The signal goes into the same log as the hooks, which shows that it follows the hook
        // both on showing and on hiding.
        QObject::connect(&bar, &CToolOptionsBar::panelChanged,
            [&](int key, bool shown) { log.push_back((shown ? "changed+ " : "changed- ") + std::to_string(key)); });
        bar.ShowPanel(30259); // empty list: nothing
        EXPECT_TRUE(log.empty());
        bar.AddPanel(std::make_unique<RecordingPanel>(30259, log));
        bar.AddPanel(std::make_unique<RecordingPanel>(30260, log));
        // A second panel under the same key is kept too: the count is 3, and lookups by key find
        // the one added first.
        bar.AddPanel(std::make_unique<RecordingPanel>(30260, log));
        ASSERT_EQ(bar.panelCount(), 3);
        // An added panel is live at once but stays hidden until ShowPanel names it.
        EXPECT_TRUE(bar.FindPanel(30260)->live);
        EXPECT_FALSE(bar.FindPanel(30260)->shown);
        EXPECT_EQ(bar.GetCurrentPanel(), nullptr);

        bar.ShowPanel(30259);
        bar.ShowPanel(30259); // the same key: hidden and shown again
        bar.ShowPanel(30260);
        EXPECT_EQ(bar.GetCurrentPanel(), bar.FindPanel(30260)); // the first of the two
        bar.ShowPanel(1); // no such panel: none shown
        EXPECT_EQ(bar.GetCurrentPanel(), nullptr);
        EXPECT_EQ(log,
            (std::vector<std::string> { "shown 30259", "changed+ 30259", "hiding 30259", "changed- 30259",
                "shown 30259", "changed+ 30259", "hiding 30259", "changed- 30259", "shown 30260", "changed+ 30260",
                "hiding 30260", "changed- 30260" }));
        // Leaves only what the bar's destruction logs.
        log.clear();
    }
    // Panels go in the order they were added. Each gets its hiding call before its destroying
    // call, even though none was shown, and no panelChanged is logged.
    EXPECT_EQ(log,
        (std::vector<std::string> { "hiding 30259", "destroying 30259", "hiding 30260", "destroying 30260",
            "hiding 30260", "destroying 30260" }));
}

TEST_F(DialogBars, PanelsStayOpenOnEnterAndEscapeAndTipTheirControls)
{
    CToolOptionsPanel panel(30259);
    auto* known = new QCheckBox("Known", &panel);
    known->setObjectName("1007"); // an id with a string
    auto* unknown = new QCheckBox("Unknown", &panel);
    unknown->setObjectName("7");
    auto* none = new QLabel("Static", &panel);
    none->setObjectName("-1");
    none->setToolTip("kept");
    // The tips are looked up here from the object names read as ids, so the controls must exist
    // and be named before this call. An id without a string leaves the tip empty, and -1 leaves
    // the control's own tip alone.
    ASSERT_TRUE(panel.OnInitDialog());
    EXPECT_EQ(known->toolTip(), "Paste");
    EXPECT_TRUE(unknown->toolTip().isEmpty());
    EXPECT_EQ(none->toolTip(), "kept");

    // Shown first, or the visibility check after the keys would prove nothing.
    panel.show();
    QTest::keyClick(&panel, Qt::Key_Return);
    QTest::keyClick(&panel, Qt::Key_Escape);
    EXPECT_TRUE(panel.isVisible());
}

} // namespace
} // namespace engine
