#include "ui/charts/NetworkTrace.h"

#include <QPainter>
#include <QPainterPath>

#include "base/TimeFormat.h"
#include "findings/SummaryText.h"
#include "ui/charts/Trace.h"
#include "ui/theme/Accessibility.h"

namespace vantelo {

NetworkTrace::NetworkTrace(QWidget* parent) : ScrubChart(parent) {
    readAsReadout(this, QAccessible::Chart);
    setFixedHeight(int(NetworkTracePlan::height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Network history. Download above zero, upload below, with independent scales."));
    setCursor(Qt::CrossCursor);
}

void NetworkTrace::setFrames(std::span<const Reading> frames) { setSamples(networkSamples(frames)); }

void NetworkTrace::setSamples(std::vector<NetworkSample> samples) {
    if (samples == samples_) return;
    samples_ = std::move(samples);
    describe();
    update();
}

void NetworkTrace::setSelected(std::optional<Date> selected) {
    if (selected == selected_) return;
    selected_ = selected;
    describe();
    update();
}

void NetworkTrace::describe() {
    // The rates at the cursor (the shown moment, else the latest), in words.
    const NetworkSample* marked = samples_.empty() ? nullptr : &samples_.back();
    if (selected_)
        for (const NetworkSample& s : samples_)
            if (s.date <= *selected_) marked = &s;
    const std::string text = marked ? "Download " + rateText(marked->rx) + ", upload " + rateText(marked->tx) +
                                          (selected_ ? " at " + timeFormat(marked->date) : std::string(", latest"))
                                    : std::string("No values yet");
    const QString description = QString::fromStdString(text);
    if (description == accessibleDescription()) return;
    setAccessibleDescription(description);
    announceDescription(this);
}

void NetworkTrace::setTheme(const InstrumentTheme& theme) {
    if (theme == theme_) return;
    theme_ = theme;
    update();
}

NetworkTracePlan NetworkTrace::plan() const { return planNetworkTrace(samples_, selected_, size()); }

std::optional<Date> NetworkTrace::dateAt(double x) const {
    if (samples_.empty()) return std::nullopt;
    const Date first = samples_.front().date;
    const double span = std::max(samples_.back().date - first, 1.0);
    const Date target = first + networkScrubFraction(x, width()) * span;
    std::vector<Date> dates;
    dates.reserve(samples_.size());
    for (const NetworkSample& s : samples_) dates.push_back(s.date);
    return dates[*nearestFrame(dates, target)];
}

void NetworkTrace::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath well;
    well.addRoundedRect(QRectF(rect()), theme_.radius, theme_.radius);
    painter.fillPath(well, theme_.well);
    theme_.drawGrid(painter, size());

    const NetworkTracePlan p = plan();
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme_.trace);
    for (const QRectF& bar : p.download) painter.drawRect(bar);
    painter.setBrush(theme_.secondary);
    for (const QRectF& bar : p.upload) painter.drawRect(bar);
    if (p.cursorX) {
        QPen pen(theme_.ink, 1);
        pen.setDashPattern(cursorDashes());
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.drawLine(QLineF(*p.cursorX, 0, *p.cursorX, height()));
    }
}

}  // namespace vantelo
