#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>

struct xcb_connection_t;

namespace vantelo {

// What the tray and the settings manager announce through an X selection: who owns it, and a
// property on the owner's window, followed as owners come and go.
xcb_connection_t* x11Connection();
std::uint32_t internAtom(xcb_connection_t* connection, const char* name);

// The owner of `selection` (0 when none); a new owner's property changes and end are ours to hear.
std::uint32_t followSelectionOwner(xcb_connection_t* connection, std::uint32_t selection, std::uint32_t known);

// A property of `window` of `type`, up to `longs` 32-bit units, with its format (8, 16 or 32).
struct WindowProperty {
    int format = 0;
    QByteArray bytes;
};
std::optional<WindowProperty> readWindowProperty(xcb_connection_t* connection, std::uint32_t window, std::uint32_t atom,
                                                 std::uint32_t type, std::uint32_t longs);

// Whether an X event says the owner of `selection` or its `property` changed: a MANAGER message
// for the selection, a change of the property on `owner`, or the owner's end.
bool selectionNews(const void* xcbEvent, std::uint32_t managerAtom, std::uint32_t selection, std::uint32_t owner,
                   std::uint32_t property);

}  // namespace vantelo
