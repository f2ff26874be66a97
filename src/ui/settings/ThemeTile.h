#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>
#include <vector>

#include "ui/chip/ChipPlan.h"
#include "ui/theme/InstrumentTheme.h"

class QPainter;

namespace vantelo {

// One palette preview in the settings' theme grid: the tile's paper and border, and before the
// first Reading the palette's name over "Waiting for recorder…". Once Readings arrive it shows the
// mini chip view of the latest one in its own palette, with a checkmark when chosen.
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
    // The tile fills the width it is given and is never shorter than the minimum, nor than the
    // chip view it shows.
    static QSizeF sizeFor(QSizeF available, const ChipPlan* chip = nullptr);
    QRectF contentRect(QSizeF size) const;

    // The mini chip view of the newest of `history` in this tile's palette; absent before the
    // first Reading.
    std::optional<ChipPlan> chip(const std::vector<Reading>& history, bool stale, std::optional<Date> end,
                                 const ChipHardware& hardware) const;

    void drawFrame(QPainter& painter, QSizeF size) const;
    void drawWaiting(QPainter& painter, QSizeF size) const;
    // The chip view centred in the content, over the frame.
    void drawChip(QPainter& painter, QSizeF size, const ChipPlan& chip) const;
    // Frame and content: the chip view when there is one, else the waiting text.
    void draw(QPainter& painter, QSizeF size, const ChipPlan* chip) const;
};

}  // namespace vantelo
