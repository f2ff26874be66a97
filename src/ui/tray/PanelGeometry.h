#pragma once

#include <QPoint>
#include <QRect>
#include <optional>

namespace vantelo {

// The panel a tray icon sits in: the topmost viewable top-level X window at `at` when it is a
// strip (at most a third of the screen across one way). Found from the window tree, so it
// works for panels that reserve no strut and under no window manager. Nothing off X11. In Qt's
// logical coordinates, as `at` is.
std::optional<QRect> panelAt(QPoint at);

// Where the pointer is, in logical coordinates; nothing off X11, where no program is told.
std::optional<QPoint> pointerOnScreen();

// Trays and the X server count in the screen's own pixels; Qt places windows in logical ones,
// which differ under a scale factor (QT_SCALE_FACTOR=2 halves them). Each screen keeps its
// top-left corner in both.
QPoint logicalFromNative(QPoint native);
QRect logicalFromNative(const QRect& native);
QPoint nativeFromLogical(QPoint logical);

}  // namespace vantelo
