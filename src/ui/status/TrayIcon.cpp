/*
 * Builds the tray's pictures as TemplateImages: CPU bars, network rates, symbols, sparkline gauges
 * and their text readouts. Each large design is drawn in designSide units and scaled by square()
 * to the requested side. Each readout also attaches a compact design in compactSide units, drawn
 * unscaled for small panels. Everything is painted in black or wellTone, because only the alpha
 * survives into the template mask. Stale readouts are dimmed through painter opacity.
 */
#include "ui/status/TrayIcon.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <array>
#include <cmath>

#include "ui/status/CpuGraph.h"
#include "ui/status/PixelFont.h"
#include "ui/status/SystemSymbol.h"

namespace vantelo::TrayIcon {
namespace {

// In the alpha-only mask this black becomes a 22% backdrop, so an empty well shows faintly in the
// ink colour behind the bars and lines.
const QColor wellTone(0, 0, 0, qRound(0.22 * 255));
// How strongly a stale readout is drawn.
constexpr double staleStrength = 0.45;

// The routine always works in designSide units: the painter is scaled by side/designSide, so a
// side twice designSide doubles every unit.
TemplateImage square(double side, TemplateImage::Routine draw) {
    return TemplateImage(QSizeF(side, side), [side, draw = std::move(draw)](QPainter& painter) {
        painter.scale(side / designSide, side / designSide);
        draw(painter);
    });
}

// A design on the 16-point square, drawn unscaled: one unit is one pixel at 1×.
TemplateImage compactSquare(TemplateImage::Routine draw) {
    return TemplateImage(QSizeF(compactSide, compactSide), std::move(draw));
}

// Only the last entry counts: an absent or non-finite newest value gives none, even when older
// values are present.
std::optional<double> latestPresent(const std::vector<std::optional<double>>& values) {
    if (values.empty() || !values.back() || !std::isfinite(*values.back())) return std::nullopt;
    return values.back();
}

// Fraction of the recent peak; 0 when nothing has moved yet.
double shareOfPeak(double latest, const std::vector<std::optional<double>>& recent) {
    // Example: recent {2, 8, 4} with latest 4 gives 0.5. Absent and non-finite entries are
    // ignored, and the result is clamped to 1.
    double peak = 0;
    for (const auto& v : recent)
        if (v && std::isfinite(*v)) peak = std::max(peak, *v);
    if (peak <= 0 || latest <= 0) return 0;
    return std::min(latest / peak, 1.0);
}

void arrow(QPainter& painter, double top, double bottom, bool pointsDown) {
    // The shaft stops 3.5 units short of the pointed end, and the 3.6-unit head starts there, so
    // the two overlap slightly and leave no seam.
    const double shaftTop = pointsDown ? top : top + 3.5;
    const double shaftBottom = pointsDown ? bottom - 3.5 : bottom;
    painter.fillRect(QRectF(2.9, shaftTop, 1.4, shaftBottom - shaftTop), Qt::black);
    QPolygonF head = pointsDown ? QPolygonF({{0.8, bottom - 3.6}, {6.4, bottom - 3.6}, {3.6, bottom}})
                                : QPolygonF({{0.8, top + 3.6}, {6.4, top + 3.6}, {3.6, top}});
    painter.drawPolygon(head);
}

void drawSymbol(QPainter& painter, const SystemSymbol& picture, const QRectF& box) {
    const QSizeF natural = picture.naturalSize();
    // One scale on both axes, the smaller ratio, keeps proportions: a 2×1 symbol in an 18×18 box
    // gets k 9 and becomes 18×9, centred 4.5 units from the top.
    const double k = std::min(box.width() / natural.width(), box.height() / natural.height());
    const QSizeF fitted = natural * k;
    picture.draw(painter, QRectF(box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2,
                                 fitted.width(), fitted.height()));
}

// A line through the present values, scaled between their own lowest and highest, inside
// `plot`; absent values break it, and a run of one value is a dot.
void sparkline(QPainter& painter, const std::vector<std::optional<double>>& recent, const QRectF& plot, double pen) {
    double low = INFINITY, high = -INFINITY;
    for (const auto& v : recent) {
        if (v && std::isfinite(*v)) {
            low = std::min(low, *v);
            high = std::max(high, *v);
        }
    }
    // With no finite value, low stays at infinity above high, and nothing is drawn.
    if (!(low <= high)) return;
    // x comes from the index, absent entries included, so a gap keeps its place in time. A single
    // value is placed at the centre instead.
    const double n = double(std::max<std::size_t>(recent.size(), 2) - 1);
    auto at = [&](std::size_t i, double v) {
        // A flat series, where high equals low, is drawn at mid-height.
        const double share = high > low ? (v - low) / (high - low) : 0.5;
        const double x = recent.size() == 1 ? plot.center().x() : plot.left() + plot.width() * double(i) / n;
        return QPointF(x, plot.bottom() - plot.height() * share);
    };
    // The line is stroked with the current brush, which render() sets to black, and the brush is
    // restored afterwards for the dots.
    const QBrush ink = painter.brush();
    QPen line(ink, pen);
    line.setCapStyle(Qt::RoundCap);
    line.setJoinStyle(Qt::RoundJoin);
    painter.setPen(line);
    painter.setBrush(Qt::NoBrush);
    // A new run is opened only after a non-empty one, so consecutive absent values add no empty
    // runs; a trailing empty run is skipped by both loops.
    std::vector<QPolygonF> runs(1);
    for (std::size_t i = 0; i < recent.size(); ++i) {
        const auto& v = recent[i];
        if (v && std::isfinite(*v)) {
            runs.back() << at(i, *v);
        } else if (!runs.back().isEmpty()) {
            runs.emplace_back();
        }
    }
    for (const QPolygonF& run : runs) {
        if (run.size() > 1) painter.drawPolyline(run);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    for (const QPolygonF& run : runs) {
        // The radius is 0.5625 of the pen, so an isolated point is a dot slightly wider than the
        // line: a pen of 1.6 gives radius 0.9.
        if (run.size() == 1) painter.drawEllipse(run.front(), pen * 0.5625, pen * 0.5625);
    }
}

}  // namespace

TemplateImage cpu(const std::vector<double>& points, const std::string& style, int coreCount, double side) {
    CpuGraph graph = CpuGraph::forStyle(style, points.size(), coreCount);
    // The width is set to match the 20-unit well starting at x 1, into whose area the bars are
    // laid out.
    graph.width = 20;
    return square(side, [graph, points](QPainter& painter) {
        painter.fillRect(QRectF(1, 2, 20, 18), wellTone);
        for (const QRectF& bar : graph.bars(points, 1, 20, 18)) painter.fillRect(bar, Qt::black);
    });
}

TemplateImage network(const std::vector<std::optional<double>>& recentDown,
                      const std::vector<std::optional<double>>& recentUp, const std::optional<std::string>& symbol,
                      double side) {
    const auto down = latestPresent(recentDown);
    const auto up = latestPresent(recentUp);
    std::optional<SystemSymbol> picture;
    // The symbol stands in only when neither direction has a present newest value; any reading
    // switches to the rate bars.
    if (!down && !up && symbol) picture = SystemSymbol::named(*symbol);
    if (picture) {
        return square(side,
                      [picture = *picture](QPainter& painter) { drawSymbol(painter, picture, QRectF(2, 2, 18, 18)); });
    }
    const std::array<double, 2> shares{down ? shareOfPeak(*down, recentDown) : 0.0,
                                       up ? shareOfPeak(*up, recentUp) : 0.0};
    // Kept apart from shares so a tiny nonzero rate still shows: a share of 0.02 fills 0.26 units,
    // raised to 1 below.
    const std::array<bool, 2> moving{down && *down > 0, up && *up > 0};
    return square(side, [shares, moving](QPainter& painter) {
        for (int row = 0; row < 2; ++row) {
            // Download is the upper row, with its arrow pointing down (units 2…9); upload is the
            // lower row (13…20).
            const double top = row == 0 ? 2 : 13;
            const double bottom = top + 7;
            arrow(painter, top, bottom, row == 0);
            painter.fillRect(QRectF(8, top, 13, 7), wellTone);
            // Any traffic at all shows as a sliver, so a quiet link is told apart from a dead one.
            double filled = 13 * shares[row];
            if (moving[row]) filled = std::max(filled, 1.0);
            if (filled > 0) painter.fillRect(QRectF(8, top, filled, 7), Qt::black);
        }
    });
}

TemplateImage symbol(const std::string& name, double side) {
    // An unknown name leaves the square transparent, because the routine then draws nothing.
    std::optional<SystemSymbol> picture = SystemSymbol::named(name);
    return square(side, [picture](QPainter& painter) {
        if (picture) drawSymbol(painter, *picture, QRectF(1, 1, 20, 20));
    });
}

TemplateImage gauge(const std::vector<std::optional<double>>& recent, double side) {
    return square(side, [recent](QPainter& painter) {
        const QRectF well(1, 3, 20, 16);
        painter.fillRect(well, wellTone);
        // The inset keeps the 1.6 pen and its round caps inside the well.
        sparkline(painter, recent, well.adjusted(1.5, 2, -1.5, -2), 1.6);
    });
}

TemplateImage cpuReadout(const std::string& percent, const std::vector<double>& points, const std::string& style,
                         int coreCount, bool stale, double side) {
    CpuGraph graph = CpuGraph::forStyle(style, points.size(), coreCount);
    graph.width = 20;
    std::string digits;
    // Only ASCII digits survive, so "42%" becomes "42"; a string with none shows an ellipsis
    // instead.
    for (char c : percent)
        if (c >= '0' && c <= '9') digits += c;
    // A copy of the graph narrowed to 14 for the compact well, leaving the large graph's width
    // unchanged.
    CpuGraph small = graph;
    small.width = 14;
    // Small figures with their "%" over a well of eight rows.
    TemplateImage compact = compactSquare([small, points, digits, stale](QPainter& painter) {
        if (stale) painter.setOpacity(staleStrength);
        const std::string text = digits.empty() ? "…" : digits + "%";
        // Centred by integer halving on the compact square, with the well below at rows 7…14.
        PixelFont::draw(painter, text, (int(compactSide) - PixelFont::width(text)) / 2, 1);
        painter.fillRect(QRectF(1, 7, 14, 8), wellTone);
        for (const QRectF& bar : small.bars(points, 1, 15, 8)) painter.fillRect(bar, Qt::black);
    });
    return square(side, [graph, points, digits, stale](QPainter& painter) {
        if (stale) painter.setOpacity(staleStrength);
        if (digits.empty()) {
            PixelFont::draw(painter, "…", 11 - PixelFont::width("…") / 2, 5);
        } else {
            // "100" fills the square by itself; shorter values keep a small "%".
            const int big = PixelFont::width(digits, 2);
            // The "%" is kept only when the double-size digits, a one-unit gap and the sign fit
            // within designSide less one unit on each side.
            const bool sign = big + 1 + PixelFont::width("%") <= int(designSide) - 2;
            const int total = big + (sign ? 1 + PixelFont::width("%") : 0);
            const int x = (int(designSide) - total) / 2;
            PixelFont::draw(painter, digits, x, 1, 2);
            if (sign) PixelFont::draw(painter, "%", x + big + 1, 6);
        }
        painter.fillRect(QRectF(1, 13, 20, 8), wellTone);
        // The bars fill an eight-row strip under the figures, from row 13.
        for (const QRectF& bar : graph.bars(points, 1, 21, 8)) painter.fillRect(bar, Qt::black);
    }).withCompact(std::move(compact));
}

TemplateImage networkReadout(const std::string& down, const std::string& up,
                             const std::vector<std::optional<double>>& recentDown,
                             const std::vector<std::optional<double>>& recentUp, bool stale, double side) {
    const auto latestDown = latestPresent(recentDown);
    const auto latestUp = latestPresent(recentUp);
    const std::array<double, 2> shares{latestDown ? shareOfPeak(*latestDown, recentDown) : 0.0,
                                       latestUp ? shareOfPeak(*latestUp, recentUp) : 0.0};
    const std::array<bool, 2> moving{latestDown && *latestDown > 0, latestUp && *latestUp > 0};
    const std::array<std::string, 2> texts{down, up};
    // No room for the arrows: download is the upper row, as in the large design.
    TemplateImage compact = compactSquare([shares, moving, texts, stale](QPainter& painter) {
        if (stale) painter.setOpacity(staleStrength);
        for (int row = 0; row < 2; ++row) {
            const double top = row == 0 ? 0 : 8;
            const std::string& text = texts[std::size_t(row)];
            // Texts are right-aligned one unit from the edge, since no arrows take the left side
            // here.
            PixelFont::draw(painter, text, int(compactSide) - 1 - PixelFont::width(text), top);
            painter.fillRect(QRectF(1, top + 5, 14, 2), wellTone);
            double filled = 14 * shares[std::size_t(row)];
            if (moving[std::size_t(row)]) filled = std::max(filled, 1.0);
            // Rounding keeps the bar end on a whole pixel, because the compact design is drawn
            // unscaled, one unit per pixel at 1×.
            if (filled > 0) painter.fillRect(QRectF(1, top + 5, std::round(filled), 2), Qt::black);
        }
    });
    return square(side, [shares, moving, texts, stale](QPainter& painter) {
        if (stale) painter.setOpacity(staleStrength);
        for (int row = 0; row < 2; ++row) {
            const double top = row == 0 ? 1 : 12;
            // One unit clear of each side: XEmbed trays put the squares edge to edge.
            PixelFont::draw(painter, row == 0 ? "↓" : "↑", 1, top);
            const std::string& text = texts[std::size_t(row)];
            PixelFont::draw(painter, text, int(designSide) - 1 - PixelFont::width(text), top);
            painter.fillRect(QRectF(1, top + 6, 20, 3), wellTone);
            double filled = 20 * shares[std::size_t(row)];
            if (moving[std::size_t(row)]) filled = std::max(filled, 1.0);
            if (filled > 0) painter.fillRect(QRectF(1, top + 6, std::round(filled), 3), Qt::black);
        }
    }).withCompact(std::move(compact));
}

// The number is drawn at double size when it fits the room and otherwise at single size, lower
// down. The unit sits at the lower right. Left of the unit goes the item's symbol or, failing
// that, a sparkline of recent values.
TemplateImage figureReadout(const std::string& number, const std::string& unit,
                            const std::optional<std::string>& symbolName,
                            const std::vector<std::optional<double>>& recent, bool stale, double side) {
    std::optional<SystemSymbol> picture;
    if (symbolName) picture = SystemSymbol::named(*symbolName);
    // The same parts within 1 … 15: large figures when they fit, the unit on the lower row.
    TemplateImage compact = compactSquare([number, unit, picture, recent, stale](QPainter& painter) {
        if (stale) painter.setOpacity(staleStrength);
        const int room = int(compactSide) - 2;
        const bool large = PixelFont::width(number, 2) <= room;
        if (large) {
            PixelFont::draw(painter, number, 1 + (room - PixelFont::width(number, 2)) / 2, 0, 2);
        } else {
            PixelFont::draw(painter, number, 1 + std::max(0, (room - PixelFont::width(number)) / 2), 2);
        }
        const int unitWidth = PixelFont::width(unit);
        // The lower row starts higher under single-size figures, since they take fewer rows.
        const int lower = large ? 11 : 9;
        if (!unit.empty()) PixelFont::draw(painter, unit, 1 + room - unitWidth, lower);
        // The width left of the unit, less a one-unit gap. The whole room is used when there is no
        // unit.
        const double left = unit.empty() ? room : room - unitWidth - 1;
        const double height = compactSide - lower;
        // Below five units there is too little room for either, so the lower-left stays empty.
        if (picture && left >= 5) {
            drawSymbol(painter, *picture, QRectF(1, lower - 1, std::min(height + 1, left), height + 1));
        } else if (!recent.empty() && left >= 5) {
            sparkline(painter, recent, QRectF(1.5, lower, left - 1, height - 2), 1);
        }
    });
    return square(side, [number, unit, picture, recent, stale](QPainter& painter) {
        if (stale) painter.setOpacity(staleStrength);
        // Drawn within 1 … 21: XEmbed trays put the squares edge to edge.
        const int room = int(designSide) - 2;
        if (PixelFont::width(number, 2) <= room) {
            PixelFont::draw(painter, number, 1 + (room - PixelFont::width(number, 2)) / 2, 1, 2);
        } else {
            PixelFont::draw(painter, number, 1 + std::max(0, (room - PixelFont::width(number)) / 2), 4);
        }
        const int unitWidth = PixelFont::width(unit);
        if (!unit.empty()) PixelFont::draw(painter, unit, 1 + room - unitWidth, 15);
        // What the figure is: the item's symbol, or the gauge's recent course, left of the unit.
        const double left = unit.empty() ? room : room - unitWidth - 2;
        // The symbol needs seven units and the sparkline six; with less room only the number and
        // unit are drawn.
        if (picture && left >= 7) {
            drawSymbol(painter, *picture, QRectF(1, 13, std::min(9.0, left), 9));
        } else if (!recent.empty() && left >= 6) {
            sparkline(painter, recent, QRectF(1.5, 14, left - 1, 6), 1.2);
        }
    }).withCompact(std::move(compact));
}

// Only these three keys have a symbol; any other key gets none.
std::optional<std::string> symbolForKey(std::string_view key) {
    if (key == "Memory") return "memorychip";
    if (key == "Disk Space") return "internaldrive";
    if (key == "Overview") return "gauge.with.dots.needle.50percent";
    return std::nullopt;
}

}  // namespace vantelo::TrayIcon
