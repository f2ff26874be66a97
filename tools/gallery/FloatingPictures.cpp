// Floating panels' content: a gauge, the network chart and the chip meter with a finding, then
// before the first Reading and stale, in every palette and variant.
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include "PanelPictures.h"
#include "model/Model.h"
#include "ui/floating/FloatingInstrument.h"
#include "ui/floating/InstrumentCharts.h"

namespace vantelo::gallery {
namespace {

// Half a minute of core 0 at 100 % after the history, so the chip meter has a finding to show.
std::vector<Reading> withBusyCore(std::vector<Reading> history) {
    const Reading last = history.back();
    for (int i = 1; i <= 16; ++i) {
        Reading r = last;
        r.date = last.date + 2.0 * i;
        if (!r.cores.empty()) r.cores[0] = 100;
        history.push_back(r);
    }
    return history;
}

QImage picture(const std::vector<Reading>& history, double age, const Instrument& instrument,
               const std::string& palette, bool dark, qreal scale) {
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("config"));
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    Model::Options options;
    const Date now = history.empty() ? Date{800000000} : history.back().date + age;
    options.clock = [now] { return now; };
    options.executable = "/nonexistent/vantelo";
    options.dataRoot = folder.filePath(QStringLiteral("data")).toStdString();
    Model model(options);
    model.setPalette(palette);
    model.setAppearance(dark ? "Dark" : "Light");
    if (!history.empty()) model.merge(history);

    FloatingInstrument::Options content;
    content.clock = options.clock;
    content.charts = &makeInstrumentChart;
    FloatingInstrument widget(
        &model, instrument, [] {}, [] {}, content);
    widget.setAttribute(Qt::WA_TranslucentBackground);
    widget.ensurePolished();
    widget.adjustSize();
    QApplication::processEvents();
    widget.refresh();
    widget.adjustSize();
    QImage image(widget.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

}  // namespace

std::vector<NamedPicture> floatingPictures(const std::vector<Reading>& history, qreal scale) {
    Recipe gauge;
    gauge.title = "Processor";
    gauge.sensor = Sensor::cpu;
    gauge.chart = "area";
    const std::vector<Reading> busy = withBusyCore(history);
    struct State {
        const char* name;
        const std::vector<Reading>* history;
        double age;
        Instrument instrument;
    };
    const std::vector<Reading> none;
    const State states[] = {
        {"gauge", &history, 1, Instrument::gauge(gauge)},
        {"network", &history, 1, Instrument::network()},
        {"chip", &busy, 1, Instrument::chip()},
    };
    std::vector<NamedPicture> out;
    for (const State& state : states)
        for (bool dark : {false, true})
            for (const std::string& palette : InstrumentTheme::paletteNames())
                out.push_back({std::string("floating-") + state.name + "-" + variantName(palette, dark),
                               picture(*state.history, state.age, state.instrument, palette, dark, scale)});
    out.push_back({"floating-gauge-stale", picture(history, 23, Instrument::gauge(gauge), "Phosphor", false, scale)});
    out.push_back({"floating-chip-stale", picture(busy, 23, Instrument::chip(), "Phosphor", true, scale)});
    out.push_back({"floating-chip-waiting", picture(none, 0, Instrument::chip(), "Phosphor", false, scale)});
    return out;
}

}  // namespace vantelo::gallery
