#include "ui/chip/ChipStrip.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vantelo {

QRectF ChipStrip::column(int index, double value, QSizeF size) {
    const double w = size.width() / slotCount, h = size.height();
    const double v = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 100.0);
    const double tall = std::max(h * v / 100, 1.0);
    return {index * w, h - tall, w, tall};
}

std::vector<QLineF> ChipStrip::gridLines(QSizeF size) {
    const double w = size.width(), h = size.height();
    std::vector<QLineF> lines;
    for (int q = 1; q <= 3; ++q) lines.emplace_back(0, h * q / 4, w, h * q / 4);
    if (h >= largeHeight)
        for (int q = 1; q <= 3; ++q) lines.emplace_back(w * q / 4, 0, w * q / 4, h);
    return lines;
}

std::vector<FilledRect> ChipStrip::fills(QSizeF size) const {
    std::vector<FilledRect> out;
    const QColor colour = load();
    const int count = std::min<int>(slotCount, int(values.size()));
    for (int i = 0; i < count; ++i) {
        if (!values[std::size_t(i)]) continue;
        const QRectF c = column(i, *values[std::size_t(i)], size);
        if (skin.name == "Cobalt") {
            // Narrow bars with a bright cap, like a spectrum display.
            const double bar = std::max(c.width() * 0.6, 1.0);
            const QRectF narrow(c.center().x() - bar / 2, c.top(), bar, c.height());
            QColor body = colour;
            body.setAlphaF(0.55f);
            out.push_back({narrow, body});
            out.push_back(
                {QRectF(narrow.left(), narrow.top(), narrow.width(), std::min(1.0, narrow.height())), colour});
        } else if (skin.name == "Phosphor") {
            // Lit segments two points tall with a one-point gap, counted up from the bottom edge.
            const double segment = 2, pitch = 3;
            const QRectF inner = c.adjusted(c.width() > 2 ? 0.5 : 0, 0, c.width() > 2 ? -0.5 : 0, 0);
            const int lit = std::max(1, int(std::ceil(c.height() / pitch)));
            for (int s = 0; s < lit; ++s) {
                const double bottom = size.height() - s * pitch;
                const double top = std::max(bottom - segment, c.top());
                out.push_back({QRectF(inner.left(), top, inner.width(), bottom - top), colour});
            }
        } else if (skin.name == "Ember") {
            // A soft wash under a firm top edge, as ink bleeds into paper.
            QColor wash = colour;
            wash.setAlphaF(0.35f);
            out.push_back({c, wash});
            out.push_back({QRectF(c.left(), c.top(), c.width(), std::min(1.5, c.height())), colour});
        } else {
            out.push_back({c, colour});
        }
    }
    return out;
}

void ChipStrip::draw(QPainter& painter, QRectF rect, double opacity) const {
    painter.save();
    painter.translate(rect.topLeft());
    painter.setOpacity(painter.opacity() * opacity);
    QColor grid = skin.rule;
    grid.setAlphaF(float(gridOpacity));
    QPen pen(grid, 1);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    for (const QLineF& line : gridLines(rect.size())) painter.drawLine(line);
    painter.setPen(Qt::NoPen);
    for (const FilledRect& f : fills(rect.size())) painter.fillRect(f.rect, f.colour);
    painter.restore();
}

}  // namespace vantelo
