/*
 * Chooses the light or dark variant of a palette from the appearance setting and derives fonts,
 * contrast figures and widget palettes from an InstrumentTheme. prefersDark feeds activeTheme;
 * withTextColour and widgetPalette take a palette by value and overwrite only their roles, leaving
 * the rest as they were.
 */
#include "ui/theme/ActiveTheme.h"

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>
#include <cmath>

namespace vantelo {

bool prefersDark(const std::string& appearance) {
    if (appearance == "Dark") return true;
    // The match is exact and case-sensitive, so "dark" or an empty setting reads as light.
    if (appearance != "System") return false;
    // Qt 6.4 has no colour-scheme hint: a dark window colour is the desktop's dark mode.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

InstrumentTheme activeTheme(const std::string& palette, const std::string& appearance) {
    return InstrumentTheme(palette, prefersDark(appearance));
}

namespace {
FontDesign bodyDesign(const InstrumentTheme& theme) {
    return theme.name == "Phosphor" ? FontDesign::Monospaced : FontDesign::Default;
}
}  // namespace

QFont bodyFont(const InstrumentTheme& theme) { return themeFont(bodyDesign(theme), 12, QFont::Normal); }

QFont captionFont(const InstrumentTheme& theme) { return themeFont(bodyDesign(theme), 10, QFont::Normal); }

double contrastRatio(const QColor& a, const QColor& b) {
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette withTextColour(QPalette p, const QColor& colour) {
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::ButtonText, colour);
    return p;
}

QPalette widgetPalette(const InstrumentTheme& theme, QPalette p) {
    p.setColor(QPalette::Window, theme.paper);
    p.setColor(QPalette::WindowText, theme.ink);
    p.setColor(QPalette::Base, theme.well);
    p.setColor(QPalette::AlternateBase, theme.well);
    p.setColor(QPalette::Text, theme.ink);
    p.setColor(QPalette::Button, theme.well);
    p.setColor(QPalette::ButtonText, theme.ink);
    p.setColor(QPalette::Highlight, theme.trace);
    // Selected text takes the paper colour so it stands out on the trace-coloured highlight.
    p.setColor(QPalette::HighlightedText, theme.paper);
    p.setColor(QPalette::PlaceholderText, theme.muted);
    p.setColor(QPalette::Mid, theme.rule);
    p.setColor(QPalette::ToolTipBase, theme.paper);
    p.setColor(QPalette::ToolTipText, theme.ink);
    return p;
}

}  // namespace vantelo
