// The pop-up tip on a clock the test turns by hand: the delay, the place below the cursor, the
// display time, texts of two parts, texts asked from the owner, and the screen's edges.
#include "engine/dialogs/ui/CPopupTipWnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>

#include <map>
#include <memory>

namespace engine {
namespace {

int g_argc = 1;
char g_name[] = "test";
char* g_argv[] = { g_name, nullptr };

// Timers that run only when the test advances the time, and a cursor the test places.
class ManualClock : public TipClock {
public:
    void Start(CPopupTipWnd& tip, int id, unsigned ms) override { timers_[id] = { &tip, ms, now_ + ms }; }
    void Kill(int id) override { timers_.erase(id); }
    QPoint CursorPos() const override { return cursor; }
    QSize ScreenSize() const override { return screen; }
    void Advance(unsigned ms)
    {
        const unsigned end = now_ + ms;
        for (;;) {
            auto next = std::min_element(timers_.begin(), timers_.end(),
                [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
            if (next == timers_.end() || next->second.due > end)
                break;
            now_ = next->second.due;
            next->second.due += next->second.period;
            next->second.tip->OnTimer(next->first);
        }
        now_ = end;
    }
    QPoint cursor;
    QSize screen { 800, 600 };

private:
    struct Timer {
        CPopupTipWnd* tip;
        unsigned period, due;
    };
    std::map<int, Timer> timers_;
    unsigned now_ = 0;
};

class PopupTip : public ::testing::Test {
protected:
    void SetUp() override
    {
        app_ = std::make_unique<QApplication>(g_argc, g_argv);
        owner_ = std::make_unique<QWidget>();
        owner_->setGeometry(100, 100, 300, 200);
        first_ = new QPushButton("Reset", owner_.get());
        first_->setObjectName("8754");
        first_->setGeometry(10, 10, 80, 30);
        second_ = new QPushButton("Other", owner_.get());
        second_->setGeometry(10, 100, 80, 30);
        owner_->show();
        tip_ = std::make_unique<CPopupTipWnd>();
        tip_->SetClock(&clock_);
        ASSERT_TRUE(tip_->Create(owner_.get()));
    }
    void TearDown() override
    {
        tip_.reset();
        owner_.reset();
        app_.reset();
    }
    // The cursor moves to a point of a widget, and the widget hears of it.
    void moveTo(QWidget* widget, QPoint at)
    {
        clock_.cursor = widget->mapToGlobal(at);
        QMouseEvent move(QEvent::MouseMove, at, clock_.cursor, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }
    void clickTip()
    {
        const QPoint at(3, 3);
        clock_.cursor = tip_->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, clock_.cursor, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tip_.get(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, clock_.cursor, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(tip_.get(), &release);
    }
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<QWidget> owner_;
    QPushButton* first_ = nullptr;
    QPushButton* second_ = nullptr;
    std::unique_ptr<CPopupTipWnd> tip_;
    ManualClock clock_;
};

TEST_F(PopupTip, ShowsBelowTheCursorAfterTheDelayForTenSeconds)
{
    ASSERT_TRUE(tip_->AddTool(first_, "Resets the options", nullptr, 8754));
    ASSERT_TRUE(tip_->AddTool(second_, "Other tool", nullptr, 2));
    EXPECT_FALSE(tip_->AddTool(nullptr, "x", nullptr, 3));
    moveTo(first_, { 20, 12 });
    clock_.Advance(499);
    EXPECT_FALSE(tip_->isVisible());
    // Moving within the tool restarts nothing.
    moveTo(first_, { 30, 15 });
    clock_.Advance(1);
    ASSERT_TRUE(tip_->isVisible());
    EXPECT_EQ(tip_->ShownText(), "Resets the options");
    EXPECT_EQ(tip_->geometry().topLeft(), first_->mapToGlobal(QPoint(30, 15)) + QPoint(0, 20));
    const QRect shown = tip_->geometry();
    moveTo(first_, { 40, 16 });
    EXPECT_EQ(tip_->geometry(), shown);
    clock_.Advance(9999);
    EXPECT_TRUE(tip_->isVisible());
    clock_.Advance(1);
    EXPECT_FALSE(tip_->isVisible()) << "gone ten seconds after it showed";
    // It comes back only after the mouse has left the tool and returned.
    moveTo(first_, { 41, 16 });
    clock_.Advance(5000);
    EXPECT_FALSE(tip_->isVisible());
    moveTo(owner_.get(), { 200, 60 });
    EXPECT_EQ(tip_->CurrentTool(), nullptr);
    moveTo(first_, { 20, 12 });
    clock_.Advance(500);
    EXPECT_TRUE(tip_->isVisible());
    // Another tool hides the tip and waits its own delay.
    moveTo(second_, { 5, 5 });
    EXPECT_FALSE(tip_->isVisible());
    clock_.Advance(499);
    EXPECT_FALSE(tip_->isVisible());
    clock_.Advance(1);
    EXPECT_EQ(tip_->ShownText(), "Other tool");
    // Any key hides it.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(second_, &key);
    EXPECT_FALSE(tip_->isVisible());
    EXPECT_TRUE(tip_->IsHidden());
}

TEST_F(PopupTip, StaysWhileTheCursorRestsOnTheTip)
{
    tip_->AddTool(first_, "Tip", nullptr, 8754);
    moveTo(first_, { 20, 12 });
    clock_.Advance(500);
    ASSERT_TRUE(tip_->isVisible());
    clock_.cursor = tip_->geometry().center();
    clock_.Advance(20000);
    EXPECT_TRUE(tip_->isVisible());
    clock_.cursor = owner_->mapToGlobal(QPoint(200, 150));
    clock_.Advance(500);
    EXPECT_FALSE(tip_->isVisible());
}

TEST_F(PopupTip, AClickSwitchesTheTwoPartsOfAText)
{
    tip_->AddTool(first_, "First part\rThe second part", nullptr, 8754);
    moveTo(first_, { 20, 12 });
    clock_.Advance(500);
    ASSERT_TRUE(tip_->isVisible());
    EXPECT_TRUE(tip_->TwoPartText());
    // Dark pixels in the strip of two spaces at each end of the text: the arrow's side.
    auto arrowAt = [this](bool right) {
        const QImage shot = tip_->grab().toImage();
        const QFontMetrics metrics(tip_->font());
        const int sx = metrics.horizontalAdvance("  "), a = metrics.averageCharWidth();
        const int from = right ? shot.width() - 3 - sx + a / 2 : 2, to = right ? shot.width() - 3 : 2 + sx - a / 2;
        int dark = 0;
        for (int y = 3; y < 2 + metrics.height(); ++y)
            for (int x = from; x < to; ++x)
                dark += qGray(shot.pixel(x, y)) < 64;
        return dark;
    };
    EXPECT_EQ(tip_->ShownText(), "First part  ");
    EXPECT_FALSE(tip_->SecondPart());
    EXPECT_GT(arrowAt(true), 0);
    tip_->grab().save(QString(TESS_BUILD_DIR) + "/popuptip_first.png");
    const QPoint corner = tip_->geometry().topLeft();
    clickTip();
    EXPECT_TRUE(tip_->isVisible());
    EXPECT_EQ(tip_->ShownText(), "  The second part");
    EXPECT_TRUE(tip_->SecondPart());
    EXPECT_EQ(tip_->geometry().topLeft(), corner);
    EXPECT_EQ(arrowAt(true), 0);
    EXPECT_GT(arrowAt(false), 0);
    tip_->grab().save(QString(TESS_BUILD_DIR) + "/popuptip_second.png");
    clickTip();
    EXPECT_EQ(tip_->ShownText(), "First part  ");
    EXPECT_GT(arrowAt(true), 0);
    // A text of one part switches nothing.
    tip_->AddTool(second_, "Plain", nullptr, 2);
    moveTo(second_, { 5, 5 });
    clock_.Advance(500);
    clickTip();
    EXPECT_EQ(tip_->ShownText(), "Plain");
}

TEST_F(PopupTip, KeepsToTheScreen)
{
    tip_->AddTool(first_, "A tip of some width", nullptr, 8754);
    // Near the right edge the tip is pushed left until it fits.
    clock_.screen = QSize(first_->mapToGlobal(QPoint(60, 0)).x(), 2000);
    moveTo(first_, { 50, 12 });
    clock_.Advance(500);
    ASSERT_TRUE(tip_->isVisible());
    EXPECT_EQ(tip_->geometry().x() + tip_->width(), clock_.screen.width());
    // Near the bottom it sits just above its tool.
    QMouseEvent rightPress(QEvent::MouseButtonPress, QPoint(5, 5), first_->mapToGlobal(QPoint(5, 5)), Qt::RightButton,
        Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(first_, &rightPress);
    EXPECT_FALSE(tip_->isVisible());
    clock_.screen = QSize(2000, first_->mapToGlobal(QPoint(0, 25)).y());
    moveTo(owner_.get(), { 250, 180 });
    moveTo(first_, { 20, 12 });
    clock_.Advance(500);
    ASSERT_TRUE(tip_->isVisible());
    EXPECT_EQ(tip_->geometry().y() + tip_->height(), first_->mapToGlobal(QPoint()).y());
    EXPECT_EQ(tip_->geometry().x(), first_->mapToGlobal(QPoint(20, 0)).x());
    // A screen narrower than the tip puts it at the left edge.
    EXPECT_EQ(tip_->CalcTipRect({ 30, 40 }, *tip_->CurrentTool(), QRect(0, 0, 3000, 10)).x(), 0);
}

TEST_F(PopupTip, TextsFromTheOwner)
{
    const std::string longText(600, 'x'), hugeText(2000, 'y');
    const platform::StringResource entries[] = { { 10, "Short resource" }, { 11, longText.c_str() }, { 12, hugeText.c_str() } };
    const platform::StringTable table(entries, 3);
    struct Answer {
        const char* text; // LPSTR_TEXTCALLBACK: write into the buffer
        unsigned resource; // 0: none
    } answer { nullptr, 0 };
    std::string callbackLong(5000, 'z');
    int asked = 0;
    QObject::connect(tip_.get(), &CPopupTipWnd::NeedText, tip_.get(), [&](platform::UINT id, TOOLTIPTEXTA* record) {
        ++asked;
        EXPECT_EQ(id, 8754u);
        EXPECT_EQ(record->hdr.code, TTN_NEEDTEXTA);
        EXPECT_EQ(record->hdr.idFrom, 8754u);
        EXPECT_EQ(record->hdr.hwndFrom, tip_.get());
        if (answer.resource) {
            record->hinst = &table;
            record->lpszText = reinterpret_cast<const char*>(std::uintptr_t(answer.resource));
        } else if (answer.text == LPSTR_TEXTCALLBACK) {
            std::memset(record->szText, 'b', sizeof record->szText); // no terminating zero
        } else {
            record->lpszText = answer.text;
        }
    });
    tip_->AddTool(first_, LPSTR_TEXTCALLBACK, nullptr, 8754);
    auto showFor = [&](unsigned ms) {
        moveTo(owner_.get(), { 250, 180 });
        moveTo(first_, { 20, 12 });
        clock_.Advance(500);
        const bool shown = tip_->isVisible();
        clock_.Advance(ms - 1);
        const bool stillShown = tip_->isVisible();
        clock_.Advance(1);
        return shown && stillShown && !tip_->isVisible();
    };
    struct Case {
        Answer answer;
        std::string text;
        unsigned shownFor;
    };
    const Case cases[] = {
        { { "Asked text", 0 }, "Asked text", 10000 },
        { { nullptr, 11 }, longText, 50000 }, // over 500 characters: fifty seconds
        { { nullptr, 10 }, "Short resource", 5000 },
        { { nullptr, 12 }, std::string(1511, 'y'), 50000 }, // cut to the buffer
        { { callbackLong.c_str(), 0 }, callbackLong, 50000 }, // the time of the last resource stays
        { { LPSTR_TEXTCALLBACK, 0 }, std::string(80, 'b'), 50000 },
    };
    for (const Case& c : cases) {
        answer = c.answer;
        EXPECT_TRUE(showFor(c.shownFor)) << c.text.substr(0, 20);
        EXPECT_EQ(tip_->ShownText(), c.text);
    }
    // A missing resource gives an empty text, which shows nothing.
    answer = { nullptr, 99 };
    moveTo(owner_.get(), { 250, 180 });
    moveTo(first_, { 20, 12 });
    clock_.Advance(600);
    EXPECT_FALSE(tip_->isVisible());
    EXPECT_GT(asked, 6);
}

TEST_F(PopupTip, IsAsWideAsItsWidestLine)
{
    const QRect one = tip_->CalcTextRect("A rather long line", 0);
    const QRect three = tip_->CalcTextRect("short\n\nA rather long line", 0);
    EXPECT_EQ(three.width(), one.width());
    EXPECT_GT(three.height(), 2 * one.height());
    const QFontMetrics metrics(tip_->font());
    EXPECT_EQ(one.width(), metrics.horizontalAdvance("A rather long line  ") + 5);
}

// Made with the status-bar font, the tip takes it again when the system's fonts change; a font
// of its own stays through such a change.
TEST_F(PopupTip, KeepsTheSystemFontUnlessGivenItsOwn)
{
    const QFont kept = QApplication::font();
    auto systemFontsChange = [&](const QFont& font) {
        QApplication::setFont(font);
        QEvent change(QEvent::ApplicationFontChange);
        QApplication::sendEvent(tip_.get(), &change);
    };
    EXPECT_EQ(tip_->font(), CPopupTipWnd::GetStatusFont());
    QFont larger = kept;
    larger.setPointSize(kept.pointSize() + 6);
    systemFontsChange(larger);
    EXPECT_EQ(tip_->font(), CPopupTipWnd::GetStatusFont());
    EXPECT_EQ(tip_->font().pointSize(), larger.pointSize());

    QFont own = kept;
    own.setPointSize(kept.pointSize() + 2);
    own.setItalic(true);
    EXPECT_FALSE(tip_->SetFont(nullptr, true));
    EXPECT_TRUE(tip_->SetFont(&own, true));
    systemFontsChange(kept);
    EXPECT_EQ(tip_->font(), own);
}

} // namespace
} // namespace engine
