#include "ui/theme/ActiveTheme.h"

#include <QGuiApplication>
#include <QPalette>

namespace vantelo {

bool prefersDark(const std::string& appearance) {
    if (appearance == "Dark") return true;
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
    p.setColor(QPalette::HighlightedText, theme.paper);
    p.setColor(QPalette::PlaceholderText, theme.muted);
    p.setColor(QPalette::Mid, theme.rule);
    p.setColor(QPalette::ToolTipBase, theme.paper);
    p.setColor(QPalette::ToolTipText, theme.ink);
    return p;
}

}  // namespace vantelo
