// The saved channels: saving the selection, moving channels with undo and the messages at the
// ends of the list, activating, and the colour-channel flags.
#include "engine/document/CImageDoc.h"
#include "engine/pixel/channel.h"
#include "tests/engine/engine_fixture.h"

#include "platform/msgbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace engine {
namespace {

class ChannelCommandsTest : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        saved_ = GetEngineSettings();
        EngineSettings& s = GetEngineSettings();
        s.undoMode = 0;
        s.newDocumentSource = 2;
        s.newCanvasWidth = 20, s.newCanvasHeight = 10;
        ASSERT_TRUE(doc.OnNewDocument());
        ASSERT_NE(doc.selection, nullptr);
        previous_ = platform::SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            messages.push_back(text);
            return platform::IDOK;
        });
    }
    void TearDown() override
    {
        platform::SetMessageBoxHandler(previous_);
        doc.floatingLayer = nullptr;
        doc.DeleteContents();
        GetEngineSettings() = saved_;
        EngineFixture::TearDown();
    }
    // Saves the selection of one rectangle and returns the saved channel.
    CChannel* saveRect(int x, int y)
    {
        doc.selection->Clear(false);
        doc.selection->CombineRect(kChannelAdd, x, y, 2, 2);
        doc.OnSaveToChannel();
        return doc.savedChannels.empty() ? nullptr : doc.savedChannels.back();
    }

    CImageDoc doc;
    std::vector<std::string> messages;

private:
    EngineSettings saved_;
    platform::MessageBoxHandler previous_;
};

TEST_F(ChannelCommandsTest, SavingTheSelectionTwiceKeepsTwoHiddenCopiesInOrder)
{
    saveRect(1, 1);
    saveRect(10, 5);
    ASSERT_EQ(doc.savedChannels.size(), 2u);
    const CChannel* first = doc.savedChannels[0];
    const CChannel* second = doc.savedChannels[1];
    EXPECT_NE(first, doc.selection);
    EXPECT_EQ(first->Value(1, 1), 255);
    EXPECT_EQ(first->Value(10, 5), 0);
    EXPECT_EQ(second->Value(10, 5), 255);
    EXPECT_EQ(second->Value(1, 1), 0);
    EXPECT_FALSE(ImageVisible(*first->mask));
    EXPECT_FALSE(ImageVisible(*second->mask));
    // Later changes of the selection leave the saved copies alone.
    doc.selection->Clear(false);
    EXPECT_EQ(second->Value(10, 5), 255);
}

TEST_F(ChannelCommandsTest, MovingChannelsStopsAtTheEndsAndUndoes)
{
    CChannel* a = saveRect(0, 0);
    CChannel* b = saveRect(2, 0);
    CChannel* c = saveRect(4, 0);
    using List = std::vector<CChannel*>;

    EXPECT_EQ(doc.MoveChannelUp(a), nullptr);
    EXPECT_EQ(doc.MoveChannelDown(c), nullptr);
    EXPECT_EQ(messages, (std::vector<std::string> {"Channel cannot be raised any further",
                            "Channel cannot be lowered any further"}));
    EXPECT_EQ(doc.savedChannels, (List {a, b, c}));
    EXPECT_FALSE(doc.CanUndo());

    EXPECT_EQ(doc.MoveChannelUp(c), b);
    EXPECT_EQ(doc.savedChannels, (List {a, c, b}));
    EXPECT_EQ(doc.MoveChannelDown(a), c);
    EXPECT_EQ(doc.savedChannels, (List {c, a, b}));

    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(doc.savedChannels, (List {a, c, b}));
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(doc.savedChannels, (List {a, b, c}));
    doc.Redo();
    EXPECT_EQ(doc.savedChannels, (List {a, c, b}));
    doc.Redo();
    EXPECT_EQ(doc.savedChannels, (List {c, a, b}));
    EXPECT_EQ(messages.size(), 2u);
}

TEST_F(ChannelCommandsTest, ActivatingTakesTheFirstChannelAndNothingWhileALayerFloats)
{
    EXPECT_EQ(doc.ActivateChannel(nullptr), nullptr) << "no saved channel";
    CChannel* a = saveRect(0, 0);
    CChannel* b = saveRect(2, 0);
    EXPECT_EQ(doc.ActivateChannel(nullptr), a);
    EXPECT_EQ(doc.ActivateChannel(b), b);

    CSprite floating;
    doc.floatingLayer = &floating;
    EXPECT_EQ(doc.ActivateChannel(nullptr), nullptr);
    EXPECT_EQ(doc.activeChannel, b);
    doc.floatingLayer = nullptr;

    doc.ClearActiveChannel();
    EXPECT_EQ(doc.activeChannel, nullptr);
}

TEST_F(ChannelCommandsTest, ColourChannelFlagsShareTheThirdFromIndexTwo)
{
    struct Case {
        int set;
        std::vector<int> cleared; // indexes reading 0 afterwards, of 0..4
    };
    for (const Case& c : {Case {0, {0}}, Case {1, {1}}, Case {2, {2, 3, 4}}, Case {3, {2, 3, 4}},
             Case {4, {2, 3, 4}}, Case {7, {}}, Case {-1, {}}}) {
        CImageDoc flags;
        flags.SetChannelVisible(c.set, 0);
        flags.SetChannelEditable(c.set, 0);
        for (int i = 0; i < 5; ++i) {
            const bool cleared = std::find(c.cleared.begin(), c.cleared.end(), i) != c.cleared.end();
            EXPECT_EQ(flags.IsChannelVisible(i), cleared ? 0 : 1) << "set " << c.set << " read " << i;
            EXPECT_EQ(flags.IsChannelEditable(i), cleared ? 0 : 1) << "set " << c.set << " read " << i;
        }
        EXPECT_EQ(flags.IsChannelVisible(5), 0);
        EXPECT_EQ(flags.IsChannelEditable(-1), 0);
    }

    // Changing an editable flag ends the editing of a saved channel; index 5 touches nothing.
    CChannel* a = saveRect(0, 0);
    doc.ActivateChannel(a);
    doc.SetChannelEditable(5, 0);
    EXPECT_EQ(doc.activeChannel, a);
    doc.SetChannelEditable(2, 1);
    EXPECT_EQ(doc.activeChannel, nullptr);
}

} // namespace
} // namespace engine
