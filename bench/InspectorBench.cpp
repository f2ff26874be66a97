// What the open inspector costs. The popup opening on a full fifteen minutes (450 Readings) up to
// its first paint, beside the same on a panel with no Reading yet; and one Reading's redraw of the
// open CPU view (the refresh and a full repaint of the panel), beside a repaint with nothing new.
// A full repaint is more than the screen asks for after one Reading, so these are upper bounds.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include "model/Model.h"
#include "support/BusyHistory.h"
#include "ui/inspector/InspectorPanel.h"

namespace {

using namespace vantelo;

const InspectorPanel::Machine machine{8, 16ull << 30};

// A Model with its settings and data in a temporary folder, fed a history ending at its clock.
struct Sandbox {
    QTemporaryDir folder;
    std::shared_ptr<Date> now = std::make_shared<Date>(Date::fromUnix(1'765'540'800));
    std::unique_ptr<Model> model;

    explicit Sandbox(std::size_t readings) {
        const QString config = folder.filePath(QStringLiteral("config"));
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
        Model::Options options;
        options.clock = [now = now] { return *now; };
        options.executable = "/nonexistent/vantelo";
        options.dataRoot = folder.filePath(QStringLiteral("data")).toStdString();
        model = std::make_unique<Model>(options);
        model->setView("CPU");
        if (readings > 0) model->merge(test::busyHistory(readings, *now));
    }
    // One more Reading, 2 s after the newest; the oldest leaves the fifteen minutes.
    void advance() {
        *now = *now + 2.0;
        model->merge(test::busyHistory(1, *now));
    }
};

void BM_PopupOpenToFirstPaint(benchmark::State& state) {
    Sandbox box(std::size_t(state.range(0)));
    for (auto _ : state) {
        // Shown as the popup shows it, so its window and every layout are made before the paint.
        InspectorPanel panel(box.model.get(), machine);
        panel.show();
        QApplication::processEvents();
        QPixmap frame = panel.grab();
        benchmark::DoNotOptimize(frame.cacheKey());
    }
    state.SetLabel(state.range(0) == 0 ? "reference: empty panel" : "450 Readings, CPU view");
}
BENCHMARK(BM_PopupOpenToFirstPaint)->Arg(0)->Arg(450)->Unit(benchmark::kMillisecond);

void BM_CpuViewRepaintNothingNew(benchmark::State& state) {
    Sandbox box(450);
    InspectorPanel panel(box.model.get(), machine);
    panel.show();
    QApplication::processEvents();
    for (auto _ : state) {
        QPixmap frame = panel.grab();
        benchmark::DoNotOptimize(frame.cacheKey());
    }
    state.SetLabel("reference: repaint only");
}
BENCHMARK(BM_CpuViewRepaintNothingNew)->Unit(benchmark::kMillisecond);

void BM_CpuViewRedrawOneReading(benchmark::State& state) {
    Sandbox box(450);
    InspectorPanel panel(box.model.get(), machine);
    panel.show();
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        box.advance();
        state.ResumeTiming();
        panel.refresh();
        QPixmap frame = panel.grab();
        benchmark::DoNotOptimize(frame.cacheKey());
    }
    state.SetLabel("refresh and repaint after one Reading");
}
BENCHMARK(BM_CpuViewRedrawOneReading)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
