#include "ui/settings/ThemeTile.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace vantelo {

QString ThemeTile::accessibleName() const { return QString::fromStdString(theme.name); }

QString ThemeTile::accessibleValue() const { return selected ? QStringLiteral("Selected") : QString(); }

QSizeF ThemeTile::sizeFor(QSizeF available, const ChipPlan* chip) {
    const double content = chip ? chip->size.height() + 2 * padding : 0;
    return {available.width(), std::max({available.height(), minimumHeight, content})};
}

std::optional<ChipPlan> ThemeTile::chip(const std::vector<Reading>& history, bool stale, std::optional<Date> end,
                                        const ChipHardware& hardware) const {
    if (history.empty()) return std::nullopt;
    ChipViewInput input;
    input.frames = &history;
    input.reading = history.back();
    input.skin = theme;
    input.end = end;
    input.stale = stale;
    input.mini = true;
    input.selected = selected;
    input.chip = hardware;
    return ChipPlan::of(input);
}

QRectF ThemeTile::contentRect(QSizeF size) const {
    return QRectF(QPointF(0, 0), size).adjusted(padding, padding, -padding, -padding);
}

void ThemeTile::drawFrame(QPainter& painter, QSizeF size) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(QPointF(0, 0), size);
    QPainterPath outline;
    outline.addRoundedRect(bounds, cornerRadius, cornerRadius);
    painter.fillPath(outline, theme.paper);
    // Stroked inside the edge: the path runs half a border width in from the bounds.
    const double w = borderWidth(), inset = w / 2;
    QPainterPath border;
    border.addRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), cornerRadius - inset, cornerRadius - inset);
    painter.setPen(QPen(borderColour(), w));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(border);
    painter.restore();
}

void ThemeTile::drawWaiting(QPainter& painter, QSizeF size) const {
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF content = contentRect(size);
    const QFont heading = theme.heading();
    const QFont caption = themeFont(theme.design, 10, QFont::Normal);
    const QFontMetricsF h(heading), c(caption);
    const double top = content.top() + std::max(0.0, (content.height() - h.height() - c.height()) / 2);
    painter.setPen(theme.ink);
    painter.setFont(heading);
    painter.drawText(QPointF(content.left(), top + h.ascent()),
                     h.elidedText(accessibleName(), Qt::ElideRight, content.width()));
    painter.setFont(caption);
    painter.drawText(QPointF(content.left(), top + h.height() + c.ascent()),
                     c.elidedText(QStringLiteral("Waiting for recorder…"), Qt::ElideRight, content.width()));
    painter.restore();
}

}  // namespace vantelo

namespace vantelo {

void ThemeTile::drawChip(QPainter& painter, QSizeF size, const ChipPlan& chip) const {
    const QRectF content = contentRect(size);
    painter.save();
    painter.setClipRect(content);
    painter.translate(content.left() + std::max(0.0, (content.width() - chip.size.width()) / 2), content.top());
    chip.paint(painter);
    painter.restore();
}

void ThemeTile::draw(QPainter& painter, QSizeF size, const ChipPlan* chip) const {
    drawFrame(painter, size);
    if (chip) {
        drawChip(painter, size, *chip);
    } else {
        drawWaiting(painter, size);
    }
}

}  // namespace vantelo
