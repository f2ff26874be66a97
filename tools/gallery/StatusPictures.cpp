#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "FixtureHistory.h"
#include "Pictures.h"
#include "probes/Bytes.h"
#include "probes/NetworkViews.h"
#include "ui/StatusTexts.h"
#include "ui/status/StatusReadout.h"
#include "ui/status/TrayIcon.h"

namespace vantelo::gallery {
namespace {

const QColor lightPanel(0xEE, 0xEE, 0xEC), lightInk(0x1E, 0x1E, 0x1E);
const QColor darkPanel(0x2A, 0x2B, 0x2E), darkInk(0xF2, 0xF2, 0xF2);

std::string percent(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f%%", value);
    return text;
}

template <typename Field>
std::vector<std::optional<double>> recent(const std::vector<Reading>& history, std::size_t count, Field field) {
    std::vector<std::optional<double>> out;
    const std::size_t first = history.size() > count ? history.size() - count : 0;
    for (std::size_t i = first; i < history.size(); ++i) out.push_back(field(history[i]));
    return out;
}

}  // namespace

std::vector<StatusPicture> statusPictures(const std::vector<Reading>& history) {
    const Reading latest = history.empty() ? Reading{} : history.back();
    const std::string text = percent(latest.cpu);
    std::vector<double> lastTwenty;
    for (const auto& v : recent(history, 20, [](const Reading& r) { return std::optional(r.cpu); }))
        lastTwenty.push_back(*v);
    const std::vector<double> firstFive(lastTwenty.begin(),
                                        lastTwenty.begin() + std::min<std::size_t>(5, lastTwenty.size()));
    const int cores = int(latest.cores.size());
    const std::string down = StatusReadout::rate(latest.rx), up = StatusReadout::rate(latest.tx);
    const auto rx = recent(history, 20, [](const Reading& r) { return r.rx; });
    const auto tx = recent(history, 20, [](const Reading& r) { return r.tx; });
    auto gpu = recent(history, 30, [](const Reading& r) { return r.gpu; });
    // Missed samples break the line.
    for (std::size_t i = 10; i < 14 && i < gpu.size(); ++i) gpu[gpu.size() - 1 - i] = std::nullopt;

    std::vector<StatusPicture> out;
    for (bool stale : {false, true}) {
        const std::string shown = stale ? "· " + text : text;
        const std::string suffix = stale ? "-stale" : "-live";
        out.push_back({"cpu-cores" + suffix, StatusReadout::cpu(shown, latest.cores, "Cores", cores)});
        out.push_back({"cpu-clusters" + suffix, StatusReadout::cpu(shown, clusterLoads(latest), "Clusters", cores)});
        out.push_back({"cpu-history" + suffix, StatusReadout::cpu(shown, lastTwenty, "History", cores)});
    }
    out.push_back({"cpu-history-starting", StatusReadout::cpu(text, firstFive, "History", cores)});
    out.push_back({"cpu-waiting", StatusReadout::cpu("…", {}, "Cores", cores)});
    // The symbols come from the fixture's routed link, with its transport swapped.
    auto symbolOver = [&latest](const char* transport) {
        Reading r = latest;
        if (r.links)
            for (LinkReading& link : *r.links) link.transport = transport;
        return networkSymbol(r);
    };
    out.push_back({"network-wifi-live", StatusReadout::network(down, up, symbolOver("Wi-Fi"), false)});
    out.push_back({"network-wifi-stale", StatusReadout::network(down, up, symbolOver("Wi-Fi"), true)});
    out.push_back({"network-ethernet", StatusReadout::network(down, up, symbolOver("USB Ethernet"), false)});
    out.push_back({"network-other-link", StatusReadout::network(down, up, symbolOver("Cellular"), false)});
    out.push_back({"network-no-symbol", StatusReadout::network(down, up, std::nullopt, false)});
    out.push_back({"network-waiting", StatusReadout::network("—", "—", std::nullopt, false)});
    out.push_back({"tray-cpu-cores", TrayIcon::cpu(latest.cores, "Cores", cores)});
    out.push_back({"tray-cpu-clusters", TrayIcon::cpu(clusterLoads(latest), "Clusters", cores)});
    out.push_back({"tray-cpu-history", TrayIcon::cpu(lastTwenty, "History", cores)});
    out.push_back({"tray-network", TrayIcon::network(rx, tx, networkSymbol(latest))});
    out.push_back({"tray-network-link", TrayIcon::network({}, {}, networkSymbol(latest))});
    out.push_back({"tray-memory", TrayIcon::symbol("memorychip")});
    out.push_back({"tray-disk-space", TrayIcon::symbol("internaldrive")});
    out.push_back({"tray-overview", TrayIcon::symbol("gauge.with.dots.needle.50percent")});
    out.push_back({"tray-gauge", TrayIcon::gauge(gpu)});
    // The readouts most trays show: the figure inside the square.
    out.push_back({"tray-cpu-readout-cores", TrayIcon::cpuReadout(text, latest.cores, "Cores", cores, false)});
    out.push_back({"tray-cpu-readout-clusters", TrayIcon::cpuReadout(text, clusterLoads(latest), "Clusters", cores, false)});
    out.push_back({"tray-cpu-readout-history", TrayIcon::cpuReadout(text, lastTwenty, "History", cores, false)});
    out.push_back({"tray-cpu-readout-full", TrayIcon::cpuReadout("100%", {100, 100}, "Clusters", cores, false)});
    out.push_back({"tray-cpu-readout-stale", TrayIcon::cpuReadout(text, latest.cores, "Cores", cores, true)});
    out.push_back({"tray-cpu-readout-waiting", TrayIcon::cpuReadout("…", {}, "Cores", cores, false)});
    out.push_back({"tray-network-readout",
                   TrayIcon::networkReadout(StatusTexts::compactRate(latest.rx), StatusTexts::compactRate(latest.tx), rx,
                                            tx, false)});
    out.push_back({"tray-network-readout-waiting", TrayIcon::networkReadout("—", "—", {}, {}, false)});
    const StatusTexts::Figure memory = StatusTexts::compactFigure(bytes(latest.memory));
    out.push_back({"tray-memory-readout", TrayIcon::figureReadout(memory.number, memory.unit, "memorychip", {}, false)});
    const StatusTexts::Figure disk = StatusTexts::compactFigure(bytes(latest.diskFree));
    out.push_back({"tray-disk-readout", TrayIcon::figureReadout(disk.number, disk.unit, "internaldrive", {}, false)});
    out.push_back({"tray-gauge-readout", TrayIcon::figureReadout("62", "°C", std::nullopt, gpu, false)});
    out.push_back({"tray-gauge-readout-wide", TrayIcon::figureReadout("1450", "RPM", std::nullopt, gpu, false)});
    return out;
}

QImage onPanels(const TemplateImage& image, qreal scale) {
    const double pad = 6;
    const QSizeF s = image.size();
    const QSizeF total(s.width() + 2 * pad, 2 * (s.height() + 2 * pad));
    QImage out(int(std::ceil(total.width() * scale)), int(std::ceil(total.height() * scale)),
               QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(scale);
    QPainter painter(&out);
    const double half = total.height() / 2;
    painter.fillRect(QRectF(0, 0, total.width(), half), lightPanel);
    painter.fillRect(QRectF(0, half, total.width(), half), darkPanel);
    painter.drawImage(QPointF(pad, pad), image.tinted(lightInk, scale));
    painter.drawImage(QPointF(pad, half + pad), image.tinted(darkInk, scale));
    return out;
}

}  // namespace vantelo::gallery
