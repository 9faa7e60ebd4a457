// The editor's save-file filters and clipboard text for the document's service commands, and the
// wait cursor the engine's long commands show.
#include "engine/document/CImageDoc.h"
#include "engine/document/FilterCommands.h"
#include "engine/ui/ServiceWindowsQt.h"
#include "tests/engine/ui/ui_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace {

// Compares filter tables, clipboard text and the cursor during a filter command with the values
// expected of them. A table is read as pairs of label and pattern between bars, and each pair
// gives one Qt filter with the semicolons in its pattern turned into spaces. The clipboard and
// cursor tests use the UI fixture, since both are read back from the running Qt application.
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

TEST_F(ServiceWindowsQtUiTest, AFilterCommandShowsTheWaitCursorUntilItEndsAlsoWhenItFails)
{
    EngineSettings& settings = GetEngineSettings();
    const EngineSettings saved = settings;
    settings.undoMode = 0, settings.newDocumentSource = 2;
    settings.newCanvasWidth = 8, settings.newCanvasHeight = 6;
    CImageDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    for (const bool succeeds : { true, false }) {
        std::vector<bool> waiting;
        // The cursor has to be sampled from inside the command, as the override is gone once
        // OnInvert returns. The value returned here decides whether the filter counts as failed.
        SetFilterCallHook([&waiting, succeeds](const FilterCall&, CDibImage&) {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            waiting.push_back(cursor && cursor->shape() == Qt::WaitCursor);
            return succeeds;
        });
        doc.OnInvert();
        EXPECT_EQ(waiting, std::vector<bool> { true }) << succeeds;
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << succeeds;
    }
    EXPECT_EQ(messages_.size(), 1u) << "the failure is reported";
    // The hook refers to a vector local to the loop body, so it is removed before another filter
    // call could reach it.
    SetFilterCallHook({});
    doc.DeleteContents();
    settings = saved;
}

} // namespace
} // namespace engine
