// A picture closed, asked about at the session's end or auto-saved while an adjustment previews
// on it: the adjustment ends first, an open dialog as its Cancel and a pending dark-room move
// committed, so that no file holds a preview the picture then takes back and no move is thrown
// away without the question.
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/browser/ui/BrowserShellCommands.h"
#include "engine/browser/ui/CBrowserBars.h"
#include "engine/core/FileTypes.h"
#include "engine/dialogs/document/DarkRoomAdjustments.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/DocTemplate.h"
#include "engine/document/SaveFormats.h"
#include "engine/pixel/tools.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CTrayIcon.h"
#include "engine/ui/EngineWindows.h"
#include "platform/msgbox.h"
#include "tests/engine/ui/adjustments_in_progress.h"
#include "tests/engine/ui/close_roads.h"
#include "tests/engine/ui/command_roads.h"
#include "tests/engine/ui/command_effects.h"
#include "tests/engine/ui/focused_document.h"
#include "tests/engine/ui/nested_loops.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/support/window_waits.h"

#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QTest>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace engine {
namespace {

using Pixels = std::vector<platform::COLORREF>;

Pixels pixelsOf(const CDibImage& image)
{
    Pixels pixels;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            platform::COLORREF c = 0;
            image.GetPixelRGB(x, y, &c);
            pixels.push_back(c);
        }
    return pixels;
}

// The pixels of a picture file as an independent reader sees them.
Pixels filePixels(const fs::path& path)
{
    const QImage image(QString::fromStdString(path.string()));
    Pixels pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            pixels.push_back(platform::RGB(qRed(c), qGreen(c), qBlue(c)));
        }
    return pixels;
}

class UnderAdjustment : public enginetest::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // A folder of each test's own: ctest runs them side by side.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        folder = fs::path(TESS_BUILD_DIR) / "close_under_adjustment_test" / name;
        fs::remove_all(folder);
        fs::create_directories(folder);
        SetFileDialogProvider(&dialog_);
        trayBefore_ = CTrayIcon::trayAvailable();
        CTrayIcon::trayAvailable() = [] { return true; };
        StartFrame();
    }
    void TearDown() override
    {
        platform::SetMessageBoxHandler([](const std::string&, const std::string&, unsigned) { return platform::IDNO; });
        if (TheEngineApp())
            TheDarkRoom().Undo();
        ActiveToolFree();
        CTrayIcon::trayAvailable() = trayBefore_;
        StopEngineWithWindows();
        SetFileDialogProvider(nullptr);
        fs::remove_all(folder);
        UiFixture::TearDown();
    }
    void StartFrame()
    {
        frame = enginetest::StartEditorFrame();
        ASSERT_NE(frame, nullptr);
        // The undo settings a person starts with: no steps kept.
        GetEngineSettings().undoMode = 1;
        GetEngineSettings().undoLevels = 0;
        enginetest::ShowFrame(frame);
    }
    // A copy of a 24-bit picture opened through File > Open.
    CImageDoc* Open(const std::string& name)
    {
        const fs::path path = folder / name;
        fs::copy_file(fs::path(TESS_TEST_DATA) / "imagefiles/bmp24.bmp", path, fs::copy_options::overwrite_existing);
        dialog_.next = path.string();
        EXPECT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&File", "&Open...\tCtrl+O" }));
        CImageDoc* doc = TheEngineApp()->FindOpenDocument(path.string());
        EXPECT_NE(doc, nullptr);
        if (doc)
            enginetest::ShowAndFocus(frame, doc);
        return doc;
    }
    // Adjust > Adjust > Invert: the picture changed by a command of its own.
    void Invert(CImageDoc* doc)
    {
        EXPECT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Adjust/Enhance", "A&djust", "&Invert" }));
        EXPECT_TRUE(doc->IsModified());
    }
    // Levels left previewing on the picture, its window then active again.
    QDialog* OpenLevelsPreviewing(CImageDoc* doc)
    {
        QDialog* dialog = enginetest::OpenLevelsPreviewing(frame);
        enginetest::ShowAndFocus(frame, doc);
        return dialog;
    }
    // A Darkroom move left pending on the picture, its window then active again.
    void MoveBrightness(CImageDoc* doc)
    {
        enginetest::RaiseDarkroomBrightness(frame);
        enginetest::ShowAndFocus(frame, doc);
    }
    // Answers every question with the answers in turn (the last one again after them), counting.
    void Answer(std::vector<int> answers)
    {
        questions = 0;
        platform::SetMessageBoxHandler([this, answers](const std::string& text, const std::string&, unsigned) {
            EXPECT_EQ(text, "The file is modified.  Do you want to save it first?");
            const int answer = answers[std::min<std::size_t>(questions, answers.size() - 1)];
            ++questions;
            return answer;
        });
    }

    fs::path folder;
    CMainFrame* frame = nullptr;
    int questions = 0;
    enginetest::OpenAnswer dialog_;
    std::function<bool()> trayBefore_;
};

// One road that asks about the picture: a close road of the editor, or the session's end.
struct AskingRoad {
    std::string name;
    bool closes;
    std::function<void(CMainFrame*)> run;
};

std::vector<AskingRoad> everyAskingRoad()
{
    std::vector<AskingRoad> roads;
    for (const enginetest::CloseRoad& road : enginetest::EveryCloseRoad())
        roads.push_back({ road.name, true, road.close });
    // The desktop's session manager lets the editor ask; nothing closes.
    roads.push_back({ "the session's end", false, [](CMainFrame*) {
                         AnswerSessionEnd({ [] { return true; }, [] {}, [] { ADD_FAILURE() << "logout called off"; } });
                     } });
    return roads;
}

class EveryAskingRoad : public UnderAdjustment, public ::testing::WithParamInterface<int> {
protected:
    AskingRoad road = everyAskingRoad()[static_cast<std::size_t>(GetParam())];
};

// Levels open over an edited picture, Yes: the file holds the edit, not Levels' preview, and the
// dialog is gone. A Darkroom move pending on an unchanged picture: the question comes (the move
// is the person's work), and Yes writes the picture with the move.
TEST_P(EveryAskingRoad, TheAdjustmentEndsBeforeTheQuestionAndTheFileHoldsConfirmedWork)
{
    SCOPED_TRACE(road.name);
    {
        SCOPED_TRACE("Levels open");
        CImageDoc* doc = Open("levels.bmp");
        ASSERT_NE(doc, nullptr);
        Invert(doc);
        const Pixels confirmed = pixelsOf(*doc->GetActiveImage());
        QPointer<QDialog> levels = OpenLevelsPreviewing(doc);
        ASSERT_TRUE(levels);
        ASSERT_NE(pixelsOf(*doc->GetActiveImage()), confirmed) << "Levels previews";
        EXPECT_TRUE(doc->IsModified());
        Answer({ platform::IDYES });
        road.run(frame);
        QApplication::processEvents();
        EXPECT_EQ(questions, 1);
        EXPECT_EQ(filePixels(folder / "levels.bmp"), confirmed) << "the file holds Levels' preview";
        EXPECT_TRUE(!levels || !levels->isVisible()) << "the dialog stays open";
        CImageDoc* open = TheEngineApp()->FindOpenDocument((folder / "levels.bmp").string());
        EXPECT_EQ(open == nullptr, road.closes);
        if (open) {
            EXPECT_FALSE(open->IsModified());
            EXPECT_EQ(pixelsOf(*open->GetActiveImage()), confirmed);
        }
    }
    if (road.closes) {
        // The main window closed with the picture: the editor as a person opens it again.
        StopEngineWithWindows();
        StartFrame();
    }
    {
        SCOPED_TRACE("a Darkroom move pending");
        CImageDoc* doc = Open("moved.bmp");
        ASSERT_NE(doc, nullptr);
        const Pixels original = pixelsOf(*doc->GetActiveImage());
        MoveBrightness(doc);
        const Pixels moved = pixelsOf(*doc->GetActiveImage());
        ASSERT_NE(moved, original);
        Answer({ platform::IDYES });
        road.run(frame);
        QApplication::processEvents();
        EXPECT_EQ(questions, 1) << "the move is thrown away unasked";
        EXPECT_EQ(filePixels(folder / "moved.bmp"), moved);
        EXPECT_EQ(TheDarkRoom().active, kDarkRoomNone);
        CImageDoc* open = TheEngineApp()->FindOpenDocument((folder / "moved.bmp").string());
        EXPECT_EQ(open == nullptr, road.closes);
        if (open) {
            EXPECT_FALSE(open->IsModified());
            EXPECT_EQ(pixelsOf(*open->GetActiveImage()), moved);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, EveryAskingRoad, ::testing::Range(0, static_cast<int>(everyAskingRoad().size())),
    [](const ::testing::TestParamInfo<int>& info) {
        const std::string road = everyAskingRoad()[static_cast<std::size_t>(info.param)].name;
        std::string name;
        for (char c : road)
            if (std::isalnum(static_cast<unsigned char>(c)))
                name += c;
        return name;
    });

// The main window's close button with two edited pictures and a Darkroom move pending on the
// first: Yes for it, then Cancel for the second. The first stays open (the close was called off) with
// its file and its pixels alike, reading as saved, and no move is left to take back.
TEST_F(UnderAdjustment, FrameCloseYesThenCancelLeavesNoPictureReadingSavedOverAPreview)
{
    CImageDoc* first = Open("first.bmp");
    CImageDoc* second = Open("second.bmp");
    ASSERT_TRUE(first && second);
    enginetest::ShowAndFocus(frame, second);
    Invert(second);
    enginetest::ShowAndFocus(frame, first);
    Invert(first);
    MoveBrightness(first);
    const Pixels moved = pixelsOf(*first->GetActiveImage());
    Answer({ platform::IDYES, platform::IDCANCEL });
    frame->windowHandle()->close();
    QApplication::processEvents();
    EXPECT_EQ(questions, 2);
    EXPECT_TRUE(frame->isVisible());
    ASSERT_EQ(TheEngineApp()->docTemplate()->documents().size(), 2u);
    EXPECT_EQ(filePixels(folder / "first.bmp"), moved);
    EXPECT_FALSE(first->IsModified());
    EXPECT_TRUE(second->IsModified());
    // The Darkroom's Undo takes back nothing behind the saved picture's back.
    CDarkRoomBar* bar = EnsureDarkRoomBar(*frame);
    if (bar->undoButton->isEnabled())
        QTest::mouseClick(bar->undoButton, Qt::LeftButton);
    EXPECT_EQ(pixelsOf(*first->GetActiveImage()), moved);
    EXPECT_EQ(filePixels(folder / "first.bmp"), pixelsOf(*first->GetActiveImage()));
}

// The auto-save timer fires while Levels previews: the file it writes holds the picture without
// the preview, which the dialog's Cancel would take back, and the dialog is gone.
TEST_F(UnderAdjustment, AutoSaveUnderAnOpenDialogWritesNoPreview)
{
    CImageDoc* doc = Open("saved.bmp");
    ASSERT_NE(doc, nullptr);
    Invert(doc);
    const Pixels confirmed = pixelsOf(*doc->GetActiveImage());
    QPointer<QDialog> levels = OpenLevelsPreviewing(doc);
    ASSERT_TRUE(levels);
    ASSERT_NE(pixelsOf(*doc->GetActiveImage()), confirmed);
    // Auto Save on, as the preferences set it; its shortest period is a minute, so the running
    // timer is made to fire at once.
    GetEngineSettings().autoSave = 1;
    CImageObjectView::AutoSaveSettingsChanged();
    auto& timer = const_cast<QTimer&>(static_cast<CDockChildWnd*>(doc->frame)->view()->autoSaveTimer());
    ASSERT_TRUE(timer.isActive());
    const std::string target = doc->AutoSavePath();
    fs::remove(target);
    timer.start(1);
    EXPECT_TRUE(testwait::Until([&] { return fs::exists(target); }));
    GetEngineSettings().autoSave = 0;
    CImageObjectView::AutoSaveSettingsChanged();

    CImageDoc saved;
    saved.fileType = kFileTypeOwn;
    ASSERT_TRUE(saved.OnOpenDocument(target));
    ASSERT_NE(saved.GetActiveImage(), nullptr);
    EXPECT_EQ(pixelsOf(*saved.GetActiveImage()), confirmed) << "the auto-save holds Levels' preview";
    EXPECT_TRUE(!levels || !levels->isVisible());
    EXPECT_EQ(pixelsOf(*doc->GetActiveImage()), confirmed);
    fs::remove(target);
}

// Preferences, opened from the File menu, holds no picture: the auto-save turn of the picture
// open behind it writes the picture and leaves Preferences open with the person's edits, and
// its OK afterwards keeps them.
TEST_F(UnderAdjustment, PreferencesStaysOpenWithItsEditsAcrossAnAutoSaveTurn)
{
    CImageDoc* doc = Open("saved.bmp");
    ASSERT_NE(doc, nullptr);
    Invert(doc);
    const int clearHistory = GetEngineSettings().clearHistory;
    const std::string target = doc->AutoSavePath();
    fs::remove(target);
    bool opened = false, written = false;
    testwait::WhenModal([&](QWidget& modal) {
        opened = true;
        QPointer<QWidget> sheet = &modal;
        auto* box = modal.findChild<QCheckBox*>(QStringLiteral("1351"));
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(5, box->height() / 2));
        ASSERT_NE(box->isChecked(), clearHistory != 0);
        // Auto Save on, its running timer made to fire at once.
        GetEngineSettings().autoSave = 1;
        CImageObjectView::AutoSaveSettingsChanged();
        auto& timer = const_cast<QTimer&>(static_cast<CDockChildWnd*>(doc->frame)->view()->autoSaveTimer());
        timer.start(1);
        written = testwait::Until([&] { return fs::exists(target); });
        GetEngineSettings().autoSave = 0;
        CImageObjectView::AutoSaveSettingsChanged();
        EXPECT_TRUE(sheet && sheet->isVisible()) << "the auto-save turn closed Preferences";
        if (!sheet || !sheet->isVisible())
            return;
        EXPECT_NE(box->isChecked(), clearHistory != 0) << "the edit was lost";
        QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    });
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&File", "P&references", "P&references..." }));
    ASSERT_TRUE(opened);
    EXPECT_TRUE(written) << "the auto-save turn wrote nothing";
    EXPECT_NE(GetEngineSettings().clearHistory, clearHistory) << "the OK after the turn kept nothing";
    GetEngineSettings().clearHistory = clearHistory;
    fs::remove(target);
}

// The roads that end an adjustment from outside its dialog, while the dialog is open; the nested
// loops' walk adds the picture's close, the browser's shown folder removed, and no road at all
// (the count of the loops the walk reaches).
enum class EndingRoad { Reload, AutoSave, SessionEndYes, SessionEndNo, Close, FolderRemoved, None };

const char* nameOf(EndingRoad road)
{
    switch (road) {
    case EndingRoad::Reload:
        return "Reload";
    case EndingRoad::AutoSave:
        return "AutoSave";
    case EndingRoad::SessionEndYes:
        return "SessionEndYes";
    case EndingRoad::Close:
        return "Close";
    case EndingRoad::FolderRemoved:
        return "FolderRemoved";
    case EndingRoad::None:
        return "None";
    case EndingRoad::SessionEndNo:
        break;
    }
    return "SessionEndNo";
}

// The walk's roads are dealt out round the slices, so that each ctest entry stays short.
constexpr int kSlices = 8;

// Every road a person has to a command of the frame (its menu bar, the toolbar buttons and keys of
// no menu item, the picture's menu and the browser list's menu), each in turn: while the dialog it
// opens is open, one road that ends adjustments comes (the picture's file written anew by another
// program with Auto Reload on, the auto-save timer, the session's end answered Yes or No), then
// every dialog still shown is answered OK as a person would. A dialog that holds the picture ends
// as its Cancel: whatever the road writes or reads is the picture's confirmed work, nothing is
// left holding the picture, and the later OK changes nothing. A dialog that holds no picture
// (Preferences, About, a file picker) stays open across the road, and its later OK is answered as
// any other; one that stays open must neither preview on the picture, hold its record nor change
// it at its OK. A read of a freed layer or the loud check stops the walk. Each dialog found is
// listed with what it was seen to hold while open.
class EveryDialog : public UnderAdjustment, public ::testing::WithParamInterface<std::tuple<EndingRoad, int>> {
protected:
    void TearDown() override
    {
        CImageObjectView::ContextMenuRunner() = nullptr;
        SetMenuTracker({});
        UnderAdjustment::TearDown();
    }

    // The roads of every command found from the frame with the walk's picture open, those of the
    // browser list's menu last (the browser is shown for them alone).
    std::vector<enginetest::CommandRoad> everyRoad()
    {
        CImageDoc* doc = Open("walk.bmp");
        if (!doc)
            return {};
        CImageObjectView::ContextMenuRunner() = [](QMenu&, QPoint) {};
        SetMenuTracker([](QMenu&, const QPoint&) -> QAction* { return nullptr; });
        std::vector<enginetest::CommandRoad> roads;
        const auto add = [&roads](std::vector<enginetest::CommandRoad> more) {
            for (enginetest::CommandRoad& road : more)
                if (!enginetest::EndsTheProgram(road.command))
                    roads.push_back(std::move(road));
        };
        for (std::size_t top = 0; top < enginetest::MenuBarItems(*frame).size(); ++top)
            add(enginetest::MenuRoads(*frame, top));
        add(enginetest::ButtonRoads(*frame));
        add(enginetest::KeyRoads(*frame));
        add(enginetest::PictureMenuRoads(*static_cast<CDockChildWnd*>(doc->frame)->view(),
            [this] { return current ? static_cast<CDockChildWnd*>(current->frame)->view() : nullptr; }));
        enginetest::ShowBrowser(*frame, browserFolder());
        add(enginetest::BrowserMenuRoads(
            enginetest::BrowserList(*frame), [this] { return enginetest::BrowserList(*frame); }));
        // Hidden again: the other roads run as a person who never opened it finds them.
        if (auto* bar = frame->findChild<CPeltoListView*>(); bar && bar->isVisible())
            frame->RouteCommand(43385);
        QApplication::processEvents();
        doc->SetModifiedFlag(false);
        TheEngineApp()->CloseDocument(doc);
        return roads;
    }
    QString browserFolder()
    {
        const fs::path browser = folder / "browser";
        fs::create_directories(browser);
        return QString::fromStdString(browser.string());
    }

    // What a dialog was seen to do on the picture while open, before any road came.
    struct Held {
        bool modeless = false;
        bool previews = false; // the picture differs from the one before the command
        bool record = false; // an adjustment holds the picture's undo record
        bool stayed = false; // the command's dialog still shown once the road was done
    };

    // Runs the command; at its first dialog (modal, or modeless once the command returned) what
    // it holds is looked at, the road acts, then what is still shown is answered OK. False when no
    // dialog came.
    bool runWithTheRoadInside(
        const std::function<void()>& send, const std::function<void()>& act, const Pixels& before, Held* seen)
    {
        QSet<QWidget*> shownBefore;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                shownBefore.insert(window);
        const auto fresh = [&shownBefore] {
            std::vector<QDialog*> found;
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QDialog*>(window);
                    dialog && dialog->isVisible() && !shownBefore.contains(window))
                    found.push_back(dialog);
            return found;
        };
        bool acted = false, acting = false;
        std::vector<QDialog*> commands; // the command's dialogs, shown when the road came
        std::map<QDialog*, int> pressed;
        const auto answer = [&pressed](QDialog* dialog) {
            const bool elsewhere = qobject_cast<QFileDialog*>(dialog) || dialog->inherits("QPrintDialog")
                || dialog->inherits("QPageSetupDialog") || dialog->inherits("QPrintPreviewDialog");
            if (elsewhere || ++pressed[dialog] > 3)
                dialog->reject();
            else if (auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("1")))
                ok->click();
            else
                dialog->accept();
        };
        const auto step = [&] {
            const std::vector<QDialog*> shown = fresh();
            if (shown.empty())
                return;
            // While the road works, a dialog of its own (the save's) is answered as a person would;
            // the command's dialogs wait for the road.
            if (acting) {
                for (QDialog* dialog : shown)
                    if (std::find(commands.begin(), commands.end(), dialog) == commands.end())
                        answer(dialog);
                return;
            }
            if (!acted) {
                acted = acting = true;
                commands = shown;
                seen->modeless = !shown.front()->isModal();
                // A preview may come a moment after the dialog shows (a timer of its own).
                QTest::qWait(100);
                const auto look = [&] {
                    if (current && current->GetActiveImage()) {
                        seen->previews = seen->previews || pixelsOf(*current->GetActiveImage()) != before;
                        seen->record = seen->record || current->AdjustmentHoldsRecord();
                    }
                };
                look();
                // Opened at values that change nothing, a dialog shows whether it previews once a
                // person moves its values: a page up on each slider, a step up on each number.
                if (!seen->previews) {
                    for (QAbstractSlider* slider : shown.front()->findChildren<QAbstractSlider*>())
                        if (slider->isVisible() && slider->isEnabled())
                            QTest::keyClick(slider, Qt::Key_PageUp);
                    for (QAbstractSpinBox* box : shown.front()->findChildren<QAbstractSpinBox*>())
                        if (box->isVisible() && box->isEnabled())
                            QTest::keyClick(box, Qt::Key_Up);
                    QTest::qWait(150);
                    look();
                }
                const QPointer<QDialog> first = shown.front();
                act();
                seen->stayed = first && first->isVisible();
                acting = false;
                return;
            }
            for (QDialog* dialog : shown)
                answer(dialog);
        };
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, step);
        poll.start();
        send();
        for (int settle = 0; settle < 3; ++settle) {
            QApplication::processEvents();
            step();
        }
        poll.stop();
        for (QDialog* dialog : fresh())
            dialog->reject();
        QApplication::processEvents();
        return acted;
    }

    // Runs events until the condition holds or some seconds passed: what a road may rightly not do
    // (read a file whose picture holds work) must not hold the walk up, and a loaded machine (eight
    // sanitizer builds' walks side by side) may take several seconds over an auto-save's write.
    static bool within(const std::function<bool()>& done)
    {
        QDeadlineTimer deadline(20000);
        while (!done() && !deadline.hasExpired())
            QTest::qWait(10);
        return done();
    }
    // Another program writes the picture's file anew: the same size, all blue.
    static void writeBlue(const fs::path& path, int width, int height)
    {
        QImage blue(width, height, QImage::Format_RGB888);
        blue.fill(QColor(0, 0, 255));
        const fs::path temp = path.string() + ".new.bmp";
        ASSERT_TRUE(blue.save(QString::fromStdString(temp.string()), "BMP"));
        fs::rename(temp, path);
    }
    void closeEvery()
    {
        while (!TheEngineApp()->docTemplate()->documents().empty()) {
            CImageDoc* each = TheEngineApp()->docTemplate()->documents().front().get();
            each->SetModifiedFlag(false);
            TheEngineApp()->CloseDocument(each);
        }
        current = nullptr;
        QApplication::processEvents();
        if (!frame->isVisible())
            enginetest::ShowFrame(frame);
    }

    // Whether the road's dialog, answered OK with no road inside, changes the picture it opened on:
    // it works on that picture's layers (a dialog may hold one without previewing on it).
    bool changesAtOk(const enginetest::CommandRoad& each, const Pixels& before)
    {
        closeEvery();
        CImageDoc* doc = current = Open("walk.bmp");
        if (!doc)
            return false;
        if (std::get<0>(GetParam()) != EndingRoad::Reload)
            Invert(doc);
        Held held;
        runWithTheRoadInside(
            each.send, [] {}, before, &held);
        bool changed = false;
        for (const auto& document : TheEngineApp()->docTemplate()->documents())
            if (document.get() == doc && doc->GetActiveImage())
                changed = pixelsOf(*doc->GetActiveImage()) != before;
        closeEvery();
        return changed;
    }
    bool offered(unsigned command)
    {
        CCmdUI ui;
        return frame->RouteUpdate(command, ui) && ui.enabled;
    }
    // The kind of a road: a menu item, a button, a key, an item of the picture's or browser's menu.
    static std::string kindOf(const std::string& name)
    {
        for (const char* kind : { "picture menu", "browser menu" })
            if (name.rfind(kind, 0) == 0)
                return kind;
        return name.substr(0, name.find(' '));
    }

    CImageDoc* current = nullptr; // the picture the road being walked is sent to
};

TEST_P(EveryDialog, EndsAsItsCancelAndWhatTheRoadWritesOrReadsIsConfirmedWork)
{
    const auto [road, slice] = GetParam();
    GetEngineSettings().autoReload = road == EndingRoad::Reload ? 1 : 0;
    const std::vector<enginetest::CommandRoad> roads = everyRoad();
    ASSERT_FALSE(roads.empty());
    const fs::path path = folder / "walk.bmp";
    const Pixels original = filePixels(fs::path(TESS_TEST_DATA) / "imagefiles/bmp24.bmp");

    int sent = 0, dialogs = 0, leftOpen = 0;
    std::map<std::string, int> perKind;
    std::vector<std::string> faults, table;
    for (std::size_t index = static_cast<std::size_t>(slice); index < roads.size(); index += kSlices) {
        const enginetest::CommandRoad& each = roads[index];
        if (each.name.rfind("browser menu", 0) == 0)
            enginetest::ShowBrowser(*frame, browserFolder());
        CImageDoc* doc = current = Open("walk.bmp");
        if (!doc)
            break;
        // A change of the person's own, so that the session's end asks; the reload needs a picture
        // that reads unchanged.
        if (road != EndingRoad::Reload)
            Invert(doc);
        if (!offered(each.command)) {
            closeEvery();
            continue;
        }
        ++sent;
        const Pixels confirmed = pixelsOf(*doc->GetActiveImage());
        const int width = doc->GetActiveImage()->width, height = doc->GetActiveImage()->height;
        std::string fault;
        const std::string autoSaved = doc->AutoSavePath();
        fs::remove(autoSaved);
        platform::SetMessageBoxHandler([road](const std::string& text, const std::string&, unsigned flags) {
            if (text == "The file is modified.  Do you want to save it first?")
                return road == EndingRoad::SessionEndYes ? platform::IDYES : platform::IDNO;
            return platform::DefaultMessageBoxAnswer(flags);
        });
        Pixels written;
        bool reloaded = false;
        Held held;
        const bool asked = runWithTheRoadInside(
            each.send,
            [&] {
                switch (road) {
                case EndingRoad::Reload:
                    writeBlue(path, width, height);
                    reloaded = within([&] {
                        CImageDoc* open = TheEngineApp()->FindOpenDocument(path.string());
                        if (!open || !open->GetActiveImage())
                            return true;
                        platform::COLORREF c = 0;
                        open->GetActiveImage()->GetPixelRGB(0, 0, &c);
                        return c == platform::RGB(0, 0, 255) || frame->Flashing();
                    });
                    break;
                case EndingRoad::AutoSave: {
                    GetEngineSettings().autoSave = 1;
                    CImageObjectView::AutoSaveSettingsChanged();
                    // A view mode without the editing view (Save for Web's) has no auto-save turn.
                    CImageObjectView* view = static_cast<CDockChildWnd*>(doc->frame)->view();
                    if (!view) {
                        written = confirmed;
                        break;
                    }
                    const_cast<QTimer&>(view->autoSaveTimer()).start(1);
                    if (within([&] { return fs::exists(autoSaved); })) {
                        CImageDoc saved;
                        saved.fileType = kFileTypeOwn;
                        if (saved.OnOpenDocument(autoSaved) && saved.GetActiveImage())
                            written = pixelsOf(*saved.GetActiveImage());
                    }
                    GetEngineSettings().autoSave = 0;
                    CImageObjectView::AutoSaveSettingsChanged();
                    break;
                }
                case EndingRoad::SessionEndYes:
                case EndingRoad::SessionEndNo:
                    AnswerSessionEnd({ [] { return true; }, [] {}, [] {} });
                    written = filePixels(path);
                    break;
                case EndingRoad::Close: // the nested loops' walk's roads
                case EndingRoad::FolderRemoved:
                case EndingRoad::None:
                    break;
                }
            },
            confirmed, &held);
        platform::SetMessageBoxHandler([](const std::string&, const std::string&, unsigned flags) {
            return platform::DefaultMessageBoxAnswer(flags);
        });
        // Save for Web names the picture after its export: the document is looked for itself.
        CImageDoc* open = nullptr;
        for (const auto& document : TheEngineApp()->docTemplate()->documents())
            if (document.get() == doc)
                open = doc;
        if (asked) {
            ++dialogs;
            ++perKind[kindOf(each.name)];
            if (!open)
                fault = "the picture closed";
            else if (open->AdjustmentHoldsRecord())
                fault = "the picture is still held";
            else if (road == EndingRoad::Reload) {
                if (!reloaded)
                    fault = "the file was not read again, nor the frame told";
                // Outside the edit mode the watched file is that mode's export (Save for Web). A
                // modeless dialog that previews nothing (Frame) stays open: its OK is a change of
                // its own. Else the picture is the file's new one, unchanged by the later OK.
                else if (open->viewMode == kViewEdit && !held.modeless
                    && (open->IsModified()
                        || pixelsOf(*open->GetActiveImage()) != Pixels(confirmed.size(), platform::RGB(0, 0, 255))))
                    fault = "the picture is not the file's new one: the dialog's OK changed it after the road";
            } else {
                if (road == EndingRoad::SessionEndNo ? written != original : written != confirmed)
                    fault = "the file holds unconfirmed work";
                // A modeless dialog that previews nothing (Frame) stays open beside the picture:
                // its OK is a change of its own.
                else if (!held.modeless && pixelsOf(*open->GetActiveImage()) != confirmed)
                    fault = "the dialog's OK changed the picture after the road ended it";
            }
        }
        fs::remove(autoSaved);
        closeEvery();
        if (asked) {
            const bool changes = changesAtOk(each, confirmed);
            // A modal dialog the road left open holds no picture: it shows none of its own
            // work on it and changes none at its OK.
            if (held.stayed && !held.modeless) {
                ++leftOpen;
                if (fault.empty() && (held.previews || held.record || changes))
                    fault = "a dialog that works on the picture stayed open across the road";
            }
            table.push_back(each.name + " (" + std::to_string(each.command) + ") | "
                + (held.modeless ? "modeless" : "modal") + " | "
                + (held.previews ? "previews on the picture" : "no preview") + " | "
                + (held.record ? "holds the layer (its undo record)" : "no undo record held") + " | "
                + (changes ? "its OK changes the picture" : "its OK leaves the picture") + " | "
                + (held.stayed ? "left open by the road" : "ended by the road"));
        }
        if (!fault.empty())
            faults.push_back(each.name + ": " + fault);
    }
    GetEngineSettings().autoReload = 0;
    for (const std::string& line : table)
        std::cout << "[ dialog ] " << line << std::endl;
    std::cout << "[ walked ] " << nameOf(road) << ", slice " << slice + 1 << " of " << kSlices << ": " << sent << " of "
              << roads.size() << " roads sent, " << dialogs << " opened a dialog, " << leftOpen
              << " modal ones left open by the road (";
    for (const auto& [kind, count] : perKind)
        std::cout << kind << " " << count << "; ";
    std::cout << ")" << std::endl;
    // About sixty roads open a dialog on the walk's picture, dealt out evenly: a finder that lost
    // its roads, or a poll that no longer sees the dialogs, shows here.
    EXPECT_GE(dialogs * kSlices, 40);
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << ::testing::PrintToString(faults);
}

INSTANTIATE_TEST_SUITE_P(Roads, EveryDialog,
    ::testing::Combine(::testing::Values(EndingRoad::Reload, EndingRoad::AutoSave, EndingRoad::SessionEndYes,
                           EndingRoad::SessionEndNo),
        ::testing::Range(0, kSlices)),
    [](const ::testing::TestParamInfo<std::tuple<EndingRoad, int>>& info) {
        return std::string(nameOf(std::get<0>(info.param))) + "_" + std::to_string(std::get<1>(info.param) + 1) + "of"
            + std::to_string(kSlices);
    });

// ---- every nested event loop ----

// The nested loops no road of the walk reaches, by file and the loop's line, with the reason.
struct LeftOut {
    const char* file; // a regular expression on the file
    const char* line; // a regular expression on the loop's line; empty for every loop of the file
    const char* reason;
};
const std::vector<LeftOut> kLoopsLeftOut = {
    { "engine/ui/FrameFileRoads.cpp", "dialog.exec", "the desktop's file dialog: every walk answers the file chooser in its place" },
    { "engine/browser/ui/BXFileDialog.cpp", "", "the browser's own file dialog and its menu: every walk answers the file chooser in its place" },
    { "engine/browser/ui/BrowserShellCommands.cpp", "", "the drag loop, the item menu of a file and the right-button drop menu: reached by a press on a file of the browser, which no command road makes (the item menus are walked by the browser's own tests)" },
    { "engine/browser/ui/(CFileListView|CFolderTreeView).cpp", "RunDragLoop", "a drag out of the browser: no command road" },
    { "engine/browser/ui/CBaseListView.cpp", "", "Print File List and its preview: the browser list's own commands, printing with no printer in the walk" },
    { "engine/browser/ui/CBrowseFolderDlg.cpp", "", "the folder picker of the browser's Move To and Copy To: needs a file chosen in the list" },
    { "engine/browser/ui/CBrowserJobHost.cpp", "", "a file job's wait and its failure box: needs a browser job that runs long or fails" },
    { "engine/browser/ui/CSelectors.cpp", "", "a selector's menu and its Load chooser: buttons inside the tool panels, not command roads" },
    { "engine/browser/ui/CThumbnailView.cpp", "", "the thumbnails' wait for their workers: runs as the browser stops, not under a command road" },
    { "engine/browser/ui/PrintJobs.cpp", "", "the print loop and Printer Setup: need a printer, which the walk does not install (the close during a print has a test of its own)" },
    { "engine/dialogs/ui/(CBrushMaskBar|CColorTableDlg|CConvertOptimizeDlg|CFrameDlg|CMasterPaletteDlg|CSaveImageDlg|CSwatchBar|ToolPanel|ViewPanels|CToolOptionsWnd).cpp", "", "a menu, dialog or chooser opened by a button inside a panel or dialog: the walk answers the command's first dialog and presses no inner button" },
    { "engine/dialogs/ui/CChannelBar.cpp", "", "Channel Options and New Channel: opened from the Channels window, not a command road (the hold mechanism's own tests)" },
    { "engine/dialogs/ui/GraphAdjustDialogs.cpp", "", "Levels' and Curves' Load chooser: a button inside the modeless dialog (the hold mechanism's own tests)" },
    { "engine/dialogs/ui/CPCDDlg.cpp", "", "the Photo CD resolution choice: needs a Photo CD file opened" },
    { "engine/dialogs/ui/CPhotoPrintDlg.cpp", "processEvents", "the Photo Print loop between pages: needs a printer" },
    { "engine/dialogs/ui/SaveDialogWindows.cpp", "", "the save options of a format: reached by Save As with a chosen file, which the walk's chooser never gives" },
    { "engine/ui/(CImageMapView|ImageMapPages|HtmlCodeDialogs).cpp", "", "the image map's settings sheets and the HTML code's choosers: in the image-map view, which no command road of an edited picture opens" },
    { "engine/ui/CMDITabCtrl.cpp", "", "the document tab's system menu: a right click on the tab, not a command road" },
    { "engine/ui/(FolderPicker|PaletteFileDialogs).cpp", "", "a folder or palette file chooser opened by a button inside a dialog" },
    { "engine/ui/ServiceWindowsQt.cpp", "(RunSave|dialog.exec)", "Save for Web's and the export's choosers: reached after a dialog the walk answers with Cancel" },
    { "engine/ui/ViewPrinting.cpp", "preview.exec", "the print preview: needs a printer" },
    { ".*", "MessageBox", "a message of a failure, a refusal or a question of a road the walk does not take (a file that cannot be read or written, a value out of range, no printer, a selection needed)" },
};

// Roads whose loop reads a freed picture under a freeing road today, which the hold mechanism
// (a picture knowing what holds it) closes: (road name, freeing road). The walk leaves them out
// and names them; empty this list once that mechanism is in.
const std::vector<std::pair<std::string, EndingRoad>> kHeldUntilPicturesKnowTheirHolds = {};

// Every nested event loop of the engine found from its sources, each run with the walk's picture
// open: while it runs (a timer firing inside it, or the stand-in that answers the message box,
// the file chooser or the menu in its place) one road that frees what it may hold comes (the
// picture's file written anew with Auto Reload on, the auto-save turn, the picture's close, the
// session's end, the browser's shown folder removed), then every dialog still shown is answered
// as a person would. Nothing freed is read (the sanitizer stops the walk), no loud check fires,
// and a file the road wrote holds only confirmed work.
class EveryNestedLoop : public EveryDialog {
protected:
    void SetUp() override
    {
        EveryDialog::SetUp();
        if (!enginetest::LoopStack::CanWalk())
            GTEST_SKIP() << "only the sanitizer build names the lines on the stack";
        loops = enginetest::FindNestedLoops(fs::path(TESS_TEST_DATA).parent_path().parent_path());
        stack = std::make_unique<enginetest::LoopStack>(loops);
    }
    void TearDown() override
    {
        enginetest::WhileRoadMenuIsOpen() = nullptr;
        platform::SetMessageBoxHandler([](const std::string&, const std::string&, unsigned flags) {
            return platform::DefaultMessageBoxAnswer(flags);
        });
        EveryDialog::TearDown();
    }

    // Stands in for the file chooser while a road is sent: another loop the road runs in.
    struct Chooser : CFileDialogProvider {
        std::function<void()> inside;
        std::optional<FileDialogAnswer> RunOpen(QWidget*, const FileDialogRequest&) override
        {
            inside();
            return std::nullopt;
        }
        std::optional<FileDialogAnswer> RunSave(QWidget*, const FileDialogRequest&) override
        {
            inside();
            return std::nullopt;
        }
    };

    // Whether a loop is named by the list of those left out.
    static const LeftOut* leftOut(const enginetest::NestedLoop& loop)
    {
        for (const LeftOut& each : kLoopsLeftOut)
            if (std::regex_match(loop.file, std::regex(each.file))
                && (!*each.line || std::regex_search(loop.text, std::regex(each.line))))
                return &each;
        return nullptr;
    }

    // What one road sent showed: the loops it ran in, whether the freeing road came inside one.
    struct Sent {
        std::set<std::size_t> loops;
        bool roadCame = false;
        bool underModal = false; // the road came while a modal window blocked the frame
        std::vector<std::string> faults;
    };

    // Sends the road with the walk's picture open; the freeing road comes inside the first loop
    // that runs. The browser is shown on a folder of its own for the folder's road.
    Sent sendInsideTheLoops(const enginetest::CommandRoad& each, EndingRoad road, CImageDoc* doc)
    {
        Sent sent;
        const fs::path path = folder / "walk.bmp";
        const Pixels confirmed = pixelsOf(*doc->GetActiveImage());
        const int width = doc->GetActiveImage()->width, height = doc->GetActiveImage()->height;
        const std::string autoSaved = doc->AutoSavePath();
        fs::remove(autoSaved);
        const fs::path shown = folder / "browser";
        bool inRoad = false;
        const auto freeingRoad = [&] {
            switch (road) {
            case EndingRoad::Reload: {
                writeBlue(path, width, height);
                const bool reloaded = within([&] {
                    CImageDoc* open = TheEngineApp()->FindOpenDocument(path.string());
                    if (!open || !open->GetActiveImage())
                        return true;
                    platform::COLORREF c = 0;
                    open->GetActiveImage()->GetPixelRGB(0, 0, &c);
                    return c == platform::RGB(0, 0, 255) || frame->Flashing();
                });
                if (!reloaded)
                    sent.faults.push_back("the file was not read again, nor the frame told");
                break;
            }
            case EndingRoad::AutoSave: {
                CImageDoc* open = TheEngineApp()->FindOpenDocument(path.string());
                CImageObjectView* view = open ? static_cast<CDockChildWnd*>(open->frame)->view() : nullptr;
                if (!view)
                    break;
                GetEngineSettings().autoSave = 1;
                CImageObjectView::AutoSaveSettingsChanged();
                const_cast<QTimer&>(view->autoSaveTimer()).start(1);
                if (within([&] { return fs::exists(autoSaved); })) {
                    CImageDoc saved;
                    saved.fileType = kFileTypeOwn;
                    if (saved.OnOpenDocument(autoSaved) && saved.GetActiveImage()
                        && pixelsOf(*saved.GetActiveImage()) != confirmed)
                        sent.faults.push_back("the auto-save holds unconfirmed work");
                }
                GetEngineSettings().autoSave = 0;
                CImageObjectView::AutoSaveSettingsChanged();
                break;
            }
            case EndingRoad::Close:
                // File > Close, while the frame takes a click: a modal window keeps a person from it.
                if (QApplication::activeModalWidget())
                    sent.underModal = true;
                else
                    enginetest::ChooseFromMenuBar(frame, { "&File", "&Close" });
                QApplication::processEvents();
                if (filePixels(path) != filePixels(fs::path(TESS_TEST_DATA) / "imagefiles/bmp24.bmp"))
                    sent.faults.push_back("the close wrote the picture though No was answered");
                break;
            case EndingRoad::SessionEndYes:
                AnswerSessionEnd({ [] { return true; }, [] {}, [] {} });
                if (filePixels(path) != confirmed)
                    sent.faults.push_back("the session's end wrote unconfirmed work");
                break;
            case EndingRoad::FolderRemoved: {
                fs::remove_all(shown);
                auto* bar = frame->findChild<CPeltoListView*>();
                if (!within([&] { return !bar || !bar->fileList() || bar->fileList()->Items().Count() == 0; }))
                    sent.faults.push_back("the browser still lists the removed folder");
                break;
            }
            case EndingRoad::SessionEndNo:
            case EndingRoad::None:
                break;
            }
        };
        // Inside a loop: the loops on the stack are marked, and the road comes once.
        const auto inside = [&] {
            const std::vector<std::size_t> running = stack->Running();
            sent.loops.insert(running.begin(), running.end());
            if (running.empty() || sent.roadCame || inRoad || road == EndingRoad::None)
                return;
            sent.roadCame = inRoad = true;
            freeingRoad();
            inRoad = false;
        };
        if (road == EndingRoad::FolderRemoved) {
            fs::create_directories(shown);
            fs::copy_file(path, shown / "shown.bmp", fs::copy_options::overwrite_existing);
            enginetest::ShowBrowser(*frame, QString::fromStdString(shown.string()));
            enginetest::ShowAndFocus(frame, doc);
        }
        Chooser chooser;
        chooser.inside = inside;
        SetFileDialogProvider(&chooser);
        enginetest::WhileRoadMenuIsOpen() = inside;
        SetMenuTracker([&](QMenu&, const QPoint&) -> QAction* {
            inside();
            return nullptr;
        });
        CImageObjectView::ContextMenuRunner() = [&](QMenu&, QPoint) { inside(); };
        platform::SetMessageBoxHandler([&](const std::string& text, const std::string&, unsigned flags) {
            inside();
            if (text == "The file is modified.  Do you want to save it first?")
                return road == EndingRoad::SessionEndYes ? platform::IDYES : platform::IDNO;
            return platform::DefaultMessageBoxAnswer(flags);
        });
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, inside);
        poll.start();
        Held held;
        runWithTheRoadInside(each.send, inside, confirmed, &held);
        poll.stop();
        platform::SetMessageBoxHandler([](const std::string&, const std::string&, unsigned flags) {
            return platform::DefaultMessageBoxAnswer(flags);
        });
        enginetest::WhileRoadMenuIsOpen() = nullptr;
        SetMenuTracker([](QMenu&, const QPoint&) -> QAction* { return nullptr; });
        CImageObjectView::ContextMenuRunner() = [](QMenu&, QPoint) {};
        SetFileDialogProvider(&dialog_);
        fs::remove(autoSaved);
        if (road == EndingRoad::FolderRemoved) {
            if (auto* bar = frame->findChild<CPeltoListView*>(); bar && bar->isVisible())
                frame->RouteCommand(43385);
            QApplication::processEvents();
        }
        return sent;
    }

    std::vector<enginetest::NestedLoop> loops;
    std::unique_ptr<enginetest::LoopStack> stack;
};

// Dealt out over sixteen entries: a loop's road waits for the watch, the timer or the file.
constexpr int kLoopSlices = 16;

TEST_P(EveryNestedLoop, WhatTheLoopHoldsIsFoundAgainAfterTheRoad)
{
    const auto [road, slice] = GetParam();
    GetEngineSettings().autoReload = road == EndingRoad::Reload ? 1 : 0;
    const std::vector<enginetest::CommandRoad> roads = everyRoad();
    ASSERT_FALSE(roads.empty());
    ASSERT_FALSE(loops.empty());
    int sends = 0, walked = 0, underModal = 0;
    std::set<std::size_t> reached;
    std::vector<std::string> faults;
    for (std::size_t index = static_cast<std::size_t>(slice); index < roads.size(); index += kLoopSlices) {
        const enginetest::CommandRoad& each = roads[index];
        if (each.name.rfind("browser menu", 0) == 0)
            enginetest::ShowBrowser(*frame, browserFolder());
        CImageDoc* doc = current = Open("walk.bmp");
        if (!doc)
            break;
        // A change of the person's own, so that the session's end and the close ask; the reload
        // needs a picture that reads unchanged.
        if (road != EndingRoad::Reload)
            Invert(doc);
        if (!offered(each.command)) {
            closeEvery();
            continue;
        }
        if (std::find(kHeldUntilPicturesKnowTheirHolds.begin(), kHeldUntilPicturesKnowTheirHolds.end(),
                std::pair { each.name, road })
            != kHeldUntilPicturesKnowTheirHolds.end()) {
            std::cout << "[ waits ] " << each.name << " under " << nameOf(road) << ": until pictures know their holds"
                      << std::endl;
            closeEvery();
            continue;
        }
        ++sends;
        const Sent sent = sendInsideTheLoops(each, road, doc);
        reached.insert(sent.loops.begin(), sent.loops.end());
        walked += sent.roadCame;
        underModal += sent.underModal;
        for (const std::string& fault : sent.faults)
            faults.push_back(each.name + ": " + fault);
        closeEvery();
        fs::remove_all(folder / "browser");
    }
    GetEngineSettings().autoReload = 0;
    std::map<std::string, int> byRoom;
    for (const std::size_t loop : reached)
        ++byRoom[loops[loop].room()];
    std::cout << "[ loops ] " << nameOf(road) << ", slice " << slice + 1 << " of " << kLoopSlices << ": "
              << loops.size() << " found, " << reached.size() << " run by " << sends << " roads sent, the road came inside "
              << walked << " (" << underModal << " under a modal window that keeps a person from it); by room:";
    for (const auto& [room, count] : byRoom)
        std::cout << " " << room << " " << count << ";";
    std::cout << std::endl;
    for (const std::size_t loop : reached)
        std::cout << "[ loop ] " << loops[loop].name() << " | " << loops[loop].text << std::endl;
    EXPECT_GT(walked, 0);
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << ::testing::PrintToString(faults);
}

INSTANTIATE_TEST_SUITE_P(Roads, EveryNestedLoop,
    ::testing::Combine(::testing::Values(EndingRoad::Reload, EndingRoad::AutoSave, EndingRoad::Close,
                           EndingRoad::SessionEndYes, EndingRoad::FolderRemoved),
        ::testing::Range(0, kLoopSlices)),
    [](const ::testing::TestParamInfo<std::tuple<EndingRoad, int>>& info) {
        return std::string(nameOf(std::get<0>(info.param))) + "_" + std::to_string(std::get<1>(info.param) + 1) + "of"
            + std::to_string(kLoopSlices);
    });

// The census: every road sent once with no freeing road, the loops each runs marked. A loop
// found in the sources that no road runs must be on the list of those left out, with the reason;
// an entry of that list that names no loop, or names one a road runs, is stale.
class NestedLoopCensus : public EveryNestedLoop {};

TEST_P(NestedLoopCensus, EveryLoopFoundIsRunByARoadOrLeftOutWithTheReason)
{
    const std::vector<enginetest::CommandRoad> roads = everyRoad();
    ASSERT_FALSE(roads.empty());
    std::set<std::size_t> reached;
    // Each road on the walk's picture opened afresh, as the walk sends it.
    for (const enginetest::CommandRoad& each : roads) {
        if (each.name.rfind("browser menu", 0) == 0)
            enginetest::ShowBrowser(*frame, browserFolder());
        CImageDoc* doc = current = Open("walk.bmp");
        if (!doc)
            break;
        Invert(doc);
        if (offered(each.command)) {
            const Sent sent = sendInsideTheLoops(each, EndingRoad::None, doc);
            reached.insert(sent.loops.begin(), sent.loops.end());
        }
        closeEvery();
    }
    std::map<std::string, std::array<int, 3>> byRoom; // found, run, left out
    std::vector<std::string> unreached, stale;
    std::map<const LeftOut*, int> used;
    for (std::size_t i = 0; i < loops.size(); ++i) {
        std::array<int, 3>& room = byRoom[loops[i].room()];
        ++room[0];
        const LeftOut* out = leftOut(loops[i]);
        if (reached.count(i))
            ++room[1];
        else if (out)
            ++room[2], ++used[out];
        else
            unreached.push_back(loops[i].name() + " | " + loops[i].text);
    }
    for (const LeftOut& each : kLoopsLeftOut)
        if (!used.count(&each))
            stale.push_back(std::string(each.file) + " " + each.line);
    std::cout << "[ loops ] " << loops.size() << " found, " << reached.size() << " run by the " << roads.size()
              << " roads" << std::endl;
    for (const auto& [room, counts] : byRoom)
        std::cout << "[ room ] " << room << ": " << counts[0] << " found, " << counts[1] << " run, " << counts[2]
                  << " left out" << std::endl;
    for (const std::size_t loop : reached)
        std::cout << "[ run ] " << loops[loop].name() << " | " << loops[loop].text << std::endl;
    std::string unreachedText;
    for (const std::string& loop : unreached)
        unreachedText += loop + "\n";
    EXPECT_TRUE(unreached.empty()) << unreached.size() << " loops no road runs and no entry leaves out:\n"
                                   << unreachedText;
    EXPECT_TRUE(stale.empty()) << "entries that leave out no loop: " << ::testing::PrintToString(stale);
}

INSTANTIATE_TEST_SUITE_P(Roads, NestedLoopCensus, ::testing::Values(std::make_tuple(EndingRoad::None, 0)),
    [](const ::testing::TestParamInfo<std::tuple<EndingRoad, int>>&) { return std::string("EveryRoad"); });

} // namespace
} // namespace engine
