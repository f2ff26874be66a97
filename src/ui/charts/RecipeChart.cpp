#include "ui/charts/RecipeChart.h"

#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

#include "gauges/Sensor.h"
#include "ui/theme/Accessibility.h"
#include "ui/theme/EmberMeter.h"

namespace vantelo {
namespace {

class Dial : public QWidget {
public:
    explicit Dial(QWidget* parent) : QWidget(parent) {
        setFixedSize(EmberMeter::size.toSize());
        // The chart beside it says the same figure.
        hideFromAccessibility(this);
    }
    void setValue(double value) {
        if (value == value_) return;
        value_ = value;
        update();
    }
    double value() const { return value_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        EmberMeter{value_}.draw(painter);
    }

private:
    double value_ = 0;
};

}  // namespace

RecipeChart::RecipeChart(QWidget* parent, bool dialAllowed) : QWidget(parent), dialAllowed_(dialAllowed) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    trace_ = new Trace(this);
    dial_ = new Dial(this);
    dial_->hide();
    row->addWidget(trace_, 1);
    row->addWidget(dial_, 0, Qt::AlignVCenter);
    connect(trace_, &Trace::scrubbed, this, &RecipeChart::scrubbed);
}

void RecipeChart::setTheme(const InstrumentTheme& theme) {
    trace_->setTheme(theme);
    updateDial();
}

void RecipeChart::setRecipe(const Recipe& recipe) {
    trace_->setRecipe(recipe);
    updateDial();
}

void RecipeChart::setFrames(std::span<const Reading> frames) {
    trace_->setFrames(frames);
    updateDial();
}

void RecipeChart::setCursorDate(std::optional<Date> cursor) {
    trace_->setCursorDate(cursor);
    updateDial();
}

std::optional<double> RecipeChart::dialValue() const {
    if (!dialAllowed_ || trace_->theme().name != "Ember" || !percent(trace_->recipe().sensor)) return std::nullopt;
    const std::optional<double> value = trace_->markedValue();
    if (!value || std::isnan(*value)) return std::nullopt;
    return value;
}

void RecipeChart::updateDial() {
    const std::optional<double> value = dialValue();
    if (value) static_cast<Dial*>(dial_)->setValue(*value);
    dial_->setVisible(value.has_value());
}

}  // namespace vantelo
