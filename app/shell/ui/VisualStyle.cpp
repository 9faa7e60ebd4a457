// Blue, black, silver and aqua: one palette and one sheet for the bars per style.
#include "app/shell/ui/VisualStyle.h"

#include "app/res/resource.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace app {

namespace {

struct Look {
    unsigned id;
    QColor window;     // frame and dialogs
    QColor base;       // input fields
    QColor text;
    QColor button;
    QColor highlight;
    QColor barTop;     // the bars' gradient
    QColor barBottom;
    QColor barText;
};

const Look kLooks[] = {
    {res::ID_VIEW_APPLOOK_BLUE, QColor(214, 228, 245), QColor(255, 255, 255), QColor(21, 66, 139),
     QColor(200, 218, 240), QColor(255, 200, 90), QColor(227, 239, 255), QColor(175, 210, 255), QColor(21, 66, 139)},
    {res::ID_VIEW_APPLOOK_BLACK, QColor(83, 83, 83), QColor(60, 60, 60), QColor(235, 235, 235),
     QColor(70, 70, 70), QColor(255, 180, 60), QColor(100, 100, 100), QColor(25, 25, 25), QColor(255, 255, 255)},
    {res::ID_VIEW_APPLOOK_SILVER, QColor(233, 235, 238), QColor(255, 255, 255), QColor(30, 30, 30),
     QColor(220, 223, 228), QColor(120, 150, 200), QColor(247, 248, 250), QColor(196, 201, 210), QColor(40, 40, 40)},
    {res::ID_VIEW_APPLOOK_AQUA, QColor(205, 232, 236), QColor(255, 255, 255), QColor(12, 62, 74),
     QColor(185, 225, 230), QColor(60, 170, 190), QColor(220, 246, 250), QColor(110, 200, 215), QColor(8, 50, 60)},
};

// Disabled text: the colour moved most of the way towards the background it stands on, so it
// reads as greyed with clearly less contrast than enabled text, in light and dark styles alike.
QColor faded(const QColor& text, const QColor& background)
{
    auto mix = [](int a, int b) { return (a * 9 + b * 11) / 20; };
    return QColor(
        mix(text.red(), background.red()), mix(text.green(), background.green()), mix(text.blue(), background.blue()));
}

} // namespace

void ApplyVisualStyle(unsigned lookId)
{
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application)
        return;
    // One Fusion style for the application's whole run, set before any style sheet: replacing
    // the style object later leaves some widgets (combo boxes in the wizard) with the deleted one.
    if (!application->property("tessFusionStyle").toBool()) {
        if (QStyle* fusion = QStyleFactory::create("Fusion"))
            QApplication::setStyle(fusion);
        application->setProperty("tessFusionStyle", true);
    }
    for (const Look& look : kLooks) {
        if (look.id != lookId)
            continue;
        // Shades (light, mid, dark, shadow) derive from the style's own button colour: a dark
        // style must not keep a light palette's white bevels and etched disabled text.
        QPalette palette(look.button, look.window);
        const QColor fieldText = look.base.lightness() < 128 ? QColor(235, 235, 235) : QColor(0, 0, 0);
        palette.setColor(QPalette::Window, look.window);
        palette.setColor(QPalette::WindowText, look.text);
        palette.setColor(QPalette::Base, look.base);
        palette.setColor(QPalette::AlternateBase, look.window);
        palette.setColor(QPalette::Text, fieldText);
        palette.setColor(QPalette::Button, look.button);
        palette.setColor(QPalette::ButtonText, look.text);
        palette.setColor(QPalette::Highlight, look.highlight);
        palette.setColor(QPalette::HighlightedText, QColor(0, 0, 0));
        palette.setColor(QPalette::ToolTipBase, look.base);
        palette.setColor(QPalette::ToolTipText, look.text);
        palette.setColor(QPalette::PlaceholderText, faded(fieldText, look.base));
        // Disabled controls and menu entries: greyed text, fields on the window colour, and an
        // etched shadow (drawn in the light shade) that melts into the background.
        palette.setColor(QPalette::Disabled, QPalette::WindowText, faded(look.text, look.window));
        palette.setColor(QPalette::Disabled, QPalette::ButtonText, faded(look.text, look.button));
        palette.setColor(QPalette::Disabled, QPalette::Base, look.window);
        palette.setColor(QPalette::Disabled, QPalette::Text, faded(fieldText, look.window));
        palette.setColor(QPalette::Disabled, QPalette::Light, look.window);
        palette.setColor(QPalette::Disabled, QPalette::Highlight, faded(look.highlight, look.window));
        palette.setColor(QPalette::Disabled, QPalette::HighlightedText, faded(QColor(0, 0, 0), look.window));
        QApplication::setPalette(palette);
        // The bars take the style's gradient; they carry the property "bar".
        QString bar = QString("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)")
                          .arg(look.barTop.name(), look.barBottom.name());
        // Colours set here override the palette's disabled ones, so each has its disabled twin.
        const QColor barMiddle((look.barTop.red() + look.barBottom.red()) / 2,
            (look.barTop.green() + look.barBottom.green()) / 2, (look.barTop.blue() + look.barBottom.blue()) / 2);
        application->setStyleSheet(
            QString("QMenuBar { background: %1; color: %2; }"
                    "QMenuBar::item { background: transparent; color: %2; }"
                    "QMenuBar::item:disabled { color: %5; }"
                    "QFrame[bar=\"caption\"] { background: %1; border: 1px solid %3; }"
                    "QFrame[bar=\"caption\"] QToolButton, QFrame[bar=\"caption\"] QLabel"
                    " { color: %2; background: transparent; font-weight: bold; }"
                    "QFrame[bar=\"caption\"] QToolButton:disabled, QFrame[bar=\"caption\"] QLabel:disabled"
                    " { color: %5; }"
                    "QDockWidget::title { background: %1; color: %2; padding: 3px; }"
                    "QToolBox[bar=\"outlook\"]::tab { background: %1; color: %2; border: 1px solid %3; }"
                    "QToolBox[bar=\"outlook\"] QToolButton { color: %4; }"
                    "QToolBox[bar=\"outlook\"] QToolButton:disabled { color: %6; }")
                .arg(bar, look.barText.name(), look.barBottom.darker(130).name(), look.text.name(),
                    faded(look.barText, barMiddle).name(), faded(look.text, look.window).name()));
        return;
    }
}

} // namespace app
