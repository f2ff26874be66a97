#pragma once

#include <optional>
#include <span>
#include <vector>

#include "ui/charts/NetworkTracePlan.h"
#include "ui/charts/ScrubChart.h"
#include "ui/theme/InstrumentTheme.h"

namespace vantelo {

// Download above the middle line, upload below, each on its own scale, with a dashed cursor on the
// shown moment. 95 points high; the width is the row's.
class NetworkTrace : public ScrubChart {
    Q_OBJECT
public:
    explicit NetworkTrace(QWidget* parent = nullptr);

    void setFrames(std::span<const Reading> frames);
    void setSamples(std::vector<NetworkSample> samples);
    // The moment the cursor marks: the shown Reading's date.
    void setSelected(std::optional<Date> selected);
    void setTheme(const InstrumentTheme& theme);

    const std::vector<NetworkSample>& samples() const { return samples_; }
    NetworkTracePlan plan() const;

    QSize sizeHint() const override { return {240, int(NetworkTracePlan::height)}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    std::optional<Date> dateAt(double x) const override;

private:
    void describe();

    std::vector<NetworkSample> samples_;
    std::optional<Date> selected_;
    InstrumentTheme theme_{"Phosphor", false};
};

}  // namespace vantelo
