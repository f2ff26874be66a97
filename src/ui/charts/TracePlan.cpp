#include "ui/charts/TracePlan.h"

#include <algorithm>
#include <cmath>

#include "gauges/Sensor.h"

namespace vantelo {
namespace {

constexpr double left = 3, top = 4;

}  // namespace

std::vector<TraceSample> traceSamples(std::span<const Reading> frames, const Recipe& recipe) {
    std::vector<TraceSample> out;
    out.reserve(frames.size());
    for (const Reading& r : frames) out.push_back({r.date, r.session, recipe.value(r)});
    return out;
}

TracePlan::Style traceStyle(std::string_view chart) {
    if (chart == "area") return TracePlan::Style::area;
    if (chart == "bars") return TracePlan::Style::bars;
    return TracePlan::Style::line;
}

QPainterPath TracePlan::line() const {
    QPainterPath path;
    for (const QPolygonF& segment : segments) {
        if (segment.isEmpty()) continue;
        path.moveTo(segment.front());
        for (qsizetype i = 1; i < segment.size(); ++i) path.lineTo(segment[i]);
    }
    return path;
}

QPainterPath TracePlan::area() const {
    QPainterPath path;
    for (const QPolygonF& segment : segments) {
        if (segment.isEmpty()) continue;
        path.moveTo(segment.front().x(), baseline);
        for (const QPointF& p : segment) path.lineTo(p);
        path.lineTo(segment.back().x(), baseline);
        path.closeSubpath();
    }
    return path;
}

TracePlan planTrace(std::span<const TraceSample> samples, bool percentScale, std::optional<Date> cursor,
                    TracePlan::Style style, std::string_view themeName, QSizeF size) {
    TracePlan plan;
    plan.style = style;
    plan.lineWidth = themeName == "Graphite" ? 2.8 : 1.65;
    const double plotWidth = size.width() - 7, plotHeight = size.height() - 9;
    plan.baseline = plotHeight + top;

    if (percentScale) {
        plan.top = 100;
    } else {
        double largest = 1;
        for (const TraceSample& s : samples)
            if (s.value && std::isfinite(*s.value)) largest = std::max(largest, *s.value);
        plan.top = largest;
    }
    if (samples.empty()) return plan;

    const Date t0 = samples.front().date;
    const double span = std::max(samples.back().date - t0, 1.0);
    auto point = [&](const TraceSample& s) {
        const double x = (s.date - t0) * plotWidth / span + left;
        const double share = *s.value / plan.top;
        const double y = share >= 0 ? plotHeight * (1 - std::min(share, 1.0)) + top : plan.baseline;
        return QPointF(x, y);
    };

    const TraceSample* previous = nullptr;
    for (const TraceSample& s : samples) {
        // NaN is as good as no value: it would poison the path.
        const bool present = s.value && !std::isnan(*s.value);
        if (present) {
            const QPointF p = point(s);
            const bool joins = previous && previous->value && !std::isnan(*previous->value) &&
                               previous->session == s.session && s.date - previous->date <= TracePlan::maximumGap;
            if (!joins || plan.segments.empty()) plan.segments.emplace_back();
            plan.segments.back().append(p);
            if (style == TracePlan::Style::bars) plan.bars.emplace_back(p.x() - 1, p.y(), 2, plan.baseline - p.y());
        }
        previous = &s;
    }
    if (style == TracePlan::Style::bars) plan.segments.clear();

    const Date marked = cursor.value_or(samples.back().date);
    for (auto it = samples.rbegin(); it != samples.rend(); ++it) {
        if (it->date > marked) continue;
        if (it->value && !std::isnan(*it->value)) {
            const QPointF p = point(*it);
            plan.marker = TracePlan::Marker{QLineF(p.x(), top, p.x(), plan.baseline), p, it->value};
        }
        break;
    }
    return plan;
}

double traceScrubFraction(double x, double width) {
    const double plot = width - 7;
    const double f = plot >= 1 ? (x - left) / plot : x - left;
    return std::isnan(f) ? 0 : std::clamp(f, 0.0, 1.0);
}

double networkScrubFraction(double x, double width) {
    const double f = width >= 1 ? x / width : x;
    return std::isnan(f) ? 0 : std::clamp(f, 0.0, 1.0);
}

std::optional<std::size_t> nearestFrame(std::span<const Date> dates, Date target) {
    std::optional<std::size_t> best;
    double distance = 0;
    for (std::size_t i = 0; i < dates.size(); ++i) {
        const double d = std::abs(dates[i] - target);
        // Strictly nearer only, so the earliest of equally near frames stays chosen.
        if (!best || d < distance) {
            best = i;
            distance = d;
        }
    }
    return best;
}

}  // namespace vantelo
