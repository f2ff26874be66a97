#pragma once

#include <string_view>

class QPainter;

namespace vantelo {

// A tiny bitmap font, five pixels high, for the figures drawn into 22-pixel tray icons. Drawn as
// whole design units, so it stays crisp at 1× and 2× where a scaled outline font would blur,
// and it loads no font files into a program that otherwise draws none. Digits, the units and
// signs the tray figures use, and upper-case letters; lower-case draws as upper-case and other
// characters as a blank.
namespace PixelFont {

inline constexpr int glyphHeight = 5;

// Width of `text` (UTF-8) in design units at `scale`, with one unit between glyphs.
int width(std::string_view text, int scale = 1);
// Draws `text` with its top-left corner at (x, y) with the painter's brush colour.
void draw(QPainter& painter, std::string_view text, double x, double y, int scale = 1);

}  // namespace PixelFont
}  // namespace vantelo
