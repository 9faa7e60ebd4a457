// The document's view modes: each switch made only once its view is there, with one undo step
// that undo and redo follow; the edit target and the Save texts by the mode; and the pixel
// commands switching back to the edit mode before they work.
#include "engine/core/DibImage.h"
#include "engine/core/Utilities.h"
#include "engine/document/CImageDoc.h"
#include "engine/pixel/channel.h"
#include "engine/res/resource.h"
#include "tests/engine/engine_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace {

// A document whose views are scripted: the tests decide whether a new view can be made and
// count what the window side would be asked.
class ScriptedViewsDocument : public CImageDoc {
public:
    // A refusal returns before the push, so viewsMade lists just the views that were granted, in
    // order. A test can then tell a refused switch from one that went through.
    bool CreateViewOfClass(int mode) override
    {
        if (!viewsCanBeMade)
            return false;
        viewsMade.push_back(mode);
        return true;
    }
    // These three overrides count and do nothing else; the base class versions are not called, so
    // no window is needed.
    void SaveViewState() override { ++saves; }
    void RestoreViewState() override { ++restores; }
    void Beep() override { ++beeps; }

    bool viewsCanBeMade = true;
    std::vector<int> viewsMade;
    int saves = 0, restores = 0, beeps = 0;
};

// Gives each test a new 40 x 30 document with an empty history, one path for the image, another
// for the optimized file, and the modified flag set. The differing paths and the flag let a test
// see from GetPathName and IsModified which mode is answering.
class ViewModesTest : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // The settings are one shared object and s below refers to it, so the copy has to be taken
        // before the first assignment. TearDown writes it back for the tests that follow.
        saved_ = GetEngineSettings();
        EngineSettings& s = GetEngineSettings();
        // With no level limit, no step is dropped and the tests can count records exactly.
        s.undoMode = 0;
        s.newDocumentSource = 2;
        s.backgroundColor = platform::RGB(30, 60, 90);
        s.newCanvasWidth = 40, s.newCanvasHeight = 30;
        ASSERT_TRUE(doc.OnNewDocument());
        // The record counts in the tests start from zero, so nothing recorded during the setup may
        // remain.
        doc.ClearHistory();
        doc.SetPathName("/photos/harbour.vka", false);
        doc.optimizedPath = "/photos/harbour.gif";
        doc.SetModifiedFlag(true);
    }
    void TearDown() override
    {
        // doc is a member and is destroyed after TearDown returns, so its contents are released
        // here, while the engine fixture is still up.
        doc.DeleteContents();
        GetEngineSettings() = saved_;
        EngineFixture::TearDown();
    }
    // Descriptions run from the oldest step to the newest, the order of undoRecords().
    std::vector<std::string> undoTexts() const
    {
        std::vector<std::string> out;
        for (const auto& record : doc.undoRecords())
            out.push_back(record->description);
        return out;
    }

    ScriptedViewsDocument doc;
    EngineSettings saved_;
};

TEST_F(ViewModesTest, OptimizeAndEditSwitchViewsPathsAndUndoBothWays)
{
    const std::string toOptimize = LoadResCString(res::IDS_UNDO_SWITCH_OPTIMIZED);
    const std::string toEdit = LoadResCString(res::IDS_UNDO_SWITCH_IMAGE);
    // Pins the loaded texts to literals. The later checks compare descriptions with these
    // variables, and a text that failed to load could otherwise match an equally empty
    // description.
    ASSERT_EQ(toOptimize, "Switch to Optimized View");
    ASSERT_EQ(toEdit, "Switch to Image View");

    doc.OnOptimizeMode();
    EXPECT_EQ(doc.viewMode, kViewOptimize);
    EXPECT_EQ(doc.viewsMade, std::vector<int> { kViewOptimize });
    EXPECT_EQ(doc.saves, 1);
    ASSERT_TRUE(doc.optimizeImage);
    EXPECT_EQ(doc.optimizeImage->width, 40);
    EXPECT_EQ(doc.GetPathName(), "/photos/harbour.gif");
    // The fixture set the modified flag, yet the optimized view reads unmodified: the answer goes
    // with the mode. The image's own unsaved state is kept and shows again after the undo below.
    EXPECT_FALSE(doc.IsModified());
    ASSERT_EQ(undoTexts(), std::vector<std::string> { toOptimize });
    EXPECT_EQ(doc.undoRecords().back()->kind, 3);
    EXPECT_EQ(doc.OnUpdateFileSave().text, "Save Optimized Image");

    // Undo goes back to the editing view with the image's own path and unsaved changes;
    // redo switches again.
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(doc.viewMode, kViewEdit);
    // Undo asks for its view through CreateViewOfClass as well, so it adds a second entry instead
    // of removing the first.
    EXPECT_EQ(doc.viewsMade, (std::vector<int> { kViewOptimize, kViewEdit }));
    EXPECT_EQ(doc.restores, 1);
    EXPECT_EQ(doc.GetPathName(), "/photos/harbour.vka");
    EXPECT_TRUE(doc.IsModified());
    doc.Redo();
    EXPECT_EQ(doc.viewMode, kViewOptimize);
    EXPECT_EQ(doc.viewsMade.back(), kViewOptimize);
    EXPECT_EQ(doc.GetPathName(), "/photos/harbour.gif");

    // Edit Mode drops the optimize image; undoing that shows a fresh one again.
    doc.OnEditMode();
    EXPECT_EQ(doc.viewMode, kViewEdit);
    EXPECT_FALSE(doc.optimizeImage);
    // Two records, because the undo and redo above moved the first step between the lists and
    // added none; the second comes from OnEditMode.
    EXPECT_EQ(undoTexts(), (std::vector<std::string> { toOptimize, toEdit }));
    EXPECT_EQ(doc.undoRecords().back()->kind, 4);
    EXPECT_TRUE(doc.IsModified());
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(doc.viewMode, kViewOptimize);
    ASSERT_TRUE(doc.optimizeImage);
    EXPECT_EQ(doc.GetActiveImage(), doc.optimizeImage.get());
}

TEST_F(ViewModesTest, SwitchesThatChangeNothingRecordNothing)
{
    // Edit Mode while editing only beeps; SetViewMode to the present mode does not even that.
    doc.OnEditMode();
    doc.SetViewMode(kViewEdit);
    // One beep for both calls together, which shows that SetViewMode stayed silent.
    EXPECT_EQ(doc.beeps, 1);
    EXPECT_TRUE(doc.undoRecords().empty());
    EXPECT_TRUE(doc.viewsMade.empty());

    // Without layers there is nothing to optimize.
    ScriptedViewsDocument empty;
    // OnNewDocument was not called on this document, so it has no layer.
    empty.OnOptimizeMode();
    EXPECT_EQ(empty.viewMode, kViewEdit);
    EXPECT_TRUE(empty.viewsMade.empty());
    EXPECT_TRUE(empty.undoRecords().empty());
    EXPECT_FALSE(empty.optimizeImage);
}

TEST_F(ViewModesTest, AViewThatCannotBeMadeLeavesModePathImageAndHistory)
{
    // First the refusal while editing, then the same from the optimized view, where there is an
    // optimize image and a recorded step to lose.
    doc.viewsCanBeMade = false;
    doc.OnOptimizeMode();
    EXPECT_EQ(doc.viewMode, kViewEdit);
    EXPECT_FALSE(doc.optimizeImage);
    EXPECT_TRUE(doc.undoRecords().empty());
    EXPECT_EQ(doc.GetPathName(), "/photos/harbour.vka");
    EXPECT_TRUE(doc.IsModified());

    doc.viewsCanBeMade = true;
    doc.SetViewMode(kViewOptimize);
    ASSERT_EQ(doc.viewMode, kViewOptimize);
    doc.viewsCanBeMade = false;
    doc.OnEditMode();
    EXPECT_EQ(doc.viewMode, kViewOptimize);
    EXPECT_TRUE(doc.optimizeImage);
    // The one record is the step of the SetViewMode call that succeeded; neither refused switch,
    // this one or the image map below, may add to it.
    EXPECT_EQ(doc.undoRecords().size(), 1u);
    EXPECT_EQ(doc.GetPathName(), "/photos/harbour.gif");
    doc.OnImageMapMode();
    EXPECT_EQ(doc.viewMode, kViewOptimize);
    EXPECT_EQ(doc.undoRecords().size(), 1u);
}

TEST_F(ViewModesTest, ImageMapModeRecordsItsStepWithThePreviousMode)
{
    doc.OnImageMapMode();
    EXPECT_EQ(doc.viewMode, kViewImageMap);
    ASSERT_EQ(doc.undoRecords().size(), 1u);
    const UndoRecord& step = *doc.undoRecords().back();
    EXPECT_EQ(step.description, "Switch to Image Map");
    EXPECT_EQ(step.kind, 5);
    // The step keeps the mode that was left, here the edit mode, since the image map can be
    // entered from more than one mode.
    EXPECT_EQ(step.extra, kViewEdit);
    EXPECT_FALSE(doc.OnUpdateImageMapView());
    EXPECT_TRUE(doc.OnUpdateEdit());
    EXPECT_FALSE(doc.OnUpdateEditModeOnly());
}

TEST_F(ViewModesTest, SaveTextsFollowTheMode)
{
    const struct {
        int mode;
        const char* save;
        const char* saveAs;
    } table[] = {
        { 1, "Save Canvas", "Save Canvas As..." },
        { 2, "Save Optimized Image", "Save Optimized Image As..." },
        { 3, "Save Image", "Save Image As..." },
        { 4, "Save Image Map", "Save Image Map As" },
    };
    for (const auto& row : table) {
        // Assigning the field makes no view and records no step, so the texts and check marks are
        // read from the mode alone.
        doc.viewMode = row.mode;
        EXPECT_TRUE(doc.OnUpdateFileSave().enabled);
        EXPECT_EQ(doc.OnUpdateFileSave().text, row.save);
        EXPECT_EQ(doc.OnUpdateFileSaveAs().text, row.saveAs);
        // Rows 1 and 4 expect both marks off; row 2 sets the first alone and row 3 the second
        // alone.
        EXPECT_EQ(doc.OnUpdateOptimizeMode().checked, row.mode == 2);
        EXPECT_EQ(doc.OnUpdateEditMode().checked, row.mode == 3);
    }
    doc.viewMode = kViewEdit;
}

TEST_F(ViewModesTest, ActiveImageFollowsModeChannelAndMask)
{
    CSprite* layer = doc.activeLayer;
    ASSERT_TRUE(layer);
    doc.OnAddLayerMask(0);
    ASSERT_TRUE(layer->mask);
    CChannel* channel = NewChannel(40, 30, "Saved", 50, nullptr, &doc);
    doc.savedChannels.push_back(channel);
    // A copy put in place by hand, with no switch of view. It has its own address, so the pointer
    // comparison below can tell it from the layer's image.
    doc.optimizeImage = std::make_unique<CDibImage>(*layer->GetImage(), true);

    // The rows set out which image wins. With every flag on, the optimize view still gives the
    // optimize image; in the edit mode the active channel comes before the mask, and the mask
    // before the layer's own image. With neither channel nor layer the result is null.
    const struct {
        const char* name;
        int mode;
        bool channelActive;
        bool maskEditing;
        bool layerActive;
        CDibImage* expected;
    } table[] = {
        { "optimize, channel active", kViewOptimize, true, true, true, doc.optimizeImage.get() },
        { "image map", kViewImageMap, false, false, false, doc.optimizeImage.get() },
        { "edit, channel active", kViewEdit, true, true, true, channel->mask },
        { "edit, mask edited", kViewEdit, false, true, true, layer->mask->mask },
        { "edit, layer", kViewEdit, false, false, true, layer->GetImage() },
        { "edit, no layer", kViewEdit, false, false, false, nullptr },
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        doc.viewMode = row.mode;
        doc.activeChannel = row.channelActive ? channel : nullptr;
        layer->maskEditing = row.maskEditing ? 1 : 0;
        doc.activeLayer = row.layerActive ? layer : nullptr;
        EXPECT_EQ(doc.GetActiveImage(), row.expected);
    }
    // The last row leaves activeLayer null, so the document is put back in its ordinary editing
    // state before TearDown.
    doc.viewMode = kViewEdit;
    doc.activeChannel = nullptr;
    doc.activeLayer = layer;
    layer->maskEditing = 0;
}

TEST_F(ViewModesTest, PixelCommandsRunInTheEditModeAfterTheirOwnSwitchStep)
{
    const std::string toEdit = LoadResCString(res::IDS_UNDO_SWITCH_IMAGE);
    const struct {
        const char* name;
        std::function<void(CImageDoc&)> run;
    } commands[] = {
        { "neon", [](CImageDoc& d) { d.OnNeon(3, platform::RGB(0, 255, 0)); } },
        { "drop shadow", [](CImageDoc& d) { d.OnDropShadow(4, 4, 3, 80, 0, true); } },
        { "canvas size", [](CImageDoc& d) { d.OnCanvasSize(50, 40, 0, kAnchorCenter); } },
    };
    // The commands run one after another on the same document, so its history grows. Each round
    // relies on the last one having ended in the edit mode, from which OnOptimizeMode can switch
    // again.
    for (const auto& command : commands) {
        SCOPED_TRACE(command.name);
        doc.OnOptimizeMode();
        ASSERT_EQ(doc.viewMode, kViewOptimize);
        // Counted after the switch to the optimized view, so before is the index of the first
        // record the command causes. In the first round it is 1: record 0 is the switch there,
        // record 1 must be the switch back, and the command's own steps start at 2.
        const std::size_t before = doc.undoRecords().size();
        command.run(doc);
        EXPECT_EQ(doc.viewMode, kViewEdit);
        EXPECT_FALSE(doc.optimizeImage);
        // The switch back accounts for one new record, so the command needs at least one more.
        // Stopping here also keeps the index on the next line in range.
        ASSERT_GT(doc.undoRecords().size(), before + 1) << "the command recorded nothing of its own";
        EXPECT_EQ(doc.undoRecords()[before]->description, toEdit);
    }
}

} // namespace
} // namespace engine
