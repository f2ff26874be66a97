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

}  // namespace vantelo
