#pragma once

#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <vector>

#include "ui/theme/InstrumentTheme.h"
#include "ui/theme/LoadScale.h"

class QPainter;

namespace vantelo {

// One 30-slot load strip: a column per two-second slot standing on the bottom edge, over a light
// grid. Cobalt, Phosphor and Ember each draw the columns in their own way; the slot geometry is
// the same for all.
struct ChipStrip {
    static constexpr int slotCount = 30;
    static constexpr double gridOpacity = 0.62;
    // From this height on a strip also gets vertical grid lines.
    static constexpr double largeHeight = 17;

    std::vector<std::optional<double>> values;  // oldest first; absent slots stay empty
    InstrumentTheme skin;
    bool gpu = false;  // the GPU strip draws in the second series colour

    // The column of slot `index` for a value: w ÷ 30 wide, max(h × v ÷ 100, 1) tall after clamping
    // v to 0 … 100, standing on the bottom edge. Not-a-number counts as no load.
    static QRectF column(int index, double value, QSizeF size);
    // A quarter, a half and three quarters of the height, and of the width in the larger variants.
    static std::vector<QLineF> gridLines(QSizeF size);

    QColor load() const { return gpu ? skin.secondary : skin.trace; }
    // The filled shapes of every present slot, in painting order, in the theme's rendering.
    std::vector<FilledRect> fills(QSizeF size) const;
    void draw(QPainter& painter, QRectF rect, double opacity = 1) const;
};

}  // namespace vantelo
