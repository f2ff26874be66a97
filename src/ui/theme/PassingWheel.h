#pragma once

class QWidget;

namespace vantelo {

// A wheel turned over `widget` while it does not have keyboard focus goes on to what lies around
// it, so a page scrolls past a slider or a drop-down instead of changing it. Once the user has
// chosen the widget (a click, Tab) the wheel changes it as usual.
void passWheelUnlessFocused(QWidget* widget);

}  // namespace vantelo
