// The channels window over a running editor: made by the frame on first use, its rows for a
// document, New and Edit through Channel Options, the eyes, and the menu that loads a saved
// channel into the selection.
#include "engine/core/DibImage.h"
#include "engine/dialogs/ui/AdjustmentDialogs.h"
#include "engine/dialogs/ui/CAdjustmentDlg.h"
#include "engine/dialogs/ui/CChannelBar.h"
#include "engine/dialogs/ui/CImageListBox.h"
#include "engine/dialogs/ui/EffectDialogKit.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/SaveFormats.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/preview_cache.h"
#include "engine/pixel/tools.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/FrameColorBars.h"
#include "platform/profile.h"
#include "tests/engine/dialogs/ui/editor_frame_fixture.h"
#include "tests/engine/ui/save_offered.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <string>

namespace engine {
namespace {

class ChannelBar : public enginetest::EditorFrameFixture {
protected:
    // The window made through the frame, shown beside a document of the size.
    CChannelBar* Show(int width, int height, const std::function<void(CDibImage&)>& paint = {})
    {
        OpenView(width, height, paint);
        auto* bar = qobject_cast<CChannelBar*>(frame->colorBars()->BarWindow(kPanelChannelWindow));
        EXPECT_NE(bar, nullptr);
        if (!bar)
            return nullptr;
        bar->show();
        bar->resize(300, 400);
        QApplication::processEvents();
        bar->OnIdleUpdate();
        return bar;
    }
    // A saved channel holding the rectangle, added to the document.
    CChannel* AddChannel(int x, int y, int w, int h)
    {
        const std::uint8_t black[3] {};
        CChannel* channel = NewChannel(doc->canvasWidth, doc->canvasHeight, "Saved", 255, black, doc);
        channel->CombineRect(kChannelAdd, x, y, w, h);
        doc->SetActiveChannel(channel);
        return channel;
    }
    static QPoint RowPoint(CChannelBar& bar, int row, int x)
    {
        const QRect r = bar.List()->visualItemRect(bar.List()->item(row));
        return QPoint(x, r.center().y());
    }
};

TEST_F(ChannelBar, TheFrameMakesItOnceAndItListsTheColourRows)
{
    DestroyChannelBar(); // never made: nothing happens
    EXPECT_EQ(GetChannelBar(), nullptr);
    CChannelBar* bar = Show(400, 200);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(GetChannelBar(), bar);
    EXPECT_EQ(frame->PanelWindow(kPanelChannelWindow), bar);
    EXPECT_EQ(qobject_cast<CChannelBar*>(frame->colorBars()->BarWindow(kPanelChannelWindow)), bar);
    EXPECT_EQ(bar->ShownDocument(), doc);
    EXPECT_EQ(bar->PreviewBox().width, 32);
    EXPECT_EQ(bar->PreviewBox().height, 16);
    ASSERT_EQ(bar->RowCount(), 3);
    EXPECT_EQ(bar->Item(0)->text, "Red");
    EXPECT_EQ(bar->Item(1)->text, "Green");
    EXPECT_EQ(bar->Item(2)->text, "Blue");

    // New: Channel Options starts at 50 %, which the channel keeps as 128; it becomes row 3.
    QString shownPercent;
    Answer([&](QDialog& dialog) {
        shownPercent = dialog.findChild<QLineEdit*>("1426")->text();
        dialog.findChild<QLineEdit*>("1306")->setText("Sky");
        dialog.accept();
    });
    bar->OnCommand(37999);
    EXPECT_EQ(shownPercent, "50");
    ASSERT_EQ(doc->savedChannels.size(), 1u);
    CChannel* made = doc->savedChannels.front();
    EXPECT_EQ(made->opacity, 128);
    EXPECT_STREQ(made->GetName(), "Sky");
    bar->OnIdleUpdate();
    ASSERT_EQ(bar->RowCount(), 4);
    EXPECT_EQ(bar->Item(3)->channel, made);
    EXPECT_EQ(bar->Item(3)->text, "Sky");
    // The thumbnail comes through the list-sized preview, which the mask keeps for the next one.
    ASSERT_NE(made->mask->previewCache, nullptr);
    EXPECT_EQ(PreviewCacheCount(made->mask->previewCache), 2);
    enginetest::UiFixture::SaveGrab(*bar, "channel_bar");

    // Edit: a stored 255 shows as 100 %; 90 % is kept as 230.
    made->opacity = 255;
    Answer([&](QDialog& dialog) {
        shownPercent = dialog.findChild<QLineEdit*>("1426")->text();
        dialog.findChild<QLineEdit*>("1426")->setText("90");
        dialog.accept();
    });
    bar->OnCommand(8692);
    EXPECT_EQ(shownPercent, "100");
    EXPECT_EQ(made->opacity, 230);

    // Deleting it takes its row away.
    bar->OnCommand(37996);
    bar->OnIdleUpdate();
    EXPECT_EQ(bar->RowCount(), 3);
}

TEST_F(ChannelBar, ShiftOnTheOnlyShownEyeShowsEveryRowAndColourRowsIgnoreDoubleClicks)
{
    CChannelBar* bar = Show(60, 40);
    ASSERT_NE(bar, nullptr);
    CChannel* saved = AddChannel(0, 0, 10, 10);
    doc->ClearActiveChannel();
    bar->OnIdleUpdate();
    ASSERT_EQ(bar->RowCount(), 4);
    // Only Green shown.
    for (int row = 0; row < 4; ++row)
        if (row != 1)
            QTest::mouseClick(bar->List()->viewport(), Qt::LeftButton, Qt::NoModifier, RowPoint(*bar, row, 10));
    ASSERT_FALSE(bar->RowShown(0));
    ASSERT_TRUE(bar->RowShown(1));
    // Shift on a hidden row shows it alone; Shift on the only shown eye brings every row back.
    QTest::mouseClick(bar->List()->viewport(), Qt::LeftButton, Qt::ShiftModifier, RowPoint(*bar, 3, 10));
    EXPECT_EQ((std::vector<bool> { bar->RowShown(0), bar->RowShown(1), bar->RowShown(2), bar->RowShown(3) }),
        (std::vector<bool> { false, false, false, true }));
    QTest::mouseClick(bar->List()->viewport(), Qt::LeftButton, Qt::ShiftModifier, RowPoint(*bar, 3, 10));
    for (int row = 0; row < 4; ++row)
        EXPECT_TRUE(bar->RowShown(row)) << row;
    EXPECT_TRUE(ImageVisible(*saved->mask));

    // Double clicks on Red, Green and Blue open nothing; on the saved row, Channel Options.
    int opened = 0;
    for (int row = 0; row < 4; ++row) {
        Answer([&](QDialog& dialog) {
            ++opened;
            dialog.reject();
        });
        // A person's double click: a click, then the second press.
        QTest::mouseClick(bar->List()->viewport(), Qt::LeftButton, Qt::NoModifier, RowPoint(*bar, row, 100));
        QTest::mouseDClick(bar->List()->viewport(), Qt::LeftButton, Qt::NoModifier, RowPoint(*bar, row, 100));
        QApplication::processEvents();
    }
    EXPECT_EQ(opened, 1);
}

TEST_F(ChannelBar, ChangedChannelOptionsAreUnsavedWorkAndUnchangedOnesAreNot)
{
    CChannelBar* bar = Show(60, 40);
    ASSERT_NE(bar, nullptr);
    CChannel* saved = AddChannel(0, 0, 10, 10);
    bar->OnIdleUpdate();
    ASSERT_EQ(bar->RowCount(), 4);
    const std::filesystem::path file
        = std::filesystem::path(platform::ProfileFilePath()).parent_path() / "channel_options.vka";
    ASSERT_TRUE(doc->OnSaveDocument(file.string()));
    ASSERT_FALSE(doc->IsModified());

    // A double click on the saved row: OK without a change, then each value changed in turn.
    const struct {
        const char* field;
        const char* text;
        bool changed;
    } kEdits[] = { { "1306", nullptr, false }, { "1306", "Sky", true }, { "1426", "40", true } };
    for (const auto& edit : kEdits) {
        SCOPED_TRACE(edit.field + std::string(edit.text ? edit.text : ""));
        ASSERT_TRUE(doc->OnSaveDocument(file.string()));
        ASSERT_FALSE(doc->IsModified());
        Answer([&](QDialog& dialog) {
            if (edit.text)
                dialog.findChild<QLineEdit*>(edit.field)->setText(edit.text);
            dialog.accept();
        });
        QTest::mouseClick(bar->List()->viewport(), Qt::LeftButton, Qt::NoModifier, RowPoint(*bar, 3, 100));
        QTest::mouseDClick(bar->List()->viewport(), Qt::LeftButton, Qt::NoModifier, RowPoint(*bar, 3, 100));
        QApplication::processEvents();
        EXPECT_EQ(doc->IsModified(), edit.changed);
    }
    EXPECT_STREQ(saved->GetName(), "Sky");
    EXPECT_EQ(saved->opacity, 102);
    std::filesystem::remove(file);
}

// Every control of the window that changes what the layered file keeps (a saved channel shown or
// hidden, the channels and their order, the selection) leaves the picture changed, undo step or
// not: closing asks, and the frame's Save writes. The colour channels' eyes and the rows picked
// for editing change nothing that is saved.
TEST_F(ChannelBar, EveryControlThatChangesWhatIsSavedLeavesThePictureChanged)
{
    CChannelBar* bar = Show(60, 40);
    ASSERT_NE(bar, nullptr);
    AddChannel(0, 0, 10, 10);
    bar->OnIdleUpdate();
    ASSERT_EQ(bar->RowCount(), 4);
    doc->fileType = kFileTypeOwn;
    const std::filesystem::path file
        = std::filesystem::path(platform::ProfileFilePath()).parent_path() / "channel_controls.vka";
    const auto click = [&](int row, int x, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        QTest::mouseClick(bar->List()->viewport(), Qt::LeftButton, keys, RowPoint(*bar, row, x));
        bar->OnIdleUpdate();
    };
    const auto button = [&](const char* id) {
        QTest::mouseClick(bar->findChild<QPushButton*>(id), Qt::LeftButton);
        QApplication::processEvents();
        bar->OnIdleUpdate();
    };
    const auto state = [&] {
        std::string text;
        for (int row = 0; row < bar->RowCount(); ++row)
            text += bar->RowShown(row) ? 's' : '-';
        for (int kind = 0; kind < 3; ++kind)
            text += doc->IsChannelEditable(kind) ? 'e' : '-';
        text += ' ' + std::to_string(doc->IndexOfSavedChannel(doc->activeChannel));
        for (const CChannel* each : doc->savedChannels)
            text += std::string(" ") + each->GetName();
        text += doc->selection->IsEmpty() ? " none" : " selected";
        return text;
    };
    struct Row {
        const char* control;
        std::function<void()> act;
        bool kept;
    };
    // In order, on the document as the rows before left it; row 3 is the first saved channel.
    const Row rows[] = {
        { "the saved row left, which lets the colour rows be used", [&] { click(3, 100); }, false },
        { "Red's eye", [&] { click(0, 10); }, false },
        { "the saved channel's eye", [&] { click(3, 10); }, true },
        { "Shift on Red's eye, the saved channel hidden already", [&] { click(0, 10, Qt::ShiftModifier); }, false },
        { "Shift on Red's eye again, every row shown", [&] { click(0, 10, Qt::ShiftModifier); }, true },
        { "the saved row picked", [&] { click(3, 100); }, false },
        { "Duplicate", [&] { button("38003"); }, true },
        { "Down", [&] { button("37998"); }, true },
        { "Delete", [&] { button("37996"); }, true },
        { "New",
            [&] {
                Answer([](QDialog& dialog) { dialog.accept(); });
                button("37999");
            },
            true },
        { "Replace Selection",
            [&] {
                QTest::mousePress(bar->List()->viewport(), Qt::RightButton, Qt::NoModifier, RowPoint(*bar, 4, 100));
                ASSERT_TRUE(bar->ContextMenu()->isVisible());
                bar->ContextMenu()->findChild<QAction*>("8688")->trigger();
                bar->ContextMenu()->hide();
                bar->OnIdleUpdate();
            },
            true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.control);
        enginetest::SaveThenRemove(doc, file);
        const std::string before = state();
        row.act();
        ASSERT_NE(state(), before) << "the control changed nothing";
        enginetest::ExpectSaveOffered(frame, doc, file, row.kept);
    }
    std::filesystem::remove(file);
}

TEST_F(ChannelBar, TheMenuCombinesTheChannelWithTheSelectionAsOneStep)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CChannelBar* bar = Show(40, 30);
    ASSERT_NE(bar, nullptr);
    CImageObjectView* view = static_cast<CDockChildWnd*>(doc->frame)->view();
    AddChannel(15, 0, 20, 30); // columns 15..34
    doc->ClearActiveChannel();
    bar->OnIdleUpdate();
    ASSERT_EQ(bar->RowCount(), 4);
    // Selection columns 5..24 against the channel's 15..34, as sets of columns.
    auto inSelection = [](int x) { return x >= 5 && x < 25; };
    auto inChannel = [](int x) { return x >= 15 && x < 35; };
    struct Row {
        const char* item;
        std::function<bool(int)> expected;
    };
    const Row rows[] = {
        { "8688", inChannel },
        { "8689", [&](int x) { return inSelection(x) || inChannel(x); } },
        { "8690", [&](int x) { return inSelection(x) && !inChannel(x); } },
        { "8691", [&](int x) { return inSelection(x) && inChannel(x); } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        view->SelectRectangle(5, 0, 20, 30, kChannelReplace);
        const int steps = doc->undoStepCount();
        QTest::mousePress(bar->List()->viewport(), Qt::RightButton, Qt::NoModifier, RowPoint(*bar, 3, 100));
        ASSERT_TRUE(bar->ContextMenu()->isVisible());
        bar->ContextMenu()->findChild<QAction*>(row.item)->trigger();
        bar->ContextMenu()->hide();
        for (int x = 0; x < 40; ++x)
            EXPECT_EQ(doc->selection->Value(x, 12), row.expected(x) ? 255 : 0) << x;
        EXPECT_EQ(doc->undoStepCount(), steps + 1);
        EXPECT_EQ(doc->GetUndoText(), "Select Load");
    }
}

TEST_F(ChannelBar, TheEyeHidesAChannelInThePictureAndASelectedChannelLimitsAFilter)
{
    const platform::COLORREF paint = platform::RGB(200, 100, 50);
    CChannelBar* bar = Show(30, 20, [&](CDibImage& image) {
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                image.SetPixelRGB(x, y, paint);
    });
    ASSERT_NE(bar, nullptr);
    CImageObjectView* view = static_cast<CDockChildWnd*>(doc->frame)->view();
    ASSERT_EQ(bar->RowCount(), 3);
    // The picture as the view shows it: the composite it paints from, made by painting it.
    auto shown = [&](int x, int y) {
        view->grab();
        std::uint8_t bgr[3] {};
        doc->GetCompositeImage()->GetPixelTriple(x, y, bgr);
        return platform::RGB(bgr[2], bgr[1], bgr[0]);
    };
    ASSERT_EQ(shown(15, 10), paint);

    // Red's eye off: no red anywhere in the picture; the layer keeps its red.
    QTest::mouseClick(bar->List()->viewport(), Qt::LeftButton, Qt::NoModifier, RowPoint(*bar, 0, 10));
    EXPECT_FALSE(bar->RowShown(0));
    for (const QPoint at : { QPoint(0, 0), QPoint(15, 10), QPoint(29, 19) })
        EXPECT_EQ(shown(at.x(), at.y()), platform::RGB(0, 100, 50)) << at.x() << "," << at.y();
    platform::COLORREF kept = 0;
    doc->GetActiveImage()->GetPixelRGB(15, 10, &kept);
    EXPECT_EQ(kept, paint);
    QTest::mouseClick(bar->List()->viewport(), Qt::LeftButton, Qt::NoModifier, RowPoint(*bar, 0, 10));
    EXPECT_EQ(shown(15, 10), paint);

    // Green and Blue clicked off: only Red is selected, and Invert changes only red, on the whole
    // image and through a selection.
    for (int row : { 1, 2 })
        QTest::mouseClick(bar->List()->viewport(), Qt::LeftButton, Qt::NoModifier, RowPoint(*bar, row, 100));
    ASSERT_EQ((std::vector<int> { doc->IsChannelEditable(0), doc->IsChannelEditable(1), doc->IsChannelEditable(2) }),
        (std::vector<int> { 1, 0, 0 }));
    // A click in the picture takes the keyboard back from the channel list.
    enginetest::ClickPicture(frame, doc);
    QAction* invert = frame->findChild<QAction*>("32807");
    ASSERT_NE(invert, nullptr);
    invert->trigger();
    platform::COLORREF now = 0;
    doc->GetActiveImage()->GetPixelRGB(15, 10, &now);
    EXPECT_EQ(now, platform::RGB(55, 100, 50));
    EXPECT_EQ(shown(15, 10), platform::RGB(55, 100, 50));
    view->SelectRectangle(0, 0, 10, 20, kChannelReplace);
    invert->trigger();
    doc->GetActiveImage()->GetPixelRGB(5, 10, &now);
    EXPECT_EQ(now, paint) << "inverted twice inside the selection";
    doc->GetActiveImage()->GetPixelRGB(15, 10, &now);
    EXPECT_EQ(now, platform::RGB(55, 100, 50)) << "outside the selection";

    // An adjustment through the same selection: Posterize moves red only.
    ASSERT_TRUE(frame->RouteCommand(8729));
    CAdjustmentDlg* posterize = AdjustmentDialogOf(kToolPosterize);
    ASSERT_NE(posterize, nullptr);
    posterize->OnOK();
    doc->GetActiveImage()->GetPixelRGB(5, 10, &now);
    EXPECT_NE(platform::GetRValue(now), 200);
    EXPECT_EQ(platform::GetGValue(now), 100);
    EXPECT_EQ(platform::GetBValue(now), 50);

    // The duplicate keeps the flags the window set.
    std::unique_ptr<CImageDoc> copy(doc->DuplicateDocument());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->IsChannelEditable(1), 0);
    EXPECT_EQ(copy->IsChannelEditable(0), 1);
}

// Every filter dialog with a preview, found on the Filters menu, shows the colours left out of
// editing as they are, as its OK leaves them: with only Red selected, the preview's green and
// blue are the picture's own, and OK changes no more than the preview showed.
TEST_F(ChannelBar, EveryFilterPreviewKeepsTheColoursThatOkKeeps)
{
    CChannelBar* bar = Show(60, 40, [](CDibImage& image) {
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                image.SetPixelRGB(x, y, platform::RGB((x * 37) % 256, (y * 53 + x * 11) % 256, (x * y * 7) % 256));
    });
    ASSERT_NE(bar, nullptr);
    for (int row : { 1, 2 })
        QTest::mouseClick(bar->List()->viewport(), Qt::LeftButton, Qt::NoModifier, RowPoint(*bar, row, 100));
    ASSERT_EQ((std::vector<int> { doc->IsChannelEditable(0), doc->IsChannelEditable(1), doc->IsChannelEditable(2) }),
        (std::vector<int> { 1, 0, 0 }));
    QMenu* filters = nullptr;
    for (QAction* top : frame->menuBar()->actions())
        if (top->text() == "Filte&rs")
            filters = top->menu();
    ASSERT_NE(filters, nullptr);
    // The picture as it is, pixel by pixel.
    const auto pixels = [this] {
        std::vector<platform::COLORREF> all;
        const CDibImage* image = doc->GetActiveImage();
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                platform::COLORREF c = 0;
                image->GetPixelRGB(x, y, &c);
                all.push_back(c);
            }
        return all;
    };
    const auto greenAndBlue = [](platform::COLORREF c) { return c & 0xFFFF00u; };
    int previews = 0;
    for (QAction* group : filters->actions()) {
        if (!group->menu())
            continue;
        for (QAction* item : group->menu()->actions()) {
            if (!item->text().contains("..."))
                continue;
            SCOPED_TRACE(item->text().toStdString());
            // A click on the picture takes the keyboard back from the channel list.
            enginetest::ClickPicture(frame, doc);
            const std::vector<platform::COLORREF> before = pixels();
            std::vector<platform::COLORREF> previewed;
            bool isPreview = false;
            enginetest::AnswerWhenModal(frame, [&](QDialog& dialog) {
                auto* preview = dynamic_cast<effects::CFilterPreviewDlg*>(&dialog);
                if (!preview || preview->Preview().Tile()) {
                    dialog.reject();
                    return;
                }
                isPreview = true;
                // Where the dialog paints its preview, read back from the window as shown.
                const QImage shown = dialog.grab().toImage();
                const QRect frameRect = preview->PreviewFrameRect();
                const CDibImage* source = preview->Preview().Source();
                ASSERT_TRUE(source);
                ASSERT_EQ(source->width, 60);
                const RECT to = PreviewDestination(
                    RECT { frameRect.left(), frameRect.top(), frameRect.right() + 1, frameRect.bottom() + 1 },
                    source->width, source->height);
                for (int y = 0; y < source->height; ++y)
                    for (int x = 0; x < source->width; ++x) {
                        const QColor c = shown.pixelColor(to.left + x, to.top + y);
                        previewed.push_back(platform::RGB(c.red(), c.green(), c.blue()));
                    }
                QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
                if (dialog.isVisible())
                    dialog.reject();
            });
            const std::vector<QString> path { "Filte&rs", group->text(), item->text() };
            ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { path[0], path[1], path[2] }));
            QApplication::processEvents();
            if (!isPreview)
                continue;
            ++previews;
            ASSERT_EQ(previewed.size(), before.size());
            const std::vector<platform::COLORREF> after = pixels();
            int shownOff = 0, appliedOff = 0;
            for (std::size_t i = 0; i < before.size(); ++i) {
                shownOff += greenAndBlue(previewed[i]) != greenAndBlue(before[i]);
                appliedOff += greenAndBlue(after[i]) != greenAndBlue(before[i]);
            }
            EXPECT_EQ(shownOff, 0) << "pixels whose green or blue the preview changed";
            EXPECT_EQ(appliedOff, 0) << "pixels whose green or blue OK changed";
        }
    }
    // One-value, two-value, noise, motion blur and emboss dialogs: at least one of each kind.
    EXPECT_GE(previews, 5);
}

TEST_F(ChannelBar, AClickRightAfterItsDocumentClosesTouchesNothingOfIt)
{
    CChannelBar* bar = Show(60, 40);
    ASSERT_NE(bar, nullptr);
    AddChannel(0, 0, 10, 10);
    bar->OnIdleUpdate();
    ASSERT_EQ(bar->RowCount(), 4);
    doc->SetModifiedFlag(false);
    // File > Close, then at once (before any idle pass) the eye of the saved row and Delete.
    QAction* close = frame->findChild<QAction*>("43394");
    ASSERT_NE(close, nullptr);
    close->trigger();
    doc = nullptr;
    EXPECT_EQ(bar->ShownDocument(), nullptr);
    EXPECT_EQ(bar->RowCount(), 0);
    QTest::mouseClick(bar->List()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
    bar->findChild<QPushButton*>("37996")->click();
    bar->findChild<QPushButton*>("37997")->click();
    QApplication::processEvents();
    EXPECT_EQ(bar->RowCount(), 0);
}

// Flipping or mirroring the canvas turns each saved channel's mask where it lies; the channel's
// thumbnail and the previews its mask keeps must turn with it, and come back with Undo.
TEST_F(ChannelBar, ASavedChannelsThumbnailTurnsWithTheCanvas)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CChannelBar* bar = Show(40, 40);
    ASSERT_NE(bar, nullptr);
    CChannel* saved = AddChannel(0, 0, 10, 30);
    doc->ClearActiveChannel();
    auto* idle = bar->findChild<QTimer*>();
    ASSERT_NE(idle, nullptr);
    // Two passes of the window's own idle timer after each change.
    auto idlePasses = [&] {
        QSignalSpy ticks(idle, &QTimer::timeout);
        for (int pass = 0; pass < 2; ++pass)
            ASSERT_TRUE(ticks.wait(10000));
    };
    idlePasses();
    ASSERT_EQ(bar->RowCount(), 4);
    ASSERT_EQ(bar->Item(3)->channel, saved);
    const QImage before = bar->Item(3)->thumbnail.copy();
    ASSERT_FALSE(before.isNull());
    const QRgb band = before.pixel(3, 5), rest = before.pixel(28, 5);
    ASSERT_NE(band, rest);
    ASSERT_EQ(before.pixel(3, 28), rest) << "the band ends above the bottom";

    enginetest::ClickPicture(frame, doc);
    struct Turn {
        const char* command;
        QPoint bandAt, restAt;
    };
    for (const Turn& turn :
        { Turn { "8720", QPoint(28, 5), QPoint(3, 5) }, Turn { "8719", QPoint(3, 28), QPoint(3, 5) } }) {
        SCOPED_TRACE(turn.command);
        QAction* action = frame->findChild<QAction*>(turn.command);
        ASSERT_NE(action, nullptr);
        action->trigger();
        idlePasses();
        const QImage after = bar->Item(3)->thumbnail;
        EXPECT_EQ(after.pixel(turn.bandAt), band);
        EXPECT_EQ(after.pixel(turn.restAt), rest);
        // The preview the mask hands out is the turned one too.
        CDibImage* preview = saved->GetPreview(20, 20);
        ASSERT_NE(preview, nullptr);
        const int bx = turn.bandAt.x() * 20 / 32, by = turn.bandAt.y() * 20 / 32;
        const int rx = turn.restAt.x() * 20 / 32, ry = turn.restAt.y() * 20 / 32;
        EXPECT_GT(preview->GetPixelAddress(bx, by)[0], preview->GetPixelAddress(rx, ry)[0]);

        QAction* undo = frame->findChild<QAction*>("57643");
        ASSERT_NE(undo, nullptr);
        undo->trigger();
        idlePasses();
        EXPECT_EQ(bar->Item(3)->thumbnail.pixel(3, 5), band);
        EXPECT_EQ(bar->Item(3)->thumbnail.pixel(28, 5), rest);
    }
}

} // namespace
} // namespace engine
