#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

#include "ui/theme/InstrumentTheme.h"

class QPainter;

namespace vantelo {

// The look of table column headings ("PID", "CPU · host", "Resident"): ink text on the well
// colour with a rule along the bottom edge.
struct TableHeading {
    static constexpr double verticalPadding = 3;

    InstrumentTheme theme;

    QFont font() const;
    double ruleThickness() const;
    double rowHeight() const;  // the font's line height plus the padding above and below
    // One heading filling `row`, text leading-aligned.
    void draw(QPainter& painter, const QRectF& row, const QString& text) const;
};

}  // namespace vantelo
