// Whether a command or a key does something a person can see: its effect on the document, the
// view, the check marks, the windows shown (with their real sizes) and the clipboard, compared
// before and after it runs through the frame. A handler that does nothing leaves all of them.
#pragma once

#include "engine/document/DocumentCommands.h"
#include "engine/ui/CMainFrame.h"
#include "platform/msgbox.h"
#include "tests/engine/ui/focused_document.h"
#include "tests/support/keyboard.h"

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDialog>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace enginetest {

// What the frame shows around the documents: every window and bar with its real shown size (a
// bar or ruler shrunk to nothing is not shown, whatever isVisible says), each command's check
// mark and state, and the clipboard.
inline std::string FrameShownState(engine::CMainFrame& frame, const std::vector<unsigned>& ids)
{
    std::ostringstream out;
    const auto shown = [&out](const QWidget* w) {
        const bool really = w->isVisible() && w->width() > 0 && w->height() > 0;
        out << w->metaObject()->className() << '/' << w->objectName().toStdString() << '@'
            << static_cast<const void*>(w) << (really ? " shown " : " hidden ")
            << (really ? std::to_string(w->width()) + "x" + std::to_string(w->height()) : "") << ';';
    };
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && !qobject_cast<QMenu*>(top))
            shown(top);
    for (QWidget* w : frame.findChildren<QWidget*>())
        if (qobject_cast<QDockWidget*>(w) || qobject_cast<QToolBar*>(w) || qobject_cast<QStatusBar*>(w)
            || w->inherits("engine::CRulerView") || qobject_cast<QMdiSubWindow*>(w))
            shown(w);
    for (QMdiSubWindow* child : frame.findChildren<QMdiSubWindow*>())
        out << "child " << static_cast<const void*>(child) << " state " << int(child->windowState()) << ';';
    for (unsigned id : ids) {
        engine::CCmdUI ui;
        if (frame.RouteUpdate(id, ui))
            out << id << (ui.enabled ? "+" : "-") << (ui.checked ? "x" : "o") << ui.text.value_or("") << ';';
    }
    if (const QMimeData* data = QApplication::clipboard()->mimeData()) {
        QCryptographicHash hash(QCryptographicHash::Sha1);
        for (const QString& format : data->formats())
            hash.addData(data->data(format));
        hash.addData(data->text().toUtf8());
        if (data->hasImage())
            hash.addData(QByteArray::number(qvariant_cast<QImage>(data->imageData()).cacheKey()));
        out << "clipboard " << data->formats().join(",").toStdString() << hash.result().toHex().toStdString();
    }
    return out.str();
}

// Runs one command or key while watching for what it shows on the side: every window shown
// (a modal one is looked at and closed at once) and every message. The texts of these are
// returned; the caller compares the states itself.
inline std::vector<std::string> RunWatchingWindows(const std::function<void()>& run)
{
    std::vector<std::string> shown;
    struct ShowFilter : QObject {
        std::vector<std::string>* shown;
        bool eventFilter(QObject* object, QEvent* event) override
        {
            if (event->type() == QEvent::Show)
                if (auto* w = qobject_cast<QWidget*>(object); w && w->isWindow() && !qobject_cast<QMenu*>(w))
                    shown->push_back("window " + w->windowTitle().toStdString());
            return false;
        }
    } filter;
    filter.shown = &shown;
    qApp->installEventFilter(&filter);
    const auto previous
        = platform::SetMessageBoxHandler([&shown](const std::string& text, const std::string&, unsigned flags) {
              shown.push_back("message " + text);
              return platform::DefaultMessageBoxAnswer(flags);
          });
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        }
    });
    watch.start();
    run();
    for (int settle = 0; settle < 3; ++settle)
        QApplication::processEvents();
    watch.stop();
    platform::SetMessageBoxHandler(previous);
    qApp->removeEventFilter(&filter);
    return shown;
}

// The road a person takes to a command of the frame: its item in the menu bar (the texts down
// to it), else its key pressed where the keyboard is, else its button on a shown bar. The name
// says which; an empty function when the frame offers the command on none of them.
inline std::function<void()> PersonsRoad(engine::CMainFrame& frame, unsigned id, std::string* name)
{
    QStringList found;
    std::function<bool(QMenu*, QStringList)> walk = [&](QMenu* menu, QStringList path) {
        for (QAction* action : menu->actions()) {
            if (QMenu* sub = action->menu()) {
                if (walk(sub, path + QStringList { action->text() }))
                    return true;
            } else if (!action->isSeparator() && action->data().toUInt() == id) {
                found = path + QStringList { action->text() };
                return true;
            }
        }
        return false;
    };
    for (QAction* top : frame.menuBar()->actions())
        if (top->menu() && walk(top->menu(), { top->text() }))
            break;
    if (!found.isEmpty()) {
        *name = "menu " + found.join(" > ").toStdString();
        return [&frame, found] { ChooseFromMenuBar(&frame, found); };
    }
    for (QShortcut* key : frame.findChildren<QShortcut*>())
        if (key->isEnabled() && key->property("command").toUInt() == id) {
            const QKeyCombination combination = key->key()[0];
            *name = "key " + key->key().toString().toStdString();
            return [combination] { testkeys::Click(combination.key(), combination.keyboardModifiers()); };
        }
    for (QToolBar* bar : frame.findChildren<QToolBar*>())
        for (QAction* action : bar->actions())
            if (action->data().toUInt() == id && bar->isVisible() && bar->widgetForAction(action)
                && bar->widgetForAction(action)->isVisible()) {
                *name = "button " + action->text().toStdString();
                return [bar, id] { ClickBarButton(bar, id); };
            }
    *name = "no road";
    return {};
}

// Every command of the frame's menu bar, once each, in the order of its menus.
inline std::vector<unsigned> MenuBarCommands(engine::CMainFrame& frame)
{
    std::vector<unsigned> ids;
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (QMenu* sub = action->menu())
                walk(sub);
            else if (const unsigned id = action->data().toUInt();
                     id != 0 && !action->isSeparator() && std::find(ids.begin(), ids.end(), id) == ids.end())
                ids.push_back(id);
        }
    };
    for (QAction* top : frame.menuBar()->actions())
        if (top->menu())
            walk(top->menu());
    return ids;
}

// One command or key that may be sent, and the command it reaches.
struct Stroke {
    std::string name;
    unsigned command = 0;
    std::function<void()> send;
};

// The strokes, each sent after prepare() when its command is answered as enabled, that changed
// nothing seen: neither the state given nor the frame's, and showed no window or message. Those
// named in the allowed list (name to reason) are left out; *sent counts the strokes sent.
inline std::vector<std::string> StrokesWithoutEffect(engine::CMainFrame& frame, const std::vector<unsigned>& ids,
    const std::vector<Stroke>& strokes, const std::function<void()>& prepare, const std::function<std::string()>& state,
    const std::map<std::string, std::string>& allowed, int* sent)
{
    std::vector<std::string> idle;
    for (const Stroke& stroke : strokes) {
        prepare();
        // Only what the view answers as enabled now is sent.
        engine::CCmdUI ui;
        if (!frame.RouteUpdate(stroke.command, ui) || !ui.enabled)
            continue;
        const std::string before = state() + FrameShownState(frame, ids);
        const std::vector<std::string> side = RunWatchingWindows(stroke.send);
        const std::string after = state() + FrameShownState(frame, ids);
        ++*sent;
        if (before == after && side.empty() && !allowed.count(stroke.name))
            idle.push_back(stroke.name);
    }
    return idle;
}

} // namespace enginetest
