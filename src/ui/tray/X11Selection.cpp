#include "ui/tray/X11Selection.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace vantelo {
namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

}  // namespace

xcb_connection_t* x11Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

std::uint32_t internAtom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name);
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : 0;
}

std::uint32_t followSelectionOwner(xcb_connection_t* connection, std::uint32_t selection, std::uint32_t known) {
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr), &std::free);
    const std::uint32_t window = owner ? owner->owner : 0;
    if (window != known && window != 0) {
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
    }
    return window;
}

std::optional<WindowProperty> readWindowProperty(xcb_connection_t* connection, std::uint32_t window, std::uint32_t atom,
                                                 std::uint32_t type, std::uint32_t longs) {
    Reply<xcb_get_property_reply_t> property(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, atom, type, 0, longs), nullptr),
        &std::free);
    // A property of another type than asked comes back empty: nothing to read either.
    if (!property || property->format == 0 || (type != XCB_ATOM_ANY && property->type != type)) return std::nullopt;
    // The value's length is in bytes already, whatever the format.
    return WindowProperty{property->format, QByteArray(static_cast<const char*>(xcb_get_property_value(property.get())),
                                                       xcb_get_property_value_length(property.get()))};
}

bool selectionNews(const void* xcbEvent, std::uint32_t managerAtom, std::uint32_t selection, std::uint32_t owner,
                   std::uint32_t property) {
    const auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
    switch (event->response_type & 0x7f) {
        case XCB_CLIENT_MESSAGE: {
            const auto* client = static_cast<const xcb_client_message_event_t*>(xcbEvent);
            return client->type == managerAtom && client->data.data32[1] == selection;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto* notify = static_cast<const xcb_property_notify_event_t*>(xcbEvent);
            return notify->window == owner && notify->atom == property;
        }
        case XCB_DESTROY_NOTIFY: return static_cast<const xcb_destroy_notify_event_t*>(xcbEvent)->window == owner;
        default: return false;
    }
}

}  // namespace vantelo
