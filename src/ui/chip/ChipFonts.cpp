#include "ui/chip/ChipFonts.h"

#include <QFontMetricsF>
#include <cmath>

namespace vantelo {

QFont chipFont(const InstrumentTheme& skin, int points, QFont::Weight weight) {
    QFont font = themeFont(skin.design, points, weight);
    if (skin.name == "Cobalt") font.setStretch(QFont::Condensed);
    return font;
}

QFont chipTitleFont(const InstrumentTheme& skin, int points) {
    QFont font = chipFont(skin, points, QFont::DemiBold);
    font.setItalic(skin.name == "Ember");
    return font;
}

double lineHeight(const QFont& font) { return std::ceil(QFontMetricsF(font).height()); }

double advance(const QFont& font, const QString& text) {
    return std::ceil(QFontMetricsF(font).horizontalAdvance(text));
}

}  // namespace vantelo
