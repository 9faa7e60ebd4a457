// The picture list boxes: items with an image index and a value, the row height, and both
// classes' mouse protocols as one table of actions and what the owner hears.
#include "engine/dialogs/ui/CImageListBox.h"
#include "engine/dialogs/ui/ListBitmaps.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <memory>
#include <type_traits>
#include <string>
#include <vector>

namespace engine {
namespace {

int g_argc = 1;
char g_name[] = "test";
char* g_argv[] = { g_name, nullptr };

class ImageListBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        app_ = std::make_unique<QApplication>(g_argc, g_argv);
        images_ = std::make_unique<CImageList>(16, 16, 0xFF00FF);
        for (QColor c : { Qt::red, Qt::darkGreen, Qt::blue }) {
            QImage picture(16, 16, QImage::Format_RGB32);
            picture.fill(c);
            images_->Add(picture);
        }
    }
    void TearDown() override
    {
        images_.reset();
        app_.reset();
    }
    // A list of three items, images 0, 1, 2 with values 100, 101, 102, its signals recorded.
    template <class List>
    std::unique_ptr<List> make()
    {
        auto list = std::make_unique<List>(images_.get(), 16);
        list->setGeometry(40, 30, 120, 100);
        list->show();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(list->AddItem(i, 100 + i), i);
        CImageListBox* box = list.get();
        auto add = [this](std::string text) { heard_.push_back(std::move(text)); };
        auto withX = [add](const char* name) {
            return [add, name](int item, int x) { add(std::string(name) + " " + std::to_string(item) + " " + std::to_string(x)); };
        };
        // Screen points are recorded as the points they stand for, so that the table
        // need not know where the window sits.
        auto withPoint = [add, box](const char* name, bool screen) {
            return [add, box, name, screen](int item, QPoint p) {
                const QPoint client = screen ? box->viewport()->mapFromGlobal(p) : p;
                add(std::string(name) + " " + std::to_string(item) + " " + std::to_string(client.x()) + ","
                    + std::to_string(client.y()));
            };
        };
        const bool channelList = std::is_same_v<List, CImageListBoxC>;
        QObject::connect(box, &CImageListBox::ListItemClicked, box, withX("clicked"));
        QObject::connect(box, &CImageListBox::ListItemDblClk, box, withX("dblclk"));
        QObject::connect(box, &CImageListBox::ListItemLButtonDown, box, withX("ldown"));
        QObject::connect(box, &CImageListBox::ListItemLButtonUp, box, withX("lup"));
        QObject::connect(box, &CImageListBox::CellContextMenu, box, withPoint("context", true));
        QObject::connect(box, &CImageListBox::ListItemRButtonUp, box, withPoint("rup", !channelList));
        return list;
    }
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<CImageList> images_;
    std::vector<std::string> heard_;
};

enum Action { LDown, LUp, LDbl, RDown, RUp };

void act(CImageListBox& list, Action action, QPoint at)
{
    static const QEvent::Type types[] = { QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
        QEvent::MouseButtonDblClick, QEvent::MouseButtonPress, QEvent::MouseButtonRelease };
    const Qt::MouseButton button = action >= RDown ? Qt::RightButton : Qt::LeftButton;
    const Qt::MouseButtons held = action == LUp || action == RUp ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(types[action], at, list.viewport()->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &event);
}

// Rows are 18 pixels high: item 0 at y 0..17, item 1 at 18..35, item 2 at 36..53.
constexpr QPoint kItem0 { 10, 5 }, kItem0Right { 70, 9 }, kItem1 { 20, 23 }, kBelow { 10, 80 };

TEST_F(ImageListBoxes, MouseProtocolsTellTheOwner)
{
    struct Case {
        bool channelList;
        std::vector<std::pair<Action, QPoint>> actions;
        std::vector<std::string> heard; // points of rup and context in client coordinates
    };
    const Case cases[] = {
        // The layer window's list: one click report at the release over the pressed item.
        { false, { { LDown, kItem0 }, { LUp, kItem0Right } }, { "clicked 0 70" } },
        { false, { { LDown, kItem0 }, { LUp, kItem1 } }, {} },
        { false, { { LDown, kBelow }, { LUp, kBelow } }, {} },
        // The double click stands in for the second press (its release forgot the first), so
        // it reports the item under it, and the release after it nothing.
        { false, { { LDown, kItem0 }, { LUp, kItem0 }, { LDbl, kItem0 }, { LUp, kItem0 } },
            { "clicked 0 10", "dblclk 0 10" } },
        { false, { { LDown, kBelow }, { LUp, kBelow }, { LDbl, kBelow }, { LUp, kBelow } }, {} },
        { false, { { RDown, kItem1 }, { RUp, kItem0 } }, { "clicked 1 132", "rup 1 10,5" } },
        { false, { { RDown, kBelow }, { RUp, kItem0 } }, {} },
        // The channel window's list: press, release and double click each reported.
        { true, { { LDown, kItem0 }, { LUp, kItem0Right } }, { "ldown 0 10", "lup 0 70" } },
        { true, { { LDown, kItem0 }, { LUp, kItem1 } }, { "ldown 0 10" } },
        { true, { { LDown, kBelow }, { LUp, kBelow } }, {} },
        { true, { { LDown, kItem0 }, { LUp, kItem0 }, { LDbl, kItem0 }, { LUp, kItem0 } },
            { "ldown 0 10", "lup 0 10", "dblclk 0 10", "lup 0 10" } },
        { true, { { RDown, kItem1 }, { RUp, kItem1 } }, { "context 1 20,23", "rup 1 20,23" } },
        { true, { { RDown, kItem1 }, { RUp, kItem0 } }, { "context 1 20,23" } },
        { true, { { RDown, kBelow }, { RUp, kBelow } }, {} },
    };
    for (const Case& c : cases) {
        std::unique_ptr<CImageListBox> list;
        if (c.channelList)
            list = make<CImageListBoxC>();
        else
            list = make<CImageListBox>();
        heard_.clear();
        for (const auto& [action, at] : c.actions)
            act(*list, action, at);
        EXPECT_EQ(heard_, c.heard) << "case " << (&c - cases);
    }
}

TEST_F(ImageListBoxes, KeyStatesAreTakenAtTheLeftPress)
{
    auto list = make<CImageListBox>();
    QMouseEvent press(QEvent::MouseButtonPress, kItem0, list->viewport()->mapToGlobal(kItem0), Qt::LeftButton,
        Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier);
    QApplication::sendEvent(list->viewport(), &press);
    EXPECT_EQ(list->PressedItem(), 0);
    EXPECT_TRUE(list->ShiftDown());
    EXPECT_FALSE(list->ControlDown());
    EXPECT_TRUE(list->AltDown());
    act(*list, LUp, kItem0);
    EXPECT_EQ(list->PressedItem(), -1);
    EXPECT_FALSE(list->ShiftDown());
}

TEST_F(ImageListBoxes, ItemsHoldAnImageOfTheListAndAValue)
{
    auto list = make<CImageListBox>();
    // Image 3 is one past the three pictures: refused like any later one.
    EXPECT_EQ(list->AddItem(3, 7), -1);
    EXPECT_EQ(list->AddItem(40, 7), -1);
    EXPECT_EQ(list->InsertItem(0, 3, 7), -1);
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->InsertItem(1, 2, 55), 1);
    EXPECT_EQ(list->InsertItem(9, 2, 55), LB_ERR);
    EXPECT_EQ(list->InsertItem(-1, 0, 56), 5 - 1);
    EXPECT_EQ(list->GetItemData(1), 55);
    EXPECT_EQ(list->GetItemData(2), 101);
    EXPECT_EQ(list->GetItemData(9), LB_ERR);

    EXPECT_EQ(list->SetItemImage(0, 3, 9), -1);
    EXPECT_EQ(list->SetItemImage(9, 1, 9), -1);
    EXPECT_EQ(list->SetItemImage(0, 1, 9), 0);
    EXPECT_EQ(list->GetItemImage(0), 1);
    EXPECT_EQ(list->GetItemData(0), 9);
    EXPECT_EQ(list->SetItemData(0, 44), 0);
    EXPECT_EQ(list->GetItemData(0), 44);
    EXPECT_EQ(list->GetItemImage(0), 1);
    EXPECT_EQ(list->SetItemData(9, 44), LB_ERR);

    // Without pictures every image index is refused.
    CImageListBox empty(nullptr, 16);
    EXPECT_EQ(empty.AddItem(0, 1), -1);
    EXPECT_EQ(empty.count(), 0);
}

TEST_F(ImageListBoxes, RowsAreNeverLowerThanThePictures)
{
    auto list = make<CImageListBox>();
    EXPECT_EQ(list->ItemHeight(), 18);
    EXPECT_EQ(list->visualItemRect(list->item(1)).top(), 18);
    list->SetItemHeight(5);
    EXPECT_EQ(list->ItemHeight(), 18);
    list->SetItemHeight(30);
    EXPECT_EQ(list->ItemHeight(), 30);
    EXPECT_EQ(list->visualItemRect(list->item(1)).top(), 30);
    EXPECT_EQ(list->ItemFromPoint(10, 35), 1);
    EXPECT_EQ(list->ItemFromPoint(10, 95), -1);
    list->item(1)->setSelected(true);
    list->grab().save(QString(TESS_BUILD_DIR) + "/imagelistbox.png");
}

} // namespace
} // namespace engine
