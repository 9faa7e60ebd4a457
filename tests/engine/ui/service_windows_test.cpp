// The editor's save-file filters and clipboard text for the document's service commands.
#include "engine/ui/ServiceWindowsQt.h"
#include "tests/engine/ui/ui_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(ServiceWindowsQtTest, TableFiltersBecomeQtNameFilters)
{
    EXPECT_EQ(NameFiltersFromTable("Wave (*.wav)|*.wav|"), QStringList { "Wave (*.wav) (*.wav)" });
    EXPECT_EQ(NameFiltersFromTable("Font|*.ttf;*.fon|Help|*.hlp|"), (QStringList { "Font (*.ttf *.fon)", "Help (*.hlp)" }));
    EXPECT_TRUE(NameFiltersFromTable("").isEmpty());
}

using ServiceWindowsQtUiTest = enginetest::UiFixture;

TEST_F(ServiceWindowsQtUiTest, ClipboardTextArrivesAsPlainText)
{
    QtServiceWindows windows;
    windows.SetClipboardText("<img src=\"a \xC3\xA9.png\">");
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("<img src=\"a \xC3\xA9.png\">"));
}

} // namespace
} // namespace engine
