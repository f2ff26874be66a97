#pragma once

#include <QRect>
#include <QSize>

namespace vantelo {

// Where a popup of `size` goes for an anchor (a clicked point or an icon's rectangle) on a screen
// whose usable area is `screen`: centred under the anchor when it sits in the upper half (a top
// panel), above it otherwise, and moved inside the screen. Taller or wider than the screen, it
// keeps its top-left corner on it.
QRect popupPlacement(const QRect& anchor, QSize size, const QRect& screen);

}  // namespace vantelo
