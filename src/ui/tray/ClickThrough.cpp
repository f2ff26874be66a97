#include "ui/tray/ClickThrough.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QGuiApplication>
#include <QTimer>
#include <cstdlib>
#include <memory>

namespace vantelo {

namespace {

xcb_connection_t* x11Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

bool buttonDown(xcb_connection_t* connection, std::uint16_t mask) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_query_pointer_reply_t* pointer = xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr);
    const bool down = pointer && (pointer->mask & mask) != 0;
    std::free(pointer);
    return down;
}

void click(xcb_connection_t* connection, std::uint8_t detail) {
    xcb_test_fake_input(connection, XCB_BUTTON_PRESS, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection, XCB_BUTTON_RELEASE, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(connection);
}

}  // namespace

bool passClickThrough(Qt::MouseButton button) {
    xcb_connection_t* connection = x11Connection();
    if (!connection) return false;
    std::uint8_t detail = 0;
    std::uint16_t mask = 0;
    switch (button) {
        case Qt::LeftButton: detail = 1, mask = XCB_BUTTON_MASK_1; break;
        case Qt::MiddleButton: detail = 2, mask = XCB_BUTTON_MASK_2; break;
        case Qt::RightButton: detail = 3, mask = XCB_BUTTON_MASK_3; break;
        default: return false;
    }
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_test_id);
    if (!extension || !extension->present) return false;
    // Our grab ends first, or the click would come back to us.
    xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
    xcb_flush(connection);
    if (!buttonDown(connection, mask)) {
        click(connection, detail);
        return true;
    }
    // A press while the button is still held would be dropped by the server: wait for the
    // user's release (which the panel ignores, having seen no press), then click there.
    auto* timer = new QTimer(qGuiApp);
    timer->setInterval(10);
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, detail, mask, waited] {
        xcb_connection_t* now = x11Connection();
        if (!now || ++*waited > 300) {
            timer->deleteLater();
            return;
        }
        if (buttonDown(now, mask)) return;
        click(now, detail);
        timer->stop();
        timer->deleteLater();
    });
    timer->start();
    return true;
}

}  // namespace vantelo
