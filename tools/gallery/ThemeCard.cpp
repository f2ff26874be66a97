#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "Pictures.h"
#include "ui/settings/ThemeTile.h"
#include "ui/theme/EmberMeter.h"
#include "ui/theme/LoadScale.h"
#include "ui/theme/TableHeading.h"

namespace vantelo::gallery {
namespace {

const QSizeF cardSize(280, 206);

QString percentText(double v) { return QString::number(v, 'f', 1) + QStringLiteral("%"); }

// A load series across the grid's own extent: 0 % on its bottom line, 100 % on its top line.
void drawTrace(QPainter& painter, QSizeF size, const std::vector<std::optional<double>>& values, const QColor& colour) {
    if (values.size() < 2) return;
    QPainterPath path;
    bool open = false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!values[i]) {
            open = false;
            continue;
        }
        const double x = 3 + (size.width() - 7) * double(i) / double(values.size() - 1);
        const double y = size.height() - 5 - (size.height() - 9) * std::clamp(*values[i], 0.0, 100.0) / 100;
        open ? path.lineTo(x, y) : path.moveTo(x, y);
        open = true;
    }
    QPen pen(colour, 1.5);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

}  // namespace

QImage themeCard(const InstrumentTheme& theme, const std::vector<Reading>& history, qreal scale) {
    QImage out(int(std::ceil(cardSize.width() * scale)), int(std::ceil(cardSize.height() * scale)),
               QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(scale);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const Reading latest = history.empty() ? Reading{} : history.back();
    const bool dark = theme.paper.lightness() < 128;

    QPainterPath card;
    card.addRoundedRect(QRectF(QPointF(0.5, 0.5), cardSize - QSizeF(1, 1)), 3, 3);
    painter.fillPath(card, theme.paper);
    painter.setPen(QPen(theme.rule, 1));
    painter.drawPath(card);

    painter.setFont(theme.heading());
    painter.setPen(theme.ink);
    painter.drawText(QPointF(12, 26), QString::fromStdString(theme.name));
    const QFont caption = themeFont(theme.design, 11, QFont::Normal);
    painter.setFont(caption);
    painter.setPen(theme.muted);
    painter.drawText(QRectF(12, 12, cardSize.width() - 24, 18), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("%1 · CPU %2").arg(dark ? "dark" : "light", percentText(latest.cpu)));

    const bool dial = theme.name == "Ember";
    const QRectF well(12, 36, dial ? 160 : 256, 70);
    QPainterPath wellPath;
    wellPath.addRoundedRect(well, theme.radius, theme.radius);
    painter.fillPath(wellPath, theme.well);
    painter.save();
    painter.translate(well.topLeft());
    theme.drawGrid(painter, well.size());
    std::vector<std::optional<double>> cpu, gpu;
    for (const Reading& r : history) {
        cpu.push_back(r.cpu);
        gpu.push_back(r.gpu);
    }
    drawTrace(painter, well.size(), gpu, theme.secondary);
    drawTrace(painter, well.size(), cpu, theme.trace);
    painter.restore();
    if (dial) {
        painter.save();
        painter.translate(well.right() + 8, well.top() + (well.height() - EmberMeter::size.height()) / 2);
        EmberMeter{latest.cpu}.draw(painter);
        painter.restore();
    }

    const double scaleLeft = 52, scaleWidth = cardSize.width() - 12 - scaleLeft;
    const std::pair<const char*, std::optional<double>> scales[] = {{"CPU", latest.cpu}, {"GPU", latest.gpu}};
    double y = 116;
    for (const auto& [label, value] : scales) {
        painter.setFont(caption);
        painter.setPen(theme.muted);
        painter.drawText(QRectF(12, y - 4, 40, 17), Qt::AlignLeft | Qt::AlignVCenter, label);
        painter.save();
        painter.translate(scaleLeft, y);
        LoadScale{value, theme, std::string_view(label) == "GPU"}.draw(painter, QSizeF(scaleWidth, LoadScale::height));
        painter.restore();
        y += 17;
    }

    const TableHeading heading{theme};
    const double rowHeight = heading.rowHeight();
    const double columns[] = {12, 104, 192, cardSize.width() - 12};
    const QString titles[] = {QStringLiteral("PID"), QStringLiteral("CPU · host"), QStringLiteral("Resident")};
    y = 152;
    for (int c = 0; c < 3; ++c)
        heading.draw(painter, QRectF(columns[c], y, columns[c + 1] - columns[c], rowHeight), titles[c]);
    y += rowHeight;
    painter.setFont(themeFont(theme.design, 11, QFont::Normal));
    const QFontMetricsF metrics(painter.font());
    for (std::size_t i = 0; i < std::min<std::size_t>(2, latest.processes.size()); ++i) {
        const ProcRow& p = latest.processes[i];
        const double baseline = y + 3 + metrics.ascent() + double(i) * (metrics.height() + 2);
        painter.setPen(theme.ink);
        painter.drawText(QPointF(columns[0], baseline), QString::number(p.pid) + " " + QString::fromStdString(p.name));
        painter.drawText(QPointF(columns[1], baseline), percentText(p.cpu));
        painter.setPen(theme.muted);
        painter.drawText(QPointF(columns[2], baseline), QString::number(p.resident / 1e9, 'f', 2) + " GB");
    }
    return out;
}

QImage themeTiles(bool dark, const std::string& selected, qreal scale) {
    // Two flexible columns, 8 points apart, as in the settings window.
    const double gap = 8, tileWidth = 160;
    const QSizeF tile = ThemeTile::sizeFor(QSizeF(tileWidth, 0));
    const QSizeF total(2 * tileWidth + 3 * gap, 2 * tile.height() + 3 * gap);
    QImage out(int(std::ceil(total.width() * scale)), int(std::ceil(total.height() * scale)),
               QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(scale);
    out.fill(InstrumentTheme(selected, dark).paper);
    QPainter painter(&out);
    const auto& names = InstrumentTheme::paletteNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const ThemeTile t{InstrumentTheme(names[i], dark), names[i] == selected};
        painter.save();
        painter.translate(gap + double(i % 2) * (tileWidth + gap), gap + double(i / 2) * (tile.height() + gap));
        t.drawFrame(painter, tile);
        t.drawWaiting(painter, tile);
        painter.restore();
    }
    return out;
}

}  // namespace vantelo::gallery
