#pragma once

#include <QSettings>
#include <QWidget>
#include <optional>
#include <string>

#include "latency/LatencyMonitor.h"
#include "ui/theme/InstrumentTheme.h"

class QCheckBox;
class QLabel;

namespace vantelo {

// The latency line of the network view: the "Measure latency" switch, the time of the shown pair,
// and either the help sentence or the Gateway and public-address rows. Its monitor measures only
// while this widget is shown, so closing the panel or leaving the view stops every ping.
class LatencyView : public QWidget {
    Q_OBJECT
public:
    // The real route and ping tool, and the switch in the user's settings.
    explicit LatencyView(QWidget* parent = nullptr);
    LatencyView(LatencyMonitor::Environment environment, QWidget* parent = nullptr);

    // The default device of the Reading the view shows, and the Model's staleness. Staleness is
    // taken in first when it arrives and last when it leaves, so no ping starts for old data.
    void measureFor(std::optional<std::string> device, bool stale);
    void setTheme(const InstrumentTheme& theme);

    const LatencyMonitor& monitor() const { return *monitor_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    QSettings store_{QStringLiteral("Vantelo"), QStringLiteral("Vantelo")};
    LatencyMonitor* monitor_ = nullptr;
    InstrumentTheme theme_{"Phosphor", false};

    QCheckBox* switch_ = nullptr;
    QLabel* time_ = nullptr;
    QLabel* help_ = nullptr;
    QWidget* rows_ = nullptr;
    QLabel* gatewayLabel_ = nullptr;
    QLabel* remoteLabel_ = nullptr;
    QLabel* gateway_ = nullptr;
    QLabel* remote_ = nullptr;
};

}  // namespace vantelo
