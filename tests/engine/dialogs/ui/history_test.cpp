// The undo history window follows its document through new steps, groups, undo, redo and purge,
// holds no freed record, and undoes back to the step chosen.
#include "engine/dialogs/ui/CHistoryBar.h"

#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/DocTemplate.h"
#include "engine/document/Sprite.h"
#include "engine/ui/EngineWindows.h"
#include "tests/engine/ui/ui_fixture.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Each test drives a real CHistoryBar against documents of the running engine. Paint adds undo
// steps that change pixels, Entries reads the rows the window shows, and Steps reads the same
// history from the document, so the two can be compared. The bar learns its document only through
// OnIdleUpdate, which each test calls itself.
class HistoryWindow : public enginetest::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        StopEngine();
        ASSERT_TRUE(StartEngineWithWindows());
        ASSERT_NE(EngineWindows()->EnsureMainFrame(), nullptr);
        GetEngineSettings().undoMode = 0;
        bar_ = std::make_unique<CHistoryBar>();
        bar_->OnInitDialogBar();
        bar_->show();
    }
    void TearDown() override
    {
        // The bar goes first, while the engine and the documents whose records it points to still
        // exist.
        bar_.reset();
        StopEngineWithWindows();
        UiFixture::TearDown();
    }
    CImageDoc* Open()
    {
        EngineSettings& s = GetEngineSettings();
        s.newDocumentSource = 0;
        // Large enough for Pixel, which reads at (1, 1).
        s.newCanvasWidth = 8, s.newCanvasHeight = 6;
        CImageDoc* document = TheEngineApp()->NewImageDocument();
        EXPECT_NE(document, nullptr);
        return document;
    }
    // One step: the active layer's picture kept for undo, then filled with the colour.
    struct Kept {
        CSprite* layer;
        // Owned: a copy of the layer's picture, deleted with the struct by the record's free
        // callback. The layer pointer is only borrowed.
        CDibImage* image;
    };
    // The copy must be taken before FillColor, or undo would bring back the new colour instead of
    // the old picture.
    static void Paint(CImageDoc* document, COLORREF colour, const char* name)
    {
        CSprite* layer = document->activeLayer;
        auto* kept = new Kept { layer, new CDibImage(*layer->GetImage(), true) };
        document->AddUndoRecord(
            name, kept, 0, 5, 0, 1,
            [](CImageDoc*, int, int, void* data) {
                // Swaps the layer's picture with the kept one, so the same callback serves undo
                // and redo: after a run, the kept image holds what the next run must put back.
                auto* k = static_cast<Kept*>(data);
                CDibImage* now = k->layer->GetImage();
                CDibImage swap(*now, true);
                now->CopyFrom(*k->image);
                k->image->CopyFrom(swap);
                return 1;
            },
            [](int, int, void* data) {
                auto* k = static_cast<Kept*>(data);
                delete k->image;
                delete k;
            });
        layer->GetImage()->FillColor(colour);
    }
    static long Pixel(CImageDoc* document) { return document->activeLayer->GetImage()->GetPixelValue(1, 1); }
    std::vector<std::string> Entries()
    {
        std::vector<std::string> out;
        for (int row = 0; row < bar_->list()->count(); ++row)
            out.push_back(bar_->list()->item(row)->text().toStdString());
        return out;
    }
    // The document's steps, oldest first.
    static std::vector<std::string> Steps(CImageDoc* document)
    {
        std::vector<std::string> out;
        // FillHistoryList gives the newest step first; inserting each at the front turns the order
        // round to match the window's rows.
        for (const HistoryEntry& entry : document->FillHistoryList())
            out.insert(out.begin(), entry.text);
        return out;
    }
    // The buttons are found by object name: 1718 undoes, 1719 redoes and 37996 purges.
    QPushButton* Button(const char* id) { return bar_->findChild<QPushButton*>(id); }

    std::unique_ptr<CHistoryBar> bar_;
};

TEST_F(HistoryWindow, EntriesFollowEveryChangeOfTheUndoList)
{
    CImageDoc* document = Open();
    bar_->OnIdleUpdate(document);
    // No OnIdleUpdate follows the steps from here on, so the window has to pick up each change of
    // the undo list by itself.
    Paint(document, 0x0000FF, "one");
    Paint(document, 0x00FF00, "two");
    EXPECT_EQ(Entries(), (std::vector<std::string> { "one", "two" }));
    // The steps between the opening and closing records show as the single row "group"; neither
    // the inner names nor the closing record's empty text gets a row.
    document->AddUndoRecord("group", nullptr, 0, kUndoGroupOpen, 0, 1, nullptr, nullptr);
    Paint(document, 0xFF0000, "inner");
    Paint(document, 0x00FFFF, "inner two");
    document->AddUndoRecord("", nullptr, 0, kUndoGroupClose, 0, 1, nullptr, nullptr);
    EXPECT_EQ(Entries(), Steps(document));
    EXPECT_EQ(Entries(), (std::vector<std::string> { "one", "two", "group" }));
    // One call takes back the whole group, both inner paints included.
    document->UndoSteps(true, true, nullptr);
    EXPECT_EQ(Entries(), (std::vector<std::string> { "one", "two" }));
    document->Redo();
    EXPECT_EQ(Entries(), Steps(document));
    // The first call undoes the redone group and the second undoes "two", which leaves "one" with
    // two steps to redo.
    document->UndoSteps(true, true, nullptr);
    document->UndoSteps(true, true, nullptr);
    // A new step drops the redo side; the window lists what the document holds.
    Paint(document, 0x123456, "three");
    EXPECT_EQ(Entries(), (std::vector<std::string> { "one", "three" }));
    for (int row = 0; row < bar_->list()->count(); ++row) {
        const auto& records = document->undoRecords();
        UndoRecord* record = bar_->RecordOfRow(row);
        // Compares addresses only, so a stale pointer fails the check without being read.
        EXPECT_TRUE(std::any_of(records.begin(), records.end(), [&](const auto& r) { return r.get() == record; }))
            << "entry " << row << " points at a record the document freed";
    }
    EXPECT_EQ(bar_->findChild<QLabel*>("1334")->text(), "History: 2");
    // The newest step is the selected one: row 1 of two.
    EXPECT_EQ(bar_->list()->currentRow(), 1);
}

TEST_F(HistoryWindow, UndoGoesBackToTheSelectedStepOrOneStep)
{
    CImageDoc* document = Open();
    const long original = Pixel(document);
    Paint(document, 0x0000FF, "one");
    Paint(document, 0x00FF00, "two");
    Paint(document, 0xFF0000, "three");
    bar_->OnIdleUpdate(document);
    ASSERT_EQ(Entries().size(), 3u);
    // Row 2 is the newest step, so only "three" is undone and the colour of "two" returns.
    bar_->list()->setCurrentRow(2);
    Button("1718")->click();
    EXPECT_EQ(Entries(), (std::vector<std::string> { "one", "two" }));
    EXPECT_EQ(Pixel(document), 0x00FF00);
    Button("1719")->click();
    EXPECT_EQ(Entries().size(), 3u);
    EXPECT_TRUE(document->redoRecords().empty());
    // The chosen step is undone too: from row 0 all three go, the original pixel returns and three
    // records wait for redo.
    bar_->list()->setCurrentRow(0);
    Button("1718")->click();
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(Pixel(document), original);
    EXPECT_EQ(document->redoRecords().size(), 3u);
    EXPECT_TRUE(Button("1719")->isEnabled());
    EXPECT_FALSE(Button("1718")->isEnabled());
}

TEST_F(HistoryWindow, PurgeEmptiesTheListAndDisablesUndoAndPurge)
{
    CImageDoc* document = Open();
    Paint(document, 0x0000FF, "one");
    bar_->OnIdleUpdate(document);
    EXPECT_TRUE(Button("37996")->isEnabled());
    Button("37996")->click();
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(bar_->findChild<QLabel*>("1334")->text(), "History: 0");
    EXPECT_FALSE(Button("1718")->isEnabled());
    EXPECT_FALSE(Button("37996")->isEnabled());
    EXPECT_FALSE(Button("1719")->isEnabled());
}

TEST_F(HistoryWindow, AnotherOrAClosingDocument)
{
    CImageDoc* first = Open();
    Paint(first, 0x0000FF, "first");
    CImageDoc* second = Open();
    bar_->OnIdleUpdate(first);
    EXPECT_EQ(Entries(), std::vector<std::string> { "first" });
    bar_->OnIdleUpdate(second);
    EXPECT_TRUE(Entries().empty());
    // Closing the shown document must clear the bar's pointer at once, before any further idle
    // update.
    TheEngineApp()->docTemplate()->CloseDocument(second);
    EXPECT_EQ(bar_->shownDocument(), nullptr);
    bar_->OnIdleUpdate(nullptr);
    EXPECT_FALSE(Button("1719")->isEnabled());
}

} // namespace
