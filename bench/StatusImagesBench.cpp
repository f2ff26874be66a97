// What one tray refresh costs: the application redraws the CPU and network images at most once
// per Reading (every 2 s), at the screen's pixel ratio.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "ui/status/StatusReadout.h"
#include "ui/status/TrayIcon.h"

namespace {

using namespace vantelo;

const std::vector<double> sixteenCores{12, 40, 3, 99, 55, 20, 8, 71, 12, 40, 3, 99, 55, 20, 8, 71};

void BM_CpuImageCoresAt2x(benchmark::State& state) {
    for (auto _ : state) {
        QImage image = StatusReadout::cpu("37%", sixteenCores, "Cores", 16).render(2);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_CpuImageCoresAt2x);

void BM_NetworkImageWithSymbolAt2x(benchmark::State& state) {
    for (auto _ : state) {
        QImage image = StatusReadout::network("12.3 MB/s", "81.4 KB/s", "wifi", false).render(2);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_NetworkImageWithSymbolAt2x);

void BM_TrayCpuIconTintedAt2x(benchmark::State& state) {
    for (auto _ : state) {
        QImage image = TrayIcon::cpu(sixteenCores, "Cores", 16).tinted(Qt::white, 2);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_TrayCpuIconTintedAt2x);

void BM_Rate(benchmark::State& state) {
    double value = 1;
    for (auto _ : state) {
        std::string text = StatusReadout::rate(value);
        benchmark::DoNotOptimize(text);
        value = value * 1.7 + 3;
        if (value > 1e15) value = 1;
    }
}
BENCHMARK(BM_Rate);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
