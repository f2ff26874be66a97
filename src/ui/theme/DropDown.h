#pragma once

#include <QFont>

#include "ui/theme/InstrumentTheme.h"

class QComboBox;

namespace vantelo {

// A drop-down drawn in the palette, its open list included: Qt gives the list the desktop's menu
// palette, whose blue highlight ignores the panel's colours. A wheel passing over it scrolls the
// page around it (see PassingWheel.h).
void styleDropDown(QComboBox* box, const InstrumentTheme& theme, const QFont& font);

}  // namespace vantelo
