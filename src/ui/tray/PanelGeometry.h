#pragma once

#include <QPoint>
#include <QRect>
#include <optional>

namespace vantelo {

// The panel a tray icon sits in: the topmost viewable top-level X window at `at` when it is a
// strip (at most a third of the screen across one way). Found from the window tree, so it
// works for panels that reserve no strut and under no window manager. Nothing off X11.
std::optional<QRect> panelAt(QPoint at);

}  // namespace vantelo
