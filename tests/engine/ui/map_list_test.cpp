// The map list window over an image-map view: rows for the areas, the selected one highlighted,
// rows dragged to a new place with the document's stacking following the list, Escape cancelling,
// closing forgetting the list, and a document that goes leaving no rows behind.
#include "engine/core/EngineSettings.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/DrawObj.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageMapView.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/CMapListWnd.h"
#include "engine/ui/CNGenericToolBar.h"
#include "engine/ui/EngineWindows.h"
#include "platform/profile.h"
#include "tests/engine/ui/image_map_fixture.h"

#include "tests/support/window_waits.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace engine {
namespace {

class MapListTest : public enginetest::ImageMapFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        OpenImageMap(320, 240);
        ASSERT_NE(view, nullptr);
        for (int i = 0; i < 5; ++i) {
            auto* area = new CDrawRect(RECT { 10 * i, 10 * i, 10 * i + 40, 10 * i + 40 });
            area->m_link[ImageMapAreaLink::kUrl] = "http://a/" + std::to_string(i + 1);
            doc->AddDrawObject(area);
        }
        list = EnsureMapListWindow();
        list->activeViewOverride = [this] { return view; };
        list->show();
        list->resize(240, 300);
        list->SendMessage(kMapListRebuild, 0, 0);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        DestroyMapListWindow();
        ImageMapFixture::TearDown();
    }

    std::vector<std::string> RowUrls() const
    {
        std::vector<std::string> urls;
        for (int i = 0; i < list->m_list->topLevelItemCount(); ++i)
            urls.push_back(list->m_list->topLevelItem(i)->text(1).toStdString());
        return urls;
    }
    std::vector<std::string> DocumentUrls() const
    {
        std::vector<std::string> urls;
        for (CDrawObj* area : doc->drawObjects)
            urls.push_back(area->m_link[ImageMapAreaLink::kUrl]);
        return urls;
    }
    QPoint RowPoint(int row, bool lowerHalf) const
    {
        const QRect r = list->m_list->visualItemRect(list->m_list->topLevelItem(row));
        return QPoint(r.left() + 10, lowerHalf ? r.bottom() - 1 : r.top() + 1);
    }
    void DragSelected(const std::vector<int>& rows, QPoint to)
    {
        list->m_list->clearSelection();
        for (int row : rows)
            list->m_list->topLevelItem(row)->setSelected(true);
        list->m_list->BeginDrag(RowPoint(rows.front(), false));
        list->m_list->DragTo(to);
        list->m_list->EndDrag(to);
    }

    CMapListWnd* list = nullptr;
};

TEST_F(MapListTest, RowsNumberTheAreasWithTheirUrlsAndTheSelectionIsHighlighted)
{
    ASSERT_EQ(list->m_list->topLevelItemCount(), 5);
    EXPECT_EQ(list->m_list->topLevelItem(0)->text(0), "1");
    EXPECT_EQ(list->m_list->topLevelItem(2)->text(0), "3");
    EXPECT_EQ(RowUrls(), DocumentUrls());
    view->SelectArea(*std::next(doc->drawObjects.begin(), 2), false);
    EXPECT_TRUE(list->m_list->topLevelItem(2)->isSelected());
    // A click selects that row's area alone in the view.
    list->ClickRow(4);
    EXPECT_EQ(view->m_selection, std::vector<CDrawObj*> { doc->drawObjects.back() });
    EXPECT_EQ(list->m_list->selectedItems().size(), 1);
    SaveGrab(*list, "map_list");
}

TEST_F(MapListTest, DraggedRowsKeepTheirOrderAndTheDocumentFollowsEveryDrop)
{
    // Two rows dragged to the end: appended, in their order.
    DragSelected({ 0, 1 }, RowPoint(4, true));
    EXPECT_EQ(RowUrls(), (std::vector<std::string> { "http://a/3", "http://a/4", "http://a/5", "http://a/1", "http://a/2" }));
    EXPECT_EQ(DocumentUrls(), RowUrls());
    // Upper half: before the row; lower half: after it.
    DragSelected({ 4 }, RowPoint(1, false));
    EXPECT_EQ(RowUrls()[1], "http://a/2");
    EXPECT_EQ(DocumentUrls(), RowUrls());
    DragSelected({ 0 }, RowPoint(2, true));
    EXPECT_EQ(RowUrls()[2], "http://a/3");
    EXPECT_EQ(DocumentUrls(), RowUrls());
    // On itself or just below itself: nothing moves.
    const std::vector<std::string> before = RowUrls();
    DragSelected({ 2 }, RowPoint(2, true));
    DragSelected({ 2 }, RowPoint(3, false));
    EXPECT_EQ(RowUrls(), before);
    EXPECT_EQ(DocumentUrls(), before);
}

TEST_F(MapListTest, EscapeAtTheDropCancelsIt)
{
    const std::vector<std::string> before = RowUrls();
    list->m_list->clearSelection();
    list->m_list->topLevelItem(0)->setSelected(true);
    list->m_list->BeginDrag(RowPoint(0, false));
    list->m_list->DragTo(RowPoint(3, true));
    QTest::keyPress(list->m_list, Qt::Key_Escape);
    list->m_list->EndDrag(RowPoint(3, true));
    EXPECT_EQ(RowUrls(), before);
    EXPECT_EQ(DocumentUrls(), before);
    EXPECT_FALSE(list->m_list->topLevelItem(3)->isSelected());
}

TEST_F(MapListTest, ClosingForgetsTheListAndWritesTheFlag)
{
    MapListFlag() = 1;
    list->close();
    EXPECT_EQ(MapListFlag(), 0);
    EXPECT_EQ(platform::GetProfileInt("Default", "map list", -1), 0);
    EXPECT_EQ(list->m_list->topLevelItemCount(), 0);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(MapListWindow, list); // hidden, not destroyed
}

// Where the user moved the list is where it opens next time the engine makes it.
TEST_F(MapListTest, TheListReopensWhereItWasLeft)
{
    list->move(123, 145);
    QApplication::processEvents();
    EXPECT_EQ(platform::GetProfileInt("map list", "x", 0), 123);
    EXPECT_EQ(platform::GetProfileInt("map list", "y", 0), 145);
    DestroyMapListWindow();
    list = EnsureMapListWindow();
    list->show();
    QApplication::processEvents();
    EXPECT_EQ(list->pos(), QPoint(123, 145));
}

// Once closed, the list comes back from the image-map toolbar's button, which is checked while
// the list is on.
TEST_F(MapListTest, TheToolbarsButtonBringsAClosedListBack)
{
    frame->BuildEditorWindow();
    frame->imageMapButtons = 1;
    enginetest::ShowAndFocus(frame, doc);
    CNGenericToolBar* bar = frame->imageMapToolBar();
    ASSERT_FALSE(bar->isHidden());
    QAction* button = nullptr;
    for (QAction* action : bar->actions())
        if (action->data().toUInt() == 30228)
            button = action;
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), "Toggle Image Object List Window");

    MapListFlag() = 1;
    list->close();
    ASSERT_FALSE(list->isVisible());
    frame->OnIdle();
    EXPECT_FALSE(button->isChecked());
    QTest::mouseClick(bar->widgetForAction(button), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(MapListFlag(), 1);
    EXPECT_EQ(platform::GetProfileInt("Default", "map list", -1), 1);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->m_list->topLevelItemCount(), 5) << "the list is rebuilt as it comes back";
    // The offscreen platform leaves the activation with the list; a person's next click on the
    // frame gives it back, and the frame its focus.
    enginetest::ShowAndFocus(frame, doc);
    frame->OnIdle();
    EXPECT_TRUE(button->isChecked());
    QTest::mouseClick(bar->widgetForAction(button), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(MapListFlag(), 0);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(platform::GetProfileInt("Default", "map list", -1), 0);
}

TEST_F(MapListTest, DeleteAsksAndADocumentThatGoesLeavesNoRows)
{
    list->m_list->topLevelItem(1)->setSelected(true);
    platform::SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
        messages_.push_back(text);
        return platform::IDNO;
    });
    list->DeleteSelectedArea();
    EXPECT_EQ(doc->drawObjects.size(), 5u);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Delete the 2 Object?");
    platform::SetMessageBoxHandler([](const std::string&, const std::string&, unsigned) { return platform::IDYES; });
    list->DeleteSelectedArea();
    EXPECT_EQ(doc->drawObjects.size(), 4u);
    EXPECT_EQ(list->m_list->topLevelItemCount(), 4);

    // Leaving the image-map mode takes the view away: the list lets go of the document.
    list->activeViewOverride = [] { return nullptr; };
    doc->OnEditMode();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(list->m_pDoc, nullptr);
    EXPECT_EQ(list->m_list->topLevelItemCount(), 0);
}

// The list opened by the view's own activation follows the stacking and the areas the view's
// commands change: a rebuilt list numbers the areas as the document orders them.
class MapListBesideTheView : public enginetest::ImageMapFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        MapListFlag() = 1;
        OpenImageMap(320, 240, [](CImageDoc& document) {
            for (int i = 0; i < 3; ++i) {
                auto* area = new CDrawRect(RECT { 10 + 60 * i, 10, 50 + 60 * i, 50 });
                area->m_link[ImageMapAreaLink::kUrl] = "http://a/" + std::to_string(i + 1);
                document.AddDrawObject(area);
            }
        });
        ASSERT_NE(view, nullptr);
        list = dynamic_cast<CMapListWnd*>(MapListWindow);
        ASSERT_NE(list, nullptr) << "activation shows the list";
    }
    void TearDown() override
    {
        DestroyMapListWindow();
        ImageMapFixture::TearDown();
    }
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (int i = 0; i < list->m_list->topLevelItemCount(); ++i)
            rows.push_back(list->m_list->topLevelItem(i)->text(1).toStdString());
        return rows;
    }
    std::vector<std::string> DocumentUrls() const
    {
        std::vector<std::string> urls;
        for (CDrawObj* area : doc->drawObjects)
            urls.push_back(area->m_link[ImageMapAreaLink::kUrl]);
        return urls;
    }

    CMapListWnd* list = nullptr;
};

TEST_F(MapListBesideTheView, TheListFollowsArrangeAndDuplicate)
{
    ASSERT_EQ(Rows(), (std::vector<std::string> { "http://a/1", "http://a/2", "http://a/3" }));
    const struct {
        QStringList menu;
        std::vector<std::string> urls;
    } steps[] = {
        { { "&Layers", "Arrang&e", "Bring to &Top" }, { "http://a/2", "http://a/3", "http://a/1" } },
        { { "&Layers", "Arrang&e", "Bring to &Bottom" }, { "http://a/1", "http://a/2", "http://a/3" } },
        { { "&Layers", "Arrang&e", "Move &Up" }, { "http://a/2", "http://a/1", "http://a/3" } },
        { { "&Layers", "Arrang&e", "Move &Down" }, { "http://a/1", "http://a/2", "http://a/3" } },
        { { "&Image", "&Duplicate Canvas" }, { "http://a/1", "http://a/2", "http://a/3", "" } },
    };
    for (const auto& step : steps) {
        // The first area, selected by a click on it with the select tool.
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(30, 30));
        ASSERT_EQ(view->m_selection.size(), 1u);
        ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, step.menu)) << step.menu.join(" > ").toStdString();
        ASSERT_EQ(DocumentUrls(), step.urls) << step.menu.join(" > ").toStdString();
        EXPECT_EQ(Rows(), step.urls) << step.menu.join(" > ").toStdString();
    }
}

// The stacking is part of the map: a reorder from the Arrange menu or a row dragged in the list
// marks the picture changed, so that closing it asks to save; one that moves nothing does not.
TEST_F(MapListBesideTheView, AReorderMarksThePictureChanged)
{
    const auto dragRow = [this](int from, int to) {
        const auto at = [this](int row) {
            const QRect r = list->m_list->visualItemRect(list->m_list->topLevelItem(row));
            return QPoint(r.left() + 10, r.bottom() - 1);
        };
        QWidget* area = list->m_list->viewport();
        QTest::mousePress(area, Qt::LeftButton, {}, at(from) - QPoint(0, 3));
        QTest::mouseMove(area, (at(from) + at(to)) / 2);
        QTest::mouseMove(area, at(to));
        QTest::mouseRelease(area, Qt::LeftButton, {}, at(to));
        QApplication::processEvents();
    };
    const auto arrange = [this](const char* item) {
        return [this, item] { enginetest::ChooseFromMenuBar(frame, { "&Layers", "Arrang&e", item }); };
    };
    // The area clicked first: the bottom one, the top one, or none for the list's own drag.
    enum Pick { Bottom, Top, None };
    const struct {
        const char* what;
        Pick pick;
        std::function<void()> act;
        bool moves;
    } roads[] = {
        { "the bottom area brought to the top", Bottom, arrange("Bring to &Top"), true },
        { "the top area brought to the top", Top, arrange("Bring to &Top"), false },
        { "the top area brought to the bottom", Top, arrange("Bring to &Bottom"), true },
        { "the bottom area moved up", Bottom, arrange("Move &Up"), true },
        { "the first row dragged below the last", None, [&] { dragRow(0, 2); }, true },
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.what);
        const std::vector<std::string> before = DocumentUrls();
        doc->SetModifiedFlag(false);
        if (road.pick != None) {
            // Selected by a click on it with the select tool.
            const RECT r = (road.pick == Top ? doc->drawObjects.back() : doc->drawObjects.front())->GetPosition();
            QTest::mouseClick(view, Qt::LeftButton, {}, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
            ASSERT_EQ(view->m_selection.size(), 1u);
        }
        road.act();
        ASSERT_EQ(DocumentUrls() != before, road.moves);
        EXPECT_EQ(doc->IsModified(), road.moves);
    }
}

} // namespace
} // namespace engine
