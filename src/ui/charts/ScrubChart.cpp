#include "ui/charts/ScrubChart.h"

#include <QMouseEvent>

namespace vantelo {

void ScrubChart::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    dragging_ = true;
    last_.reset();
    scrubTo(event->position().x());
    event->accept();
}

void ScrubChart::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return QWidget::mouseMoveEvent(event);
    scrubTo(event->position().x());
    event->accept();
}

void ScrubChart::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    scrubTo(event->position().x());
    dragging_ = false;
    event->accept();
}

void ScrubChart::scrubTo(double x) {
    const std::optional<Date> date = dateAt(x);
    if (!date || date == last_) return;
    last_ = date;
    emit scrubbed(*date);
}

}  // namespace vantelo
