// What the chip view costs on every Model change: its minute, layout and texts for a full view,
// for the settings' mini tiles, and for the core grid, over fifteen minutes of history.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "probes/ChipHardware.h"
#include "record/ReadingSamples.h"
#include "ui/chip/CPUCoreGrid.h"
#include "ui/chip/ChipPlan.h"

namespace vantelo {
namespace {

// Fonts need a GUI application; the benchmarks draw nothing on screen.
void ensureApplication() {
    static int argc = 1;
    static char name[] = "bench_chip_view";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

ChipHardware machine(int cores) {
    ChipHardware chip{"Bench", std::nullopt, {}};
    const int banks = cores >= 64 ? 2 : 1;
    for (int b = 0; b < banks; ++b) {
        CoreBank bank{"Performance " + std::to_string(b + 1), std::nullopt, {}};
        for (int id = b * cores / banks; id < (b + 1) * cores / banks; ++id) bank.ids.push_back(id);
        chip.banks.push_back(bank);
    }
    return chip;
}

std::vector<Reading> history(int cores) {
    const Reading sample = test::realisticReading();
    std::vector<Reading> out;
    for (int i = 449; i >= 0; --i) {
        Reading r = sample;
        r.date = sample.date + -2.0 * i;
        r.cores.assign(std::size_t(cores), 0);
        for (int c = 0; c < cores; ++c) r.cores[std::size_t(c)] = double((i * 7 + c * 13) % 100);
        out.push_back(std::move(r));
    }
    return out;
}

void BM_ChipPlan(benchmark::State& state) {
    ensureApplication();
    const int cores = int(state.range(0));
    const bool mini = state.range(1) != 0;
    const std::vector<Reading> frames = history(cores);
    ChipViewInput input;
    input.frames = &frames;
    input.reading = frames.back();
    input.skin = InstrumentTheme("Phosphor", true);
    input.mini = mini;
    input.chip = machine(cores);
    for (auto _ : state) {
        ChipPlan plan = ChipPlan::of(input);
        benchmark::DoNotOptimize(plan.texts.data());
    }
}
BENCHMARK(BM_ChipPlan)->ArgsProduct({{2, 16, 64, 192}, {0, 1}})->Unit(benchmark::kMicrosecond);

void BM_CoreGridPlan(benchmark::State& state) {
    ensureApplication();
    const int cores = int(state.range(0));
    const std::vector<Reading> frames = history(cores);
    const ChipHardware chip = machine(cores);
    const InstrumentTheme skin("Cobalt", false);
    for (auto _ : state) {
        ChipPlan plan = CPUCoreGrid::planFor(frames.back(), skin, 8, chip, 521);
        benchmark::DoNotOptimize(plan.texts.data());
    }
}
BENCHMARK(BM_CoreGridPlan)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantelo
