#include "ui/chip/GPUReadout.h"

#include "ui/chip/ChipTexts.h"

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

QString GPUReadout::title() const { return QString::fromStdString(gpuTitle(cores)); }

QString GPUReadout::value() const { return QString::fromStdString(gpuValueText(load)); }

QFont GPUReadout::titleFont() const { return chipTitleFont(skin, 10); }

QFont GPUReadout::valueFont() const { return chipFont(skin, load ? 11 : 10, load ? QFont::Bold : QFont::Normal); }

QColor GPUReadout::valueColour(bool stale) const { return stale || !load ? skin.muted : skin.ink; }

}  // namespace vantelo
