#include "ui/tray/TrayInk.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ui/tray/DesktopScheme.h"

namespace vantelo {
namespace {

xcb_connection_t* x11Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

std::uint32_t internAtom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : 0;
}

Ink inkFor(Tone panel) { return panel == Tone::dark ? TrayInk::lightInk() : TrayInk::darkInk(); }

}  // namespace

Ink TrayInk::resolve(const Inputs& in) {
    if (in.choice == "Light") return lightInk();
    if (in.choice == "Dark") return darkInk();
    if (in.tray && in.tray->isValid()) {
        QColor opaque = *in.tray;
        opaque.setAlpha(255);
        return opaque;
    }
    if (in.backdrop && in.backdrop->isValid()) return inkFor(DesktopLook::toneOf(*in.backdrop));
    if (in.host) return inkFor(*in.host);
    if (in.desktop) return inkFor(*in.desktop);
    return readsAnywhere();
}

TrayInk::TrayInk(DesktopScheme& desktop, QObject* parent) : QObject(parent), desktop_(desktop) {
    desktopTone_ = desktop_.tone();
    connect(&desktop_, &DesktopScheme::changed, this, &TrayInk::desktopChanged);
    if (xcb_connection_t* connection = x11Connection()) {
        managerAtom_ = internAtom(connection, "MANAGER");
        // Qt shows the tray icons on the default screen, as do we.
        selectionAtom_ = internAtom(connection, "_NET_SYSTEM_TRAY_S0");
        coloursAtom_ = internAtom(connection, "_NET_SYSTEM_TRAY_COLORS");
        if (managerAtom_ && selectionAtom_ && coloursAtom_) {
            qGuiApp->installNativeEventFilter(this);
            readTrayColours();
        }
    }
    ink_ = resolve({choice_, trayCurrent() ? trayForeground_ : std::nullopt, backdrop_, host_, desktopTone_});
}

TrayInk::~TrayInk() {
    if (managerAtom_ && qGuiApp) qGuiApp->removeNativeEventFilter(this);
}

bool TrayInk::trayCurrent() const { return trayForeground_ && trayAt_ > desktopAt_; }

void TrayInk::setChoice(const std::string& choice) {
    if (choice == choice_) return;
    choice_ = choice;
    update();
}

void TrayInk::setBackdrop(std::optional<QColor> measured, std::optional<Tone> host) {
    if (measured == backdrop_ && host == host_) return;
    backdrop_ = measured;
    host_ = host;
    update();
}

void TrayInk::desktopChanged(bool live) {
    const std::optional<Tone> tone = desktop_.tone();
    if (tone == desktopTone_) return;
    desktopTone_ = tone;
    if (live) desktopAt_ = ++clock_;
    update();
}

void TrayInk::readTrayColours() {
    xcb_connection_t* connection = x11Connection();
    if (!connection) return;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selectionAtom_), nullptr),
        &std::free);
    const std::uint32_t window = owner ? owner->owner : 0;
    if (window != trayWindow_ && window != 0) {
        // Our own interest in the tray's window: its property changes and its end.
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
    }
    trayWindow_ = window;
    std::optional<QColor> foreground;
    if (window != 0) {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
            xcb_get_property_reply(connection,
                                   xcb_get_property(connection, 0, window, coloursAtom_, XCB_ATOM_CARDINAL, 0, 12), nullptr),
            &std::free);
        if (property && property->format == 32 && xcb_get_property_value_length(property.get()) >= 12) {
            const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(property.get()));
            // Foreground red, green, blue, each 0–65535; error, warning and success follow.
            foreground = QColor(QRgba64::fromRgba64(quint16(values[0]), quint16(values[1]), quint16(values[2]), 0xffff)).toRgb();
        }
    }
    // Every declaration counts as news, even of the same colours: the tray still stands by them.
    trayForeground_ = foreground;
    trayAt_ = ++clock_;
    update();
}

bool TrayInk::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
        case XCB_CLIENT_MESSAGE: {
            const auto* client = static_cast<const xcb_client_message_event_t*>(message);
            if (client->type == managerAtom_ && client->data.data32[1] == selectionAtom_)
                QMetaObject::invokeMethod(this, &TrayInk::readTrayColours, Qt::QueuedConnection);
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
            if (notify->window == trayWindow_ && notify->atom == coloursAtom_)
                QMetaObject::invokeMethod(this, &TrayInk::readTrayColours, Qt::QueuedConnection);
            break;
        }
        case XCB_DESTROY_NOTIFY:
            if (static_cast<const xcb_destroy_notify_event_t*>(message)->window == trayWindow_)
                QMetaObject::invokeMethod(this, &TrayInk::readTrayColours, Qt::QueuedConnection);
            break;
        default: break;
    }
    return false;
}

void TrayInk::update() {
    const Ink next = resolve({choice_, trayCurrent() ? trayForeground_ : std::nullopt, backdrop_, host_, desktopTone_});
    if (next == ink_) return;
    ink_ = next;
    emit changed(ink_);
}

}  // namespace vantelo
