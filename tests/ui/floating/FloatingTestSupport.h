#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace vantelo::test {

// Mouse events carrying screen positions of our choosing, as the window system delivers them.
inline void sendMouse(QWidget& widget, QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
    const QPointF local = widget.mapFromGlobal(QPointF(global));
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// Presses at `from`, moves to `to`, lets go there.
inline void drag(QWidget& widget, QPoint from, QPoint to) {
    sendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseMove, to, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

}  // namespace vantelo::test
