// How long the window waits to answer while the Create and Fix run frames 12-megapixel photos:
// a timer on a thread of its own posts an event to the window's thread every 50 ms, and the
// run is driven the way the Create and Fix page drives it (results taken and events answered on
// the window's thread). "longest ms" is the longest any of those events waited to be handled.
#include "bench/bench_photo.h"
#include "bench/framing_run.h"

#include "app/image/FileTypeTable.h"
#include "platform/threads.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPhotos = 16;
constexpr int kPingMs = 50;
const QEvent::Type kPing = static_cast<QEvent::Type>(QEvent::User + 43);

struct PingEvent : QEvent {
    PingEvent() : QEvent(kPing), posted(Clock::now()) {}
    Clock::time_point posted;
};

// Lives on the window's thread and notes how long each ping waited.
class Answerer : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() != kPing)
            return QObject::event(e);
        const double waited
            = std::chrono::duration<double, std::milli>(Clock::now() - static_cast<PingEvent*>(e)->posted).count();
        longest = std::max(longest, waited);
        total += waited;
        ++count;
        return true;
    }
    double longest = 0, total = 0;
    int count = 0;
};

QApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_window_answer";
    static char* argv[] = { name, nullptr };
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    // The program's start-up (the engine's hidden frame is made at the first turn of the event
    // loop) is no part of a run.
    static const bool started = [] {
        QCoreApplication::processEvents();
        return true;
    }();
    (void)started;
    return app;
}

std::vector<std::string> photos(const fs::path& folder)
{
    fs::create_directories(folder / "in");
    std::vector<std::string> paths;
    for (int i = 1; i <= kPhotos; ++i) {
        const fs::path path = folder / "in" / ("photo" + std::to_string(i) + ".jpg");
        if (!fs::exists(path))
            fs::copy_file(benchphoto::JpegPath(), path);
        paths.push_back(path.string());
    }
    return paths;
}

void BM_WindowAnswerDuringRun(benchmark::State& state)
{
    application();
    app::BuildFileTypeTable();
    const fs::path folder = fs::temp_directory_path() / "tess-bench-window-answer";
    const std::vector<std::string> paths = photos(folder);
    const fs::path out = folder / "out";

    Answerer answerer;
    QThread pinger;
    QTimer timer;
    timer.setInterval(kPingMs);
    timer.moveToThread(&pinger);
    QObject::connect(&timer, &QTimer::timeout, [&answerer] { QCoreApplication::postEvent(&answerer, new PingEvent); });
    QObject::connect(&pinger, &QThread::started, &timer, [&timer] { timer.start(); });
    QObject::connect(&pinger, &QThread::finished, &timer, [&timer] { timer.stop(); });

    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        fs::create_directories(out);
        std::vector<app::FramingRun::Photo> given;
        for (std::size_t i = 0; i < paths.size(); ++i)
            given.push_back({ "/photos/photo" + std::to_string(i) + ".jpg", paths[i] });
        pinger.start();
        state.ResumeTiming();
        const auto start = Clock::now();
        int framed = 0;
        {
            app::FramingRun run(benchframing::Settings(out.string()), 0, benchframing::kQuality);
            run.Start(std::move(given));
            app::FramingRun::Outcome outcome;
            while (run.Next(outcome, [] { QCoreApplication::processEvents(); }))
                framed += outcome.record ? 1 : 0;
        }
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        state.PauseTiming();
        QCoreApplication::processEvents();
        pinger.quit();
        pinger.wait();
        QCoreApplication::sendPostedEvents(&answerer, kPing);
        if (framed != kPhotos)
            state.SkipWithError("framing failed");
        state.ResumeTiming();
    }
    state.counters["longest ms"] = answerer.longest;
    state.counters["mean ms"] = answerer.count ? answerer.total / answerer.count : 0;
    state.counters["pings"] = answerer.count;
    state.counters["s/photo"] = seconds / (double(kPhotos) * double(state.iterations()));
    state.counters["workers"] = platform::UsableProcessorCount();
}
BENCHMARK(BM_WindowAnswerDuringRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace
