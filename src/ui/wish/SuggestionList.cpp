#include "ui/wish/SuggestionList.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/theme/Accessibility.h"

namespace vantelo {

SuggestionList::SuggestionList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("suggestions"));
    // Read as one list whose description is the highlighted idea, the one Return takes.
    readAsReadout(this, QAccessible::List);
    setAccessibleName(QStringLiteral("Ideas"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void SuggestionList::setItems(std::vector<QString> items, int highlighted) {
    if (items == items_ && highlighted == highlighted_) return;
    const bool resized = items.size() != items_.size();
    items_ = std::move(items);
    highlighted_ = highlighted;
    const QString marked = highlighted_ >= 0 && highlighted_ < int(items_.size()) ? items_[std::size_t(highlighted_)]
                                                                                  : QString();
    if (marked != accessibleDescription()) {
        setAccessibleDescription(marked);
        announceDescription(this);
    }
    if (resized) {
        setFixedHeight(rowHeight() * int(items_.size()));
        updateGeometry();
    }
    update();
}

void SuggestionList::setTheme(const InstrumentTheme& theme) {
    theme_ = theme;
    setFixedHeight(rowHeight() * int(items_.size()));
    update();
}

int SuggestionList::rowHeight() const { return fontMetrics().height() + 6; }

QSize SuggestionList::sizeHint() const { return {200, rowHeight() * int(items_.size())}; }

void SuggestionList::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int h = rowHeight();
    for (int i = 0; i < int(items_.size()); ++i) {
        const QRectF row(0, i * h, width(), h);
        const bool marked = i == highlighted_;
        if (marked) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme_.trace);
            const double r = std::min(theme_.radius, row.height() / 2);
            painter.drawRoundedRect(row.adjusted(0, 1, 0, -1), r, r);
        }
        // Readable on the trace colour whatever the palette: dark on light tints, paper on dark.
        const QColor onTrace = theme_.trace.lightness() > 150 ? QColor(0x10, 0x10, 0x10) : theme_.paper;
        painter.setPen(marked ? onTrace : theme_.ink);
        const QString text = fontMetrics().elidedText(items_[std::size_t(i)], Qt::ElideRight, width() - 12);
        painter.drawText(row.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    }
}

void SuggestionList::mouseReleaseEvent(QMouseEvent* event) {
    const int index = int(event->position().y()) / std::max(1, rowHeight());
    if (event->button() == Qt::LeftButton && index >= 0 && index < int(items_.size())) emit chosen(index);
}

}  // namespace vantelo
