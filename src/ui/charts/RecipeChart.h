#pragma once

#include <QWidget>
#include <optional>
#include <span>

#include "ui/charts/Trace.h"

namespace vantelo {

// A recipe's chart as the inspector shows it: the Trace, and beside it the Ember palette's dial
// when the chart allows one, its recipe charts a percentage and the shown moment has a value.
// Saved gauge rows and floating gauges use it; the built-in CPU chart does not allow the dial.
class RecipeChart : public QWidget {
    Q_OBJECT
public:
    explicit RecipeChart(QWidget* parent = nullptr, bool dialAllowed = true);

    Trace* trace() const { return trace_; }

    void setTheme(const InstrumentTheme& theme);
    void setRecipe(const Recipe& recipe);
    void setFrames(std::span<const Reading> frames);
    void setCursorDate(std::optional<Date> cursor);

    // The dial's value when it is shown.
    std::optional<double> dialValue() const;

signals:
    void scrubbed(Date date);

private:
    void updateDial();

    Trace* trace_;
    QWidget* dial_;
    bool dialAllowed_;
};

}  // namespace vantelo
