// The editor's dialog commands reached as a person reaches them: each menu item opens its own
// dialog, and Cancel leaves the picture as it was.
#include "engine/core/DibImage.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/DocumentCommands.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/channel.h"
#include "engine/ui/CImageObjectView.h"
#include "platform/memory.h"
#include "platform/msgbox.h"
#include "platform/ui/helpkey.h"
#include "tests/engine/dialogs/ui/editor_frame_fixture.h"
#include "tests/engine/ui/command_effects.h"
#include "tests/support/dead_buttons.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace engine {
namespace {

class MenuDialogs : public enginetest::EditorFrameFixture {
protected:
    std::vector<platform::COLORREF> pixels() const
    {
        std::vector<platform::COLORREF> all;
        if (CDibImage* image = doc->GetActiveImage())
            for (int y = 0; y < image->height; ++y)
                for (int x = 0; x < image->width; ++x)
                {
                    platform::COLORREF colour = 0;
                    image->GetPixel(x, y, &colour);
                    all.push_back(colour);
                }
        return all;
    }
};

TEST_F(MenuDialogs, EachItemOpensItsDialogAndCancelChangesNothing)
{
    OpenView(40, 30, [](CDibImage& image) {
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                image.SetPixelRGB(x, y, platform::RGB(x * 6, y * 8, 90));
    });
    const std::vector<platform::COLORREF> before = pixels();
    struct Row {
        QStringList menu;
        const char* caption;
    };
    const Row rows[] = {
        { { "&File", "&New...\tCtrl+N" }, "New Image" },
        { { "&File", "P&references", "P&references..." }, "Preferences" },
        { { "&Image", "&Resize Canvas...\tCtrl+Shift+R" }, "Resize" },
        { { "&Image", "Canvas &Size..." }, "Canvas Size" },
        { { "&Image", "Canvas & Information..." }, "Image Information and Comment" },
        { { "&Layers", "&New" }, "New Layer" },
        { { "&Layers", "&Location..." }, "Layer Location" },
        { { "&Layers", "&Style Layer", "&Fuzzy Frame..." }, "Fuzzy Border" },
        { { "&Layers", "&Style Layer", "&Neon..." }, "Neon Layer" },
        { { "&Layers", "&Create Transparency", "To&lerance..." }, "Tolerance" },
        { { "&Adjust/Enhance", "&Brightness/Contrast", "Adjust &Backlighting..." }, "Adjust Backlighting" },
        { { "&Adjust/Enhance", "&Brightness/Contrast", "&Fill Flash..." }, "Fill Flash" },
        { { "Filte&rs", "&Smooth", "&Median..." }, "Median Cut Filter" },
        { { "Filte&rs", "&Blur", "&Gaussian Blur..." }, "Gaussian Blur" },
        { { "Filte&rs", "St&ylize", "&Bump Map..." }, "Bump Map" },
        { { "Filte&rs", "St&ylize", "&Round Corners..." }, "Round Corners" },
        { { "Filte&rs", "E&ffects", "&Lighting..." }, "Lighting" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.menu.back().toStdString());
        QString shown;
        // The offscreen platform now and then loses the first click into a freshly shown menu;
        // a missing or wrong item fails both tries.
        for (int attempt = 0; attempt < 2 && shown.isEmpty(); ++attempt) {
            QApplication::processEvents();
            enginetest::ShowAndFocus(frame, doc);
            QObject waiting;
            enginetest::AnswerWhenModal(&waiting, [&shown](QDialog& dialog) {
                shown = dialog.windowTitle();
                dialog.reject();
            });
            ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, row.menu));
            for (int wait = 0; wait < 200 && shown.isEmpty(); ++wait)
                QApplication::processEvents();
        }
        EXPECT_EQ(shown.toStdString(), row.caption);
        EXPECT_TRUE(pixels() == before);
    }
}

// Every Help button of the effect dialogs, and F1 in them, says the help is not installed rather
// than doing nothing.
TEST_F(MenuDialogs, EveryHelpButtonAndF1Answers)
{
    OpenView(40, 30);
    std::vector<std::string> told;
    const platform::MessageBoxHandler previous
        = platform::SetMessageBoxHandler([&told](const std::string& text, const std::string&, unsigned) {
              told.push_back(text);
              return platform::IDOK;
          });
    const std::string expected = "Help is not installed: the help file " + GetHelpFilePath() + " was not found.";
    const struct {
        QStringList menu;
        int helpButtons; // Canvas Size has none, but answers the key
    } rows[] = {
        { { "&Image", "&Resize Canvas...\tCtrl+Shift+R" }, 1 },
        { { "&Image", "Canvas &Size..." }, 0 },
        { { "Filte&rs", "&Blur", "&Gaussian Blur..." }, 1 },
        { { "Filte&rs", "&Blur", "&Motion Blur..." }, 1 },
        { { "Filte&rs", "&Smooth", "&Smooth..." }, 1 },
        { { "Filte&rs", "&Noise", "Add &Noise..." }, 1 },
        { { "Filte&rs", "S&harp", "&Unsharp Mask...\tCtrl+Shift+U" }, 1 },
        { { "Filte&rs", "St&ylize", "&Emboss..." }, 1 },
        { { "Filte&rs", "St&ylize", "Tri&m..." }, 1 },
    };
    for (const auto& each : rows) {
        const QStringList& row = each.menu;
        SCOPED_TRACE(row.back().toStdString());
        told.clear();
        bool opened = false;
        int helpButtons = 0;
        for (int attempt = 0; attempt < 2 && !opened; ++attempt) {
            QApplication::processEvents();
            enginetest::ShowAndFocus(frame, doc);
            QObject waiting;
            enginetest::AnswerWhenModal(&waiting, [&](QDialog& dialog) {
                opened = true;
                for (QPushButton* help : dialog.findChildren<QPushButton*>("57670"))
                    if (help->isVisible()) {
                        ++helpButtons;
                        QTest::mouseClick(help, Qt::LeftButton);
                    }
                QTest::keyClick(&dialog, Qt::Key_F1);
                dialog.reject();
            });
            ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, row));
            for (int wait = 0; wait < 200 && !opened; ++wait)
                QApplication::processEvents();
        }
        ASSERT_TRUE(opened);
        EXPECT_EQ(helpButtons, each.helpButtons);
        ASSERT_EQ(told.size(), std::size_t(each.helpButtons + 1)) << "the Help button and F1 each answer";
        for (const std::string& text : told)
            EXPECT_EQ(text.substr(0, expected.size()), expected);
    }

    // The Frame dialog stays open beside the picture.
    told.clear();
    enginetest::ShowAndFocus(frame, doc);
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "Filte&rs", "St&ylize", "&Frame..." }));
    QApplication::processEvents();
    QDialog* frameDialog = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible() && dialog->windowTitle() == "Frame")
            frameDialog = dialog;
    ASSERT_NE(frameDialog, nullptr);
    QPushButton* frameHelp = frameDialog->findChild<QPushButton*>("57670");
    ASSERT_NE(frameHelp, nullptr);
    QTest::mouseClick(frameHelp, Qt::LeftButton);
    QTest::keyClick(frameDialog, Qt::Key_F1);
    frameDialog->reject();
    ASSERT_EQ(told.size(), 2u);

    // The Help menu's Contents answers the same way.
    told.clear();
    enginetest::ShowAndFocus(frame, doc);
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Help", "&Contents\tF1" }));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].substr(0, expected.size()), expected);
    platform::SetMessageBoxHandler(previous);
}

// A change of the canvas through its dialogs (Canvas Size, Trim) gives the editing view the
// scroll range of the new canvas at once, without a zoom or a resize of the window.
TEST_F(MenuDialogs, TheScrollRangeFollowsTheCanvas)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageObjectView* view = OpenView(400, 300, [](CDibImage& image) {
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                image.SetPixelRGB(x, y, x >= 50 && x < 350 && y >= 40 && y < 260 ? platform::RGB(200, 30, 30)
                                                                                 : platform::RGB(255, 255, 255));
    });
    const double scale = view->m_fScale;
    const auto expectRange = [&](int width, int height) {
        EXPECT_EQ(view->GetTotalSize(), QSize(int(width * scale), int(height * scale)));
    };
    expectRange(400, 300);
    const auto run = [&](const QStringList& menu, const std::function<void(QDialog&)>& answer) {
        bool answered = false;
        for (int attempt = 0; attempt < 2 && !answered; ++attempt) {
            QApplication::processEvents();
            enginetest::ShowAndFocus(frame, doc);
            QObject waiting;
            enginetest::AnswerWhenModal(&waiting, [&](QDialog& dialog) {
                answered = true;
                answer(dialog);
            });
            ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, menu));
            for (int wait = 0; wait < 200 && !answered; ++wait)
                QApplication::processEvents();
        }
        ASSERT_TRUE(answered);
        QApplication::processEvents();
    };
    run({ "&Image", "Canvas &Size..." }, [](QDialog& dialog) {
        for (const auto& [id, typed] : { std::pair { "1386", "600" }, std::pair { "1307", "500" } }) {
            QLineEdit* edit = dialog.findChild<QLineEdit*>(id);
            edit->selectAll();
            QTest::keyClicks(edit, typed);
        }
        dialog.accept();
    });
    ASSERT_EQ(doc->canvasWidth, 600);
    expectRange(600, 500);
    run({ "Filte&rs", "St&ylize", "Tri&m..." }, [](QDialog& dialog) { dialog.accept(); });
    ASSERT_EQ(doc->canvasWidth, 300);
    ASSERT_EQ(doc->canvasHeight, 220);
    expectRange(300, 220);
    // Undo gives the canvas back, and the range with it.
    enginetest::ShowAndFocus(frame, doc);
    ASSERT_TRUE(frame->RouteCommand(57643));
    QApplication::processEvents();
    ASSERT_EQ(doc->canvasWidth, 600);
    expectRange(600, 500);
}

TEST_F(MenuDialogs, PhotoPrintOpensOnceForTheOpenDocuments)
{
    OpenView(40, 30);
    const auto shownPrintWindows = [] {
        int count = 0;
        for (QWidget* each : QApplication::topLevelWidgets())
            count += each->objectName() == "386" && each->isVisible() ? 1 : 0;
        return count;
    };
    for (int time = 0; time < 2; ++time) {
        enginetest::ShowAndFocus(frame, doc);
        // While the window is open the item is greyed: no second window.
        EXPECT_EQ(enginetest::ChooseFromMenuBar(frame, { "&File", "P&hoto Print..." }), time == 0);
        QApplication::processEvents();
        EXPECT_EQ(shownPrintWindows(), 1) << "a second choice opens no second window";
    }
    for (QWidget* each : QApplication::topLevelWidgets())
        if (each->objectName() == "386") {
            EXPECT_EQ(each->windowTitle(), "Photo Print");
            EXPECT_EQ(each->findChild<QLabel*>("1511")->text(), "Page 1 of 1");
            each->close();
        }
}

} // namespace
} // namespace engine

namespace engine {
namespace {

// Every command the editing view has, sent through the frame's own road with the view focused, is
// answered by an update handler.
TEST_F(MenuDialogs, EveryCommandOfTheEditingViewIsAnswered)
{
    OpenView(60, 40);
    enginetest::ShowAndFocus(frame, doc);
    const unsigned commands[] = { 8654, 8655, 8657, 8661, 8663, 8664, 8666, 8667, 8696, 8698, 8700, 8704, 8705, 8729, 8732, 8733, 8734, 8735, 8757, 8764, 8769, 8777, 8778, 8787, 8795, 8796, 8815, 8816, 8830, 8857, 8876, 10803, 10804, 10806, 10855, 10857, 10860, 10866, 10869, 10870, 10872, 10879, 10884, 10885, 10899, 10900, 10902, 10903, 10904, 10905, 10906, 11002, 11003, 30245, 32856, 42802, 42804, 42805, 42806, 42807, 42808, 42809, 42810, 42811, 42812, 42813, 42814, 42815, 42816, 42817, 42818, 42819, 42885, 42886, 42887, 42888, 42889, 42890, 42891, 42892, 42893, 42894, 42895, 42896, 42897, 42898, 42899, 42900, 42982, 42986, 43049, 43050, 43051, 43052, 43637, 43638, 43640, 43642, 43643, 43644, 43645, 43646, 43647, 43648, 43649, 43679, 43693, 43714, 43737, 43798, 43822, 43824, 43825, 43827 };
    std::vector<unsigned> unanswered;
    for (unsigned id : commands) {
        CCmdUI ui;
        if (!frame->RouteUpdate(id, ui))
            unanswered.push_back(id);
    }
    EXPECT_TRUE(unanswered.empty()) << ::testing::PrintToString(unanswered);
}

// What the editing view's document and the view itself show: canvas, layers with their pixels
// and places, the selection, undo and redo, guides, the view's tool, zoom, scroll and switches,
// and the colours.
std::string EditingState(CImageDoc* doc, CImageObjectView* view)
{
    std::ostringstream out;
    out << doc->canvasWidth << 'x' << doc->canvasHeight << " undo " << doc->undoRecords().size() << " redo "
        << doc->redoRecords().size() << " modified " << doc->IsModified() << " channels " << doc->savedChannels.size()
        << ';';
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const auto addImage = [&hash](const CDibImage* image) {
        if (!image || !image->dib)
            return;
        if (const void* bits = platform::GlobalLock(image->dib)) {
            hash.addData(QByteArrayView(static_cast<const char*>(bits), qsizetype(platform::GlobalSize(image->dib))));
            platform::GlobalUnlock(image->dib);
        }
        if (image->alpha)
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(image->alpha), qsizetype(image->alphaSize)));
    };
    for (CSprite* layer : doc->layers.layers) {
        const POINT at = layer->GetPosition();
        out << "layer " << at.x << ',' << at.y << ' ' << layer->opacity << ' ' << layer->paintMode << ' '
            << layer->linked << layer->locked << layer->lockTransparency << ' ' << layer->name
            << (layer == doc->activeLayer ? " active" : "") << (layer == doc->floatingLayer ? " floating" : "") << ';';
        addImage(layer->image);
    }
    if (CChannel* mask = doc->selection)
        for (int y = 0; y < mask->Height(); ++y)
            for (int x = 0; x < mask->Width(); ++x)
                hash.addData(QByteArray(1, char(mask->Value(x, y))));
    out << "pixels " << hash.result().toHex().toStdString() << ';';
    for (const CImageDoc::Guide* guide : doc->guides)
        out << "guide " << guide->orientation << ' ' << guide->position << ';';
    if (!view)
        return out.str() + "the editing view gave way to another";
    out << "tool " << view->m_nTool << " zoom " << view->m_fScale << " scroll " << view->m_ptScroll.x << ','
        << view->m_ptScroll.y << " guides " << view->m_bShowGuides << view->m_bSnapToGuides << " grid "
        << view->m_bShowGrid << " cursor " << int(view->cursor().shape()) << ';';
    out << "colours " << GetEngineSettings().foregroundColor << ' ' << GetEngineSettings().backgroundColor;
    return out.str();
}

// The same commands and every key of the frame, each sent through the frame to a fresh picture
// with a selection, zoomed in and scrolled to its middle: each enabled one changes something a
// person sees (the document, the view, a check mark, a window's real shown size, the clipboard)
// or shows a window or a message.
TEST_F(MenuDialogs, EveryEnabledCommandAndKeyOfTheEditingViewChangesSomething)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    const std::vector<unsigned> commands = { 8654, 8655, 8657, 8661, 8663, 8664, 8666, 8667, 8696, 8698, 8700, 8704,
        8705, 8729, 8732, 8733, 8734, 8735, 8757, 8764, 8769, 8777, 8778, 8787, 8795, 8796, 8815, 8816, 8830, 8857,
        8876, 10803, 10804, 10806, 10855, 10857, 10860, 10866, 10869, 10870, 10872, 10879, 10884, 10885, 10899, 10900,
        10902, 10903, 10904, 10905, 10906, 11002, 11003, 30245, 32856, 42802, 42804, 42805, 42806, 42807, 42808, 42809,
        42810, 42811, 42812, 42813, 42814, 42815, 42816, 42817, 42818, 42819, 42885, 42886, 42887, 42888, 42889, 42890,
        42891, 42892, 42893, 42894, 42895, 42896, 42897, 42898, 42899, 42900, 42982, 42986, 43049, 43050, 43051, 43052,
        43637, 43638, 43640, 43642, 43643, 43644, 43645, 43646, 43647, 43648, 43649, 43679, 43693, 43714, 43737, 43798,
        43822, 43824, 43825, 43827 };
    // Each with the reason it may change nothing on this picture.
    const std::map<std::string, std::string> allowed = {
        { "command 43646", "the rectangle marquee is the tool a new picture starts with" },
        { "key Shift+R", "the rectangle marquee is the tool a new picture starts with" },
        { "key Ctrl+Shift+M", "Maximize Image: the picture's window is maximised already" },
    };
    // A command may close the document or put another view in the editing view's place.
    QPointer<CImageObjectView> view;
    QPointer<QWidget> shownFrame;
    const auto prepare = [&] {
        if (shownFrame) {
            doc->SetModifiedFlag(false);
            TheEngineApp()->CloseDocument(doc);
        }
        view = OpenView(240, 160, [](CDibImage& image) {
            for (int y = 0; y < 160; ++y)
                for (int x = 0; x < 240; ++x)
                    image.SetPixelRGB(x, y, platform::RGB(x, y, (x * y) & 255));
        });
        shownFrame = static_cast<CDockChildWnd*>(doc->frame);
        view->SetZoom(8.0f);
        view->SelectRectangle(40, 30, 100, 80, kChannelReplace);
        view->ScrollToPosition(POINT { 600, 400 });
        enginetest::ShowAndFocus(frame, doc);
    };
    std::vector<enginetest::Stroke> strokes;
    prepare();
    // Each command from its menu item, bar button or key, as a person sends it.
    std::vector<std::string> roadless;
    for (unsigned id : commands) {
        std::string road;
        std::function<void()> send = enginetest::PersonsRoad(*frame, id, &road);
        if (!send) {
            // Still walked, through the frame's routing as a panel's button sends it.
            roadless.push_back(std::to_string(id));
            send = [this, id] { frame->RouteCommand(id); };
        }
        strokes.push_back({ "command " + std::to_string(id), id, send });
    }
    std::cout << "[ walked ] commands the frame offers on no menu, bar or key (routed): "
              << ::testing::PrintToString(roadless) << std::endl;
    for (QShortcut* key : frame->findChildren<QShortcut*>())
        if (key->isEnabled() && key->property("command").isValid()) {
            const QKeyCombination combination = key->key()[0];
            strokes.push_back(
                { "key " + key->key().toString().toStdString(), key->property("command").toUInt(), [combination] {
                     if (QWidget* focus = QApplication::focusWidget())
                         QTest::keyClick(focus, combination.key(), combination.keyboardModifiers());
                 } });
        }
    int sent = 0;
    const std::vector<std::string> idle = enginetest::StrokesWithoutEffect(
        *frame, commands, strokes, prepare,
        [&] { return shownFrame ? EditingState(doc, view.data()) : std::string("the document closed"); }, allowed,
        &sent);
    std::cout << "[ walked ] " << sent << " of " << strokes.size() << " commands and keys sent" << std::endl;
    EXPECT_GE(sent, 100);
    EXPECT_TRUE(idle.empty()) << ::testing::PrintToString(idle);
}

// Every menu item that names a key: the frame's key of that name sends the item's own command,
// so that the key reaches the same handler as the item.
TEST_F(MenuDialogs, EveryKeyAMenuItemNamesSendsThatItemsCommand)
{
    OpenView(60, 40);
    std::map<QString, unsigned> keys; // the document's keys, as they read
    for (QShortcut* key : frame->findChildren<QShortcut*>())
        if (key->isEnabled() && key->property("command").isValid())
            keys[key->key().toString()] = key->property("command").toUInt();
    std::vector<std::string> wrong;
    int named = 0;
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (QMenu* sub = action->menu()) {
                walk(sub);
                continue;
            }
            const qsizetype tab = action->text().indexOf('\t');
            const unsigned id = action->data().toUInt();
            if (tab < 0 || id == 0)
                continue;
            const QString key = QKeySequence::fromString(action->text().mid(tab + 1)).toString();
            ++named;
            const auto found = keys.find(key);
            // F1 is the framework's Help command, which the frame runs as the Help menu's
            // Contents. Ctrl+P is the views' own print command (its only road), while File >
            // Print names it for the document's Print sheet: left as the key table has it.
            const bool sameRoad = found != keys.end()
                && ((id == 57670 && found->second == 57666) || (id == 41092 && found->second == 57607));
            if (!sameRoad && (found == keys.end() || found->second != id))
                wrong.push_back(action->text().toStdString() + " -> "
                    + (found == keys.end() ? std::string("no key") : std::to_string(found->second)));
        }
    };
    for (QAction* top : frame->menuBar()->actions())
        if (QMenu* menu = top->menu())
            walk(menu);
    EXPECT_GE(named, 30);
    EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}

// Every window the editor shows: each dialog its menus open (the items that end in "..."), found
// as it runs, however deep it opens, or beside the picture; every side panel of the frame; and the
// frame itself. Each is handed to look while it shows, then closed; the captions are returned.
std::vector<std::string> WalkEveryEditorWindow(
    CMainFrame* frame, CImageDoc* doc, const std::function<void(QWidget&)>& look)
{
    std::vector<std::string> opened;
    std::set<QWidget*> seen;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (seen.insert(modal).second && !modal->inherits("QFileDialog") && !modal->inherits("QMessageBox")
            && !modal->inherits("QPrintDialog") && !modal->inherits("QColorDialog")) {
            opened.push_back(modal->windowTitle().toStdString());
            look(*modal);
        }
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    watch.start();
    const QWidgetList topsBefore = QApplication::topLevelWidgets();
    const QSet<QWidget*> windowsBefore(topsBefore.begin(), topsBefore.end());
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (QMenu* sub = action->menu()) {
                walk(sub);
                continue;
            }
            const unsigned id = action->data().toUInt();
            if (!action->text().contains("...") || id == 0)
                continue;
            enginetest::ShowAndFocus(frame, doc);
            frame->UpdateCommandUI(id);
            if (!action->isEnabled())
                continue;
            action->trigger();
            for (int settle = 0; settle < 3; ++settle)
                QApplication::processEvents();
            // A window that stays open beside the picture is looked at and closed too.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && !windowsBefore.contains(top) && top != frame && seen.insert(top).second
                    && !qobject_cast<QMenu*>(top)) {
                    opened.push_back(top->windowTitle().toStdString());
                    look(*top);
                    top->close();
                }
        }
    };
    for (QAction* top : frame->menuBar()->actions())
        if (QMenu* menu = top->menu())
            walk(menu);
    watch.stop();
    // The frame's own bars and every side panel it shows.
    for (int kind = 0; kind < kPanelCount; ++kind)
        if (QWidget* panel = frame->EnsurePanelWindow(kind)) {
            panel->show();
            QApplication::processEvents();
            if (panel->windowTitle().isEmpty())
                panel->setWindowTitle(QString("panel %1").arg(kind));
            opened.push_back(panel->windowTitle().toStdString());
            look(*panel);
        }
    enginetest::ShowAndFocus(frame, doc);
    opened.push_back(frame->windowTitle().toStdString());
    look(*frame);
    std::string list;
    for (const std::string& each : opened)
        list += each + "; ";
    std::cout << "[ walked ] " << opened.size() << " windows: " << list << std::endl;
    return opened;
}

// Every button of every window the editor shows reaches its handler: none is connected to nothing.
TEST_F(MenuDialogs, EveryButtonOfEveryMenuDialogReachesItsHandler)
{
    OpenView(60, 40);
    std::vector<std::string> dead;
    const auto previous = platform::SetMessageBoxHandler([](const std::string&, const std::string&, unsigned flags) {
        return platform::DefaultMessageBoxAnswer(flags);
    });
    const std::vector<std::string> opened = WalkEveryEditorWindow(frame, doc, [&dead](QWidget& window) {
        for (const std::string& each : testsupport::DeadButtons(window))
            dead.push_back(each);
    });
    platform::SetMessageBoxHandler(previous);
    EXPECT_GE(opened.size(), 20u);
    EXPECT_TRUE(dead.empty()) << ::testing::PrintToString(dead);
}

// F1 in every window the editor shows, and every Help button in it, gives the editor's one help
// answer: with no help file installed, the message that says so, once.
TEST_F(MenuDialogs, F1AndEveryHelpButtonAnswerInEveryEditorWindow)
{
    OpenView(60, 40);
    std::vector<std::string> told, silent;
    const auto previous
        = platform::SetMessageBoxHandler([&told](const std::string& text, const std::string&, unsigned flags) {
              told.push_back(text);
              return platform::DefaultMessageBoxAnswer(flags);
          });
    const std::string expected = "Help is not installed: the help file " + GetHelpFilePath() + " was not found.";
    auto answered = [&] { return told.size() == 1 && told[0].rfind(expected, 0) == 0; };
    auto look = [&](QWidget& window) {
        const std::string name = window.windowTitle().toStdString();
        told.clear();
        QWidget* target = window.focusWidget() ? window.focusWidget() : &window;
        QTest::keyClick(target, Qt::Key_F1);
        if (!answered())
            silent.push_back(name + ": F1");
        for (QAbstractButton* help : window.findChildren<QAbstractButton*>(QString::number(platform::kHelpButtonId))) {
            if (help->window() != &window || !help->isVisible() || !help->isEnabled())
                continue;
            told.clear();
            help->click();
            if (!answered())
                silent.push_back(name + ": Help button");
        }
    };
    std::vector<std::string> opened = WalkEveryEditorWindow(frame, doc, look);
    // The windows of the optimize mode: its Convert and Optimize window and the Color Table.
    const QWidgetList before = QApplication::topLevelWidgets();
    DocumentCommandTarget(*doc).OnCommand(10846);
    // A 16-colour GIF preview gives the Color Table its palette.
    OptimizeSettings& optimize = *doc->optimize;
    optimize.format = kOptimizeGif;
    optimize.indexMode = 1;
    optimize.colorCount = 16;
    optimize.UpdateBitDepth();
    ASSERT_FALSE(doc->SaveOptimizedPreviewFile(true).empty());
    DocumentCommandTarget(*doc).OnCommand(43687);
    QApplication::processEvents();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && !before.contains(top) && !qobject_cast<QMenu*>(top)) {
            opened.push_back(top->windowTitle().toStdString());
            look(*top);
        }
    EXPECT_TRUE(std::find(opened.begin(), opened.end(), "Color Table") != opened.end())
        << ::testing::PrintToString(opened);
    platform::SetMessageBoxHandler(previous);
    EXPECT_GE(opened.size(), 20u);
    EXPECT_TRUE(silent.empty()) << ::testing::PrintToString(silent);
}

} // namespace
} // namespace engine
