/*
 * Draws a small dial. The static helpers for angle, centre and radius feed ticks, labels and
 * needle, which return plain strokes and labels that can be compared without painting. draw fills
 * a rounded card, strokes the ticks and needle clipped to the canvas, and then writes the labels.
 */
#include "ui/theme/EmberMeter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/theme/InstrumentTheme.h"

namespace vantelo {
namespace {

// Degrees are measured with y pointing down, so 0° lies right of the centre and −90° lies straight
// up.
QPointF onArc(QPointF c, double r, double degrees) {
    const double a = degrees * std::numbers::pi / 180;
    return {c.x() + r * std::cos(a), c.y() + r * std::sin(a)};
}

}  // namespace

QColor EmberMeter::background() { return QColor::fromRgbF(0.96f, 0.84f, 0.62f); }
QColor EmberMeter::brown() { return QColor::fromRgbF(0.22f, 0.12f, 0.07f); }
QColor EmberMeter::red() { return QColor::fromRgbF(0.64f, 0.16f, 0.08f); }

// Maps 0–100 onto 96° centred on straight up: 50 gives 48 − 138 = −90.
double EmberMeter::angle(double u) { return u * 96 / 100 - 138; }
// For the default 87×44 canvas, the centre is (43.5, 54.56) and the radius is 45.32, so the top of
// the arc sits at y ≈ 9.24.
QPointF EmberMeter::centre(QSizeF canvas) { return {canvas.width() / 2, 1.24 * canvas.height()}; }
double EmberMeter::radius(QSizeF canvas) { return 1.03 * canvas.height(); }

std::vector<EmberMeter::Stroke> EmberMeter::ticks(QSizeF canvas) {
    const QPointF c = centre(canvas);
    const double r = radius(canvas);
    std::vector<Stroke> out;
    // This makes 21 ticks, one every 5 units. Those at 0, 25, 50, 75 and 100 are major (5 long,
    // width 1.3) and the rest are 2 long; ticks above 80 (85 to 100) are red.
    for (int k = 0; k <= 20; ++k) {
        const double u = 5.0 * k;
        const bool major = k % 5 == 0;
        const double a = angle(u);
        out.push_back(
            {QLineF(onArc(c, r - (major ? 5 : 2), a), onArc(c, r, a)), major ? 1.3 : 0.8, u <= 80 ? brown() : red()});
    }
    return out;
}

std::vector<EmberMeter::Label> EmberMeter::labels(QSizeF canvas) {
    const QPointF c = centre(canvas);
    // The labels sit 6 beyond the arc, clear of the ticks, which run inward from it.
    const double r = radius(canvas) + 6;
    return {{QStringLiteral("0"), onArc(c, r, angle(0))},
            {QStringLiteral("50"), onArc(c, r, angle(50))},
            {QStringLiteral("100"), onArc(c, r, angle(100))}};
}

EmberMeter::Stroke EmberMeter::needle(QSizeF canvas) const {
    // NaN draws as 0 and out-of-range values are pinned, so 130 draws at 100.
    const double u = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 100.0);
    const QPointF c = centre(canvas);
    // The tip stops 1 short of the arc, so it ends just inside the tick band.
    return {QLineF(c, onArc(c, radius(canvas) - 1, angle(u))), 1.8, red()};
}

void EmberMeter::draw(QPainter& painter, QSizeF canvas) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(QPointF(0, 0), canvas), 4, 4);
    painter.fillPath(card, background());

    auto stroke = [&painter](const Stroke& s) {
        QPen pen(s.colour, s.width);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.drawLine(s.line);
    };
    // The dial's centre lies below the canvas: keep the needle's foot inside it.
    painter.save();
    painter.setClipRect(QRectF(QPointF(0, 0), canvas));
    for (const Stroke& t : ticks(canvas)) stroke(t);
    Stroke n = needle(canvas);
    QPen pen(n.colour, n.width);
    // A round cap for the needle, while the ticks use flat caps so they keep their measured
    // length.
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.drawLine(n.line);
    painter.restore();

    QFont font = themeFont(FontDesign::Serif, 7, QFont::Bold);
    painter.setFont(font);
    painter.setPen(brown());
    const QFontMetricsF metrics(font);
    for (const Label& l : labels(canvas)) {
        const double w = metrics.horizontalAdvance(l.text);
        // Centred on its point, but never over the card's edge: "100" sits so near the right end
        // that a wide serif face would lose its last digit there.
        const double left = std::clamp(l.centre.x() - w / 2, 1.0, std::max(1.0, canvas.width() - 1 - w));
        // Centre the label's cap height on its point, as the figures carry no descenders.
        painter.drawText(QPointF(left, l.centre.y() + metrics.capHeight() / 2), l.text);
    }
    painter.restore();
}

}  // namespace vantelo
