#pragma once

#include <QColor>
#include <QIcon>

#include "ui/status/TemplateImage.h"

namespace vantelo {

// A template image as a QIcon in one ink, for QSystemTrayIcon and the StatusNotifierItem
// pixmaps. The picture is drawn afresh for every size and pixel ratio asked for, fitted into it
// with its proportions kept and centred; the disabled look is the same colour at 40 % opacity.
QIcon templateIcon(const TemplateImage& image, const Ink& ink);

}  // namespace vantelo
