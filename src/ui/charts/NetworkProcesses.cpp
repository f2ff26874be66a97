#include "ui/charts/NetworkProcesses.h"

#include <QLabel>
#include <QVBoxLayout>

#include "base/TimeFormat.h"
#include "ui/charts/NetworkRateRow.h"
#include "ui/charts/TableHeadingBar.h"
#include "ui/theme/ActiveTheme.h"

namespace vantelo {
namespace {

void colour(QLabel* label, const QColor& c) { label->setPalette(withTextColour(label->palette(), c)); }

}  // namespace

NetworkProcesses::NetworkProcesses(QWidget* parent) : QWidget(parent) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(2);
    heading_ = new TableHeadingBar(this);
    heading_->setTitle(QString::fromUtf8(heading.data(), qsizetype(heading.size())));
    layout_->addWidget(heading_);
    measured_ = new QLabel(this);
    measured_->setObjectName(QStringLiteral("trafficMeasured"));
    waiting_ = new QLabel(QString::fromUtf8(waiting.data(), qsizetype(waiting.size())), this);
    waiting_->setObjectName(QStringLiteral("trafficWaiting"));
    layout_->addWidget(measured_);
    layout_->addWidget(waiting_);
    setTheme(InstrumentTheme("Phosphor", false));
    setSample(std::nullopt, Date{});
}

const TrafficSample* NetworkProcesses::shownSample(const std::optional<TrafficSample>& sample, Date time) {
    if (!sample || !(time - sample->date < freshness)) return nullptr;
    return &*sample;
}

void NetworkProcesses::setSample(const std::optional<TrafficSample>& sample, Date time) {
    const TrafficSample* shown = shownSample(sample, time);
    const std::size_t count = shown ? shown->rows.size() : 0;
    while (rows_.size() < count) {
        auto* row = new NetworkRateRow(this);
        row->setTheme(theme_);
        row->setLabelColor(theme_.ink);
        // Rows go between the heading and the caption.
        layout_->insertWidget(int(rows_.size()) + 1, row);
        rows_.push_back(row);
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (i < count) rows_[i]->setRates(shown->rows[i].name, shown->rows[i].down, shown->rows[i].up);
        rows_[i]->setVisible(i < count);
    }
    shown_ = count;
    if (shown) measured_->setText(QString::fromStdString("Measured " + timeFormat(shown->date)));
    measured_->setVisible(shown != nullptr);
    waiting_->setVisible(shown == nullptr);
}

void NetworkProcesses::setTheme(const InstrumentTheme& theme) {
    theme_ = theme;
    heading_->setTheme(theme);
    for (NetworkRateRow* row : rows_) {
        row->setTheme(theme);
        row->setLabelColor(theme.ink);
    }
    QFont small = captionFont(theme);
    if (small.pixelSize() > 0) {
        small.setPixelSize(small.pixelSize() - 1);
    } else {
        small.setPointSizeF(small.pointSizeF() - 1);
    }
    measured_->setFont(small);
    waiting_->setFont(captionFont(theme));
    colour(measured_, theme.muted);
    colour(waiting_, theme.muted);
}

std::vector<const NetworkRateRow*> NetworkProcesses::rows() const {
    return {rows_.begin(), rows_.begin() + std::ptrdiff_t(shown_)};
}

}  // namespace vantelo
