#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "record/Reading.h"
#include "ui/theme/InstrumentTheme.h"

class QLabel;
class QVBoxLayout;

namespace vantelo {

class NetworkRateRow;
class TableHeadingBar;

// "Traffic by process · external interfaces": the per-process sample that belongs to the shown
// moment, one rate row per process in the sample's order, and when it was measured.
class NetworkProcesses : public QWidget {
    Q_OBJECT
public:
    static constexpr std::string_view heading = "Traffic by process · external interfaces";
    static constexpr std::string_view waiting = "Waiting for process traffic samples…";
    // A sample this much older than the shown moment belongs to another moment.
    static constexpr double freshness = 18;

    explicit NetworkProcesses(QWidget* parent = nullptr);

    // The sample as shown at `time`: none when missing or too old.
    static const TrafficSample* shownSample(const std::optional<TrafficSample>& sample, Date time);

    void setSample(const std::optional<TrafficSample>& sample, Date time);
    void setTheme(const InstrumentTheme& theme);

    // The rows shown now, in order.
    std::vector<const NetworkRateRow*> rows() const;

private:
    QVBoxLayout* layout_;
    TableHeadingBar* heading_;
    std::vector<NetworkRateRow*> rows_;
    std::size_t shown_ = 0;
    QLabel* measured_;
    QLabel* waiting_;
    InstrumentTheme theme_{"Phosphor", false};
};

}  // namespace vantelo
