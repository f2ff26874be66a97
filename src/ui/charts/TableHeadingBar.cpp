#include "ui/charts/TableHeadingBar.h"

#include <QPainter>
#include <cmath>

#include "ui/theme/Accessibility.h"

namespace vantelo {

TableHeadingBar::TableHeadingBar(QWidget* parent) : QWidget(parent) {
    readAsReadout(this, QAccessible::StaticText);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(std::ceil(heading_.rowHeight())));
}

void TableHeadingBar::setTitle(const QString& title) {
    if (title == title_) return;
    title_ = title;
    setAccessibleName(title);
    update();
}

void TableHeadingBar::setColumns(std::vector<Column> columns) {
    columns_ = std::move(columns);
    update();
}

void TableHeadingBar::setTheme(const InstrumentTheme& theme) {
    if (theme == heading_.theme) return;
    heading_.theme = theme;
    setFixedHeight(int(std::ceil(heading_.rowHeight())));
    update();
}

void TableHeadingBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF row(rect());
    double right = row.right() + 1;
    for (auto it = columns_.rbegin(); it != columns_.rend(); ++it) right -= it->width;
    const double inset = 4;
    heading_.draw(painter, row, QString());
    painter.setFont(heading_.font());
    painter.setPen(heading_.theme.ink);
    const QRectF text = row.adjusted(inset, TableHeading::verticalPadding, 0, -TableHeading::verticalPadding);
    painter.drawText(QRectF(text.left(), text.top(), right - text.left() - inset, text.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(title_, Qt::ElideRight, int(right - text.left() - inset)));
    for (const Column& c : columns_) {
        painter.drawText(QRectF(right, text.top(), c.width - inset, text.height()), Qt::AlignRight | Qt::AlignVCenter,
                         c.heading);
        right += c.width;
    }
}

}  // namespace vantelo
