#include "ChipPictures.h"

#include <QApplication>
#include <QPainter>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cmath>
#include <functional>

#include "model/Model.h"
#include "probes/ChipHardware.h"
#include "ui/chip/CPUCoreGrid.h"
#include "ui/chip/ChipPlan.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/settings/ThemeTile.h"

namespace vantelo::gallery {
namespace {

struct Machine {
    const char* key;
    ChipHardware chip;
    std::map<std::string, double> clocks;
    std::optional<double> gpu;  // the GPU's mean load, absent when it has no counter
    int gapAt = -1;             // a reading missing after this index: a recorder that was late
};

CoreBank bank(const char* title, std::optional<std::string> channel, int first, int last) {
    CoreBank b{title, std::move(channel), {}};
    for (int id = first; id <= last; ++id) b.ids.push_back(id);
    return b;
}

std::vector<Machine> machines() {
    return {
        {"vm", {"Intel(R) Xeon(R) Processor", std::nullopt, {bank("Performance", "PCPU", 0, 1)}}, {}, std::nullopt},
        {"arm",
         {"Ampere Three-Cluster SoC",
          10,
          {bank("Efficiency", "ECPU", 0, 3), bank("Performance 1", "PCPU", 4, 9),
           bank("Performance 2", "PCPU1", 10, 15)}},
         {{"ECPU", 1416}, {"PCPU", 3228}, {"PCPU1", 3504}},
         34,
         44},
        {"intel-hybrid",
         {"12th Gen Intel(R) Core(TM) i7-12700H",
          std::nullopt,
          {bank("Performance", "PCPU", 0, 11), bank("Efficiency", "ECPU", 12, 19)}},
         {{"PCPU", 4089}, {"ECPU", 2870}},
         12},
        {"server-64",
         {"AMD EPYC 7543 32-Core Processor",
          std::nullopt,
          {bank("Performance 1", std::nullopt, 0, 31), bank("Performance 2", std::nullopt, 32, 63)}},
         {},
         std::nullopt},
    };
}

std::vector<Reading> historyOf(const Machine& m) {
    std::size_t cores = 0;
    for (const CoreBank& b : m.chip.banks) cores += b.ids.size();
    if (cores == 0) cores = 2;
    std::vector<Reading> history;
    const Date start = Date::fromUnix(1'765'540'800);
    for (int i = 0; i < 50; ++i) {
        if (i == m.gapAt || i == m.gapAt + 1 || i == m.gapAt + 2 || i == m.gapAt + 3) continue;
        Reading r;
        r.date = start + 2.0 * i;
        for (std::size_t c = 0; c < cores; ++c) {
            const double phase = i / 3.5 + double(c) * 0.9;
            double load = 30 + 28 * std::sin(phase) + 12 * std::sin(phase * 2.3);
            if (c % 7 == 3) load = 96 + 4 * std::sin(phase);  // a busy core
            if (c % 11 == 5) load = 2;                        // an idle one
            r.cores.push_back(std::clamp(load, 0.0, 100.0));
        }
        double sum = 0;
        for (double c : r.cores) sum += c;
        r.cpu = cores ? sum / double(cores) : 0;
        if (!m.clocks.empty()) {
            r.clusterMHz.emplace();
            for (const auto& [channel, mhz] : m.clocks) (*r.clusterMHz)[channel] = mhz - 200 * std::sin(i / 5.0);
        }
        if (m.gpu) r.gpu = std::clamp(*m.gpu + 25 * std::sin(i / 4.0), 0.0, 100.0);
        history.push_back(std::move(r));
    }
    return history;
}

QImage sheet(QSizeF size, qreal scale, const std::function<void(QPainter&)>& draw) {
    QImage image(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(QColor(0xD6, 0xD6, 0xD3));
    QPainter painter(&image);
    draw(painter);
    return image;
}

// One machine in one variant: a band per palette with the full view, the selected mini tile, an
// unselected one and the core grid at the inspector's width.
QImage machineSheet(const Machine& m, bool dark, qreal scale, bool stale) {
    const std::vector<Reading> history = historyOf(m);
    constexpr double gap = 12, tileWidth = 221, gridWidth = 521;
    struct Band {
        InstrumentTheme theme;
        ChipPlan full;
        ChipPlan mini;
        ChipPlan grid;
        double height;
    };
    std::vector<Band> bands;
    for (const std::string& name : InstrumentTheme::paletteNames()) {
        const InstrumentTheme theme(name, dark);
        ChipViewInput input;
        input.frames = &history;
        input.reading = history.back();
        input.skin = theme;
        input.chip = m.chip;
        input.stale = stale;
        if (stale) input.end = history.back().date + 6;
        ChipPlan full = ChipPlan::of(input);
        const ThemeTile tile{theme, true};
        ChipPlan mini = *tile.chip(history, stale, input.end, m.chip);
        ChipPlan grid = CPUCoreGrid::planFor(history.back(), theme, 8, m.chip, gridWidth);
        const double height = std::max(
            {full.size.height(), ThemeTile::sizeFor({tileWidth, 0}, &mini).height() * 2 + gap, grid.size.height()});
        bands.push_back({theme, std::move(full), std::move(mini), std::move(grid), height});
    }
    double total = gap;
    for (const Band& b : bands) total += b.height + 3 * gap;
    const QSizeF size(gap + 344 + 2 * gap + tileWidth + 2 * gap + gridWidth + 2 * gap, total);
    return sheet(size, scale, [&](QPainter& painter) {
        double y = gap;
        for (const Band& b : bands) {
            painter.fillRect(QRectF(gap / 2, y, size.width() - gap, b.height + 2 * gap), b.theme.paper);
            y += gap;
            double x = gap;
            painter.save();
            painter.translate(x, y);
            b.full.paint(painter);
            painter.restore();
            x += 344 + 2 * gap;
            const QSizeF tileSize = ThemeTile::sizeFor({tileWidth, 0}, &b.mini);
            painter.save();
            painter.translate(x, y);
            ThemeTile{b.theme, true}.draw(painter, tileSize, &b.mini);
            painter.translate(0, tileSize.height() + gap);
            const ThemeTile plain{b.theme, false};
            const ChipPlan unselected = *plain.chip(history, stale, std::nullopt, m.chip);
            plain.draw(painter, tileSize, &unselected);
            painter.restore();
            x += tileWidth + 2 * gap;
            painter.save();
            painter.translate(x, y);
            b.grid.paint(painter);
            painter.restore();
            y += b.height + 2 * gap;
        }
    });
}

// The Appearance pane after the first Readings of this host, with its tiles and preview live.
QImage liveAppearance(qreal scale) {
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("config"));
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    std::vector<Reading> history = historyOf({"host", ChipHardware::current(), {}, 20});
    auto now = std::make_shared<Date>(history.back().date);
    Model::Options options;
    options.clock = [now] { return *now; };
    options.executable = "/nonexistent/vantelo";
    options.dataRoot = folder.filePath(QStringLiteral("data")).toStdString();
    Model model(options);
    model.setAppearance("Light");
    model.merge(std::move(history));
    SettingsWindow& window = SettingsWindow::open(model);
    window.tabs().setCurrentIndex(0);
    window.ensurePolished();
    // Each pass settles one level of layouts, from the tiles up to the scrolling pane.
    for (int pass = 0; pass < 4; ++pass) QApplication::processEvents();
    QImage image = sheet(window.size(), scale, [&](QPainter& painter) { window.render(&painter); });
    window.close();
    return image;
}

}  // namespace

std::vector<NamedPicture> chipPictures(qreal scale) {
    std::vector<NamedPicture> out;
    for (const Machine& m : machines())
        for (bool dark : {false, true})
            out.push_back(
                {std::string("chip-") + m.key + (dark ? "-dark" : "-light"), machineSheet(m, dark, scale, false)});
    out.push_back({"chip-arm-stale", machineSheet(machines()[1], true, scale, true)});
    out.push_back({"settings-appearance-live", liveAppearance(scale)});
    return out;
}

}  // namespace vantelo::gallery
