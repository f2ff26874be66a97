#include "ui/charts/NetworkRateRow.h"

#include <QFontMetrics>
#include <QPainter>

#include "findings/SummaryText.h"
#include "ui/theme/Accessibility.h"
#include "ui/theme/ActiveTheme.h"

namespace vantelo {

NetworkRateRow::NetworkRateRow(QWidget* parent) : QWidget(parent) {
    readAsReadout(this, QAccessible::StaticText);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(captionFont(theme_));
}

void NetworkRateRow::setRates(const std::string& name, std::optional<double> down, std::optional<double> up) {
    const QString n = QString::fromStdString(name);
    const QString d = QString::fromStdString("↓ " + rateText(down));
    const QString u = QString::fromStdString("↑ " + rateText(up));
    if (n == name_ && d == down_ && u == up_) return;
    name_ = n;
    down_ = d;
    up_ = u;
    setAccessibleName(n);
    setAccessibleDescription(QString::fromStdString(name + ", download " + rateText(down) + ", upload " + rateText(up)));
    update();
}

void NetworkRateRow::setLabelColor(const QColor& colour) {
    label_ = colour;
    update();
}

void NetworkRateRow::setTheme(const InstrumentTheme& theme) {
    if (theme == theme_) return;
    theme_ = theme;
    setFont(captionFont(theme_));
    updateGeometry();
    update();
}

QSize NetworkRateRow::sizeHint() const { return {200, QFontMetrics(font()).height() + 4}; }

void NetworkRateRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    const QRect area = rect().adjusted(0, 2, 0, -2);
    const QRect upColumn(area.right() - rateWidth + 1, area.top(), rateWidth, area.height());
    const QRect downColumn(upColumn.left() - rateWidth - 6, area.top(), rateWidth, area.height());
    const QRect nameColumn(area.left(), area.top(), downColumn.left() - 8 - area.left(), area.height());
    painter.setPen(label_.isValid() ? label_ : theme_.ink);
    painter.drawText(nameColumn, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(name_, Qt::ElideRight, nameColumn.width()));
    painter.setPen(theme_.ink);
    painter.drawText(downColumn, Qt::AlignRight | Qt::AlignVCenter, down_);
    painter.drawText(upColumn, Qt::AlignRight | Qt::AlignVCenter, up_);
}

}  // namespace vantelo
