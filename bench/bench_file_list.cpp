// The file list over a folder of 100,000 files: a whole fill, and a refresh that finds one new
// file among them.
#include "engine/browser/ui/CFileListView.h"

#include "engine/core/EngineSettings.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Fills a CFileListView from a folder of 100,000 small files, and refreshes it after one more file
// has appeared. Both benchmarks first make sure that the QApplication exists, then set the file
// filter, and only then create the view. They share one temporary folder, so files added by the
// refresh benchmark stay there until the process exits.
constexpr int kFiles = 100000;

QApplication& application()
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so all three
    // variables are static.
    static int argc = 1;
    static char name[] = "bench_file_list";
    static char* argv[] = { name, nullptr };
    static std::unique_ptr<QApplication> app = [] {
        // The final 0 keeps a platform already chosen in the environment; offscreen is only the
        // default, and needs no display.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return std::make_unique<QApplication>(argc, argv);
    }();
    return *app;
}

// The folder is made once and removed at exit.
const std::filesystem::path& bigFolder()
{
    static struct Folder {
        std::filesystem::path path;
        Folder()
        {
            // mkdtemp replaces the six X characters inside this string, so the path is taken from
            // it only after the call.
            std::string pattern = (std::filesystem::temp_directory_path() / "tess-bench-list-XXXXXX").string();
            if (mkdtemp(pattern.data()))
                path = pattern;
            for (int i = 0; i < kFiles; ++i)
                std::ofstream(path / ("photo " + std::to_string(i) + ".jpg")) << i;
        }
        ~Folder()
        {
            // With an error code, a failed removal does not throw out of the destructor, which
            // would end the program.
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } folder;
    return folder.path;
}

void BM_FillList(benchmark::State& state)
{
    application();
    engine::GetEngineSettings().fileFilters = "*.JPG";
    engine::CFileListView view(1, nullptr, true);
    // The folder is made before the clock runs.
    const std::string folder = bigFolder().string();
    for (auto _ : state) {
        view.ShowFolderInList(folder);
        benchmark::DoNotOptimize(view.Items().Count());
    }
    state.counters["items"] = view.Items().Count();
}
BENCHMARK(BM_FillList)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RefreshWithOneNewFile(benchmark::State& state)
{
    application();
    engine::GetEngineSettings().fileFilters = "*.JPG";
    engine::CFileListView view(1, nullptr, true);
    view.ShowFolderInList(bigFolder().string());
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the clock restarts. The counter gives each iteration a new name: "new 0.jpg",
        // "new 1.jpg" and so on.
        std::ofstream(bigFolder() / ("new " + std::to_string(n++) + ".jpg")) << n;
        state.ResumeTiming();
        view.RefreshListItems();
    }
    state.counters["items"] = view.Items().Count();
}
BENCHMARK(BM_RefreshWithOneNewFile)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
