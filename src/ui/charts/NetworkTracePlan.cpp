#include "ui/charts/NetworkTracePlan.h"

#include <algorithm>
#include <cmath>

namespace vantelo {
namespace {

bool usable(const std::optional<double>& rate) { return rate && std::isfinite(*rate); }

}  // namespace

std::vector<NetworkSample> networkSamples(std::span<const Reading> frames) {
    std::vector<NetworkSample> out;
    out.reserve(frames.size());
    for (const Reading& r : frames) out.push_back({r.date, r.rx, r.tx});
    return out;
}

NetworkTracePlan planNetworkTrace(std::span<const NetworkSample> frames, std::optional<Date> selected, QSizeF size) {
    NetworkTracePlan plan;
    const double w = size.width(), h = size.height();
    plan.middle = h / 2;
    for (const NetworkSample& r : frames) {
        if (usable(r.rx)) plan.downloadTop = std::max(plan.downloadTop, *r.rx);
        if (usable(r.tx)) plan.uploadTop = std::max(plan.uploadTop, *r.tx);
    }
    const double n = frames.size() < 2 ? 1 : double(frames.size());
    plan.barWidth = std::max(std::min(w / n - 0.5, 5.0), 1.0);
    if (frames.empty()) return plan;

    const double usableWidth = w - plan.barWidth;
    const Date t0 = frames.front().date;
    const double span = std::max(frames.back().date - t0, 1.0);
    for (const NetworkSample& r : frames) {
        const double x = usableWidth * (r.date - t0) / span;
        if (usable(r.rx)) {
            const double rise = plan.middle * std::max(*r.rx, 0.0) / plan.downloadTop;
            plan.download.emplace_back(x, plan.middle - rise, plan.barWidth, rise);
        }
        if (usable(r.tx)) {
            const double drop = plan.middle * std::max(*r.tx, 0.0) / plan.uploadTop;
            plan.upload.emplace_back(x, plan.middle, plan.barWidth, drop);
        }
    }
    if (selected) plan.cursorX = usableWidth * (*selected - t0) / span;
    return plan;
}

}  // namespace vantelo
