#pragma once

#include <Qt>

namespace vantelo {

// Gives the desktop a click our popup took. A popup holds the pointer while it is open, so the
// press that closes it never reaches the panel under it: without this, clicking another tray
// item only closes the popup. The click is sent again through the X server's test extension
// once the popup has let go and the user's button is up. False where that is not possible
// (not X11, no XTEST).
bool passClickThrough(Qt::MouseButton button);

}  // namespace vantelo
