// The Add Photos step's thumbnail jobs against a user-interface thread that serves their sends:
// a stop while jobs run and wait ends without deadlock, records dropped by the list meanwhile
// stay alive for their jobs, and the thread sees each record complete when it is told.
#include "app/shell/WorkQueue.h"
#include "app/shell/messages.h"
#include "app/wizard/ThumbnailWorkItem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

using namespace app;

namespace {

// A stand-in for the window: send() hands the message to the serving thread and waits for its
// answer, as a blocking call into the user-interface thread does.
class ServedTarget : public platform::MessageTarget {
public:
    using Handler = std::function<platform::LRESULT(platform::UINT, platform::WPARAM, platform::LPARAM)>;
    explicit ServedTarget(Handler handler) : handler_(std::move(handler)) {}

    bool post(platform::UINT, platform::WPARAM, platform::LPARAM) override { return false; }
    platform::LRESULT send(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) override
    {
        Request request {message, wParam, lParam};
        std::unique_lock lock(mutex_);
        inbox_.push_back(&request);
        signal_.notify_all();
        signal_.wait(lock, [&] { return request.answered; });
        return request.result;
    }
    // Serves sends until `until` holds; woken by sends and by wake().
    void ServeUntil(const std::function<bool()>& until)
    {
        std::unique_lock lock(mutex_);
        while (!until()) {
            signal_.wait_for(lock, std::chrono::milliseconds(50), [&] { return !inbox_.empty() || woken_; });
            woken_ = false;
            while (!inbox_.empty()) {
                Request* request = inbox_.front();
                inbox_.pop_front();
                lock.unlock();
                const platform::LRESULT result = handler_(request->message, request->wParam, request->lParam);
                lock.lock();
                request->result = result;
                request->answered = true;
                signal_.notify_all();
            }
        }
    }
    void Wake()
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
        signal_.notify_all();
    }

private:
    struct Request {
        platform::UINT message;
        platform::WPARAM wParam;
        platform::LPARAM lParam;
        bool answered = false;
        platform::LRESULT result = 0;
    };
    Handler handler_;
    std::mutex mutex_;
    std::condition_variable signal_;
    std::deque<Request*> inbox_;
    bool woken_ = false;
};

// A picture made slowly enough that the stop meets jobs running and jobs queued.
platform::HGLOBAL slowThumbnail(const std::string& path, platform::SIZE* imageSize, platform::SIZE* thumbnailSize)
{
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    if (path.find("bad") != std::string::npos)
        return nullptr;
    *imageSize = {4000, 3000};
    *thumbnailSize = {181, 136};
    return platform::GlobalAlloc(platform::GMEM_MOVEABLE | platform::GMEM_ZEROINIT, 64);
}

} // namespace

TEST(ThumbnailQueue, StopWhileJobsSendNeitherDeadlocksNorFreesARecordInUse)
{
    for (int round = 0; round < 5; ++round) {
        std::vector<PhotoRecordPtr> list;
        std::vector<const ProcessedPhoto*> answered;
        int made = 0, failed = 0;
        ServedTarget page([&](platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) {
            EXPECT_EQ(message, UM_ITEM_CHANGED);
            const auto* record = reinterpret_cast<const ProcessedPhoto*>(wParam);
            // The worker waits in its send: what it wrote is complete and stays so.
            if (lParam) {
                EXPECT_NE(record->thumbnail, nullptr);
                EXPECT_EQ(record->thumbnailSize.cx, 181);
                ++made;
            } else {
                EXPECT_EQ(record->thumbnail, nullptr);
                ++failed;
            }
            answered.push_back(record);
            return platform::LRESULT(1);
        });
        CWorkQueue queue;
        ASSERT_TRUE(queue.Create(10));
        for (int i = 0; i < 300; ++i) {
            auto record = std::make_shared<ProcessedPhoto>();
            record->workingFile = (i % 7 == 0 ? "bad" : "photo") + std::to_string(i) + ".jpg";
            record->thumbnailQueued = 1;
            ASSERT_TRUE(queue.InsertWorkItem(new ThumbnailWorkItem(&page, record, slowThumbnail)));
            list.push_back(std::move(record));
        }
        // Serve a few answers, then drop records whose jobs may still run (a Remove).
        page.ServeUntil([&] { return answered.size() >= std::size_t(5 * round); });
        list.erase(list.begin(), list.begin() + 100);

        // The commit: another thread stops the queue while this one goes on serving.
        WorkQueueStopper stopper;
        ASSERT_TRUE(stopper.Start(queue, [&] { page.Wake(); }));
        page.ServeUntil([&] { return stopper.Finished(); });
        stopper.Join();
        EXPECT_TRUE(queue.IsDestroyed());
        EXPECT_EQ(std::size_t(made + failed), answered.size());
        EXPECT_LE(answered.size(), 300u);
    }
}
