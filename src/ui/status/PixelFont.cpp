#include "ui/status/PixelFont.h"

#include <QPainter>
#include <array>
#include <cstdint>
#include <string>

namespace vantelo::PixelFont {
namespace {

struct Glyph {
    char32_t code;
    std::array<const char*, glyphHeight> rows;  // '#' is ink; every row of a glyph is as wide
};

// Designed for legibility at one pixel per unit: open counters, distinct 0/O kept apart by
// context only, wide M and W.
constexpr Glyph glyphs[] = {
    {U'0', {"###", "#.#", "#.#", "#.#", "###"}},
    {U'1', {".#.", "##.", ".#.", ".#.", "###"}},
    {U'2', {"###", "..#", "###", "#..", "###"}},
    {U'3', {"###", "..#", ".##", "..#", "###"}},
    {U'4', {"#.#", "#.#", "###", "..#", "..#"}},
    {U'5', {"###", "#..", "###", "..#", "###"}},
    {U'6', {"###", "#..", "###", "#.#", "###"}},
    {U'7', {"###", "..#", ".#.", ".#.", ".#."}},
    {U'8', {"###", "#.#", "###", "#.#", "###"}},
    {U'9', {"###", "#.#", "###", "..#", "###"}},
    {U'.', {".", ".", ".", ".", "#"}},
    {U',', {".", ".", ".", ".", "#"}},
    {U':', {".", "#", ".", "#", "."}},
    {U'%', {"#.#", "..#", ".#.", "#..", "#.#"}},
    {U'-', {"...", "...", "###", "...", "..."}},
    {U'\u2014', {"...", "...", "###", "...", "..."}},  // —
    {U'\u2026', {".....", ".....", ".....", ".....", "#.#.#"}},  // …
    {U'+', {"...", ".#.", "###", ".#.", "..."}},
    {U'/', {"..#", "..#", ".#.", "#..", "#.."}},
    {U'\u00b0', {"##", "##", "..", "..", ".."}},  // °
    {U'\u2193', {"..#..", "..#..", "#.#.#", ".###.", "..#.."}},  // ↓
    {U'\u2191', {"..#..", ".###.", "#.#.#", "..#..", "..#.."}},  // ↑
    {U' ', {".", ".", ".", ".", "."}},
    {U'A', {".#.", "#.#", "###", "#.#", "#.#"}},
    {U'B', {"##.", "#.#", "##.", "#.#", "##."}},
    {U'C', {"###", "#..", "#..", "#..", "###"}},
    {U'D', {"##.", "#.#", "#.#", "#.#", "##."}},
    {U'E', {"###", "#..", "##.", "#..", "###"}},
    {U'F', {"###", "#..", "##.", "#..", "#.."}},
    {U'G', {"###", "#..", "#.#", "#.#", "###"}},
    {U'H', {"#.#", "#.#", "###", "#.#", "#.#"}},
    {U'I', {"#", "#", "#", "#", "#"}},
    {U'J', {"..#", "..#", "..#", "#.#", "###"}},
    {U'K', {"#.#", "#.#", "##.", "#.#", "#.#"}},
    {U'L', {"#..", "#..", "#..", "#..", "###"}},
    {U'M', {"#...#", "##.##", "#.#.#", "#...#", "#...#"}},
    {U'N', {"#..#", "##.#", "#.##", "#..#", "#..#"}},
    {U'O', {"###", "#.#", "#.#", "#.#", "###"}},
    {U'P', {"###", "#.#", "###", "#..", "#.."}},
    {U'Q', {"###", "#.#", "#.#", "###", "..#"}},
    {U'R', {"##.", "#.#", "##.", "#.#", "#.#"}},
    {U'S', {"###", "#..", "###", "..#", "###"}},
    {U'T', {"###", ".#.", ".#.", ".#.", ".#."}},
    {U'U', {"#.#", "#.#", "#.#", "#.#", "###"}},
    {U'V', {"#.#", "#.#", "#.#", "#.#", ".#."}},
    {U'W', {"#...#", "#...#", "#.#.#", "##.##", "#...#"}},
    {U'X', {"#.#", "#.#", ".#.", "#.#", "#.#"}},
    {U'Y', {"#.#", "#.#", ".#.", ".#.", ".#."}},
    {U'Z', {"###", "..#", ".#.", "#..", "###"}},
};

const Glyph* glyphFor(char32_t code) {
    if (code >= U'a' && code <= U'z') code -= U'a' - U'A';
    for (const Glyph& g : glyphs)
        if (g.code == code) return &g;
    return nullptr;
}

int glyphWidth(const Glyph* g) { return g ? int(std::char_traits<char>::length(g->rows[0])) : 3; }

// Code points of UTF-8 text; a broken sequence yields one replacement per byte.
template <typename Visit>
void eachCode(std::string_view text, Visit visit) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        const int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xe ? 2 : (lead >> 3) == 0x1e ? 3 : -1;
        bool ok = extra >= 0 && i + std::size_t(extra) < text.size();
        char32_t code = ok ? char32_t(extra == 0 ? lead : lead & (0x3f >> extra)) : 0;
        for (int k = 1; ok && k <= extra; ++k) {
            const auto next = static_cast<std::uint8_t>(text[i + std::size_t(k)]);
            ok = (next & 0xc0) == 0x80;
            code = (code << 6) | (next & 0x3f);
        }
        if (!ok) {
            visit(U'\ufffd');
            ++i;
            continue;
        }
        visit(code);
        i += std::size_t(extra) + 1;
    }
}

}  // namespace

int width(std::string_view text, int scale) {
    int total = 0;
    int count = 0;
    eachCode(text, [&](char32_t code) {
        total += glyphWidth(glyphFor(code)) * scale;
        ++count;
    });
    // One unit between glyphs at any scale: large figures stay as wide as the square allows.
    if (count > 1) total += count - 1;
    return total;
}

void draw(QPainter& painter, std::string_view text, double x, double y, int scale) {
    const QBrush ink = painter.brush();
    double left = x;
    eachCode(text, [&](char32_t code) {
        const Glyph* g = glyphFor(code);
        if (g) {
            for (int row = 0; row < glyphHeight; ++row) {
                const char* bits = g->rows[std::size_t(row)];
                for (int col = 0; bits[col] != '\0'; ++col) {
                    if (bits[col] == '#')
                        painter.fillRect(QRectF(left + col * scale, y + row * scale, scale, scale), ink);
                }
            }
        }
        left += glyphWidth(g) * scale + 1;
    });
}

}  // namespace vantelo::PixelFont
