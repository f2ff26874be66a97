#pragma once

#include <QImage>
#include <string>
#include <string_view>
#include <vector>

#include "record/Reading.h"

namespace vantelo::gallery {

struct NamedPicture {
    std::string name;  // file name without extension
    QImage image;
};

// "Disk Space" → "disk-space": a name as it appears in a picture's file name.
std::string lowerDashed(std::string_view name);
// "Phosphor", dark → "phosphor-dark": the palette and variant part of a picture's file name.
std::string variantName(std::string_view palette, bool dark);

// The inspector in every view, palette and variant over the history, then stale and before the
// first Reading; then each settings pane.
std::vector<NamedPicture> panelPictures(const std::vector<Reading>& history, qreal scale);

// The wish area and gauge editor idle, with the list open, without a match, asking, previewing a
// file, editing a drafted recipe and showing a problem, in every palette and variant.
std::vector<NamedPicture> wishPictures(const std::vector<Reading>& history, qreal scale);

// Floating panels' content: a gauge, the network chart and the chip meter with its finding in every
// palette and variant, then stale and before the first Reading.
std::vector<NamedPicture> floatingPictures(const std::vector<Reading>& history, qreal scale);

// The folder ranking and the latency line in every palette and variant, then unscanned and off.
std::vector<NamedPicture> usagePictures(qreal scale);

}  // namespace vantelo::gallery
