// The drag-reorder list: where a dropped row lands, drops that move nothing, the right button
// that cancels, and the scrolling at the edges.
#include "engine/ui/CDragReorderListCtrl.h"
#include "tests/engine/ui/ui_fixture.h"

#include "tests/support/window_waits.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace engine {
namespace {

// Plays mouse drags on a CDragReorderListCtrl and checks the row order, the selection, the
// scrolling and the refreshList signal. Each row carries its starting index as data, so after fill
// and a drag, order reads back directly as the permutation made. The signal arrives through the
// event loop, so the tests process events before they settle its count. Every test gets a newly
// built list.
class ReorderList : public enginetest::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        list_ = std::make_unique<CDragReorderListCtrl>();
        // The text comes from the row's value, not its position, so a moved row can be recognised
        // by its label.
        list_->textOf = [](const QVariant& value) { return QString("Area %1").arg(value.toInt()); };
        list_->resize(200, 150);
        list_->show();
    }
    void TearDown() override
    {
        // Destroys the list before the base fixture is torn down; left to the member's destructor,
        // it would go afterwards.
        list_.reset();
        UiFixture::TearDown();
    }
    void fill(int rows)
    {
        for (int i = 0; i < rows; ++i)
            list_->InsertRow(i, i);
    }
    // The rectangle is in viewport coordinates, which is why the mouse events are sent to the
    // viewport.
    QPoint centre(int row) const { return list_->visualItemRect(list_->item(row)).center(); }
    void drag(int from, QPoint to, bool cancel = false)
    {
        QWidget* viewport = list_->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, centre(from));
        // A short first move starts the drag, and the assertion confirms it before the pointer
        // goes on to its target.
        QTest::mouseMove(viewport, centre(from) + QPoint(0, 12));
        ASSERT_TRUE(list_->dragging());
        QTest::mouseMove(viewport, to);
        if (cancel) {
            // The right button goes down while the left is still held; the left release that
            // follows must then drop nothing.
            QTest::mousePress(viewport, Qt::RightButton, {}, to);
            EXPECT_FALSE(list_->dragging());
            QTest::mouseRelease(viewport, Qt::RightButton, {}, to);
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    }
    std::vector<int> order() const
    {
        std::vector<int> out;
        for (int i = 0; i < list_->count(); ++i)
            out.push_back(list_->RowData(i).toInt());
        return out;
    }
    std::unique_ptr<CDragReorderListCtrl> list_;
};

TEST_F(ReorderList, ADroppedRowGoesAfterTheRowItWasDroppedOn)
{
    // Dragging 0 onto 3 takes it out and puts it after 3, at index 3; dragging 4 onto 1 puts it at
    // index 2. So a row moved down ends at the target's old index, a row moved up one below it.
    const struct {
        int from, onto;
        std::vector<int> order;
        int selected;
    } cases[] = {
        { 0, 3, { 1, 2, 3, 0, 4 }, 3 },
        { 4, 1, { 0, 1, 4, 2, 3 }, 2 },
        { 1, 4, { 0, 2, 3, 4, 1 }, 4 },
    };
    for (const auto& c : cases) {
        list_->clear();
        fill(5);
        QSignalSpy refreshes(list_.get(), &CDragReorderListCtrl::refreshList);
        drag(c.from, centre(c.onto));
        EXPECT_EQ(order(), c.order) << c.from << " onto " << c.onto;
        EXPECT_EQ(list_->currentRow(), c.selected);
        EXPECT_EQ(list_->item(c.selected)->text(), QString("Area %1").arg(c.from));
        EXPECT_EQ(refreshes.count(), 0); // posted
        QApplication::processEvents();
        EXPECT_EQ(refreshes.count(), 1);
    }
}

TEST_F(ReorderList, DropsOnItselfOutsideOrCancelledMoveNothing)
{
    fill(5);
    QSignalSpy refreshes(list_.get(), &CDragReorderListCtrl::refreshList);
    // Three pixels off the centre is still the same row.
    drag(2, centre(2) + QPoint(0, 3));
    EXPECT_EQ(list_->currentRow(), 2);
    drag(1, QPoint(100, list_->viewport()->height() - 2)); // below the last row
    drag(3, centre(0), true);
    // The signal is posted, so without this a count of zero would prove nothing.
    QApplication::processEvents();
    EXPECT_EQ(order(), (std::vector<int> { 0, 1, 2, 3, 4 }));
    EXPECT_EQ(refreshes.count(), 0);
}

TEST_F(ReorderList, HoldingTheCursorBelowTheRowsScrollsEveryTenthOfASecond)
{
    fill(40);
    QWidget* viewport = list_->viewport();
    QScrollBar* bar = list_->verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);
    QTest::mousePress(viewport, Qt::LeftButton, {}, centre(0));
    QTest::mouseMove(viewport, centre(0) + QPoint(0, 12));
    QTest::mouseMove(viewport, QPoint(50, viewport->height() + 5));
    EXPECT_EQ(bar->value(), 16); // one step at once
    // 48 is three steps of 16, so two more must come with no further mouse movement.
    EXPECT_TRUE(testwait::Until([&] { return bar->value() >= 48; })) << "the list keeps scrolling while the pointer is below it";
    const int held = bar->value();
    QTest::mouseMove(viewport, QPoint(50, 40)); // back over the rows: the scrolling stops
    // Long enough for two more steps at one every tenth of a second, had the scrolling gone on.
    QTest::qWait(250);
    EXPECT_EQ(bar->value(), held);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(50, 40));
    EXPECT_FALSE(list_->dragging());
}

} // namespace
} // namespace engine
