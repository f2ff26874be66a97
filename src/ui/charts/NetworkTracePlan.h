#pragma once

#include <QRectF>
#include <QSizeF>
#include <optional>
#include <span>
#include <vector>

#include "record/Reading.h"

namespace vantelo {

// One frame's rates as the network chart needs them.
struct NetworkSample {
    Date date;
    std::optional<double> rx;  // bytes per second received
    std::optional<double> tx;  // bytes per second sent

    bool operator==(const NetworkSample&) const = default;
};
std::vector<NetworkSample> networkSamples(std::span<const Reading> frames);

// Where the network chart puts its bars: download rising from the middle line, upload hanging
// below it, each on its own scale so a quiet upload stays visible beside a busy download.
struct NetworkTracePlan {
    static constexpr double height = 95;

    double downloadTop = 1;  // bytes per second at the top edge
    double uploadTop = 1;    // bytes per second at the bottom edge
    double barWidth = 1;
    double middle = 0;
    std::vector<QRectF> download;
    std::vector<QRectF> upload;
    std::optional<double> cursorX;

    bool operator==(const NetworkTracePlan&) const = default;
};

NetworkTracePlan planNetworkTrace(std::span<const NetworkSample> frames, std::optional<Date> selected, QSizeF size);

}  // namespace vantelo
