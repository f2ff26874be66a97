#pragma once

#include <QColor>
#include <QImage>
#include <optional>

namespace vantelo {

// The colour behind a tray icon, from the pixels `shown` on screen where the icon is: of those clear
// of every stroke of `mask` (the icon's alpha at the same pixel size, placed as shown) by a pixel,
// which a halo may take, the most common colour when a quarter of them share it (a panel of one
// colour), else the one of median lightness. Nothing when too few pixels are clear to tell.
std::optional<QColor> colourBehind(const QImage& shown, const QImage& mask);

}  // namespace vantelo
