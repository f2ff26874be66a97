#include "ui/floating/PanelGeometry.h"

#include <algorithm>
#include <cstdlib>

namespace vantelo {
namespace {

// Edges as the distance arithmetic needs them: right and bottom one past the last pixel.
int maxX(const QRect& r) { return r.x() + r.width(); }
int maxY(const QRect& r) { return r.y() + r.height(); }

bool overlaps(int start, int end, int otherStart, int otherEnd) { return start < otherEnd && otherStart < end; }

struct Candidate {
    QPoint origin;
    int distance;
};

}  // namespace

std::optional<QPoint> snappedOrigin(const QRect& p, const std::vector<Neighbour>& others) {
    std::optional<Candidate> best;
    const auto consider = [&](QPoint origin, int distance) {
        if (distance > snapReach) return;
        if (!best || distance < best->distance) best = Candidate{origin, distance};
    };
    for (const Neighbour& other : others) {
        if (!other.visible) continue;
        const QRect& o = other.frame;
        if (overlaps(p.y(), maxY(p), o.y(), maxY(o))) {
            const int top = std::abs(p.y() - o.y()) < alignReach ? o.y() : p.y();
            consider({maxX(o), top}, std::abs(maxX(o) - p.x()));
            consider({o.x() - p.width(), top}, std::abs(o.x() - maxX(p)));
        } else if (overlaps(p.x(), maxX(p), o.x(), maxX(o))) {
            const int left = std::abs(p.x() - o.x()) < alignReach ? o.x() : p.x();
            consider({left, o.y() - p.height()}, std::abs(o.y() - maxY(p)));
            consider({left, maxY(o)}, std::abs(maxY(o) - p.y()));
        }
    }
    if (!best) return std::nullopt;
    return best->origin;
}

QPoint dropOrigin(QPoint point) { return {point.x() - 25, point.y() - 10}; }

QPoint cascadedOrigin(const QRect& last) { return last.topLeft() + QPoint(cascadeStep, cascadeStep); }

QPoint besideOrigin(const QRect& last, QSize size, const QRect& area, const std::vector<QRect>& open) {
    const QPoint candidates[] = {{last.x() + last.width(), last.y()},
                                 {last.x() - size.width(), last.y()},
                                 {last.x(), last.y() + last.height()},
                                 {last.x(), last.y() - size.height()}};
    for (const QPoint& origin : candidates) {
        const QRect place(origin, size);
        if (!area.contains(place)) continue;
        if (std::none_of(open.begin(), open.end(), [&](const QRect& other) { return other.intersects(place); }))
            return origin;
    }
    return cascadedOrigin(last);
}

QPoint centredOrigin(QSize size, const QRect& area) {
    return {area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2};
}

QRect constrained(const QRect& frame, const QRect& area) {
    QRect out = frame;
    out.moveLeft(std::max(area.x(), std::min(frame.x(), maxX(area) - frame.width())));
    out.moveTop(std::max(area.y(), std::min(frame.y(), maxY(area) - frame.height())));
    return out;
}

std::optional<QRect> screenUnder(QPoint point, const std::vector<QRect>& screens) {
    for (const QRect& screen : screens)
        if (screen.contains(point)) return screen;
    if (screens.empty()) return std::nullopt;
    return screens.front();
}

}  // namespace vantelo
