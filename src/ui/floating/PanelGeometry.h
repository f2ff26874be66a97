#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>
#include <vector>

namespace vantelo {

// Where floating panels go. Screen coordinates, y downwards, in logical pixels.

// Panels settle against each other's edges when they end up this close.
inline constexpr int snapReach = 12;
// Tops (or left edges) closer than this are lined up.
inline constexpr int alignReach = 6;
// Each new panel sits this far right of and below the last one.
inline constexpr int cascadeStep = 22;

struct Neighbour {
    QRect frame;
    bool visible = true;
};

// The origin `moved` snaps to among the other panels, or none when no edge is within reach.
// Side by side (vertical extents overlap) a panel attaches to the other's right or left edge,
// its top lined up when the tops are close; one above the other it attaches to the top or bottom
// edge, its left edge lined up. The nearest edge wins, the first found on ties.
std::optional<QPoint> snappedOrigin(const QRect& moved, const std::vector<Neighbour>& others);

// Top-left corner for a panel torn off by dropping it at `point`: the pointer lands 25 points in
// from the left and 10 below the top edge, where a title bar would be grabbed.
QPoint dropOrigin(QPoint point);

// The top-left corner of a panel cascaded from the last one opened.
QPoint cascadedOrigin(const QRect& last);

// Where a new panel of `size` goes when others are open: against the last one's right edge with
// the tops lined up, else its left edge, else below it, else above it — the first of these that
// lies wholly in `area` and covers none of the `open` panels. When none does, cascaded from the
// last one.
QPoint besideOrigin(const QRect& last, QSize size, const QRect& area, const std::vector<QRect>& open);

QPoint centredOrigin(QSize size, const QRect& area);

// `frame` moved (never resized) so that as much of it as possible lies inside `area`: fully when
// it fits, else its top-left corner inside, so the title and the close button stay reachable.
QRect constrained(const QRect& frame, const QRect& area);

// The area of the screen, among `screens`, that contains `point`; the first screen when none does.
std::optional<QRect> screenUnder(QPoint point, const std::vector<QRect>& screens);

}  // namespace vantelo
