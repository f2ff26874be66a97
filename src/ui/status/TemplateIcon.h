#pragma once

#include <QColor>
#include <QIcon>

#include "ui/status/TemplateImage.h"

namespace vantelo {

// A template image as a QIcon in one ink, for QSystemTrayIcon. The picture is drawn afresh for
// every size and pixel ratio asked for, centred, at the largest whole multiple of one of its
// designs that fits (shrunk only where none fits); the disabled look is the same colour at 40 %
// opacity.
QIcon templateIcon(const TemplateImage& image, const Ink& ink);

}  // namespace vantelo
