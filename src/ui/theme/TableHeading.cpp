#include "ui/theme/TableHeading.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace vantelo {

QFont TableHeading::font() const { return themeFont(theme.design, 11, QFont::DemiBold); }

double TableHeading::ruleThickness() const { return theme.name == "Graphite" ? 1.5 : 0.5; }

double TableHeading::rowHeight() const { return std::ceil(QFontMetricsF(font()).height()) + 2 * verticalPadding; }

void TableHeading::draw(QPainter& painter, const QRectF& row, const QString& text) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(row, theme.well);
    painter.setFont(font());
    painter.setPen(theme.ink);
    const QRectF textBox = row.adjusted(0, verticalPadding, 0, -verticalPadding);
    painter.drawText(textBox, Qt::AlignLeading | Qt::AlignVCenter, text);
    const double t = ruleThickness();
    painter.fillRect(QRectF(row.left(), row.bottom() - t, row.width(), t), theme.rule);
    painter.restore();
}

}  // namespace vantelo
