#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

#include "ui/theme/InstrumentTheme.h"

class QPainter;

namespace vantelo {

// One palette preview in the settings' theme grid: the tile's paper and border, and before the
// first Reading the palette's name over "Waiting for recorder…". Once Readings arrive the chip
// view draws into contentRect instead.
struct ThemeTile {
    static constexpr double minimumHeight = 60;
    static constexpr double padding = 5;
    static constexpr double cornerRadius = 3;

    InstrumentTheme theme;
    bool selected = false;

    // For accessibility the tile is one element: its name, and "Selected" as value when chosen.
    QString accessibleName() const;
    QString accessibleValue() const;

    double borderWidth() const { return selected ? 2 : 1; }
    QColor borderColour() const { return selected ? theme.ink : theme.rule; }
    // The tile fills the width it is given and is never shorter than the minimum.
    static QSizeF sizeFor(QSizeF available);
    QRectF contentRect(QSizeF size) const;

    void drawFrame(QPainter& painter, QSizeF size) const;
    void drawWaiting(QPainter& painter, QSizeF size) const;
};

}  // namespace vantelo
