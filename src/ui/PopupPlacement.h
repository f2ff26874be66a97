#pragma once

#include <QRect>
#include <QSize>
#include <optional>

namespace vantelo {

// Where a popup of `size` goes for an anchor (a clicked point or an icon's rectangle) on a screen
// whose usable area is `screen`: centred under the anchor when it sits in the upper half (a top
// panel), above it otherwise, and moved inside the screen. Taller or wider than the screen, it
// keeps its top-left corner on it.
QRect popupPlacement(const QRect& anchor, QSize size, const QRect& screen);

// The same beside `panel`, the strip the anchor's icon sits in, never over it: below a top
// panel, above a bottom one, right of a left one, left of a right one, along the panel at the
// anchor. On the panel's side the area ends at the panel itself, whether it reserves no space or
// more than it covers; its other edges stay the screen's.
QRect popupPlacement(const QRect& anchor, QSize size, const QRect& screen, const QRect& panel);

}  // namespace vantelo
