#include "ui/chip/GPUReadout.h"

#include "ui/chip/ChipFonts.h"
#include "ui/chip/ChipTexts.h"

namespace vantelo {

QString GPUReadout::title() const { return QString::fromStdString(gpuTitle(cores)); }

QString GPUReadout::value() const { return QString::fromStdString(gpuValueText(load)); }

QFont GPUReadout::titleFont() const { return chipTitleFont(skin, 10); }

QFont GPUReadout::valueFont() const { return chipFont(skin, load ? 11 : 10, load ? QFont::Bold : QFont::Normal); }

QColor GPUReadout::valueColour(bool stale) const { return stale || !load ? skin.muted : skin.ink; }

}  // namespace vantelo
