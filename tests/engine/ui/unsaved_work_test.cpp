// Every change to a saved picture is unsaved work, whatever the undo settings keep: the commands
// of the editor's menus, bars and keys and its tools, each sent to a freshly saved picture as a
// person sends it, under the settings the engine starts with (no undo steps kept) and with
// unlimited undo. Where the picture's pixels, layers or size changed, closing asks about it and
// Save All writes it.
#include "engine/core/DibImage.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/SaveFormats.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/tools.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/EngineWindows.h"
#include "engine/ui/FrameFileRoads.h"
#include "platform/msgbox.h"
#include "tests/engine/ui/command_effects.h"
#include "tests/engine/ui/focused_document.h"
#include "tests/engine/ui/save_offered.h"
#include "tests/engine/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace engine {
namespace {

namespace fs = std::filesystem;

struct UndoSetting {
    const char* name;
    int mode;
    int levels;
};
// The engine's own start (undo limited to no levels), and unlimited undo.
const UndoSetting kSettings[] = { { "Starting", 1, 0 }, { "Unlimited", 0, 0 } };

// No file is chosen in any file dialog: the walk stays with its one picture.
class NoFiles : public CFileDialogProvider {
public:
    std::optional<FileDialogAnswer> RunOpen(QWidget*, const FileDialogRequest&) override { return std::nullopt; }
    std::optional<FileDialogAnswer> RunSave(QWidget*, const FileDialogRequest&) override { return std::nullopt; }
};

// Commands that leave the editor itself: the walk would end with them, or run outside it.
const std::map<unsigned, const char*> kLeavesTheEditor = {
    { 57665, "closes the editor's window" },
    { 57666, "opens the help (the F1 key)" },
    { 57607, "prints the picture: the print dialog and the printer are outside the editor" },
};

class UnsavedWork : public enginetest::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        frame = enginetest::StartEditorFrame();
        ASSERT_NE(frame, nullptr);
        SetFileDialogProvider(&noFiles_);
        folder_ = fs::path(TESS_BUILD_DIR) / ("unsaved_work_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        file_ = folder_ / "picture.vka";
    }
    void TearDown() override
    {
        SetFileDialogProvider(nullptr);
        StopEngineWithWindows();
        fs::remove_all(folder_);
        UiFixture::TearDown();
    }
    void UseSetting(const UndoSetting& setting)
    {
        GetEngineSettings().undoMode = setting.mode;
        GetEngineSettings().undoLevels = setting.levels;
    }

    // A new picture of colour ramps made by File > New, with a rectangle selected in it, saved
    // to its file; every other picture closed first.
    CImageDoc* FreshSavedPicture()
    {
        std::vector<CImageDoc*> open;
        for (const auto& each : TheEngineApp()->docTemplate()->documents())
            open.push_back(each.get());
        for (CImageDoc* each : open) {
            each->SetModifiedFlag(false);
            TheEngineApp()->CloseDocument(each);
        }
        CImageDoc* doc = enginetest::OpenFocused(frame, 120, 90);
        if (!doc)
            return nullptr;
        CDibImage* image = doc->GetActiveImage();
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 120; ++x)
                image->SetPixelRGB(x, y, platform::RGB(x * 2, y * 2, (x * y) & 255));
        static_cast<CDockChildWnd*>(doc->frame)->view()->SelectRectangle(20, 15, 60, 45, kChannelReplace);
        doc->fileType = kFileTypeOwn;
        enginetest::SaveThenRemove(doc, file_);
        enginetest::ShowAndFocus(frame, doc);
        return doc;
    }

    // What the file keeps of the picture apart from its selection: the canvas, and each layer's
    // kind, name, settings, place, pixels, alpha and mask.
    static std::string Content(const CImageDoc& doc)
    {
        std::ostringstream out;
        out << "canvas " << doc.canvasWidth << 'x' << doc.canvasHeight << ';';
        const auto image = [&out](const CDibImage* picture) {
            if (!picture || !picture->dib) {
                out << "none;";
                return;
            }
            QCryptographicHash hash(QCryptographicHash::Sha1);
            for (int y = 0; y < picture->height; ++y)
                for (int x = 0; x < picture->width; ++x) {
                    const std::int64_t value = picture->GetPixelValue(x, y, nullptr);
                    hash.addData(QByteArrayView(reinterpret_cast<const char*>(&value), sizeof value));
                    if (picture->alpha)
                        hash.addData(QByteArray(1, char(picture->GetAlpha(x, y))));
                }
            out << picture->width << 'x' << picture->height << '@' << picture->offsetX << ',' << picture->offsetY
                << '/' << picture->bitsPerPixel << (picture->alpha ? "a" : "") << hash.result().toHex().toStdString()
                << ';';
        };
        for (const CSprite* layer : doc.layers.layers) {
            out << "layer " << layer->kind << ' ' << layer->name << ' ' << layer->opacity << ' ' << layer->paintMode
                << ' ' << layer->text << ';';
            image(layer->image);
            if (layer->mask)
                image(layer->mask->mask);
        }
        return out.str();
    }

    // Sends one stroke as a person does and answers every dialog it brings with OK (a message
    // with its default answer), as a person who accepts what is offered; a dialog that stays
    // open after OK is cancelled, a context menu closed, and any dialog still open at the end
    // is closed.
    void SendAcceptingDialogs(const std::function<void()>& send)
    {
        std::set<QWidget*> barMenus;
        std::function<void(QMenu*)> collect = [&](QMenu* menu) {
            barMenus.insert(menu);
            for (QAction* action : menu->actions())
                if (action->menu())
                    collect(action->menu());
        };
        for (QAction* top : frame->menuBar()->actions())
            if (top->menu())
                collect(top->menu());
        const auto previous = platform::SetMessageBoxHandler(
            [](const std::string&, const std::string&, unsigned flags) { return platform::DefaultMessageBoxAnswer(flags); });
        QPointer<QDialog> seen;
        int tries = 0;
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            // A context menu is left without a choice; the menu bar's own menus are the road.
            if (QWidget* popup = QApplication::activePopupWidget()) {
                if (!barMenus.count(popup))
                    popup->close();
                return;
            }
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            if (dialog != seen)
                seen = dialog, tries = 0;
            if (++tries > 20) {
                dialog->reject();
                return;
            }
            if (tries > 1)
                return; // the dialog's OK was clicked: its answer may take a moment
            QAbstractButton* ok = dialog->findChild<QAbstractButton*>("1");
            if (!ok)
                if (auto* box = dialog->findChild<QDialogButtonBox*>())
                    ok = box->button(QDialogButtonBox::Ok);
            if (ok && ok->isVisible() && ok->isEnabled())
                QTest::mouseClick(ok, Qt::LeftButton, {}, QPoint(4, ok->height() / 2));
            else
                dialog->accept();
        });
        answer.start();
        send();
        for (int settle = 0; settle < 3; ++settle)
            QApplication::processEvents();
        answer.stop();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible())
                dialog->reject();
        QApplication::processEvents();
        platform::SetMessageBoxHandler(previous);
    }

    // Sends the stroke to a freshly saved picture; where the picture it leaves open changed, the
    // change must be offered for saving. Returns whether it changed.
    bool SendToFreshPicture(const std::string& name, const std::function<void()>& prepare,
        const std::function<void()>& send, std::vector<std::string>* unsaved)
    {
        SCOPED_TRACE(name);
        CImageDoc* doc = FreshSavedPicture();
        EXPECT_NE(doc, nullptr);
        if (!doc)
            return false;
        prepare();
        QPointer<QWidget> window = static_cast<CDockChildWnd*>(doc->frame);
        const std::string before = Content(*doc);
        SendAcceptingDialogs(send);
        if (!window || !doc->frame)
            return false; // the picture was closed
        if (Content(*doc) == before)
            return false;
        if (!doc->IsModified()) {
            unsaved->push_back(name);
            return true;
        }
        enginetest::ExpectSaveOffered(frame, doc, file_, true);
        return true;
    }

    CMainFrame* frame = nullptr;
    NoFiles noFiles_;
    fs::path folder_;
    fs::path file_;
};

// Filters > Blur under the settings the engine starts with: the blurred picture reads as changed,
// closing asks about it and Save All writes it.
TEST_F(UnsavedWork, BlurFromTheFiltersMenuUnderTheStartingSettingsIsUnsavedWork)
{
    ASSERT_EQ(GetEngineSettings().undoMode, 1);
    ASSERT_EQ(GetEngineSettings().undoLevels, 0);
    CImageDoc* doc = FreshSavedPicture();
    ASSERT_NE(doc, nullptr);
    const std::string before = Content(*doc);
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "Filte&rs", "&Blur", "&Blur" }));
    ASSERT_NE(Content(*doc), before) << "the picture was not blurred";
    EXPECT_TRUE(doc->undoRecords().empty()) << "the starting settings keep no step";
    enginetest::ExpectSaveOffered(frame, doc, file_, true);
}

// The menus of the menu bar by title, and the bars and keys as one more part.
struct WalkPart {
    const char* menu; // null: the bars' buttons and the keys that no menu item has
    const UndoSetting* setting;
};

void PrintTo(const WalkPart& part, std::ostream* out)
{
    *out << (part.menu ? part.menu : "bars and keys") << " under " << part.setting->name;
}

class UnsavedWorkOfCommands : public UnsavedWork, public ::testing::WithParamInterface<WalkPart> {};

TEST_P(UnsavedWorkOfCommands, EveryCommandThatChangesThePictureLeavesItUnsaved)
{
    const WalkPart part = GetParam();
    UseSetting(*part.setting);
    ASSERT_NE(FreshSavedPicture(), nullptr);
    struct Command {
        std::string name;
        unsigned id;
        std::function<void()> send;
    };
    std::vector<Command> commands;
    std::set<unsigned> onMenus;
    bool menuFound = false;
    std::function<void(QMenu*, QStringList, bool)> walk = [&](QMenu* menu, QStringList path, bool take) {
        for (QAction* action : menu->actions()) {
            if (QMenu* sub = action->menu()) {
                walk(sub, path + QStringList { action->text() }, take);
                continue;
            }
            const unsigned id = action->data().toUInt();
            if (action->isSeparator() || id == 0)
                continue;
            onMenus.insert(id);
            const QStringList road = path + QStringList { action->text() };
            if (take && !kLeavesTheEditor.count(id))
                commands.push_back({ "menu " + road.join(" > ").toStdString(), id,
                    [this, road] { enginetest::ChooseFromMenuBar(frame, road); } });
        }
    };
    for (QAction* top : frame->menuBar()->actions())
        if (QMenu* menu = top->menu()) {
            const bool take = part.menu && top->text() == part.menu;
            menuFound = menuFound || take;
            walk(menu, { top->text() }, take);
        }
    if (part.menu)
        ASSERT_TRUE(menuFound) << part.menu;
    else {
        std::set<unsigned> taken;
        for (QToolBar* bar : frame->findChildren<QToolBar*>())
            for (QAction* action : bar->actions()) {
                const unsigned id = action->data().toUInt();
                QWidget* button = bar->widgetForAction(action);
                if (!id || onMenus.count(id) || kLeavesTheEditor.count(id) || !taken.insert(id).second || !bar->isVisible()
                    || !button || !button->isVisible())
                    continue;
                commands.push_back({ "button " + action->text().toStdString(), id, [this, bar, id] {
                                        enginetest::ClickBarButton(bar, id);
                                    } });
            }
        for (QShortcut* key : frame->findChildren<QShortcut*>()) {
            const unsigned id = key->property("command").toUInt();
            if (!key->isEnabled() || !id || onMenus.count(id) || kLeavesTheEditor.count(id) || !taken.insert(id).second)
                continue;
            const QKeyCombination combination = key->key()[0];
            commands.push_back({ "key " + key->key().toString().toStdString(), id, [combination] {
                                    enginetest::PressKey(combination.key(), combination.keyboardModifiers());
                                } });
        }
    }
    int sent = 0, changed = 0;
    std::vector<std::string> unsaved;
    for (const Command& command : commands) {
        ++sent;
        const bool change = SendToFreshPicture(command.name, [] {}, command.send, &unsaved);
        changed += change;
        if (std::getenv("TESS_WALK_TRACE")) // each command named as it is sent
            std::cout << command.name << (change ? " changed the picture" : "") << std::endl;
    }
    std::cout << "[ walked ] " << sent << " commands, " << changed << " changed the picture" << std::endl;
    EXPECT_TRUE(unsaved.empty()) << "changed, yet read as saved: " << ::testing::PrintToString(unsaved);
    EXPECT_GT(sent, 0);
}

// The Help menu is left out: its items open the help and web pages outside the editor.
std::vector<WalkPart> walkParts()
{
    std::vector<WalkPart> parts;
    for (const UndoSetting& setting : kSettings)
        for (const char* menu : { "&File", "&Edit", "&View", "&Image", "&Layers", "&Select", "&Adjust/Enhance", "Filte&rs",
                 "&Toolbox", "&Window", static_cast<const char*>(nullptr) })
            parts.push_back({ menu, &setting });
    return parts;
}

std::string partName(const ::testing::TestParamInfo<WalkPart>& info)
{
    std::string menu = info.param.menu ? info.param.menu : "BarsAndKeys";
    std::string clean;
    for (char c : menu)
        if (std::isalnum(static_cast<unsigned char>(c)))
            clean += c;
    return clean + info.param.setting->name;
}

INSTANTIATE_TEST_SUITE_P(EveryMenu, UnsavedWorkOfCommands, ::testing::ValuesIn(walkParts()), partName);

// The tools of the image toolbar, each variant of its drop-down buttons too.
class UnsavedWorkOfTools : public UnsavedWork, public ::testing::WithParamInterface<const UndoSetting*> {};

TEST_P(UnsavedWorkOfTools, EveryToolThatChangesThePictureLeavesItUnsaved)
{
    UseSetting(*GetParam());
    ASSERT_NE(FreshSavedPicture(), nullptr);
    auto* bar = frame->findChild<QToolBar*>("42777");
    ASSERT_NE(bar, nullptr);
    std::vector<std::pair<std::string, unsigned>> tools;
    std::set<unsigned> taken;
    for (QAction* action : bar->actions()) {
        std::vector<QAction*> variants { action };
        QMenu* menu = action->menu();
        // A drop-down button fills its arrow's menu with its tools as the menu is about to show.
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action)); button && !menu)
            if ((menu = button->menu()))
                emit menu->aboutToShow();
        if (menu)
            for (QAction* variant : menu->actions())
                variants.push_back(variant);
        for (QAction* variant : variants) {
            const unsigned id = variant->data().toUInt();
            if (id && taken.insert(id).second)
                tools.push_back({ variant->text().toStdString(), id });
        }
    }
    int changed = 0;
    std::vector<std::string> unsaved;
    for (const auto& [label, id] : tools) {
        std::string road;
        std::function<void()> choose = enginetest::PersonsRoad(*frame, id, &road);
        if (!choose)
            choose = [this, id = id] { frame->RouteCommand(id); }; // a drop-down button's variant
        // A drag across the picture, then a click in it.
        const auto work = [this] {
            CImageDoc* doc = &frame->ActiveDocumentFrame()->document();
            CImageObjectView* view = static_cast<CDockChildWnd*>(doc->frame)->view();
            QTest::mousePress(view, Qt::LeftButton, {}, view->CanvasToClient(30, 25));
            QTest::mouseMove(view, view->CanvasToClient(50, 40));
            QTest::mouseMove(view, view->CanvasToClient(70, 55));
            QTest::mouseRelease(view, Qt::LeftButton, {}, view->CanvasToClient(70, 55));
            QApplication::processEvents();
            QTest::mouseClick(view, Qt::LeftButton, {}, view->CanvasToClient(45, 35));
            QApplication::processEvents();
        };
        changed += SendToFreshPicture("tool " + label + " (" + road + ")", choose, work, &unsaved);
    }
    std::cout << "[ walked ] " << tools.size() << " tools, " << changed << " changed the picture" << std::endl;
    EXPECT_TRUE(unsaved.empty()) << "changed, yet read as saved: " << ::testing::PrintToString(unsaved);
    EXPECT_GE(tools.size(), 30u);
    EXPECT_GE(changed, 10);
}

INSTANTIATE_TEST_SUITE_P(EverySetting, UnsavedWorkOfTools, ::testing::Values(&kSettings[0], &kSettings[1]),
    [](const ::testing::TestParamInfo<const UndoSetting*>& info) { return std::string(info.param->name); });

} // namespace
} // namespace engine
