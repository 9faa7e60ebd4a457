// The saved channels: saving the selection, moving channels with undo and the messages at the
// ends of the list, activating, and the colour-channel flags.
#include "engine/document/CImageDoc.h"
#include "engine/document/ChannelCommands.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/channel.h"
#include "tests/engine/engine_fixture.h"
#include "tests/platform/picture_memory.h"

#include "platform/msgbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// Every byte a transparency command may touch: the pixel block and the alpha plane, if any.
std::vector<std::uint8_t> layerBytes(const CDibImage* image)
{
    std::vector<std::uint8_t> out = testsupport::BlockBytes(image->dib);
    out.push_back(image->alpha ? 1 : 0);
    if (image->alpha)
        out.insert(out.end(), image->alpha, image->alpha + static_cast<std::size_t>(image->width) * image->height);
    return out;
}

// Red, green, blue and alpha of every pixel, top row first.
std::vector<std::uint8_t> rgba(const CDibImage* image)
{
    std::vector<std::uint8_t> out;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            COLORREF c = 0;
            image->GetPixelRGB(x, y, &c);
            out.insert(out.end(), { platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c),
                                      image->alpha ? image->alpha[y * image->width + x] : std::uint8_t(255) });
        }
    return out;
}

TEST_F(ChannelCommandsTest, CreateTransparencyMatchesTheLargestDifferenceRuleAndUndoes)
{
    if (std::system("/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "numpy is not installed";
    EngineSettings& s = GetEngineSettings();
    s.foregroundColor = platform::RGB(100, 150, 200);
    s.backgroundColor = platform::RGB(30, 60, 90);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tess_create_transparency";
    std::filesystem::create_directories(dir);
    struct Case {
        void (*command)(CImageDoc&);
        int tolerance;
    };
    for (const Case& c : { Case { OnMakeForegroundTransparent, 0 }, Case { OnMakeForegroundTransparent, 6 },
             Case { OnMakeBackgroundTransparent, 6 }, Case { OnMakeCornerTransparent, 3 } }) {
        SCOPED_TRACE(c.tolerance);
        CDibImage* image = doc.activeLayer->GetImage();
        // Columns alternate between near-foreground and near-background, drifting by channel.
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                const COLORREF base = x % 2 ? s.backgroundColor : s.foregroundColor;
                image->SetPixel(x, y,
                    platform::RGB(platform::GetRValue(base) + (x / 2 - 5), platform::GetGValue(base) + (y - 5),
                        platform::GetBValue(base) - (x / 2 - 5) * (y % 3)));
            }
        image->SetPixel(10, 5, s.foregroundColor);
        image->SetPixel(11, 5, s.backgroundColor);
        COLORREF corner = 0;
        image->GetPixelRGB(0, 0, &corner);
        const COLORREF colour = c.command == OnMakeForegroundTransparent
            ? s.foregroundColor
            : (c.command == OnMakeBackgroundTransparent ? s.backgroundColor : corner);
        doc.optimize->transparency = 0, doc.optimize->matteColor = -1;
        SetTransparencyTolerance(c.tolerance);
        const std::vector<std::uint8_t> before = layerBytes(image);
        std::ofstream(dir / "before", std::ios::binary)
            .write(reinterpret_cast<const char*>(rgba(image).data()), image->width * image->height * 4);

        c.command(doc);
        const std::vector<std::uint8_t> after = rgba(image);
        std::ofstream(dir / "after", std::ios::binary)
            .write(reinterpret_cast<const char*>(after.data()), static_cast<std::streamsize>(after.size()));
        char args[64];
        std::snprintf(args, sizeof args, "%d %d %d %d", platform::GetRValue(colour), platform::GetGValue(colour),
            platform::GetBValue(colour), c.tolerance);
        const std::string d = dir.string();
        std::ofstream(dir / "rule.py")
            << "import numpy as n, sys\n"
               "c=n.array([int(v) for v in sys.argv[1:4]]); t=int(sys.argv[4])\n"
               "b=n.fromfile('" + d + "/before',dtype=n.uint8).reshape(-1,4).astype(int)\n"
               "a=n.fromfile('" + d + "/after',dtype=n.uint8).reshape(-1,4).astype(int)\n"
               "far=n.abs(b[:,:3]-c).max(axis=1)\n"
               "hit=(far<=t) if t>0 else ((far==0)&(b[:,3]==255))\n"
               "e=b.copy(); e[hit,3]=0\n"
               "print(int((e!=a).sum()), int(hit.sum()))\n";
        FILE* pipe = popen(("/usr/bin/python3 " + (dir / "rule.py").string() + " " + args).c_str(), "r");
        ASSERT_TRUE(pipe);
        int wrong = -1, cleared = 0;
        ASSERT_EQ(std::fscanf(pipe, "%d %d", &wrong, &cleared), 2);
        pclose(pipe);
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(cleared, 0);
        EXPECT_LT(cleared, image->width * image->height);

        // Without a selection the optimized export takes the colour as its transparent one.
        EXPECT_EQ(doc.optimize->transparency, 1);
        EXPECT_EQ(doc.optimize->matteColor, static_cast<std::int32_t>(colour));
        EXPECT_EQ(doc.GetUndoText(), "Create Mask");
        doc.UndoSteps(true, true, nullptr);
        EXPECT_EQ(layerBytes(image), before);
        EXPECT_FALSE(doc.CanUndo());
    }
    SetTransparencyTolerance(0);
    std::filesystem::remove_all(dir);
}

TEST_F(ChannelCommandsTest, CreateTransparencyThroughASelectionChangesTheLayerNotTheEditedChannel)
{
    EngineSettings& s = GetEngineSettings();
    s.foregroundColor = platform::RGB(10, 20, 30);
    CDibImage* image = doc.activeLayer->GetImage();
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            image->SetPixel(x, y, s.foregroundColor);
    // A saved channel is the edit target while the command runs.
    CChannel* channel = saveRect(0, 0);
    ASSERT_NE(channel, nullptr);
    doc.ActivateChannel(channel);
    ASSERT_EQ(doc.GetActiveImage(), channel->mask);
    const std::vector<std::uint8_t> channelBefore = testsupport::BlockBytes(channel->mask->dib);
    doc.selection->Clear(false);
    doc.selection->CombineRect(kChannelAdd, 3, 2, 6, 4);
    doc.optimize->transparency = 0;
    const std::vector<std::uint8_t> before = layerBytes(image);

    OnMakeForegroundTransparent(doc);
    ASSERT_NE(image->alpha, nullptr);
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            const bool inside = x >= 3 && x < 9 && y >= 2 && y < 6;
            EXPECT_EQ(image->alpha[y * image->width + x], inside ? 0 : 255) << x << "," << y;
        }
    EXPECT_EQ(testsupport::BlockBytes(channel->mask->dib), channelBefore);
    EXPECT_EQ(doc.optimize->transparency, 0);
    EXPECT_EQ(doc.GetUndoText(), "Create Mask");
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(layerBytes(image), before);
    EXPECT_EQ(doc.GetUndoText(), "");

    // The same again on a layer that already has an alpha plane: one rectangle step.
    image->CreateAlpha(255);
    const std::vector<std::uint8_t> withAlpha = layerBytes(image);
    OnMakeForegroundTransparent(doc);
    EXPECT_EQ(image->alpha[3 * image->width + 5], 0);
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(layerBytes(image), withAlpha);
}

TEST_F(ChannelCommandsTest, CreateTransparencyIsOfferedForOrdinaryLayersInTheEditMode)
{
    EXPECT_TRUE(OnUpdateCreateTransparency(doc));
    CSprite* layer = doc.activeLayer;
    doc.floatingLayer = layer;
    EXPECT_FALSE(OnUpdateCreateTransparency(doc));
    doc.floatingLayer = nullptr;
    layer->lockTransparency = 1;
    EXPECT_FALSE(OnUpdateCreateTransparency(doc));
    layer->lockTransparency = 0;
    doc.activeLayer = nullptr;
    EXPECT_FALSE(OnUpdateCreateTransparency(doc));
    OnMakeForegroundTransparent(doc); // no layer: nothing happens
    EXPECT_FALSE(doc.CanUndo());
    doc.activeLayer = layer;
    doc.viewMode = kViewOptimize;
    EXPECT_FALSE(OnUpdateCreateTransparency(doc));
    doc.viewMode = kViewEdit;
}

} // namespace
} // namespace engine
