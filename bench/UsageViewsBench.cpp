// The folder ranking as the panel runs it: a scan started from the view's button, with the walk's
// own pauses and the view redrawn for every provisional report, against the same walk alone. The
// difference is what the view and the main thread add. cpu_share is the whole process's CPU time
// over wall time; redraws counts the view's refreshes per scan.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QSettings>
#include <ctime>

#include "GeneratedTree.h"
#include "folders/FolderScanner.h"
#include "support/TempDir.h"
#include "ui/folders/FolderUsageView.h"

namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "bench_usage_views";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

void BM_ScanFromTheView(benchmark::State& state) {
    application();
    const vantelo::test::TempDir config;
    QSettings store(QString::fromStdString((config / "bench.ini").string()), QSettings::IniFormat);
    vantelo::FolderUsage::Options options;
    options.root = [&](vantelo::FolderScope) { return vantelo::bench::generatedTree().path(); };
    vantelo::FolderUsage usage(store, options);
    vantelo::FolderUsageView view(usage);
    view.show();
    int redraws = 0;
    QObject::connect(&usage, &vantelo::FolderUsage::changed, &view, [&] { ++redraws; });
    auto* button = view.findChild<QPushButton*>(QStringLiteral("folderAction"));

    std::int64_t entries = 0;
    const auto cpuBefore = std::clock();
    const auto wallBefore = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // The main thread sleeps in its event loop between the walk's reports, as in the panel.
        QEventLoop loop;
        QObject::connect(&usage, &vantelo::FolderUsage::changed, &loop, [&] {
            if (!usage.running()) loop.quit();
        });
        button->click();
        loop.exec();
        entries += usage.displayed()->visited;
    }
    const double cpu = static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    state.SetItemsProcessed(entries);
    state.counters["cpu_share"] = cpu / wall;
    state.counters["redraws"] = double(redraws) / double(state.iterations());
}
BENCHMARK(BM_ScanFromTheView)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_WalkAlone(benchmark::State& state) {
    std::int64_t entries = 0;
    const auto cpuBefore = std::clock();
    const auto wallBefore = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto report = vantelo::FolderScanner::scan(vantelo::bench::generatedTree().path(), nullptr);
        entries += report.visited;
        benchmark::DoNotOptimize(report);
    }
    const double cpu = static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    state.SetItemsProcessed(entries);
    state.counters["cpu_share"] = cpu / wall;
}
BENCHMARK(BM_WalkAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
