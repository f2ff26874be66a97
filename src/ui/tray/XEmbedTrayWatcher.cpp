#include "ui/tray/XEmbedTrayWatcher.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>

namespace vantelo {
namespace {

// The message type a tray manager broadcasts when it takes the tray selection
// (freedesktop.org System Tray Protocol, "Locating the system tray").
constexpr char managerAtomName[] = "MANAGER";

std::uint32_t internAtom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::char_traits<char>::length(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply) return 0;
    const std::uint32_t atom = reply->atom;
    std::free(reply);
    return atom;
}

}  // namespace

XEmbedTrayWatcher::XEmbedTrayWatcher(QObject* parent) : QObject(parent) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    manager_ = internAtom(x11->connection(), managerAtomName);
    if (manager_ != 0) qGuiApp->installNativeEventFilter(this);
}

XEmbedTrayWatcher::~XEmbedTrayWatcher() {
    if (manager_ != 0 && qGuiApp) qGuiApp->removeNativeEventFilter(this);
}

bool XEmbedTrayWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    if (client->type == manager_) {
        // Queued: Qt's own tray tracker has not seen the message yet.
        QMetaObject::invokeMethod(this, &XEmbedTrayWatcher::trayAnnounced, Qt::QueuedConnection);
    }
    return false;
}

}  // namespace vantelo
