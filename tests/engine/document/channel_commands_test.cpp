// The saved channels: saving the selection, adding and moving channels with undo and the messages
// at the ends of the list, activating, showing channels over the composite against numpy, the
// selection rectangles, the red-eye fix, and the colour-channel flags.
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
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace engine {
namespace {

// Runs the document's channel and transparency commands on a fresh 20 by 10 document and checks
// the channel list, the pixel bytes and the undo text after them. The tests share the document,
// the global engine settings and a message box handler that records each text and answers OK.
// SetUp replaces the settings and the handler, and TearDown puts both back, so nothing leaks into
// the next test. Most tests build channels with saveRect or NewChannel, run a command, and then
// undo it to see the earlier state return. Two of them write raw pixels to a temporary folder and
// let a numpy script work out the expected result independently.
class ChannelCommandsTest : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // The settings are one shared object reached by reference, so a copy is taken before the
        // first change.
        saved_ = GetEngineSettings();
        EngineSettings& s = GetEngineSettings();
        s.undoMode = 0;
        s.newDocumentSource = 2;
        // The literal loop bounds 20 and 10 and the rectangles in the tests below rely on this
        // canvas size.
        s.newCanvasWidth = 20, s.newCanvasHeight = 10;
        ASSERT_TRUE(doc.OnNewDocument());
        ASSERT_NE(doc.selection, nullptr);
        // The handler captures this fixture, so it must not stay installed after the test object
        // is gone.
        previous_ = platform::SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            messages.push_back(text);
            return platform::IDOK;
        });
    }
    void TearDown() override
    {
        platform::SetMessageBoxHandler(previous_);
        // Tests point floatingLayer at a stack sprite or at the active layer itself, so the
        // pointer is dropped before the contents are deleted.
        doc.floatingLayer = nullptr;
        doc.DeleteContents();
        GetEngineSettings() = saved_;
        EngineFixture::TearDown();
    }
    // Saves the selection of one rectangle and returns the saved channel.
    CChannel* saveRect(int x, int y)
    {
        // Clearing first makes each saved channel hold a single 2 x 2 square instead of the union
        // of all earlier ones. The square stays selected afterwards, so a test that needs another
        // selection must clear it again.
        doc.selection->Clear(false);
        doc.selection->CombineRect(kChannelAdd, x, y, 2, 2);
        doc.OnSaveToChannel();
        // Saving appends, so the newest channel is the last in the list.
        return doc.savedChannels.empty() ? nullptr : doc.savedChannels.back();
    }

    CImageDoc doc;
    std::vector<std::string> messages;

private:
    EngineSettings saved_;
    platform::MessageBoxHandler previous_;
};

// Two squares that do not overlap tell the copies apart: (1, 1) lies only in the first and (10, 5)
// only in the second, so a swapped order or a shared mask would show.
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

// The head of the list counts as the top: up means towards index 0 and down towards the end. A
// successful move returns the neighbour it changed places with, a refused one returns null.
TEST_F(ChannelCommandsTest, MovingChannelsStopsAtTheEndsAndUndoes)
{
    CChannel* a = saveRect(0, 0);
    CChannel* b = saveRect(2, 0);
    CChannel* c = saveRect(4, 0);
    using List = std::vector<CChannel*>;
    // Each save is a step of its own; from here on only the moves may add steps.
    doc.ClearHistory();

    // The first channel cannot go up and the last cannot go down. Each attempt gives one message,
    // leaves the order alone and records no undo step.
    EXPECT_EQ(doc.MoveChannelUp(a), nullptr);
    EXPECT_EQ(doc.MoveChannelDown(c), nullptr);
    EXPECT_EQ(messages, (std::vector<std::string> {"Channel cannot be raised any further",
                            "Channel cannot be lowered any further"}));
    EXPECT_EQ(doc.savedChannels, (List {a, b, c}));
    EXPECT_FALSE(doc.CanUndo());

    // From a, b, c, raising c passes b and gives a, c, b; lowering a then passes c and gives c, a,
    // b.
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
    // Still the two messages from the refused moves: neither the good moves nor their undo and
    // redo say anything.
    EXPECT_EQ(messages.size(), 2u);
}

// A null argument stands for the head of the list, and gives null when the list is empty.
TEST_F(ChannelCommandsTest, ActivatingTakesTheFirstChannelAndNothingWhileALayerFloats)
{
    EXPECT_EQ(doc.ActivateChannel(nullptr), nullptr) << "no saved channel";
    CChannel* a = saveRect(0, 0);
    CChannel* b = saveRect(2, 0);
    EXPECT_EQ(doc.ActivateChannel(nullptr), a);
    EXPECT_EQ(doc.ActivateChannel(b), b);

    // An empty sprite is enough here, since what counts is that the floating layer pointer is set.
    CSprite floating;
    doc.floatingLayer = &floating;
    EXPECT_EQ(doc.ActivateChannel(nullptr), nullptr);
    // The refused call must leave the earlier choice in place, not clear it.
    EXPECT_EQ(doc.activeChannel, b);
    // The sprite lives on the stack, so the document must let go of it before the test body ends.
    doc.floatingLayer = nullptr;

    doc.ClearActiveChannel();
    EXPECT_EQ(doc.activeChannel, nullptr);
}

TEST_F(ChannelCommandsTest, SetActiveChannelAddsANewChannelAtTheHeadAndOnlyActivatesAListedOne)
{
    CChannel* a = saveRect(0, 0);
    CChannel* b = saveRect(2, 0);
    using List = std::vector<CChannel*>;
    const std::uint8_t black[3] {};
    // The new channel is in no list yet, which is what makes SetActiveChannel insert it rather
    // than just activate it.
    CChannel* made = NewChannel(20, 10, "New", 128, black, &doc);
    ASSERT_NE(made, nullptr);

    EXPECT_EQ(doc.SetActiveChannel(made), made);
    EXPECT_EQ(doc.savedChannels, (List { made, a, b }));
    EXPECT_EQ(doc.activeChannel, made);
    EXPECT_EQ(doc.GetUndoText(), "Add Channel");

    // A channel already listed becomes active where it stands and records nothing, so Undo can
    // never take away a channel the user had before.
    EXPECT_EQ(doc.SetActiveChannel(b), b);
    EXPECT_EQ(doc.savedChannels, (List { made, a, b }));
    EXPECT_EQ(doc.activeChannel, b);
    // This takes back the insertion of the new channel, the latest recorded step, because
    // activating b in between recorded none.
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(doc.savedChannels, (List { a, b }));
    doc.Redo();
    // The lists compare pointers, so redo has to bring back the same channel object and not a
    // copy.
    EXPECT_EQ(doc.savedChannels, (List { made, a, b }));
    EXPECT_EQ(doc.SetActiveChannel(nullptr), nullptr);
}

// Runs the script with python3 and returns what it prints; empty when it could not run.
std::string runPython(const std::filesystem::path& script)
{
    // Only standard output is collected and the exit status is dropped. A script that fails shows
    // up as missing numbers, which the caller notices when it reads them.
    std::string out;
    FILE* pipe = popen(("/usr/bin/python3 " + script.string()).c_str(), "r");
    if (!pipe)
        return out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    pclose(pipe);
    return out;
}

// Both channels are composited over a hidden and then a shown layer, and numpy repeats the
// arithmetic from the dumped inputs. The opacities 200 and 128 and the two colours appear again as
// literals in the script, so change them in both places.
TEST_F(ChannelCommandsTest, TwoShownChannelsCompositeAsNumpyComputesThem)
{
    if (std::system("/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "numpy is not installed";
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tess_shown_channels";
    std::filesystem::create_directories(dir);
    CDibImage* image = doc.activeLayer->GetImage();
    // The gradient stays inside a byte: red reaches 228, green 225, and blue falls from 200 to
    // 105.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            image->SetPixel(x, y, platform::RGB(x * 12, y * 25, 200 - x * 5));
    // The head channel shows as a mask in red, the tail one as a selection in blue.
    const std::uint8_t red[3] { 255, 0, 0 }, blue[3] { 0, 40, 255 };
    CChannel* tail = NewChannel(20, 10, "Tail", 200, blue, &doc);
    CChannel* head = NewChannel(20, 10, "Head", 128, red, &doc);
    tail->showMasked = 0;
    head->showMasked = 1;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            // The mask values also stay inside a byte, at most 9 * 25 + 19 = 244 here and 19 * 13
            // = 247 for the head.
            tail->mask->GetPixelAddress(x, y)[0] = static_cast<std::uint8_t>(y * 25 + x);
            head->mask->GetPixelAddress(x, y)[0] = static_cast<std::uint8_t>(x * 13);
        }
    // SetActiveChannel inserts at the head, so the tail channel has to go in first to end up below
    // the other.
    doc.SetActiveChannel(tail);
    doc.SetActiveChannel(head);
    SetImageVisible(*tail->mask, true);
    SetImageVisible(*head->mask, true);
    // Writes pixels row by row without padding: one byte each for an 8-bit mask, otherwise red,
    // green, blue and alpha, swapped from the blue-first order in memory. An image with no alpha
    // plane is written as opaque, which gives the script four bytes per pixel either way.
    auto dump = [&dir](const char* name, const CDibImage* picture) {
        std::vector<std::uint8_t> out;
        for (int y = 0; y < picture->height; ++y)
            for (int x = 0; x < picture->width; ++x) {
                const std::uint8_t* p = picture->GetPixelAddress(x, y);
                if (picture->bitsPerPixel == 8)
                    out.push_back(p[0]);
                else
                    out.insert(out.end(),
                        { p[2], p[1], p[0],
                            picture->alpha ? picture->alpha[y * picture->width + x] : std::uint8_t(255) });
            }
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    };
    dump("layer", image);
    dump("tail", tail->mask);
    dump("head", head->mask);
    const std::string d = dir.string();
    // The script's mul is a rounded a * b / 255 in integers. A selection tints where its mask is
    // high and a mask where it is low: at x = 10 the head mask is 130, so the weight is mul(255 -
    // 130, 128) = 63. The tail is applied before the head, and the order affects the result. For
    // each pass it prints the largest difference from the engine's output and how many expected
    // pixels differ from the plain layer.
    std::ofstream(dir / "composite.py")
        << "import numpy as n, sys\n"
           "def mul(a,b):\n t=a*b+128\n return ((t>>8)+t)>>8\n"
           "def tint(d,m,col,op,selection):\n"
           " w=mul(m,op) if selection else mul(255-m,op)\n"
           " a1=d[:,3]; nn=a1+mul(255-a1,w)\n"
           " w2=n.where(nn!=255,w*255//n.maximum(nn,1),w)\n"
           " out=d.copy(); on=w>0\n"
           " for k in range(3): out[on,k]=mul(d[on,k],255-w2[on])+mul(col[k],w2[on])\n"
           " out[on,3]=nn[on]\n"
           " return out\n"
           "f=lambda s: n.fromfile('" + d + "/'+s,dtype=n.uint8).astype(int)\n"
           "layer=f('layer').reshape(-1,4); tail=f('tail'); head=f('head')\n"
           "for shown in (0,1):\n"
           " out=f('out%d'%shown).reshape(-1,4)\n"
           " if shown: e=layer.copy()\n"
           " else: e=n.stack([tail,tail,tail,n.full_like(tail,255)],axis=1)\n"
           " if shown: e=tint(e,tail,(0,40,255),200,True)\n"
           " e=tint(e,head,(255,0,0),128,False)\n"
           " print(int(n.abs(e-out).max()), int((e!=layer).any(axis=1).sum()))\n";
    // With the layer hidden nothing lies below: the tail channel is laid down as grey and the head
    // one tints it. With the layer shown both tint the layer.
    for (const bool layerShown : { false, true }) {
        // The hidden pass comes first and is stored as out0, matching the order in which the
        // script prints its two lines.
        SetImageVisible(*image, layerShown);
        doc.CompositeArea(0, 0, 20, 10);
        dump(layerShown ? "out1" : "out0", doc.GetCompositeImage());
    }
    std::istringstream results(runPython(dir / "composite.py"));
    for (const char* pass : { "layer hidden", "layer shown" }) {
        int largest = -1, changed = 0;
        ASSERT_TRUE(results >> largest >> changed) << pass;
        // Zero means agreement to the last bit, rounding included.
        EXPECT_EQ(largest, 0) << pass;
        // More than half of the 200 pixels must differ from the bare layer, so a composite that
        // ignored the channels could not pass.
        EXPECT_GT(changed, 100) << pass;
    }
    std::filesystem::remove_all(dir);
}

TEST_F(ChannelCommandsTest, SelectionRectanglesAndDocumentLayers)
{
    CDibImage* image = doc.activeLayer->GetImage();
    struct Case {
        RECT selected; // empty: nothing selected
        POINT offset;
        RECT inImage;
    };
    // The result is the selection in canvas coordinates minus the image offset, not clipped to the
    // image. With offset (5, -4) the box 3, 2, 9, 7 becomes -2, 6, 4, 11, which lies partly
    // outside the 20 x 10 image. With nothing selected the whole canvas is used, so offset (2, 1)
    // gives -2, -1, 18, 9.
    for (const Case& c : { Case { { 3, 2, 9, 7 }, { 0, 0 }, { 3, 2, 9, 7 } },
             Case { { 3, 2, 9, 7 }, { 5, -4 }, { -2, 6, 4, 11 } }, Case { {}, { 2, 1 }, { -2, -1, 18, 9 } } }) {
        doc.selection->Clear(false);
        if (c.selected.right > c.selected.left)
            doc.selection->CombineRect(kChannelAdd, c.selected.left, c.selected.top,
                c.selected.right - c.selected.left, c.selected.bottom - c.selected.top);
        image->offsetX = c.offset.x, image->offsetY = c.offset.y;
        const RECT r = doc.GetSelectionRectIn(image);
        EXPECT_EQ((std::vector<int> { r.left, r.top, r.right, r.bottom }),
            (std::vector<int> { c.inImage.left, c.inImage.top, c.inImage.right, c.inImage.bottom }));
    }
    // The layer has to lie at the origin again, because the next checks use its right edge as 20.
    image->offsetX = image->offsetY = 0;

    // The bounds are the floating layer's rectangle only in the edit mode.
    doc.selection->Clear(false);
    doc.selection->CombineRect(kChannelAdd, 3, 2, 6, 5);
    CSprite* layer = doc.activeLayer;
    // The active layer doubles as the floating one. Its right edge is 20 and the selection's is 3
    // + 6 = 9, so that one number tells which rectangle was used.
    doc.floatingLayer = layer;
    EXPECT_EQ(doc.GetSelectionBounds().right, 20);
    doc.viewMode = kViewOptimize;
    EXPECT_EQ(doc.GetSelectionBounds().right, 9);
    EXPECT_FALSE(doc.IsDocumentLayer(layer)) << "only in the edit mode";
    doc.viewMode = kViewEdit;
    doc.floatingLayer = nullptr;
    EXPECT_EQ(doc.GetSelectionBounds().right, 9);

    EXPECT_TRUE(doc.IsDocumentLayer(layer));
    // A sprite that was never added to the document, so membership in the layer list decides the
    // answer.
    CSprite stranger;
    EXPECT_FALSE(doc.IsDocumentLayer(&stranger));
    EXPECT_FALSE(doc.IsDocumentLayer(nullptr));
}

// Each option runs on the same picture, because a case that changes pixels is undone before the
// next one starts. The value 7 matches no option and must leave both the pixels and the undo
// history alone.
TEST_F(ChannelCommandsTest, RemoveRedEyeFixesThePixelsUnderItsChannelByTheOption)
{
    EngineSettings& s = GetEngineSettings();
    // Pure blue and pure green make the leading component after a hue change easy to predict.
    s.foregroundColor = platform::RGB(0, 0, 255);
    s.backgroundColor = platform::RGB(0, 255, 0);
    CDibImage* image = doc.activeLayer->GetImage();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            image->SetPixel(x, y, platform::RGB(250, 40 + x, 60 + y));
    const std::uint8_t black[3] {};
    // This channel is never put into the document's list, so the test owns it and frees it.
    std::unique_ptr<CChannel> eye(NewChannel(20, 10, "Eye", 255, black, &doc));
    eye->CombineRect(kChannelAdd, 4, 3, 5, 4);
    const std::vector<std::uint8_t> before = testsupport::BlockBytes(image->dib);
    struct Case {
        int option;
        bool changes;
    };
    for (const Case& c : { Case { kRedEyeCorrect, true }, Case { kRedEyeForeground, true },
             Case { kRedEyeBackground, true }, Case { 7, false } }) {
        SCOPED_TRACE(c.option);
        SetRedEyeOption(c.option);
        doc.RemoveRedEye(eye.get());
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) {
                COLORREF now = 0;
                image->GetPixelRGB(x, y, &now);
                // The rectangle 4, 3, 5, 4 covers x from 4 to 8 and y from 3 to 6; pixels outside
                // it must stay exactly as they were.
                const bool inside = c.changes && x >= 4 && x < 9 && y >= 3 && y < 7;
                const COLORREF was = platform::RGB(250, 40 + x, 60 + y);
                if (!inside)
                    ASSERT_EQ(now, was) << x << "," << y;
                else if (c.option == kRedEyeCorrect)
                    ASSERT_EQ(now, platform::RGB((100 + x + y) / 2, 40 + x, 60 + y)) << x << "," << y;
                else { // the colour mode takes the paint's hue: blue or green leads afterwards
                    const int r = platform::GetRValue(now), g = platform::GetGValue(now), b = platform::GetBValue(now);
                    ASSERT_GT(c.option == kRedEyeForeground ? b : g, std::max(r, c.option == kRedEyeForeground ? g : b))
                        << x << "," << y;
                }
            }
        if (!c.changes) {
            EXPECT_FALSE(doc.CanUndo());
            continue;
        }
        EXPECT_EQ(doc.GetUndoText(), "Red Eye");
        doc.UndoSteps(true, true, nullptr);
        EXPECT_EQ(testsupport::BlockBytes(image->dib), before);
        EXPECT_FALSE(doc.CanUndo());
    }
    SetRedEyeOption(kRedEyeCorrect);
}

// Indexes 0 and 1 have flags of their own, while 2, 3 and 4 read and write the same one. Setting
// an index outside 0 to 4 changes nothing, and reading one gives 0.
TEST_F(ChannelCommandsTest, ColourChannelFlagsShareTheThirdFromIndexTwo)
{
    struct Case {
        int set;
        std::vector<int> cleared; // indexes reading 0 afterwards, of 0..4
    };
    for (const Case& c : {Case {0, {0}}, Case {1, {1}}, Case {2, {2, 3, 4}}, Case {3, {2, 3, 4}},
             Case {4, {2, 3, 4}}, Case {7, {}}, Case {-1, {}}}) {
        // A new document for each case starts with all flags on, so one case cannot hide the
        // effect of another.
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
    // Writing 1 is enough to end the editing; the flag does not have to be turned off.
    doc.SetChannelEditable(2, 1);
    EXPECT_EQ(doc.activeChannel, nullptr);
}

// Every byte a transparency command may touch: the pixel block and the alpha plane, if any.
std::vector<std::uint8_t> layerBytes(const CDibImage* image)
{
    std::vector<std::uint8_t> out = testsupport::BlockBytes(image->dib);
    // The marker byte keeps a layer with no alpha plane distinct from one with a plane, so an undo
    // that left a newly made plane behind would be caught.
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

// Each case draws a pattern, runs one command and lets numpy apply the rule to the pixels saved
// beforehand. Only alpha may change: matching pixels get 0 and everything else stays equal.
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
                // Red and green drift by -5 to 4 and blue by -8 to 10 around the base colour, so a
                // tolerance of 3 or 6 clears some pixels and keeps others.
                const COLORREF base = x % 2 ? s.backgroundColor : s.foregroundColor;
                image->SetPixel(x, y,
                    platform::RGB(platform::GetRValue(base) + (x / 2 - 5), platform::GetGValue(base) + (y - 5),
                        platform::GetBValue(base) - (x / 2 - 5) * (y % 3)));
            }
        // An exact match guarantees that the case with tolerance 0 has something to clear.
        image->SetPixel(10, 5, s.foregroundColor);
        image->SetPixel(11, 5, s.backgroundColor);
        COLORREF corner = 0;
        // Read after the pattern is drawn, since the corner command takes its colour from the top
        // left pixel, here 95, 145, 200.
        image->GetPixelRGB(0, 0, &corner);
        const COLORREF colour = c.command == OnMakeForegroundTransparent
            ? s.foregroundColor
            : (c.command == OnMakeBackgroundTransparent ? s.backgroundColor : corner);
        // Reset for each case, so the later checks cannot pass on values left by the case before.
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
        // A pixel matches when its largest channel difference is within the tolerance. For
        // foreground 100, 150, 200 and tolerance 6, pixel (0, 0) differs by at most 5 and is
        // cleared, while (0, 2) is 10 off in blue and stays. With tolerance 0 the colour must be
        // equal and the pixel fully opaque.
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
        // Both numbers must arrive; a script that fails prints none and stops the test here.
        ASSERT_EQ(std::fscanf(pipe, "%d %d", &wrong, &cleared), 2);
        pclose(pipe);
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(cleared, 0);
        // At least one pixel must also survive, or a command that cleared the whole layer could
        // satisfy a faulty rule.
        EXPECT_LT(cleared, image->width * image->height);

        // Without a selection the optimized export takes the colour as its transparent one.
        EXPECT_EQ(doc.optimize->transparency, 1);
        EXPECT_EQ(doc.optimize->matteColor, static_cast<std::int32_t>(colour));
        EXPECT_EQ(doc.GetUndoText(), "Create Mask");
        doc.UndoSteps(true, true, nullptr);
        // Comparing the marker byte too means that undo must restore whether the layer had an
        // alpha plane, not just its values.
        EXPECT_EQ(layerBytes(image), before);
        EXPECT_FALSE(doc.CanUndo());
    }
    SetTransparencyTolerance(0);
    std::filesystem::remove_all(dir);
}

// Every pixel has the foreground colour, so the selection alone decides what becomes transparent.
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
    // Confirms that the channel really is the current edit target; without this the check that the
    // command leaves it alone would prove little.
    ASSERT_EQ(doc.GetActiveImage(), channel->mask);
    const std::vector<std::uint8_t> channelBefore = testsupport::BlockBytes(channel->mask->dib);
    // saveRect left its own square selected, which would otherwise be made transparent as well.
    doc.selection->Clear(false);
    doc.selection->CombineRect(kChannelAdd, 3, 2, 6, 4);
    doc.optimize->transparency = 0;
    const std::vector<std::uint8_t> before = layerBytes(image);
    // The saved channel is a step of its own; the command's step is then the only one.
    doc.ClearHistory();

    OnMakeForegroundTransparent(doc);
    // The loop below reads the plane directly, so the test has to stop if the command did not
    // create one.
    ASSERT_NE(image->alpha, nullptr);
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            const bool inside = x >= 3 && x < 9 && y >= 2 && y < 6;
            EXPECT_EQ(image->alpha[y * image->width + x], inside ? 0 : 255) << x << "," << y;
        }
    EXPECT_EQ(testsupport::BlockBytes(channel->mask->dib), channelBefore);
    // With a selection the export settings stay untouched, unlike the case without one, which sets
    // this to 1.
    EXPECT_EQ(doc.optimize->transparency, 0);
    EXPECT_EQ(doc.GetUndoText(), "Create Mask");
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(layerBytes(image), before);
    // An empty text after a single undo shows that creating the plane and clearing the pixels were
    // recorded together.
    EXPECT_EQ(doc.GetUndoText(), "");

    // The same again on a layer that already has an alpha plane: one rectangle step.
    image->CreateAlpha(255);
    const std::vector<std::uint8_t> withAlpha = layerBytes(image);
    OnMakeForegroundTransparent(doc);
    // Pixel (5, 3) lies inside the selection, which is still in place from the first run.
    EXPECT_EQ(image->alpha[3 * image->width + 5], 0);
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(layerBytes(image), withAlpha);
}

// Each condition is broken alone and then put right, so a refusal can come from that condition
// only: a floating layer, locked transparency, no active layer, or another view mode.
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
    // The layer is put back before the view mode is changed, otherwise the missing layer would
    // explain the refusal.
    doc.activeLayer = layer;
    doc.viewMode = kViewOptimize;
    EXPECT_FALSE(OnUpdateCreateTransparency(doc));
    doc.viewMode = kViewEdit;
}

} // namespace
} // namespace engine
