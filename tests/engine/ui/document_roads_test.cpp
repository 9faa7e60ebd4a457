// The editor's document commands driven through its menu items: Reload and the automatic reload of a
// file that no longer reads, Flip, Mirror and Rotate under a floating layer, Create Transparency's
// undo, and the wait cursor of the long commands.
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/FileTypes.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/document/Sprite.h"
#include "engine/document/StyleDialogs.h"
#include "engine/pixel/channel.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/ServiceWindowsQt.h"
#include "platform/waitcursor.h"
#include "tests/engine/document/layer_test_util.h"
#include "tests/engine/ui/focused_document.h"
#include "tests/engine/ui/ui_fixture.h"

#include "tests/support/window_waits.h"

#include <QAction>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace engine {
namespace {

// The style dialogs answered with their defaults, as a person pressing OK.
class StyleDialogAnswers : public QtServiceWindows {
public:
    bool RunDecorativeBorderDialog(CDecorativeBorderDlg&) override { return true; }
    bool RunDropShadowDialog(CDropShadowDlg&) override { return true; }
    bool RunGlowDialog(CGlowDlg&) override { return true; }
};

class DocumentRoads : public enginetest::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // A folder of each test's own: ctest runs the tests of this file side by side.
        folder = fs::path(TESS_BUILD_DIR) / "document_roads_test"
            / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder);
        fs::create_directories(folder);
        picture = (folder / "picture.bmp").string();
        frame = enginetest::StartEditorFrame();
        ASSERT_NE(frame, nullptr);
        previousWindows_ = SetServiceWindows(&answers_);
    }
    void TearDown() override
    {
        SetServiceWindows(previousWindows_);
        GetEngineSettings().autoReload = 0;
        elsewhere.reset();
        StopEngineWithWindows();
        fs::remove_all(folder);
        UiFixture::TearDown();
    }
    // Another program writes the picture anew: a gradient from the top row down in the colour.
    void paint(const std::string& colour)
    {
        const std::string temp = picture + ".new.bmp";
        ASSERT_EQ(std::system(("/usr/bin/convert -size 8x6 gradient:" + colour + "-black -type TrueColor BMP3:" + temp)
                                  .c_str()),
            0);
        fs::rename(temp, picture);
    }
    // Another program leaves only the first bytes of the picture, as a copy cut short does.
    void cutPicture()
    {
        std::ifstream in(picture, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        const std::string temp = picture + ".cut";
        std::ofstream(temp, std::ios::binary) << bytes.substr(0, 70);
        fs::rename(temp, picture);
    }
    void open()
    {
        doc = TheEngineApp()->OpenImageFile(picture, FindImageFileType(picture));
        ASSERT_NE(doc, nullptr);
        enginetest::ShowAndFocus(frame, doc);
    }
    // The menu item of the command chosen: its action, brought up to date as the menu does
    // when it opens, triggered; false when it is missing or greyed.
    bool choose(unsigned id)
    {
        const QList<QAction*> actions = frame->ActionsOf(id);
        if (actions.isEmpty())
            return false;
        frame->UpdateCommandUI(id);
        if (!actions.front()->isEnabled())
            return false;
        actions.front()->trigger();
        QApplication::processEvents();
        return true;
    }
    bool undoFromMenu() { return choose(57643); }
    // The active image's pixel; white-on-nothing (an impossible colour) without an image.
    platform::COLORREF pixel(int x, int y) const
    {
        platform::COLORREF colour = 0xFFFFFFFF;
        if (const CDibImage* image = doc->GetActiveImage())
            image->GetPixelRGB(x, y, &colour);
        return colour;
    }
    // What the view does when it paints the canvas: the floating layer is laid onto its base.
    void paintView() const { doc->CompositeArea(0, 0, doc->canvasWidth, doc->canvasHeight); }
    // Lets the watch and the settling pass; true once `done` holds.
    static bool waitFor(const std::function<bool()>& done, int ms = 3000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < ms)
            QTest::qWait(20);
        return done();
    }
    // What a failed reload leaves: the flipped picture, its step and its selection.
    void expectKeptAfterFailedReload(platform::COLORREF topRow)
    {
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_NE(messages_[0].find(picture), std::string::npos) << messages_[0];
        ASSERT_EQ(doc->layers.layers.size(), 1u);
        EXPECT_EQ(doc->canvasWidth, 8);
        EXPECT_EQ(pixel(3, 0), topRow);
        EXPECT_TRUE(doc->CanUndo());
        EXPECT_EQ(doc->GetUndoText(), "Flip");
        EXPECT_FALSE(doc->NothingSelected());
    }

    fs::path folder;
    std::string picture;
    CMainFrame* frame = nullptr;
    CImageDoc* doc = nullptr;
    std::unique_ptr<QWidget> elsewhere;
    StyleDialogAnswers answers_;
    ServiceWindows* previousWindows_ = nullptr;
};

TEST_F(DocumentRoads, AWindowsMetafileOpensAsItsPicture)
{
    // 100 x 50: a red rectangle from (25, 12) to (75, 38) on a blue ground.
    picture = (folder / "rect.wmf").string();
    fs::copy_file(std::string(TESS_TEST_DATA) + "/metafile/rect.wmf", picture);
    open();
    EXPECT_EQ(doc->canvasWidth, 100);
    EXPECT_EQ(doc->canvasHeight, 50);
    EXPECT_EQ(pixel(50, 25), platform::RGB(255, 0, 0));
    EXPECT_EQ(pixel(3, 3), platform::RGB(0, 0, 255));
}

TEST_F(DocumentRoads, ReloadOfAFileThatNoLongerReadsKeepsTheDocumentAndNamesTheFile)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    paint("red");
    open();
    const platform::COLORREF bottomRow = pixel(3, 5);
    ASSERT_TRUE(choose(33002));
    ASSERT_EQ(pixel(3, 0), bottomRow);
    doc->selection->CombineRect(kChannelAdd, 1, 1, 3, 2);
    doc->SetModifiedFlag(true);

    cutPicture();
    ASSERT_TRUE(choose(36999));
    expectKeptAfterFailedReload(bottomRow);
    EXPECT_TRUE(doc->IsModified());

    // A file that reads takes the document's place, and the undo steps go with the old one.
    paint("blue");
    ASSERT_TRUE(choose(36999));
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_EQ(pixel(3, 0), platform::RGB(0, 0, 255));
    EXPECT_FALSE(doc->CanUndo());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(doc->NothingSelected());
}

TEST_F(DocumentRoads, AutomaticReloadOfACutFileKeepsTheDocument)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    GetEngineSettings().autoReload = 1;
    paint("red");
    open();
    const platform::COLORREF bottomRow = pixel(3, 5);
    ASSERT_TRUE(choose(33002));
    doc->selection->CombineRect(kChannelAdd, 1, 1, 3, 2);
    // Saved, so that the file's next change is read again: the flip is in the file now.
    const QList<QAction*> save = frame->ActionsOf(57603);
    ASSERT_FALSE(save.isEmpty());
    frame->UpdateCommandUI(57603);
    save.front()->trigger();
    ASSERT_FALSE(doc->IsModified());
    // The person works in another window while another program writes the file.
    elsewhere = std::make_unique<QWidget>();
    elsewhere->resize(200, 100);
    elsewhere->show();
    ASSERT_TRUE(testwait::Active(elsewhere.get()));

    cutPicture();
    ASSERT_TRUE(waitFor([&] { return !messages_.empty(); }));
    expectKeptAfterFailedReload(bottomRow);
    // Once the other program has written the whole file, it is read.
    paint("blue");
    EXPECT_TRUE(waitFor([&] { return pixel(3, 0) == platform::RGB(0, 0, 255); }));
    EXPECT_FALSE(doc->CanUndo());
}

TEST_F(DocumentRoads, TurningUnderAFloatingLayerKeepsTheTurnedBaseUnderIt)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    using Colour = platform::COLORREF;
    // The base's colour at (x, y) is RGB(0, y * 8, x * 6) before it turns; each row gives the
    // colour a turned base has at (x, y).
    const struct {
        unsigned id;
        const char* undoText;
        Colour (*turned)(int x, int y);
    } turns[] = {
        { 33002, "Flip", [](int x, int y) { return platform::RGB(0, (29 - y) * 8, x * 6); } },
        { 33001, "Mirror", [](int x, int y) { return platform::RGB(0, y * 8, (39 - x) * 6); } },
        // Clockwise: the 40 by 30 base stands 30 wide and 40 high.
        { 43677, "Rotate", [](int x, int y) { return platform::RGB(0, (29 - x) * 8, y * 6); } },
    };
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.undoText);
        doc = enginetest::OpenFocused(frame, 40, 30);
        ASSERT_NE(doc, nullptr);
        CSprite* baseLayer = doc->activeLayer;
        CDibImage* base = baseLayer->GetImage();
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                base->SetPixelRGB(x, y, platform::RGB(0, y * 8, x * 6));
        doc->selection->CombineRect(kChannelAdd, 5, 5, 10, 6);
        ASSERT_TRUE(choose(8657));
        CSprite* floating = doc->floatingLayer;
        ASSERT_NE(floating, nullptr);
        paintView();
        // The base itself turns while the layer floats over it.
        doc->SetActiveLayer(baseLayer);
        ASSERT_TRUE(choose(turn.id));
        EXPECT_EQ(doc->GetUndoText(), turn.undoText);
        paintView();
        const auto baseAt = [&](int x, int y) {
            Colour colour = 0;
            base->GetPixelRGB(x, y, &colour);
            return colour;
        };
        // One undo takes the whole turn back, the floating layer still over its base.
        ASSERT_TRUE(undoFromMenu());
        EXPECT_EQ(doc->floatingLayer, floating);
        EXPECT_EQ(baseAt(20, 20), platform::RGB(0, 20 * 8, 20 * 6));
        ASSERT_TRUE(choose(57644));
        EXPECT_EQ(baseAt(20, 20), turn.turned(20, 20));
        paintView();
        // The floating layer deleted: the base shows its own turned pixels where it floated, not
        // what was under the layer before the turn.
        doc->SetActiveLayer(floating);
        ASSERT_TRUE(choose(43753));
        ASSERT_EQ(doc->floatingLayer, nullptr);
        for (const auto& [x, y] : { std::pair { 5, 5 }, std::pair { 14, 10 }, std::pair { 9, 7 } })
            EXPECT_EQ(baseAt(x, y), turn.turned(x, y)) << x << "," << y;
    }
}

// A layer that is see-through outside a block keeps the block whatever road floats it, moves it or
// pastes it: the floated pixels show while they float and are there, opaque, once anchored; Undo
// gives the picture before.
TEST_F(DocumentRoads, FloatedPixelsOfALayerWithTransparencyShowAndStayWhenAnchored)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    const auto colourAt = [](int x, int y) { return platform::RGB(200, y * 8, x * 6); };
    const struct Road {
        const char* name;
        std::function<bool()> run;
    } roads[] = {
        { "Float", [this] { return choose(8657); } },
        { "Float, then moved",
            [this] {
                if (!choose(8657) || !doc->floatingLayer)
                    return false;
                doc->floatingLayer->MoveBy(12, 9, true);
                return true;
            } },
        { "Float, then the layer under it flipped",
            [this] {
                CSprite* base = doc->activeLayer;
                if (!choose(8657) || !doc->floatingLayer)
                    return false;
                CSprite* floating = doc->floatingLayer;
                doc->SetActiveLayer(base);
                const bool flipped = choose(33002);
                doc->SetActiveLayer(floating);
                return flipped;
            } },
        { "Move tool, moved a pixel right twice",
            [this] { return frame->RouteCommand(43798) && frame->RouteCommand(37102) && frame->RouteCommand(37102); } },
        { "Copy and Paste", [this] { return choose(57634) && choose(57637); } },
        { "Copy and Paste Into Selection", [this] { return choose(57634) && choose(8803); } },
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        doc = enginetest::OpenFocused(frame, 40, 30);
        ASSERT_NE(doc, nullptr);
        CDibImage* base = doc->activeLayer->GetImage();
        ASSERT_TRUE(base->CreateAlpha(0));
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                base->SetPixelRGB(x, y, colourAt(x, y));
                if (x >= 5 && x < 15 && y >= 5 && y < 11)
                    base->SetAlpha(x, y, 255);
            }
        doc->CompositeArea(0, 0, 40, 30);
        doc->selection->CombineRect(kChannelAdd, 5, 5, 10, 6);
        CSprite* const baseLayer = doc->activeLayer;
        ASSERT_TRUE(road.run());
        // Float gives a floating layer; Paste a layer of its own over the base.
        CSprite* floating = doc->floatingLayer ? doc->floatingLayer : doc->activeLayer;
        ASSERT_NE(floating, nullptr);
        ASSERT_NE(floating, baseLayer);
        // The block sits where the floating layer is: lifted in place, moved, or pasted.
        // The block sits where the layer's opaque pixels begin (a pasted layer may be the size of
        // the canvas), at the layer's place on the canvas.
        CDibImage* held = floating->GetImage();
        int blockX = -1, blockY = -1;
        for (int y = 0; y < held->height && blockX < 0; ++y)
            for (int x = 0; x < held->width && blockX < 0; ++x)
                if (!held->alpha || held->GetAlpha(x, y) == 255)
                    blockX = x, blockY = y;
        ASSERT_GE(blockX, 0) << "nothing of the block is there";
        const int left = held->offsetX + blockX, top = held->offsetY + blockY;
        paintView();
        CDibImage* composite = doc->GetCompositeImage();
        ASSERT_NE(composite, nullptr);
        for (const auto& [x, y] : { std::pair { 0, 0 }, std::pair { 9, 5 }, std::pair { 5, 3 } }) {
            platform::COLORREF shown = 0;
            composite->GetPixelRGB(left + x, top + y, &shown);
            EXPECT_EQ(composite->GetAlpha(left + x, top + y), 255) << "floating, at " << x << "," << y;
            EXPECT_EQ(shown, colourAt(5 + x, 5 + y)) << "floating, at " << x << "," << y;
        }
        CDibImage* glued = floating->GetImage();
        int gluedLeft = left, gluedTop = top;
        if (doc->floatingLayer) {
            doc->SetActiveLayer(floating);
            ASSERT_TRUE(choose(10867));
            ASSERT_EQ(doc->floatingLayer, nullptr);
            glued = doc->activeLayer->GetImage();
        } else {
            gluedLeft -= glued->offsetX; // the pasted layer's own pixels
            gluedTop -= glued->offsetY;
        }
        for (const auto& [x, y] : { std::pair { 0, 0 }, std::pair { 9, 5 }, std::pair { 5, 3 } }) {
            platform::COLORREF kept = 0;
            glued->GetPixelRGB(gluedLeft + x, gluedTop + y, &kept);
            EXPECT_EQ(glued->GetAlpha(gluedLeft + x, gluedTop + y), 255) << "anchored, at " << x << "," << y;
            EXPECT_EQ(kept, colourAt(5 + x, 5 + y)) << "anchored, at " << x << "," << y;
        }
        // Undo, step by step, gives the picture as it was.
        while (doc->CanUndo())
            ASSERT_TRUE(undoFromMenu());
        CDibImage* before = doc->activeLayer->GetImage();
        ASSERT_EQ(doc->layers.layers.size(), 1u);
        for (const auto& [x, y] : { std::pair { 9, 7 }, std::pair { 20, 20 }, std::pair { 2, 2 } }) {
            platform::COLORREF colour = 0;
            before->GetPixelRGB(x, y, &colour);
            const bool inBlock = x >= 5 && x < 15 && y >= 5 && y < 11;
            EXPECT_EQ(before->GetAlpha(x, y), inBlock ? 255 : 0) << "undone, at " << x << "," << y;
            if (inBlock)
                EXPECT_EQ(colour, colourAt(x, y)) << "undone, at " << x << "," << y;
        }
    }
}

TEST_F(DocumentRoads, CreateTransparencyWithNothingSelectedUndoesTheExportSettingsToo)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    doc = enginetest::OpenFocused(frame, 8, 6);
    ASSERT_NE(doc, nullptr);
    CDibImage* image = doc->activeLayer->GetImage();
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            image->SetPixelRGB(x, y, x < 4 ? platform::RGB(10, 20, 30) : platform::RGB(200, 100, 0));
    doc->optimize->matteColor = -1;
    doc->optimize->transparency = 0;
    // The corner's colour goes transparent, and the export takes it as its matte.
    ASSERT_TRUE(choose(8742));
    EXPECT_EQ(doc->optimize->matteColor, static_cast<std::int32_t>(platform::RGB(10, 20, 30)));
    EXPECT_EQ(doc->optimize->transparency, 1);
    ASSERT_NE(image->alpha, nullptr);
    // One Undo brings back the pixels and the export's settings both.
    ASSERT_TRUE(undoFromMenu());
    EXPECT_FALSE(doc->CanUndo());
    EXPECT_EQ(doc->optimize->matteColor, -1);
    EXPECT_EQ(doc->optimize->transparency, 0);
    EXPECT_EQ(pixel(0, 0), platform::RGB(10, 20, 30));
    ASSERT_TRUE(choose(57644));
    EXPECT_EQ(doc->optimize->matteColor, static_cast<std::int32_t>(platform::RGB(10, 20, 30)));
    EXPECT_EQ(doc->optimize->transparency, 1);
}

// Select > To Channel keeps the selection as a step of its own: the document counts as changed,
// the later channel goes to the tail, and Undo and Redo take it back and give it again.
TEST_F(DocumentRoads, SaveToChannelIsAStepThatUndoTakesBack)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    doc = enginetest::OpenFocused(frame, 8, 6);
    ASSERT_NE(doc, nullptr);
    doc->SetModifiedFlag(false);
    ASSERT_TRUE(choose(43777)); // Select All
    const std::size_t steps = doc->undoRecords().size();
    ASSERT_TRUE(choose(8656));
    ASSERT_TRUE(choose(8656));
    ASSERT_EQ(doc->savedChannels.size(), 2u);
    CChannel* first = doc->savedChannels[0];
    CChannel* second = doc->savedChannels[1];
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->undoRecords().size(), steps + 2);
    ASSERT_TRUE(undoFromMenu());
    ASSERT_EQ(doc->savedChannels.size(), 1u);
    EXPECT_EQ(doc->savedChannels[0], first);
    ASSERT_TRUE(choose(57644));
    ASSERT_EQ(doc->savedChannels.size(), 2u);
    EXPECT_EQ(doc->savedChannels[1], second);
}

// Layers > Drop Shadow with the dialog's own values on a picture about as wide as a layer may be:
// the shadow would be wider still. The person is told, and the picture, the selection and the
// history stay as they were, with nothing selected (the shape from the picture) and with all.
TEST_F(DocumentRoads, ADropShadowTooLargeIsRefusedAndChangesNothing)
{
    for (const bool selectAll : { false, true }) {
        SCOPED_TRACE(selectAll ? "all selected" : "nothing selected");
        doc = enginetest::OpenFocused(frame, 65530, 2);
        ASSERT_NE(doc, nullptr);
        if (selectAll)
            ASSERT_TRUE(choose(43777));
        const std::string before = layertest::Snapshot(*doc);
        const std::size_t steps = doc->undoRecords().size();
        const bool modified = doc->IsModified();
        messages_.clear();
        ASSERT_TRUE(choose(43498));
        EXPECT_EQ(messages_, std::vector<std::string> { "The drop shadow would be larger than a picture can be. Choose a "
                                                        "smaller size, or make the picture smaller first." });
        EXPECT_EQ(layertest::FirstDifference(layertest::Snapshot(*doc), before), "");
        EXPECT_EQ(doc->activeLayer->GetImage()->alpha, nullptr);
        EXPECT_EQ(doc->NothingSelected(), !selectAll);
        EXPECT_EQ(doc->undoRecords().size(), steps);
        EXPECT_EQ(doc->IsModified(), modified);
        doc->SetModifiedFlag(false);
        TheEngineApp()->CloseDocument(doc);
        QApplication::processEvents();
    }
}

TEST_F(DocumentRoads, LongCommandsShowTheWaitCursor)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    int begun = 0, ended = 0;
    const platform::WaitCursorHandler previous = platform::SetWaitCursorHandler([&](bool waiting) {
        ++(waiting ? begun : ended);
    });
    const auto shows = [&](const char* what, const std::function<bool()>& run) {
        begun = ended = 0;
        EXPECT_TRUE(run()) << what;
        EXPECT_GT(begun, 0) << what;
        EXPECT_EQ(begun, ended) << what;
    };

    paint("red");
    shows("open", [&] {
        open();
        return doc != nullptr;
    });
    // Layers with their own alpha plane, so that the style layers have a shape to follow.
    const auto addLayer = [&] {
        auto image = NewLayerImage(6, 4, 24, true);
        image->FillColor(platform::RGB(10, 200, 30));
        doc->AddLayer(CreateLayer(image.release(), "Layer", 100, 0, doc), -1);
        doc->activeLayer->linked = 1;
    };
    addLayer();
    shows("decorative border", [&] { return choose(8866); });
    shows("drop shadow", [&] { return choose(43498); });
    shows("neon", [&] { return choose(8863); });
    shows("glow", [&] { return choose(8864); });
    shows("undo", [&] { return undoFromMenu(); });
    shows("redo", [&] { return choose(57644); });
    shows("merge down", [&] { return choose(8798); });
    addLayer();
    shows("merge visible", [&] { return choose(8799); });
    addLayer();
    doc->layers.layers.back()->linked = 1;
    shows("merge linked", [&] { return choose(8873); });
    addLayer();
    shows("merge all", [&] { return choose(43744); });
    shows("duplicate canvas", [&] { return choose(43731); });
    platform::SetWaitCursorHandler(previous);
}

// Each merge chosen from the Layers menu, then Edit > Undo: the layers come back as they were,
// with the layer that was active active again, and Redo merges again.
TEST_F(DocumentRoads, UndoOfEachMergeGivesBackTheLayersAndTheActiveLayer)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    const QStringList merge { "&Layers", "Mer&ge" };
    const struct {
        const char* item;
    } rows[] = { { "Merge &Down" }, { "Merge &Visible" }, { "Merge &All\tCtrl+Shift+G" } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.item);
        doc = enginetest::OpenFocused(frame, 8, 6);
        ASSERT_NE(doc, nullptr);
        // Three layers, each a colour of its own; the top one active.
        for (int copy = 1; copy <= 2; ++copy) {
            ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Layers", "D&uplicate" }));
            doc->activeLayer->GetImage()->SetPixelRGB(copy, copy, platform::RGB(40 * copy, 0, 0));
        }
        ASSERT_EQ(doc->layers.layers.size(), 3u);
        const std::string before = layertest::Snapshot(*doc);
        ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, merge + QStringList { row.item }));
        const std::string merged = layertest::Snapshot(*doc);
        ASSERT_NE(merged, before);
        ASSERT_TRUE(undoFromMenu());
        EXPECT_EQ(layertest::FirstDifference(layertest::Snapshot(*doc), before), "");
        ASSERT_TRUE(choose(57644));
        EXPECT_EQ(layertest::FirstDifference(layertest::Snapshot(*doc), merged), "");
        doc->SetModifiedFlag(false);
        TheEngineApp()->CloseDocument(doc);
        QApplication::processEvents();
    }
}

// A layer whose adding was undone is gone from the picture: deleting the layer made active
// after the undo activates one that the document still holds.
TEST_F(DocumentRoads, ALayerWhoseAddingIsUndoneIsNeverMadeActiveAgain)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    doc = enginetest::OpenFocused(frame, 8, 6);
    ASSERT_NE(doc, nullptr);
    CSprite* background = doc->activeLayer;
    for (int copy = 0; copy < 2; ++copy)
        ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Layers", "D&uplicate" }));
    ASSERT_TRUE(undoFromMenu());
    ASSERT_EQ(doc->layers.layers.size(), 2u);
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Layers", "&Delete" }));
    EXPECT_EQ(doc->activeLayer, background);
    EXPECT_TRUE(doc->layers.Contains(doc->activeLayer));
}

} // namespace
} // namespace engine
