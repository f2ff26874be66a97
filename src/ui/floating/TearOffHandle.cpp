#include "ui/floating/TearOffHandle.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <cmath>

namespace vantelo {

namespace {
bool namedHandles() {
    static const bool named = !qEnvironmentVariableIsEmpty("VANTELO_NAMED_HANDLES");
    return named;
}
}  // namespace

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

void TearOffHandle::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    // Drawn in the text colour of whichever panel hosts it.
    if (event->type() == QEvent::PaletteChange) setIcon(tearOffIcon(palette().color(QPalette::ButtonText)));
}

void TearOffHandle::paintEvent(QPaintEvent* event) {
    QToolButton::paintEvent(event);
    publishPlace();
}

void TearOffHandle::showEvent(QShowEvent* event) {
    QToolButton::showEvent(event);
    // The window manager may move the popup after the handle has painted, and a move does not
    // repaint: follow the window so the published place is where the handle really is.
    if (namedHandles() && window() != watchedWindow_) {
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = window();
        watchedWindow_->installEventFilter(this);
    }
}

bool TearOffHandle::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_ && event->type() == QEvent::Move && isVisible()) publishPlace();
    return QToolButton::eventFilter(watched, event);
}

void TearOffHandle::hideEvent(QHideEvent* event) {
    QToolButton::hideEvent(event);
    if (published_.isNull()) return;
    published_ = QRect();
    publishPlace();
}

void TearOffHandle::publishPlace() {
    // With VANTELO_NAMED_HANDLES set, the window holding the handle carries its place on screen in
    // the property _VANTELO_<accessible name, spaces as underscores>, so X automation (xdotool,
    // the end-to-end tests) can find and drag it.
    if (!namedHandles()) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || !window()->windowHandle()) return;
    const QRect place = isVisible() ? QRect(mapToGlobal(QPoint(0, 0)), size()) : QRect();
    if (!place.isNull() && place == published_) return;
    published_ = place;
    const QByteArray property = "_VANTELO_" + accessibleName().toUtf8().replace(' ', '_');
    const QByteArray value = QString("%1 %2 %3 %4").arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height()).toUtf8();
    xcb_connection_t* connection = x11->connection();
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, property.size(), property.constData()), nullptr);
    if (!atom) return;
    const auto target = xcb_window_t(window()->winId());
    if (place.isNull()) {
        xcb_delete_property(connection, target, atom->atom);
    } else {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, target, atom->atom, XCB_ATOM_STRING, 8, value.size(),
                            value.constData());
    }
    free(atom);
    xcb_flush(connection);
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
