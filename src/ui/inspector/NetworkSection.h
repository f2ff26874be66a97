#pragma once

#include <vector>

#include "ui/inspector/PanelSection.h"
#include "ui/inspector/SlotLayout.h"

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace vantelo {

class NetworkProcesses;
class NetworkRateRow;
class NetworkTrace;
class SummaryLine;

// The network section: the latency line's place, the default route and the recorded interface,
// one rate row per link, the cumulative totals, the network chart with the place of its tear-off
// handle beside it, and the traffic by process.
class NetworkSection : public PanelSection {
    Q_OBJECT
public:
    explicit NetworkSection(QWidget* parent = nullptr);

    void applyTheme(const InstrumentTheme& theme) override;
    void showMoment(const PanelMoment& moment) override;

    // The latency line, first in the section; it shows or hides itself with its setting.
    void hostLatencyLine(QWidget* widget);
    // The handle that tears the network chart off into a floating window, right of the chart.
    void hostTearOffHandle(QWidget* widget);
    QWidget* latencyLine() const { return slots_.at(latencyPlace); }
    QWidget* tearOffHandle() const { return handle_; }

    NetworkTrace* chart() const { return chart_; }
    NetworkProcesses* processes() const { return processes_; }
    // The link rows shown now.
    std::vector<const NetworkRateRow*> linkRows() const;

private:
    void styleLinkRow(NetworkRateRow* row) const;

    enum Slot {
        latencyPlace,
        routeSlot,
        interfaceSlot,
        noLinksSlot,
        linksSlot,
        totalsSlot,
        chartSlot,
        processesSlot,
        slotCount
    };

    SlotLayout slots_;
    SummaryLine* route_;
    SummaryLine* interface_;
    QLabel* noLinks_;
    QWidget* links_;
    QVBoxLayout* linksLayout_;
    std::vector<NetworkRateRow*> linkRows_;
    std::size_t linksShown_ = 0;
    SummaryLine* totals_;
    QWidget* chartRow_;
    QHBoxLayout* chartLayout_;
    NetworkTrace* chart_;
    QWidget* handle_ = nullptr;
    NetworkProcesses* processes_;
    InstrumentTheme theme_{"Phosphor", false};
};

}  // namespace vantelo
