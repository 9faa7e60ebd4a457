// The four visual styles: disabled buttons and menu entries look disabled, grabbed and measured.
#include "app/res/resource.h"
#include "app/shell/ui/VisualStyle.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

using namespace app;

namespace {

int g_argc = 1;
char g_argv0[] = "test_app_shell_ui";
char* g_argv[] = { g_argv0, nullptr };

double luminance(QRgb c)
{
    auto channel = [](int v) {
        double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// Contrast ratio (1 to 21) of the text in a rectangle of a grab against its background: the
// background is the rectangle's most common colour, the text the pixel farthest from it.
double textContrast(const QImage& image, const QRect& area)
{
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background
        = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    double lb = luminance(background), best = 1.0;
    for (const auto& [colour, count] : counts) {
        double lt = luminance(colour);
        best = std::max(best, (std::max(lt, lb) + 0.05) / (std::min(lt, lb) + 0.05));
    }
    return best;
}

// The centre of a widget's rectangle in the grab, clear of its frame.
QRect inner(const QWidget* widget, const QWidget* grabbed)
{
    QRect r(widget->mapTo(grabbed, QPoint(0, 0)), widget->size());
    return r.adjusted(6, 4, -6, -4);
}

// Enabled text must read clearly; disabled text must stay visible with clearly lower contrast.
void expectDisabledLooksDisabled(double enabled, double disabled, const char* what)
{
    EXPECT_GT(enabled, 4.5) << what << ": enabled text must read clearly";
    EXPECT_LT(disabled, enabled * 0.6) << what << ": disabled text must have clearly lower contrast";
    EXPECT_GT(disabled, 1.3) << what << ": disabled text must stay visible";
}

TEST(VisualStyle, DisabledButtonsAndMenuEntriesLookDisabledInEveryStyle)
{
    QApplication application(g_argc, g_argv);
    for (unsigned id : { res::ID_VIEW_APPLOOK_BLUE, res::ID_VIEW_APPLOOK_BLACK, res::ID_VIEW_APPLOOK_SILVER,
             res::ID_VIEW_APPLOOK_AQUA }) {
        SCOPED_TRACE(id);
        ApplyVisualStyle(id);

        // A menu bar, push buttons and the outlook bar's buttons (which the style sheet colours).
        QWidget panel;
        auto* column = new QVBoxLayout(&panel);
        auto* bar = new QMenuBar(&panel);
        QMenu* file = bar->addMenu("File");
        QMenu* edit = bar->addMenu("Edit");
        edit->setEnabled(false);
        column->addWidget(bar);
        auto* row = new QHBoxLayout;
        auto* enabled = new QPushButton("Next >", &panel);
        auto* disabled = new QPushButton("< Back", &panel);
        disabled->setEnabled(false);
        row->addWidget(enabled);
        row->addWidget(disabled);
        column->addLayout(row);
        auto* outlook = new QToolBox(&panel);
        outlook->setProperty("bar", "outlook");
        auto* page = new QWidget;
        auto* pageRow = new QHBoxLayout(page);
        auto* tool = new QToolButton(page);
        auto* toolOff = new QToolButton(page);
        tool->setText("Collage");
        toolOff->setText("Calendar");
        toolOff->setEnabled(false);
        pageRow->addWidget(tool);
        pageRow->addWidget(toolOff);
        outlook->addItem(page, "Project");
        column->addWidget(outlook);
        panel.resize(260, 170);
        panel.show();
        QApplication::processEvents();
        QImage shot = panel.grab().toImage();
        shot.save(QString(TESS_BUILD_DIR) + "/visualstyle-controls-" + QString::number(id) + ".png");
        expectDisabledLooksDisabled(
            textContrast(shot, inner(enabled, &panel)), textContrast(shot, inner(disabled, &panel)), "push button");
        auto itemRect = [&](QMenu* menu) {
            return bar->actionGeometry(menu->menuAction()).translated(bar->mapTo(&panel, QPoint(0, 0)));
        };
        expectDisabledLooksDisabled(
            textContrast(shot, itemRect(file)), textContrast(shot, itemRect(edit)), "menu bar entry");
        auto toolRect
            = [&](QWidget* w) { return QRect(w->mapTo(&panel, QPoint(0, 0)), w->size()).adjusted(2, 2, -2, -2); };
        expectDisabledLooksDisabled(
            textContrast(shot, toolRect(tool)), textContrast(shot, toolRect(toolOff)), "outlook button");

        QMenu menu;
        menu.addAction("Save");
        menu.addAction("Clear Project Folder")->setEnabled(false);
        menu.popup(QPoint(0, 0));
        QApplication::processEvents();
        QImage list = menu.grab().toImage();
        list.save(QString(TESS_BUILD_DIR) + "/visualstyle-menu-" + QString::number(id) + ".png");
        auto entry = [&](int i) { return menu.actionGeometry(menu.actions()[i]).adjusted(4, 1, -4, -1); };
        expectDisabledLooksDisabled(textContrast(list, entry(0)), textContrast(list, entry(1)), "menu entry");
        menu.hide();
        panel.hide();
    }
}

} // namespace
