/*
 * Turns an optional percentage into an ordered list of filled rectangles for a horizontal scale,
 * styled by the theme's name. draw paints them in list order, so later rectangles cover earlier
 * ones.
 */
#include "ui/theme/LoadScale.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vantelo {

std::vector<FilledRect> LoadScale::fills(QSizeF size) const {
    // With no value at all, nothing is drawn, not even the track.
    if (!value) return {};
    const double w = size.width(), h = size.height();
    // Not-a-number counts as no load rather than poisoning every rectangle.
    const double v = std::isnan(*value) ? 0.0 : std::clamp(*value, 0.0, 100.0);
    const double filled = w * v / 100;
    const QColor load = gpu ? theme.secondary : theme.trace;
    const bool ember = theme.name == "Ember";
    const bool ticked = ember || theme.name == "Cobalt";
    // Ember and Cobalt get a 1-thick track with ticks across it; the others get a 6-thick bar,
    // centred vertically.
    const double t = ticked ? 1 : 6;
    const double top = (h - t) / 2;

    std::vector<FilledRect> out;
    out.push_back({QRectF(0, top, w, t), theme.rule});
    // Ember shows load only through the marker, not by filling the track.
    if (!ember) out.push_back({QRectF(0, top, filled, t), load});
    // n divisions give n − 1 marks. In ticked styles the middle mark is 7 tall; otherwise the
    // marks are 1-wide paper-coloured gaps cut through the bar.
    const int n = theme.name == "Phosphor" ? 20 : ember ? 10 : 4;
    for (int i = 1; i < n; ++i) {
        const double x = std::round(w * i / n);
        if (ticked) {
            const double tall = i * 2 == n ? 7 : 3;
            out.push_back({QRectF(x, (h - tall) / 2, 1, tall), theme.muted});
        } else {
            out.push_back({QRectF(x, top, 1, t), theme.paper});
        }
    }
    // The marker is 2 wide and kept inside the scale. With w = 100, a value of 0 puts it at x = 0,
    // and a value of 100 gives min(99, 98) = 98.
    if (ticked) out.push_back({QRectF(std::max(0.0, std::min(filled - 1, w - 2)), 0, 2, h), load});
    return out;
}

void LoadScale::draw(QPainter& painter, QSizeF size) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const FilledRect& f : fills(size)) painter.fillRect(f.rect, f.colour);
    painter.restore();
}

}  // namespace vantelo
