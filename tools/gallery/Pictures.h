#pragma once

#include <QImage>
#include <string>
#include <vector>

#include "record/Reading.h"
#include "ui/status/TemplateImage.h"
#include "ui/theme/InstrumentTheme.h"

namespace vantelo::gallery {

struct StatusPicture {
    std::string name;  // file name without extension
    TemplateImage image;
};

// Every tray image the history can produce: each CPU style live and stale, the network image
// with and without a symbol, and every square icon.
std::vector<StatusPicture> statusPictures(const std::vector<Reading>& history);

// A template image tinted as a light panel and as a dark panel would show it, one above the other.
QImage onPanels(const TemplateImage& image, qreal scale);

// One palette's panel: heading, chart well with grid and traces, load scales, a table heading and,
// for Ember, the dial.
QImage themeCard(const InstrumentTheme& theme, const std::vector<Reading>& history, qreal scale);

// The settings' theme grid before the first Reading, one tile per palette, the named one selected.
QImage themeTiles(bool dark, const std::string& selected, qreal scale);

// Everything above on one sheet, for the README.
QImage contactSheet(const std::vector<Reading>& history, qreal scale);

}  // namespace vantelo::gallery
