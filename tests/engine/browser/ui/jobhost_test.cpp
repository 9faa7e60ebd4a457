// A view's background jobs: windows keep painting while it waits, questions reach the user,
// a failed start is said, and a view that goes away before its jobs end loses nothing.
#include "engine/browser/ui/CBrowserJobHost.h"

#include "widget_test.h"

#include "tests/support/window_waits.h"

#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace engine;

namespace {

// Runs copy jobs on files in a temporary folder through a job host tied to a view, then looks at
// what the wait leaves behind. The fixture makes the folder with its "out" target and builds the
// jobs, while AnsweringHost replies to name collisions without a dialog. A test starts its jobs
// first and then calls WaitForBrowserJobs, which has to keep events running for the paint count to
// grow. The last test never waits on the host and lets the view go while the job is pending.
class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

class JobHostTest : public enginetest::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        std::string pattern = (fs::temp_directory_path() / "tess-jobhost-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, so root can be set only after it
        // succeeds.
        ASSERT_TRUE(mkdtemp(pattern.data()));
        root = pattern;
        fs::create_directories(root / "out");
    }
    void TearDown() override
    {
        // The error code overload reports a failed removal through ec instead of throwing out of
        // the teardown.
        std::error_code ec;
        fs::remove_all(root, ec);
        WidgetTest::TearDown();
    }
    std::string sparse(const std::string& name, off_t size)
    {
        const std::string path = (root / name).string();
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
        // ftruncate gives the file its length without any data being written, so 32 MB sources are
        // quick to make. A failed open gives -1 and shows up here as a failed expectation.
        EXPECT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
        return path;
    }
    std::unique_ptr<FileOperationJob> copyJob(const std::string& source)
    {
        auto job = std::make_unique<FileOperationJob>();
        job->kind = 2;
        job->sources = { source };
        // The target is the folder; the copy keeps the source's file name inside it.
        job->target = (root / "out").string();
        return job;
    }
    fs::path root;
};

class AnsweringHost : public CBrowserJobHost {
public:
    using CBrowserJobHost::CBrowserJobHost;
    std::vector<std::string> asked;
    CollisionAnswer AskCollision(const std::string& target) override
    {
        asked.push_back(target);
        return CollisionAnswer::Rename;
    }
};

TEST_F(JobHostTest, WindowsRepaintWhileWaitingAndBothJobsEnd)
{
    PaintCounter view;
    view.resize(100, 100);
    view.show();
    CBrowserJobHost host(&view);
    int done = 0;
    // Adding the bool counts successful outcomes only, so a total of 2 means that both jobs ended
    // well.
    QObject::connect(&host, &CBrowserJobHost::jobDone, [&](bool outcome) { done += outcome; });
    ASSERT_TRUE(host.StartJob(copyJob(sparse("a.raw", off_t(32) << 20))));
    ASSERT_TRUE(host.StartJob(copyJob(sparse("b.raw", off_t(32) << 20))));
    EXPECT_EQ(host.Jobs().PendingJobs(), 2);
    const auto dialogs = view.findChildren<QProgressDialog*>();
    ASSERT_EQ(dialogs.size(), 2) << "one progress dialog a job, owned by the view";
    dialogs[0]->setLabelText(QString::fromStdString((root / "a.raw").string()));
    // Label and value are set by hand so that the saved picture does not depend on how far the
    // copy has come.
    dialogs[0]->setValue(300);
    dialogs[0]->show();
    save(*dialogs[0], "browser_job_progress.png");
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, &view, qOverload<>(&QWidget::update));
    // The timer asks for a repaint every millisecond, but it fires only while events are
    // processed. More paints after the wait therefore prove that the wait ran the event loop.
    repaint.start(1);
    const int before = view.paints;
    host.WaitForBrowserJobs();
    EXPECT_TRUE(host.Jobs().Idle());
    EXPECT_EQ(done, 2);
    EXPECT_GT(view.paints, before);
    EXPECT_TRUE(view.findChildren<QProgressDialog*>().isEmpty());
    EXPECT_EQ(fs::file_size(root / "out" / "a.raw"), std::uintmax_t(32) << 20);
    host.WaitForBrowserJobs(); // returns at once when idle
}

TEST_F(JobHostTest, TakenNamesAreAskedOnTheViewsThread)
{
    QWidget view;
    AnsweringHost host(&view);
    std::ofstream((root / "a.jpg").string()) << "new";
    // The same name already in the target folder is what causes the question.
    std::ofstream((root / "out" / "a.jpg").string()) << "old";
    ASSERT_TRUE(host.StartJob(copyJob((root / "a.jpg").string())));
    host.WaitForBrowserJobs();
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0], (root / "out" / "a.jpg").string());
    EXPECT_TRUE(fs::exists(root / "out" / "Copy of a.jpg"));
}

TEST_F(JobHostTest, AFailedStartIsSaid)
{
    QWidget view;
    // This starter refuses without running the function it is given, so the job's work never
    // begins.
    CBrowserJobHost host(&view, [](std::function<void()>) { return false; });
    EXPECT_FALSE(host.StartJob(copyJob((root / "x").string())));
    EXPECT_TRUE(host.Jobs().Idle());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("try again"), std::string::npos);
    host.WaitForBrowserJobs();
}

TEST_F(JobHostTest, AViewGoneBeforeItsJobEndsFreesTheJob)
{
    // A weak pointer watches the job's control without keeping it alive. It must be taken before
    // the job is moved into StartJob, and it expires once the last owner has let go.
    std::weak_ptr<JobControl> control;
    {
        auto view = std::make_unique<QWidget>();
        auto* host = new CBrowserJobHost(view.get());
        auto job = copyJob(sparse("c.raw", off_t(32) << 20));
        control = job->control;
        ASSERT_TRUE(host->StartJob(std::move(job)));
    }
    EXPECT_TRUE(testwait::Until([&] { return control.expired(); }, 30000));
}

} // namespace
