#pragma once

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <vector>

#include "ui/theme/InstrumentTheme.h"

class QPainter;

namespace vantelo {

struct FilledRect {
    QRectF rect;
    QColor colour;

    bool operator==(const FilledRect&) const = default;
};

// A horizontal load scale, 9 points high, under the inspector's GPU line. Track, filled part,
// divisions and marker depend on the palette; nothing at all is drawn for an absent value.
struct LoadScale {
    static constexpr double height = 9;

    std::optional<double> value;  // percent
    InstrumentTheme theme;
    bool gpu = false;  // the GPU scale uses the second series colour

    // The rectangles in painting order, in logical points.
    std::vector<FilledRect> fills(QSizeF size) const;
    void draw(QPainter& painter, QSizeF size) const;
};

}  // namespace vantelo
