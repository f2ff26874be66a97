#pragma once

#include <QColor>
#include <optional>
#include <span>
#include <vector>

#include "gauges/Recipe.h"
#include "ui/charts/ScrubChart.h"
#include "ui/charts/TracePlan.h"
#include "ui/theme/InstrumentTheme.h"

namespace vantelo {

// One gauge's values over the history as a line, a filled area or thin bars, on the theme's well
// and grid, with a marker on the shown moment. A standalone widget: the inspector's sections, the
// saved gauge rows and floating windows all use it the same way:
//
//     auto* trace = new Trace(parent);
//     trace->setTheme(theme);
//     trace->setRecipe(recipe);          // first: the values are taken with it
//     trace->setFrames(model->history());
//     trace->setCursorDate(model->selection());
//     connect(trace, &Trace::scrubbed, model, [model](Date d) { model->setSelection(d); });
//
// It keeps only the recipe's value, date and session of each frame, never the Readings.
class Trace : public ScrubChart {
    Q_OBJECT
public:
    explicit Trace(QWidget* parent = nullptr);

    // Sets the chart style, scale and accessible name. Values taken with another recipe are
    // dropped; give the frames again.
    void setRecipe(const Recipe& recipe);
    // Takes the recipe's value of each frame (oldest first) and redraws.
    void setFrames(std::span<const Reading> frames);
    void setSamples(std::vector<TraceSample> samples);
    // The moment to mark; none marks the latest frame (live).
    void setCursorDate(std::optional<Date> cursor);
    // The trace colour; none draws with the theme's trace colour.
    void setColor(std::optional<QColor> colour);
    void setTheme(const InstrumentTheme& theme);
    // Whether the chart paints its own well behind the grid (on by default).
    void setWell(bool well);

    const Recipe& recipe() const { return recipe_; }
    const std::vector<TraceSample>& samples() const { return samples_; }
    std::optional<Date> cursorDate() const { return cursor_; }
    const InstrumentTheme& theme() const { return theme_; }
    QColor color() const { return colour_.value_or(theme_.trace); }
    // The geometry at the widget's current size.
    TracePlan plan() const;
    // The value of the marked frame, as the dial beside the chart shows it.
    std::optional<double> markedValue() const;

    QSize sizeHint() const override { return {240, 64}; }
    QSize minimumSizeHint() const override { return {40, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    std::optional<Date> dateAt(double x) const override;

private:
    // The accessible description: the marked value and the range, in words.
    void describe();

    Recipe recipe_;
    std::vector<TraceSample> samples_;
    std::optional<Date> cursor_;
    std::optional<QColor> colour_;
    InstrumentTheme theme_{"Phosphor", false};
    bool well_ = true;
};

// Draws a plan: the area's fill, the line or bars, then the marker. Shared with pictures drawn
// without a widget.
void drawTrace(QPainter& painter, const TracePlan& plan, const QColor& colour, const InstrumentTheme& theme);

// The dashed look of the charts' cursor lines: short dashes that stay visible over a busy area.
QVector<qreal> cursorDashes();

}  // namespace vantelo
