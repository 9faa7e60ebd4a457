// The editor's one gate for what a person does while an adjustment is in progress (an adjustment
// dialog previewing, a dark room move not yet committed): a press, double click, key or wheel on
// any widget of the editor ends the adjustment first, unless that widget is known to change
// nothing. A window or control added later is covered without being named anywhere.
#pragma once

#include <QObject>

class QEvent;
class QWidget;

namespace engine {

class CMainFrame;

// What a widget, and everything inside it that says nothing of its own, does to a document.
enum class InputEffect {
    // The default: it may change a document, so the adjustment ends before it acts.
    ChangesDocument,
    // It only looks, moves the view or stores settings, and so does everything inside it.
    ChangesNothing,
    // Its boxes, combos, sliders and edits store a tool's options, while its push buttons act
    // (a panel's Crop or Apply) unless they say otherwise themselves.
    StoresOptions,
    // It settles the adjustment in progress by its own logic (the adjustment's own dialog, the
    // dark room bar).
    SettlesItself,
    // It renders text into the picture when a change of the text settings does (the open Text
    // dialog's text, else the active text layer), and otherwise only stores settings.
    ChangesTextLayer,
    // It gives one of the editor's commands, whose routing decides per command.
    GivesCommand,
};

// Says what the widget does; the nearest widget up its parents that says something decides.
void MarkInputEffect(QWidget* widget, InputEffect effect);

// Says that a press on the widget itself lands on nothing that acts, as on a plain widget, frame
// or label: the guard then lets it pass. A widget of a class of its own is judged by its effect
// unless it says this; it holds for the widget alone, not for what lies inside it.
void MarkBareBackground(QWidget* widget);

// What the widget says, or the nearest widget up its parents that says something.
InputEffect InputEffectOf(const QWidget* widget);

// Whether an input on that widget of the frame's editor leaves the adjustment in progress as it is.
bool InputLeavesTheAdjustment(const CMainFrame& frame, const QWidget* receiver);

// The application-wide filter that applies the rule to the frame's widgets; widgets of other
// windows (the main program shares the application) are not looked at.
class AdjustmentInputGuard : public QObject {
public:
    explicit AdjustmentInputGuard(CMainFrame& frame);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CMainFrame& frame_;
};

} // namespace engine
