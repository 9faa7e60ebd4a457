// The history combo in an archive, the file drop list's modes and the percentage bar's
// boundaries, drags and messages.
#include "app/shell/messages.h"
#include "app/shell/ui/CHistoryCombo.h"
#include "app/shell/ui/FileDropList.h"
#include "app/shell/ui/PercentageCtrl.h"
#include "app/shell/ui/WindowMessage.h"

#include "qt_application.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace app;

namespace {

// Exercises three widgets through their public calls and through Qt events sent to them: the
// history combo, the file drop list and the percentage bar. The fixture supplies a Qt application
// and a folder of real files, because the drop list looks at what a path refers to. The drop tests
// set a mode, drop paths and then compare either the rows or what the callback received. The bar
// reports to its parent through window messages, which a small recording widget collects in order
// of arrival.
class DropListAndBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("tess-droplist-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "sub");
    }
    void TearDown() override { fs::remove_all(folder); }
    // Creates the file as well as naming it, since the list skips paths that don't exist.
    std::string file(const std::string& name)
    {
        std::ofstream(folder / name) << "x";
        return (folder / name).string();
    }
    std::vector<std::string> texts(const QListWidget& list)
    {
        std::vector<std::string> out;
        for (int i = 0; i < list.count(); ++i)
            out.push_back(list.item(i)->text().toStdString());
        return out;
    }

    // As a fixture member it exists before a test body creates its widgets and outlives them, as
    // Qt requires.
    testsupport::TestApplication application;
    fs::path folder;
};

// Records the bar's window messages as its parent receives them.
class Recorder : public QWidget {
public:
    std::vector<std::pair<platform::UINT, platform::LPARAM>> messages;
    bool event(QEvent* e) override
    {
        // The cast below is valid only for this event type, so the type is compared first; other
        // events go on to QWidget.
        if (e->type() == WindowMessageEvent::eventType()) {
            auto* m = static_cast<WindowMessageEvent*>(e);
            messages.emplace_back(m->message, m->lParam);
            return true;
        }
        return QWidget::event(e);
    }
};

} // namespace

TEST_F(DropListAndBar, HistoryComboRoundTripsThroughAnArchive)
{
    CHistoryCombo stored;
    stored.setEditable(true);
    stored.addItem("/b");
    stored.addItem("/c");
    stored.setEditText("/typed");
    std::vector<std::uint8_t> bytes;
    {
        // An archive over the vector stores, and one over a read-only span loads; Serialize
        // follows the archive's direction.
        platform::CArchive ar(bytes);
        stored.Serialize(ar); // adds the shown text first
    }
    // count 3, "/typed" "/b" "/c", then the shown text "/typed"
    const std::vector<std::uint8_t> expected = {3, 0, 6, '/', 't', 'y', 'p', 'e', 'd', 2, '/', 'b', 2, '/', 'c',
                                                6, '/', 't', 'y', 'p', 'e', 'd'};
    EXPECT_EQ(bytes, expected);

    CHistoryCombo loaded;
    // Has to disappear: loading replaces the entries, so the count below is 3 and not 4.
    loaded.addItem("old");
    platform::CArchive in {std::span<const std::uint8_t>(bytes)};
    loaded.Serialize(in);
    ASSERT_EQ(loaded.count(), 3);
    EXPECT_EQ(loaded.itemText(2), "/c");
    EXPECT_EQ(loaded.currentIndex(), 0);

    // Cut short: refused with an exception, never read past the end.
    bytes.resize(10);
    platform::CArchive cut {std::span<const std::uint8_t>(bytes)};
    EXPECT_THROW(loaded.Serialize(cut), platform::ArchiveException);
}

TEST_F(DropListAndBar, HistoryComboCompletesOnlyWhenAskedAndNotWhileDeleting)
{
    CHistoryCombo combo;
    combo.setEditable(true);
    combo.addItem("/home/photos");
    combo.show();
    combo.setEditText("");
    QTest::keyClicks(&combo, "/ho");
    EXPECT_EQ(combo.currentText(), "/ho"); // off by default
    combo.lineEdit()->clear();
    combo.SetAutoComplete(true);
    QTest::keyClicks(&combo, "/ho");
    EXPECT_EQ(combo.currentText(), "/home/photos");
    // The added part stays selected, so the next typed character replaces it and a backspace
    // removes just that part.
    EXPECT_EQ(combo.lineEdit()->selectedText(), "me/photos");
    QTest::keyClick(&combo, Qt::Key_Backspace); // removes the completion only
    EXPECT_EQ(combo.currentText(), "/ho");
}

TEST_F(DropListAndBar, DropModesDecideWhatIsInsertedOrReported)
{
    const std::string a = file("a.jpg"), b = file("b.JPEG"), c = file("c.txt");
    const std::string sub = (folder / "sub").string();
    const std::string missing = (folder / "missing.jpg").string();
    // A link entry as the file manager writes one.
    std::ofstream(folder / "link.desktop") << "[Desktop Entry]\nType=Link\nName=a\nURL=file://"
                                               + QUrl::toPercentEncoding(QString::fromStdString(a), "/").toStdString()
                                               + "\n";
    const std::string link = (folder / "link.desktop").string();

    CFileDropListCtrl list;
    // Each path goes in at row 0, which turns the drop order around.
    list.DropFiles({a, b, c}); // mode 3: files and folders, at the top in drop order
    EXPECT_EQ(texts(list), (std::vector<std::string> {c, b, a}));
    list.DropFiles({a, sub, missing}); // a again is refused; the folder goes in; missing is skipped
    EXPECT_EQ(texts(list), (std::vector<std::string> {sub, c, b, a}));

    list.clear();
    FileDropMode mode;
    mode.mask = kDropFiles | kDropFolders | kDropAllowDuplicates;
    ASSERT_TRUE(list.SetDropMode(mode));
    list.DropFiles({a, a});
    EXPECT_EQ(list.count(), 2);

    mode.mask = kDropFiles | kDropExtensionOnly;
    mode.extension = ".JPG";
    // The extension is compared as a whole and without regard to case: ".JPG" takes a.jpg but not
    // b.JPEG. The folder stays out because the mask has no folder bit.
    list.SetDropMode(mode);
    list.clear();
    list.DropFiles({a, b, sub});
    EXPECT_EQ(texts(list), (std::vector<std::string> {a}));

    FileDropMode callbackMode;
    callbackMode.mask = kDropFiles | kDropToCallback;
    EXPECT_FALSE(list.SetDropMode(callbackMode)); // no callback: refused, mode unchanged
    // A refused mode must leave the earlier one in force, not a half-applied mix.
    EXPECT_EQ(list.dropMode().mask, kDropFiles | kDropExtensionOnly);
    std::vector<std::pair<std::string, int>> reported;
    callbackMode.callback = [&](CFileDropListCtrl&, const std::string& path, int* kind) {
        reported.emplace_back(path, *kind);
    };
    ASSERT_TRUE(list.SetDropMode(callbackMode));
    list.clear();
    // The link is reported as its target a.jpg, the folder is left out by the mask, and no rows
    // are added in callback mode.
    list.DropFiles({link, sub, c});
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(reported, (std::vector<std::pair<std::string, int>> {{a, kDroppedFile}, {c, kDroppedFile}}));
}

TEST_F(DropListAndBar, DroppedUriListKeepsNamesByteForByte)
{
    // Quotes, a newline and a byte that is not UTF-8 in names; another host and a comment line.
    const std::string odd = (folder / "it's \"q\"\nline \xff.jpg").string();
    std::ofstream(odd) << "x";
    // Only the localhost entry names a local file. Slashes stay unencoded so the path keeps its
    // shape, while the quotes, the newline and the 0xFF byte travel as percent codes.
    QByteArray uris = "# comment\r\nfile://otherhost/etc/passwd\r\nfile://localhost"
                      + QByteArray::fromStdString(odd).toPercentEncoding("/") + "\r\n";
    EXPECT_EQ(LocalPathsFromUriList(uris), std::vector<std::string> {odd});

    CFileDropListCtrl list;
    std::vector<std::string> reported;
    FileDropMode mode;
    mode.mask = kDropFiles | kDropToCallback;
    mode.callback = [&](CFileDropListCtrl&, const std::string& path, int*) { reported.push_back(path); };
    list.SetDropMode(mode);
    list.resize(200, 200);
    list.show();
    // The events only refer to this data and don't own it, so it must outlive both and is deleted
    // at the end.
    auto* data = new QMimeData;
    data->setData("text/uri-list", uris);
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    // Item views receive drag events through their viewport, so the events go there and not to the
    // list itself.
    QApplication::sendEvent(list.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &drop);
    EXPECT_EQ(reported, std::vector<std::string> {odd});
    delete data;
}

TEST_F(DropListAndBar, PercentageBarBoundariesAndDrags)
{
    Recorder parent;
    parent.resize(220, 40);
    // The parent owns the bar and deletes it; it is also the receiver of the bar's messages.
    auto* bar = new CPercentageCtrl(&parent);
    bar->setGeometry(0, 0, 200, 20);
    EXPECT_EQ(bar->AddItem(45, "", platform::RGB(0, 0, 255)), 0);
    EXPECT_EQ(bar->AddItem(55, "", platform::RGB(255, 255, 0)), 1);
    // The text colour follows the background: white on dark blue, black on bright yellow.
    EXPECT_EQ(bar->item(0).textColour, platform::RGB(255, 255, 255));
    EXPECT_EQ(bar->item(1).textColour, platform::RGB(0, 0, 0));
    // Two items exist, so index 2 here and position 3 below are refused with 0. The boundary check
    // then shows that nothing changed: 45 of 100 on 200 pixels is 90.
    EXPECT_EQ(bar->SetItem(1, "", 2, 0), 0);
    EXPECT_EQ(bar->InsertItem(1, "", 3, 0), 0);
    EXPECT_EQ(bar->BoundaryPositions(), std::vector<int> {90});
    parent.show();

    auto press = [&](int x) { QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(x, 10)); };
    auto move = [&](int x) {
        // Built by hand so that the move carries the left button as held down, as it is during a
        // drag.
        QMouseEvent event(QEvent::MouseMove, QPointF(x, 10), bar->mapToGlobal(QPointF(x, 10)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
    };
    auto release = [&](int x) { QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(x, 10)); };

    struct Case {
        int pressAt;
        bool drags;
    } presses[] = {{87, true}, {93, true}, {94, false}, {86, false}};
    // The boundary at 90 can be grabbed from up to 3 pixels away on either side: 87 and 93 work,
    // 86 and 94 don't.
    for (const Case& c : presses) {
        press(c.pressAt);
        EXPECT_EQ(bar->dragging(), c.drags) << c.pressAt;
        release(c.pressAt);
    }

    struct Drag {
        int to;
        unsigned first, second;
    } drags[] = {{130, 65, 35}, {120, 59, 41}, {250, 100, 0}, {-20, 0, 100}};
    // Pixel 130 of 200 gives 65. Values are cut to whole numbers, so 120 gives 59 and 41, but the
    // pair still adds up to 100. Positions outside the bar stop at 0 or 100.
    for (const Drag& d : drags) {
        // Puts the boundary back at 90, where the press below expects it.
        bar->SetItem(45, "", 0, platform::RGB(0, 0, 255));
        bar->SetItem(55, "", 1, platform::RGB(255, 255, 0));
        parent.messages.clear();
        press(90);
        move(d.to);
        EXPECT_EQ(bar->GetItemValue(0), d.first) << d.to;
        EXPECT_EQ(bar->GetItemValue(1), d.second) << d.to;
        release(d.to);
        // One message for the single move, then one for the release, in that order.
        EXPECT_EQ(parent.messages, (std::vector<std::pair<platform::UINT, platform::LPARAM>> {
                                       {PERCENTAGE_CHANGED, 0}, {PERCENTAGE_DROP, 0}}));
    }

    bar->SetStyle(kPercentReadOnly);
    press(90);
    EXPECT_FALSE(bar->dragging());
    release(90);
    // An index past the end reads as 0.
    EXPECT_EQ(bar->GetItemValue(7), 0u);
}

TEST_F(DropListAndBar, PercentageBarLabelsAndEmptySums)
{
    CPercentageCtrl bar;
    bar.resize(300, 24);
    bar.AddItem(0, "%.0f%%", platform::RGB(82, 142, 181));
    bar.AddItem(0, "%s", platform::RGB(214, 219, 239)); // no double format: shown as it is
    // A sum of 0 shares the bar equally.
    EXPECT_DOUBLE_EQ(bar.item(0).fraction, 0.5);
    EXPECT_EQ(bar.BoundaryPositions(), std::vector<int> {150});
    // The value goes through the item's printf-style format; the other item keeps its text because
    // its format takes no double.
    bar.SetItem(1234, "%.0f bytes", 0, platform::RGB(82, 142, 181));
    EXPECT_EQ(bar.LabelText(0, 300), "1234 bytes");
    EXPECT_EQ(bar.LabelText(1, 300), "%s");
    bar.SetStyle(kPercentShortenLabels);
    const QString shortened = bar.LabelText(0, 30);
    EXPECT_TRUE(shortened.endsWith("...")) << shortened.toStdString();
    EXPECT_LT(shortened.size(), 10);
    // The scale applies to the number shown: 1234 * 0.5 = 617. The width of 300 leaves room, so
    // the label isn't shortened.
    bar.SetScale(0.5);
    EXPECT_EQ(bar.LabelText(0, 300), "617 bytes");

    // A three-item bar as the pages show it, for a person to look at.
    CPercentageCtrl shown;
    shown.resize(300, 24);
    shown.AddItem(60, "%.0f MB", platform::RGB(82, 142, 181));
    shown.AddItem(30, "%.0f MB", platform::RGB(214, 219, 239));
    shown.AddItem(10, "%.0f MB", platform::RGB(161, 77, 87));
    shown.SetStyle(kPercentShortenLabels);
    shown.grab().save(QString(TESS_BUILD_DIR) + "/percentage-bar.png");
}
