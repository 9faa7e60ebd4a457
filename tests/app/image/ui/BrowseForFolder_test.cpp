// The folder picker gives the chosen folder, or nothing when cancelled.
#include "app/image/ui/BrowseForFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// Answers a modal folder picker from within its own event loop: a timer is queued first, then the
// blocking call opens the dialog and the timer's callback accepts or rejects it. One test covers
// both outcomes in turn.
int g_argc = 1;
char g_argv0[] = "test_app_image_ui";
char* g_argv[] = {g_argv0, nullptr};

// Answers the picker once it is up: picks the folder, or cancels when there is none.
void answerPicker(const QString& folder)
{
    // The timer must be queued before the dialog opens, since that call blocks. If no picker is
    // active when it fires, it queues itself again for 20 ms later.
    QTimer::singleShot(20, [folder] {
        auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!picker) {
            answerPicker(folder);
            return;
        }
        EXPECT_EQ(picker->windowTitle(), "Choose output folder");
        if (folder.isEmpty()) {
            picker->reject();
            return;
        }
        picker->setDirectory(folder);
        picker->selectFile(folder);
        QMetaObject::invokeMethod(picker, "accept");
    });
}
} // namespace

TEST(BrowseForFolder, GivesTheChosenFolderOrNothing)
{
    // QApplication keeps references to argc and argv, so both sit at namespace scope and outlive
    // it.
    QApplication application(g_argc, g_argv);
    fs::path folder = fs::temp_directory_path() / ("tess-browse-" + std::to_string(getpid()));
    fs::create_directories(folder / "Trip");

    answerPicker(QString::fromStdString((folder / "Trip").string()));
    auto chosen = app::BrowseForFolder(nullptr, "Choose output folder");
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(fs::path(*chosen), folder / "Trip");

    answerPicker({});
    EXPECT_FALSE(app::BrowseForFolder(nullptr, "Choose output folder").has_value());
    fs::remove_all(folder);
}
