#pragma once

#include <QPalette>
#include <string>

#include "ui/theme/InstrumentTheme.h"

namespace vantelo {

// Whether the appearance setting asks for the dark variant: "Dark" does, "System" follows the
// desktop's palette, anything else is light.
bool prefersDark(const std::string& appearance);

// The palette setting in the variant the appearance setting chooses.
InstrumentTheme activeTheme(const std::string& palette, const std::string& appearance);

// The body font of panels: 12 points, monospaced only for the palette named "Phosphor".
QFont bodyFont(const InstrumentTheme& theme);
// Secondary lines, captions and system rows.
QFont captionFont(const InstrumentTheme& theme);

// How far apart two colours read, from 1 (the same) to 21 (black on white), by their relative
// luminance in sRGB.
double contrastRatio(const QColor& a, const QColor& b);

// `base` with the colour that labels and buttons draw their text in replaced.
QPalette withTextColour(QPalette base, const QColor& colour);

// `base` with its colour roles taken from the theme, so standard widgets inside a panel match it.
QPalette widgetPalette(const InstrumentTheme& theme, QPalette base);

}  // namespace vantelo
