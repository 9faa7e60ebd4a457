// Which commands end an adjustment in progress is learned from what each does alone: every
// command of the frame's menus, toolbars and keys, of the picture's own menu and of the browser
// list's menu is run once on a picture with no adjustment, and what it changed of the pictures
// (pixels, layers, selection, paths, channels, guides, change and step counts) or of the engine's
// tool is noted. Then it is run the same way while Levels previews: one that changed nothing
// leaves the dialog open with its value and the picture as it previewed; one that changed
// something ends the adjustment first and keeps its own steps. A command greyed under the dialog
// does nothing at all. Commands that ask in a dialog are run answered OK and, again, cancelled.
#include "engine/browser/ui/BrowserShellCommands.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CMainFrame.h"
#include "tests/engine/dialogs/ui/adjustment_roads_fixture.h"
#include "tests/engine/ui/command_roads.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace engine {
namespace {

constexpr unsigned kLevels = 8698;

using Road = enginetest::CommandRoad;

// Commands that change nothing on the walk's picture with the answers the walk gives, yet change a
// picture or its file in another state: they end the adjustment first.
const std::map<unsigned, const char*> kChangesElsewhere = {
    { 36999, "Reload reads the picture's file anew" },
    { 42865, "Save All writes the pictures: a file never holds a preview" },
    { 43821, "Send Mail writes the picture into the mail" },
    { 10847, "Edit takes the picture back from the other views" },
    { 8762, "Canvas Information's OK sets the values typed" },
    { 8809, "Rename's OK sets the name typed" },
    { 43750, "Location's OK moves the layer to the place typed" },
    { 43018, "Canvas Size's OK sets the size typed" },
    { 57601, "Open adds a picture, as New does" },
    { 43394, "Close closes the picture once its question is answered" },
    { 43396, "Close All closes the pictures once their questions are answered" },
    { 57602, "Close Active closes the picture once its question is answered" },
    { 57634, "Copy puts the picture on the clipboard: never an unconfirmed preview" },
    { 8802, "Copy Merged puts the picture on the clipboard: never an unconfirmed preview" },
    { 43747, "Bring to Bottom moves a layer that has others under it above the background" },
    { 43749, "Move Down moves a layer that has another under it above the background" },
    { 8873, "Merge Linked merges the layers linked to the active one" },
    { 8828, "Smart Sharpen sharpens the soft edges it finds" },
};

class AdjustmentExceptions : public enginetest::AdjustmentRoadsFixture,
                             public ::testing::WithParamInterface<std::string> {
protected:
    void TearDown() override
    {
        SetMenuTracker({});
        CImageObjectView::ContextMenuRunner() = nullptr;
        AdjustmentRoadsFixture::TearDown();
    }

    // The roads of the group named by the parameter, found from the frame with a picture open:
    // "menu N" the items of the menu bar's Nth menu, "menu N submenu K" those of its Kth submenu
    // (for a menu whose items all sit in submenus: the Filters walk is too long for one test);
    // "buttons" the toolbar buttons and "keys" the keys whose command no menu item sends; "picture
    // menu" and "browser menu" the items of those.
    std::vector<Road> roads(const std::string& group)
    {
        std::vector<Road> found;
        openPicture();
        CImageObjectView* view = static_cast<CDockChildWnd*>(doc->frame)->view();
        prepare();
        std::size_t index = 0, submenu = 0;
        if (std::sscanf(group.c_str(), "menu %zu submenu %zu", &index, &submenu) == 2) {
            const auto tops = enginetest::MenuBarItems(*frame);
            std::vector<QStringList> submenus; // each as the texts down to it
            for (const auto& [path, id] : index < tops.size() ? tops[index] : decltype(tops[0]) {}) {
                EXPECT_GE(path.size(), 3) << path.join(" > ").toStdString() << " is in no submenu the walk reaches";
                if (path.size() >= 3 && std::find(submenus.begin(), submenus.end(), path.mid(0, 2)) == submenus.end())
                    submenus.push_back(path.mid(0, 2));
            }
            if (submenu == 0) {
                EXPECT_LE(submenus.size(), kSubmenuGroups) << "a submenu the walk does not reach";
            }
            if (submenu < submenus.size()) {
                const std::string within = "menu " + submenus[submenu].join(" > ").toStdString() + " > ";
                for (Road& road : enginetest::MenuRoads(*frame, index))
                    if (road.name.rfind(within, 0) == 0)
                        found.push_back(std::move(road));
            }
            EXPECT_FALSE(found.empty()) << group;
        } else if (group.rfind("menu ", 0) == 0) {
            index = std::stoul(group.substr(5));
            if (index == 0) {
                EXPECT_LE(enginetest::MenuBarItems(*frame).size(), kMenuGroups) << "a menu the walk does not reach";
            }
            found = enginetest::MenuRoads(*frame, index);
        } else if (group == "buttons") {
            found = enginetest::ButtonRoads(*frame);
        } else if (group == "keys") {
            found = enginetest::KeyRoads(*frame);
        } else if (group == "picture menu") {
            found = enginetest::PictureMenuRoads(
                *view, [this] { return static_cast<CDockChildWnd*>(doc->frame)->view(); });
        } else if (group == "browser menu") {
            found = enginetest::BrowserMenuRoads(browserList(), [this] { return browserList(); });
            EXPECT_FALSE(found.empty()) << "the browser list's menu";
        }
        closeAll();
        std::erase_if(found,
            [](const Road& road) { return road.command == kLevels || enginetest::EndsTheProgram(road.command); });
        return found;
    }

    // A picture every command has something to work on in: fine detail over the ramps, a second
    // layer, a saved channel and a rectangle selected.
    void openPicture()
    {
        CImageObjectView* view = OpenView(40, 30, [](CDibImage& image) {
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x)
                    image.SetPixelRGB(x, y, platform::RGB(x * 6, y * 8, 90 + ((x ^ y) & 3) * 40));
        });
        (void)view->grab();
        EXPECT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Layers", "D&uplicate" }));
        EXPECT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Select", "Select &All\tCtrl+A" }));
        EXPECT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Select", "To C&hannel\tCtrl+H" }));
        frame->RouteCommand(43646); // the rectangular marquee
        QTest::mousePress(view, Qt::LeftButton, {}, view->CanvasToClient(5, 4));
        QTest::mouseMove(view, view->CanvasToClient(15, 12));
        QTest::mouseMove(view, view->CanvasToClient(25, 20));
        QTest::mouseRelease(view, Qt::LeftButton, {}, view->CanvasToClient(25, 20));
        QApplication::processEvents();
    }
    // Before each run: the pencil chosen, so that the engine has a tool the picture's view owns,
    // then the zoom, which only looks and keeps it; a choice that takes the engine's tool shows.
    void prepare()
    {
        // A menu that opens (the picture's, the browser list's) is looked at and left unchosen.
        CImageObjectView::ContextMenuRunner() = [](QMenu&, QPoint) {};
        SetMenuTracker([](QMenu&, const QPoint&) -> QAction* { return nullptr; });
        frame->RouteCommand(43638);
        frame->RouteCommand(43643);
        if (GetParam() == "browser menu")
            showBrowser();
        enginetest::ShowAndFocus(frame, doc);
    }
    static int engineTool() { return ActiveTool() ? ActiveTool()->id : -1; }

    void showBrowser()
    {
        if (browserFolder_.isValid())
            enginetest::ShowBrowser(*frame, browserFolder_.path());
    }
    QWidget* browserList() { return enginetest::BrowserList(*frame); }

    // Runs the road with every dialog it shows, modal or not, answered OK or cancelled (a file or
    // print dialog is always cancelled: it would write or print elsewhere; one that refuses its
    // values three times is cancelled). The dialog to leave stays. The count of dialogs answered.
    static int runAnswering(const std::function<void()>& run, bool ok, QDialog* leave = nullptr)
    {
        std::map<QDialog*, int> pressed;
        int answered = 0;
        const auto answer = [&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QDialog*>(window);
                if (!dialog || !dialog->isVisible() || dialog == leave)
                    continue;
                if (pressed[dialog]++ == 0)
                    ++answered;
                const bool elsewhere = qobject_cast<QFileDialog*>(dialog)
                    || QString(dialog->metaObject()->className()).contains("Print")
                    || dialog->inherits("QPageSetupDialog");
                if (!ok || elsewhere || pressed[dialog] > 3) {
                    if (auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("2")); cancel && !elsewhere)
                        cancel->click();
                    else
                        dialog->reject();
                } else if (auto* button = dialog->findChild<QPushButton*>(QStringLiteral("1"))) {
                    button->click();
                } else {
                    dialog->accept();
                }
            }
            if (QWidget* modal = QApplication::activeModalWidget(); modal && !qobject_cast<QDialog*>(modal)) {
                ++answered;
                modal->close();
            }
        };
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, answer);
        poll.start();
        run();
        for (int settle = 0; settle < 3; ++settle)
            QApplication::processEvents();
        poll.stop();
        answer();
        for (int settle = 0; settle < 3; ++settle)
            QApplication::processEvents();
        return answered;
    }

    // What the road does alone.
    struct Alone {
        bool changed = false;
        int steps = 0;
        int dialogs = 0;
    };
    Alone alone(const Road& road, bool ok)
    {
        openPicture();
        prepare();
        const std::string before = pictures();
        const int tool = engineTool(), base = doc->undoStepCount();
        CImageDoc* ours = doc;
        std::srand(1);
        Alone seen;
        seen.dialogs = runAnswering(road.send, ok);
        GetEngineSettings().undoMode = 0; // as a preferences dialog answered OK may have left it
        seen.changed = pictures() != before || engineTool() != tool;
        seen.steps = stillOpen(ours) ? ours->undoStepCount() - base : 0;
        if (!frame->isVisible())
            enginetest::ShowFrame(frame);
        closeAll();
        return seen;
    }
    // The road under an open Levels; the fault found, or nothing.
    // A dialog command that changes the picture once answered OK may end the adjustment before it
    // asks (the cancelled run): a Cancel then costs the preview, never a step.
    std::string underLevels(const Road& road, bool ok, const Alone& by, const char* answer, int* ended, int* left,
        bool asksAfterEnding = false)
    {
        openPicture();
        prepare();
        const int base = doc->undoStepCount();
        QPointer<QDialog> levels = openLevelsPreviewing();
        if (!levels || !doc->AdjustmentHoldsRecord())
            return "Levels did not open";
        enginetest::ShowAndFocus(frame, doc);
        CImageDoc* ours = doc;
        CCmdUI ui;
        const bool offered = frame->RouteUpdate(road.command, ui) && ui.enabled;
        const std::string previewed = pictures();
        std::srand(1);
        runAnswering(road.send, ok, levels);
        GetEngineSettings().undoMode = 0;
        if (!frame->isVisible())
            enginetest::ShowFrame(frame);
        const bool open = stillOpen(ours);
        const bool held = open && ours->AdjustmentHoldsRecord();
        const bool shown = levels && levels->isVisible();
        std::string fault;
        if (!by.changed) {
            ++*left;
            if ((!shown || !held) && (asksAfterEnding || kChangesElsewhere.count(road.command)))
                --*left, ++*ended;
            else if (!shown || !held)
                fault = "changes nothing alone, yet ended the adjustment";
            else if (levelsLowInput(levels)->text() != "60")
                fault = "lost the dialog's value";
            else if (pictures() != previewed)
                fault = "changed the picture under the adjustment: " + layertest::FirstDifference(pictures(), previewed);
        } else if (!offered) {
            ++*left;
            if (!shown || !held || pictures() != previewed)
                fault = "greyed under the adjustment, yet did something";
        } else {
            ++*ended;
            if (shown || held)
                fault = "changes the picture alone, yet left the adjustment open";
            else if (open && ours->undoStepCount() - base != by.steps)
                fault = std::to_string(ours->undoStepCount() - base) + " steps, alone " + std::to_string(by.steps);
        }
        if (shown && levels)
            QTest::mouseClick(levels->findChild<QPushButton*>("2"), Qt::LeftButton);
        closeAll();
        return fault.empty() ? fault : road.name + " (" + answer + "): " + fault;
    }

    static constexpr std::size_t kMenuGroups = 12;
    static constexpr std::size_t kSubmenuGroups = 8; // of the Filters menu (menu 7)
    QTemporaryDir browserFolder_;
};

TEST_P(AdjustmentExceptions, WhatChangesNothingLeavesAnOpenLevelsAndWhatChangesEndsItFirst)
{
    const std::vector<Road> walk = roads(GetParam());
    std::vector<std::string> faults;
    int ended = 0, left = 0, asked = 0;
    for (const Road& road : walk) {
        std::cout << "[ road ] " << road.name << std::endl;
        const Alone ok = alone(road, true);
        if (std::string fault = underLevels(road, true, ok, "OK", &ended, &left); !fault.empty())
            faults.push_back(fault);
        if (ok.dialogs == 0)
            continue;
        ++asked;
        const Alone cancelled = alone(road, false);
        if (std::string fault = underLevels(road, false, cancelled, "cancelled", &ended, &left, ok.changed);
            !fault.empty())
            faults.push_back(fault);
    }
    std::cout << "[ walked ] " << GetParam() << ": " << walk.size() << " roads, " << asked << " asking in a dialog; "
              << ended << " runs ended Levels, " << left << " left it" << std::endl;
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << ::testing::PrintToString(faults);
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, AdjustmentExceptions,
    ::testing::Values("menu 0", "menu 1", "menu 2", "menu 3", "menu 4", "menu 5", "menu 6", "menu 7 submenu 0",
        "menu 7 submenu 1", "menu 7 submenu 2", "menu 7 submenu 3", "menu 7 submenu 4", "menu 7 submenu 5",
        "menu 7 submenu 6", "menu 7 submenu 7", "menu 8", "menu 9", "menu 10", "menu 11", "buttons", "keys",
        "picture menu", "browser menu"),
    [](const ::testing::TestParamInfo<std::string>& info) {
        std::string name = info.param;
        for (char& c : name)
            if (c == ' ')
                c = '_';
        return name;
    });

} // namespace
} // namespace engine
