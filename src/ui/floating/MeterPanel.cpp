#include "ui/floating/MeterPanel.h"

#include <xcb/xcb.h>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "ui/floating/FloatingInstrument.h"

namespace vantelo {

MeterPanel::MeterPanel(Instrument::Kind kind, QWidget* parent) : QWidget(parent, flags(kind)), kind_(kind) {
    setObjectName("meterPanel");
    // Mapped without focus, so typing in the user's window goes on.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (kind_ == Instrument::Kind::chip && compositorRunning()) setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

Qt::WindowFlags MeterPanel::flags(Instrument::Kind kind) {
    Qt::WindowFlags out = Qt::Tool | Qt::WindowStaysOnTopHint;
    if (kind == Instrument::Kind::chip) {
        out |= Qt::FramelessWindowHint;
    } else {
        out |= Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint;
    }
    return out;
}

void MeterPanel::setContent(FloatingInstrument* content) {
    content_ = content;
    layout()->addWidget(content);
}

void MeterPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    joinAllWorkspaces(this);
}

void MeterPanel::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted()) emit closed();
}

void MeterPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    roundCorners();
}

void MeterPanel::roundCorners() {
    // Without a compositor there is no alpha channel: cut the corners off instead.
    if (kind_ != Instrument::Kind::chip || testAttribute(Qt::WA_TranslucentBackground)) return;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), FloatingInstrument::chipRadius, FloatingInstrument::chipRadius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void MeterPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    if (QGuiApplication::platformName().startsWith("wayland")) {
        // Only the compositor may move a window there.
        if (windowHandle()) windowHandle()->startSystemMove();
        return;
    }
    grab_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void MeterPanel::mouseMoveEvent(QMouseEvent* event) {
    if (grab_) move(event->globalPosition().toPoint() - *grab_);
}

void MeterPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && grab_) {
        grab_.reset();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

namespace {

xcb_atom_t atomNamed(xcb_connection_t* connection, std::string_view name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(name.size()), name.data());
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

}  // namespace

void joinAllWorkspaces(QWidget* widget) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || !widget->windowHandle()) return;
    xcb_connection_t* connection = x11->connection();
    const auto window = xcb_window_t(widget->winId());
    const xcb_atom_t desktop = atomNamed(connection, "_NET_WM_DESKTOP");
    const xcb_atom_t state = atomNamed(connection, "_NET_WM_STATE");
    const xcb_atom_t sticky = atomNamed(connection, "_NET_WM_STATE_STICKY");
    if (desktop == XCB_ATOM_NONE || state == XCB_ATOM_NONE || sticky == XCB_ATOM_NONE) return;
    // The window manager reads the property when it maps the window, and honours the messages
    // once it manages it; "all desktops" is the desktop number 0xFFFFFFFF.
    constexpr uint32_t everyDesktop = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32, 1, &everyDesktop);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) return;
    auto ask = [&](xcb_atom_t type, std::array<uint32_t, 5> data) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = type;
        std::copy(data.begin(), data.end(), message.data.data32);
        xcb_send_event(connection, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
    };
    // Source indication 1: a normal application.
    ask(desktop, {everyDesktop, 1, 0, 0, 0});
    constexpr uint32_t add = 1;
    ask(state, {add, sticky, 0, 1, 0});
    xcb_flush(connection);
}

bool compositorRunning() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return false;
    xcb_connection_t* connection = x11->connection();
    const std::string name = "_NET_WM_CM_S" + std::to_string(0);
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 1, name.size(), name.c_str());
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!atom) return false;
    const xcb_atom_t selection = atom->atom;
    free(atom);
    if (selection == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool running = owner && owner->owner != XCB_WINDOW_NONE;
    free(owner);
    return running;
}

bool pointerButtonsDown() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return QGuiApplication::mouseButtons() != Qt::NoButton;
    // The window manager moves a panel by its title bar without telling us about the button, so
    // ask the server.
    xcb_connection_t* connection = x11->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) return false;
    xcb_query_pointer_reply_t* pointer =
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), nullptr);
    if (!pointer) return false;
    const bool down = pointer->mask & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3);
    free(pointer);
    return down;
}

}  // namespace vantelo
