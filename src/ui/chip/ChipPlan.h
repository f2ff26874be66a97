#pragma once

#include <QFont>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

#include "probes/ChipHardware.h"
#include "record/Reading.h"
#include "ui/chip/ChipStrip.h"
#include "ui/theme/InstrumentTheme.h"

class QPainter;

namespace vantelo {

// What a chip view shows: the history it cuts its minute from, the Reading on show, the theme,
// the minute's end (the shown Reading's date when absent), and how it is presented.
struct ChipViewInput {
    const std::vector<Reading>* frames = nullptr;
    Reading reading;
    InstrumentTheme skin{"Phosphor", false};
    std::optional<Date> end;
    bool stale = false;
    bool past = false;  // a moment scrubbed to in the history, not the latest one
    bool mini = false;
    bool selected = false;  // mini only: the tile's palette is the chosen one
    bool closable = false;  // a floating instrument's close button is shown
    ChipHardware chip;
};

// The chip view as a list of things to paint, in logical points, so its geometry and texts can be
// checked without rendering and the same drawing serves the inspector, the floating meter and the
// settings' tiles.
struct ChipPlan {
    static constexpr double fullWidth = 344;
    static constexpr double miniWidth = 183;
    static constexpr int columns = 6;
    // Beyond this many rows a full view draws its cells lower, so a large server stays on screen.
    static constexpr std::size_t denseRows = 4;

    struct Shape {
        QRectF rect;
        QColor colour;
        double radius = 0;
    };
    struct Text {
        QRectF rect;
        QString text;
        QFont font;
        QColor colour;
        Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    };
    struct Strip {
        QRectF rect;
        ChipStrip strip;
        double opacity = 1;
    };
    // An area with a text for accessibility or a tool tip.
    struct Spot {
        QRectF rect;
        QString text;
        QString value;  // an accessibility value, where the element has one
    };
    struct Cell {
        int id = 0;
        QRectF rect;  // top line and strip
    };

    InstrumentTheme skin{"Phosphor", false};
    QSizeF size;
    std::vector<Shape> shapes;
    std::vector<Text> texts;
    std::vector<Strip> strips;
    std::vector<Cell> cells;
    std::vector<Spot> rows;  // one per layout row shown, with its accessibility text
    std::vector<Spot> help;  // the bank clocks' help texts
    std::optional<Spot> gpuStrip;
    std::optional<QRectF> close;      // the close button, in the header
    std::optional<QRectF> checkmark;  // mini and selected

    static ChipPlan of(const ChipViewInput& input);
    const Text* text(const QString& content) const;  // the first text item saying this
    void paint(QPainter& painter) const;
};

}  // namespace vantelo
