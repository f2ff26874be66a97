#include "ui/floating/TearOffHandle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <cmath>

namespace vantelo {

TearOffHandle::TearOffHandle(Instrument instrument, Detach detach, QWidget* parent)
    : QToolButton(parent), instrument_(std::move(instrument)), detach_(std::move(detach)) {
    setObjectName("tearOffHandle");
    setIcon(tearOffIcon(palette().color(QPalette::ButtonText)));
    setCursor(Qt::OpenHandCursor);
    if (instrument_.kind == Instrument::Kind::chip) {
        // "&" would mark a mnemonic in a button title.
        setText(" Float CPU && GPU");
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        setToolTip("Click to open a floating CPU and GPU monitor, or drag to place it.");
        setAccessibleName("Float CPU and GPU");
    } else {
        const QString name = QString::fromStdString(instrument_.kind == Instrument::Kind::gauge
                                                        ? instrument_.recipe.title
                                                        : std::string(networkInstrumentName));
        setAutoRaise(true);
        setToolTip("Click or drag to float " + name);
        setAccessibleName("Float " + name);
    }
    // Keyboard activation (space) arrives as a plain click.
    connect(this, &QToolButton::clicked, this, [this] {
        if (!releasing_) this->detach(std::nullopt);
    });
}

void TearOffHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        start_ = event->globalPosition();
        dragged_ = false;
    }
    QToolButton::mousePressEvent(event);
}

void TearOffHandle::mouseMoveEvent(QMouseEvent* event) {
    if (start_) {
        const QPointF d = event->globalPosition() - *start_;
        if (std::hypot(d.x(), d.y()) >= dragDistance) dragged_ = true;
    }
    QToolButton::mouseMoveEvent(event);
}

void TearOffHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !start_) {
        QToolButton::mouseReleaseEvent(event);
        return;
    }
    start_.reset();
    const bool wasDragged = dragged_;
    releasing_ = true;
    QToolButton::mouseReleaseEvent(event);
    releasing_ = false;
    detach(wasDragged ? std::optional<QPoint>(event->globalPosition().toPoint()) : std::nullopt);
}

void TearOffHandle::detach(std::optional<QPoint> at) {
    if (detach_) detach_(instrument_, at);
}

QIcon tearOffIcon(const QColor& colour) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 2.4));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(3, 3, 19, 15), 2.5, 2.5);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(11, 13, 18, 15), 2.5, 2.5);
    painter.end();
    return QIcon(pixmap);
}

}  // namespace vantelo
