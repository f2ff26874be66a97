#pragma once

#include <QImage>
#include <vector>

#include "PanelPictures.h"

namespace vantelo::gallery {

// The chip view full and mini and the core grid on fixture machines (this two-core VM, a
// three-cluster ARM chip, an Intel hybrid, a two-socket 64-core server), in every palette and
// variant; a stale view; and the settings' Appearance pane with live tiles.
std::vector<NamedPicture> chipPictures(qreal scale);

}  // namespace vantelo::gallery
