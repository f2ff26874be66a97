#include "ui/charts/Trace.h"

#include <QPainter>
#include <QPainterPath>

#include "base/TimeFormat.h"
#include "gauges/Sensor.h"
#include "ui/theme/Accessibility.h"

namespace vantelo {

Trace::Trace(QWidget* parent) : ScrubChart(parent) {
    readAsReadout(this, QAccessible::Chart);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setCursor(Qt::CrossCursor);
}

void Trace::setRecipe(const Recipe& recipe) {
    if (recipe == recipe_) return;
    recipe_ = recipe;
    samples_.clear();
    setAccessibleName(QString::fromStdString(recipe_.title + " history"));
    describe();
    update();
}

void Trace::setFrames(std::span<const Reading> frames) { setSamples(traceSamples(frames, recipe_)); }

void Trace::setSamples(std::vector<TraceSample> samples) {
    if (samples == samples_) return;
    samples_ = std::move(samples);
    describe();
    update();
}

void Trace::setCursorDate(std::optional<Date> cursor) {
    if (cursor == cursor_) return;
    cursor_ = cursor;
    describe();
    update();
}

void Trace::describe() {
    // The figures a sighted user reads off the chart: the marked value and the range drawn.
    std::optional<double> low, high;
    for (const TraceSample& s : samples_) {
        if (!s.value) continue;
        low = std::min(low.value_or(*s.value), *s.value);
        high = std::max(high.value_or(*s.value), *s.value);
    }
    std::string text;
    if (low) {
        text = recipe_.display(markedValue()) + (cursor_ ? " at " + timeFormat(*cursor_) : std::string(", latest")) +
               "; lowest " + recipe_.display(low) + ", highest " + recipe_.display(high);
    } else {
        text = "No values yet";
    }
    const QString description = QString::fromStdString(text);
    if (description == accessibleDescription()) return;
    setAccessibleDescription(description);
    announceDescription(this);
}

void Trace::setColor(std::optional<QColor> colour) {
    if (colour == colour_) return;
    colour_ = colour;
    update();
}

void Trace::setTheme(const InstrumentTheme& theme) {
    if (theme == theme_) return;
    theme_ = theme;
    update();
}

void Trace::setWell(bool well) {
    well_ = well;
    update();
}

TracePlan Trace::plan() const {
    return planTrace(samples_, percent(recipe_.sensor), cursor_, traceStyle(recipe_.chart), theme_.name, size());
}

std::optional<double> Trace::markedValue() const {
    const Date marked = cursor_.value_or(samples_.empty() ? Date{} : samples_.back().date);
    for (auto it = samples_.rbegin(); it != samples_.rend(); ++it)
        if (it->date <= marked) return it->value;
    return std::nullopt;
}

std::optional<Date> Trace::dateAt(double x) const {
    if (samples_.empty()) return std::nullopt;
    const Date first = samples_.front().date;
    const Date target = first + traceScrubFraction(x, width()) * (samples_.back().date - first);
    std::vector<Date> dates;
    dates.reserve(samples_.size());
    for (const TraceSample& s : samples_) dates.push_back(s.date);
    return dates[*nearestFrame(dates, target)];
}

QVector<qreal> cursorDashes() { return {3, 2}; }

void drawTrace(QPainter& painter, const TracePlan& plan, const QColor& colour, const InstrumentTheme& theme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (plan.style) {
        case TracePlan::Style::bars:
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            for (const QRectF& bar : plan.bars) painter.drawRect(bar);
            break;
        case TracePlan::Style::area: {
            QColor fill = colour;
            fill.setAlphaF(float(TracePlan::areaOpacity));
            painter.fillPath(plan.area(), fill);
            [[fallthrough]];
        }
        case TracePlan::Style::line: {
            QPen pen(colour, plan.lineWidth);
            pen.setJoinStyle(Qt::RoundJoin);
            pen.setCapStyle(Qt::RoundCap);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(plan.line());
            break;
        }
    }
    if (plan.marker) {
        QPen rule(theme.muted, 1);
        rule.setDashPattern(cursorDashes());
        painter.setPen(rule);
        painter.drawLine(plan.marker->rule);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        const double r = TracePlan::dotDiameter / 2;
        painter.drawEllipse(plan.marker->dot, r, r);
    }
    painter.restore();
}

void Trace::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (well_) {
        QPainterPath well;
        well.addRoundedRect(QRectF(rect()), theme_.radius, theme_.radius);
        painter.fillPath(well, theme_.well);
    }
    theme_.drawGrid(painter, size());
    drawTrace(painter, plan(), color(), theme_);
}

}  // namespace vantelo
