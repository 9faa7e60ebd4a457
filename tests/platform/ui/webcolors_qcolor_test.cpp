// The named web colour table against Qt's own list of SVG colour names.
#include "platform/webcolors.h"

#include <QColor>
#include <QStringList>

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace platform;

// The expected names come from Qt's own list, less nine names the table does not carry, plus
// "cornflower" for Qt's "cornflowerblue". The loop then gathers the table's names and compares row
// values with Qt's, and the two sets must match at the end.
TEST(WebColorTable, RowsAreQtsSvgColoursWithTheTablesOwnDifferences)
{
    std::set<std::string> expected;
    for (const QString& name : QColor::colorNames())
        expected.insert(name.toStdString());
    // A return of 1 proves that Qt really lists the name, so a changed Qt list is noticed here. Of
    // the grey spellings, only light grey keeps its "e" form in the table.
    for (const char* left : { "transparent", "darkgrey", "darkslategrey", "dimgrey", "grey", "lightslategrey",
             "slategrey", "lightgray", "cornflowerblue" })
        EXPECT_EQ(expected.erase(left), 1u) << left;
    expected.insert("cornflower");
    std::set<std::string> names;
    for (int i = 0; i < kWebColorCount; ++i) {
        const std::string name = NamedColorName(i);
        names.insert(name);
        const QColor q(QString::fromStdString(name == "cornflower" ? "cornflowerblue" : name));
        ASSERT_TRUE(q.isValid()) << name;
        const COLORREF want = name == "darkseagreen" ? RGB(143, 188, 139) : RGB(q.red(), q.green(), q.blue());
        EXPECT_EQ(NamedColorAt(i).GetRGB(), want) << i << " " << name;
    }
    EXPECT_EQ(names, expected);
    EXPECT_EQ(NamedColorName(17), "cornflower");
    EXPECT_EQ(NamedColorAt(33).GetRGB(), RGB(143, 188, 139));

    std::string name = "untouched";
    EXPECT_EQ(FindNamedColor(RGB(0, 255, 255), name), 2);
    EXPECT_EQ(name, "aqua");
    name = "untouched";
    // Qt's darkseagreen has blue 143 where the table has 139, so Qt's value finds no row.
    EXPECT_EQ(FindNamedColor(RGB(143, 188, 143), name), -1);
    EXPECT_EQ(name, "untouched");
    // Rows outside the table are black without a name, never a read past its end.
    for (int index : { -1, 140, 1 << 30 }) {
        EXPECT_EQ(NamedColorName(index), "");
        EXPECT_EQ(NamedColorAt(index).GetRGB(), 0u);
    }
}
