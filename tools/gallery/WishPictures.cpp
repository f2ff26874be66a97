// The wish area and the gauge editor in each state they can show, in every palette and variant.
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "PanelPictures.h"
#include "model/Model.h"
#include "ui/gauges/GaugeEditor.h"
#include "ui/inspector/InspectorPanel.h"
#include "ui/theme/ActiveTheme.h"
#include "ui/wish/DraftState.h"
#include "ui/wish/WishArea.h"

namespace vantelo::gallery {
namespace {

// The column's width inside the panel's padding.
constexpr int columnWidth = 545 - 2 * 12;

// A Model and the wish area over it, in a temporary folder, beside nothing of the user's.
struct WishBench {
    QTemporaryDir folder;
    std::unique_ptr<Model> model;
    QWidget frame;
    DraftState* state = nullptr;
    GaugeEditor* editor = nullptr;
    WishArea* area = nullptr;

    explicit WishBench(const std::vector<Reading>& history) {
        const QString config = folder.filePath(QStringLiteral("config"));
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
        Model::Options options;
        const Date now = history.back().date;
        options.clock = [now] { return now; };
        options.executable = "/nonexistent/vantelo";
        options.dataRoot = folder.filePath(QStringLiteral("data")).toStdString();
        model = std::make_unique<Model>(options);
        std::filesystem::create_directories(model->recipesDirectory());
        model->merge(history);
        model->setView("CPU");

        frame.setFixedWidth(columnWidth + 24);
        frame.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&frame);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(8);
        state = new DraftState(model.get(), &frame);
        editor = new GaugeEditor(state, &frame);
        area = new WishArea(state, &frame);
        column->addWidget(editor);
        column->addWidget(area);
        column->addStretch(1);
    }

    QImage picture(const InstrumentTheme& theme, qreal scale) {
        frame.setPalette(widgetPalette(theme, QApplication::palette()));
        frame.setFont(bodyFont(theme));
        editor->setTheme(theme);
        area->setTheme(theme);
        frame.ensurePolished();
        frame.adjustSize();
        QApplication::processEvents();
        QImage image(frame.size() * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        frame.render(&image);
        return image;
    }
};

// As typing does: the text, then the field reports itself active.
void typeWish(WishBench& bench, const char* text) {
    bench.state->setWish(text);
    bench.state->activate();
}

Recipe drafted() {
    Recipe r;
    r.title = "Compiler CPU";
    r.sensor = Sensor::processCPU;
    r.processes = {"cc1", "cc1plus", "rustc"};
    r.chart = "area";
    return r;
}

}  // namespace

std::vector<NamedPicture> wishPictures(const std::vector<Reading>& history, qreal scale) {
    QTemporaryDir files;
    const std::string log = files.filePath(QStringLiteral("sensors.jsonl")).toStdString();
    std::ofstream(log) << "{\"cpu\":{\"temp\":58.25},\"fan\":2400,\"jobs\":3,\"host\":\"build-01\"}\n";

    using Stage = std::function<void(WishBench&)>;
    const std::pair<const char*, Stage> states[] = {
        {"idle", [](WishBench&) {}},
        {"list",
         [](WishBench& b) {
             typeWish(b, "disk");
             b.state->move(1);
         }},
        {"no-match", [](WishBench& b) { typeWish(b, "fan speed of the GPU"); }},
        {"asking",
         [](WishBench& b) {
             typeWish(b, "fan speed");
             b.state->dismiss();
             b.model->setCustomWish(CustomWish::asking("Codex"));
         }},
        {"preview",
         [&log](WishBench& b) {
             b.state->addIdea(Recipe{.title = "JSON measurement", .sensor = Sensor::fileValue});
             b.state->readPreview(log);
             while (b.state->generating()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
         }},
        {"editor", [](WishBench& b) { b.model->setCustomWish(CustomWish::ready(drafted(), "CPU")); }},
        {"problem",
         [](WishBench& b) {
             b.model->setCustomWish(
                 CustomWish::failed("Codex could not complete the wish. Check its local sign-in and usage limits."));
         }},
    };

    std::vector<NamedPicture> out;
    // Saved gauges in their rows, below the CPU section, in the whole panel.
    {
        WishBench bench(history);
        Recipe compiler = drafted();
        bench.model->save(compiler, "CPU");
        Recipe memory;
        memory.title = "Memory used";
        memory.sensor = Sensor::memory;
        memory.chart = "line";
        bench.model->save(memory, "CPU");
        InspectorPanel panel(bench.model.get(), InspectorPanel::Machine{8, 16ull << 30});
        panel.setDetach([](const Instrument&, std::optional<QPoint>) {});
        auto shot = [&] {
            QApplication::processEvents();
            QImage image(panel.size() * scale, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(scale);
            image.fill(Qt::transparent);
            panel.render(&image);
            return image;
        };
        for (bool dark : {false, true})
            for (const std::string& palette : InstrumentTheme::paletteNames()) {
                bench.model->setAppearance(dark ? "Dark" : "Light");
                bench.model->setPalette(palette);
                panel.refresh();
                auto* column = panel.findChild<QScrollArea*>(QStringLiteral("column"));
                column->verticalScrollBar()->setValue(10000);
                out.push_back({"inspector-gauges-" + variantName(palette, dark), shot()});
                // The whole list of ideas open below the column, its highlight walked down.
                panel.drafts()->refresh();
                for (int i = 0; i < 7; ++i) panel.drafts()->move(1);
                out.push_back({"inspector-wish-list-" + variantName(palette, dark), shot()});
                panel.drafts()->dismiss();
                // "Edit recipe" with the column scrolled to its end: the editor opens in view.
                column->verticalScrollBar()->setValue(10000);
                for (const SavedGauge& gauge : bench.model->recipes())
                    if (gauge.recipe.sensor == Sensor::processCPU) panel.drafts()->edit(gauge);
                out.push_back({"inspector-editor-" + variantName(palette, dark), shot()});
                panel.drafts()->discardDraft();
            }
    }
    for (const auto& [name, stage] : states) {
        WishBench bench(history);
        stage(bench);
        QApplication::processEvents();
        for (bool dark : {false, true})
            for (const std::string& palette : InstrumentTheme::paletteNames())
                out.push_back({std::string("wish-") + name + "-" + variantName(palette, dark),
                               bench.picture(InstrumentTheme(palette, dark), scale)});
    }
    return out;
}

}  // namespace vantelo::gallery
