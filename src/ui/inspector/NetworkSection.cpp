#include "ui/inspector/NetworkSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "findings/SectionSummary.h"
#include "ui/charts/NetworkProcesses.h"
#include "ui/charts/NetworkRateRow.h"
#include "ui/charts/NetworkTrace.h"
#include "ui/inspector/SummaryLine.h"
#include "ui/theme/ActiveTheme.h"

namespace vantelo {

NetworkSection::NetworkSection(QWidget* parent) : PanelSection(parent), slots_(new QVBoxLayout(this), slotCount) {
    setObjectName(QStringLiteral("networkSection"));
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    route_ = new SummaryLine(this);
    interface_ = new SummaryLine(this);
    noLinks_ = sectionLabel(this, "noLinks");
    links_ = new QWidget(this);
    links_->setObjectName(QStringLiteral("linkRows"));
    linksLayout_ = new QVBoxLayout(links_);
    linksLayout_->setContentsMargins(0, 0, 0, 0);
    linksLayout_->setSpacing(0);
    totals_ = new SummaryLine(this);
    chartRow_ = new QWidget(this);
    chartLayout_ = new QHBoxLayout(chartRow_);
    chartLayout_->setContentsMargins(0, 0, 0, 0);
    chartLayout_->setSpacing(4);
    chart_ = new NetworkTrace(chartRow_);
    chart_->setObjectName(QStringLiteral("networkChart"));
    chartLayout_->addWidget(chart_, 1, Qt::AlignVCenter);
    processes_ = new NetworkProcesses(this);
    processes_->setObjectName(QStringLiteral("trafficByProcess"));

    slots_.set(routeSlot, route_);
    slots_.set(interfaceSlot, interface_);
    slots_.set(noLinksSlot, noLinks_);
    slots_.set(linksSlot, links_);
    slots_.set(totalsSlot, totals_);
    slots_.set(chartSlot, chartRow_);
    slots_.set(processesSlot, processes_);
    connect(chart_, &NetworkTrace::scrubbed, this, &PanelSection::selectionRequested);
}

void NetworkSection::hostLatencyLine(QWidget* widget) { slots_.set(latencyPlace, widget); }

void NetworkSection::hostTearOffHandle(QWidget* widget) {
    if (widget == handle_) return;
    delete handle_;
    handle_ = widget;
    if (widget) chartLayout_->addWidget(widget, 0, Qt::AlignVCenter);
}

// Link rows read like the section's other rows: body type, muted names.
void NetworkSection::styleLinkRow(NetworkRateRow* row) const {
    row->setTheme(theme_);
    row->setFont(bodyFont(theme_));
    row->setLabelColor(theme_.muted);
}

void NetworkSection::applyTheme(const InstrumentTheme& theme) {
    theme_ = theme;
    const QFont body = bodyFont(theme);
    for (SummaryLine* row : {route_, interface_, totals_}) row->applyTheme(theme, body);
    noLinks_->setFont(body);
    setTextColour(noLinks_, theme.muted);
    for (NetworkRateRow* row : linkRows_) styleLinkRow(row);
    chart_->setTheme(theme);
    processes_->setTheme(theme);
}

void NetworkSection::showMoment(const PanelMoment& m) {
    const Reading& reading = *m.selected;
    std::vector<SummaryRow> rows = networkRows(reading);
    // "Default route" only when known; "Recorded interface"; the totals close the list.
    const bool routed = rows.size() == 3;
    if (routed) route_->setRow(rows[0]);
    route_->setVisible(routed);
    interface_->setRow(rows[rows.size() - 2]);
    totals_->setRow(rows.back());

    const std::optional<std::string> none = noLinksText(reading);
    if (none) noLinks_->setText(QString::fromStdString(*none));
    noLinks_->setVisible(none.has_value());
    const std::size_t count = none || !reading.links ? 0 : reading.links->size();
    while (linkRows_.size() < count) {
        auto* row = new NetworkRateRow(links_);
        styleLinkRow(row);
        linksLayout_->addWidget(row);
        linkRows_.push_back(row);
    }
    for (std::size_t i = 0; i < linkRows_.size(); ++i) {
        if (i < count) {
            const LinkReading& link = (*reading.links)[i];
            linkRows_[i]->setRates(link.transport + " (" + link.device + ")", link.down, link.up);
        }
        linkRows_[i]->setVisible(i < count);
    }
    linksShown_ = count;
    links_->setVisible(count > 0);

    chart_->setFrames(m.history);
    chart_->setSelected(reading.date);
    processes_->setSample(reading.traffic, reading.date);
}

std::vector<const NetworkRateRow*> NetworkSection::linkRows() const {
    return {linkRows_.begin(), linkRows_.begin() + std::ptrdiff_t(linksShown_)};
}

}  // namespace vantelo
