#include "ui/inspector/DiskSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "findings/ProcessTable.h"
#include "findings/SectionSummary.h"
#include "ui/charts/Trace.h"
#include "ui/inspector/ProcessTableView.h"
#include "ui/inspector/SummaryLine.h"
#include "ui/theme/Accessibility.h"
#include "ui/theme/ActiveTheme.h"

namespace vantelo {
namespace {

Recipe rateRecipe(const char* title, Sensor sensor) {
    Recipe recipe;
    recipe.title = title;
    recipe.sensor = sensor;
    recipe.chart = "line";
    return recipe;
}

}  // namespace

// The used share of the startup volume: a thin bar in the trace colour on the well.
class DiskSection::ShareBar : public QWidget {
public:
    explicit ShareBar(QWidget* parent) : QWidget(parent) {
        setFixedHeight(6);
        readAsReadout(this, QAccessible::ProgressBar);
        setAccessibleName(QString::fromUtf8(diskGaugeLabel.data(), qsizetype(diskGaugeLabel.size())));
    }
    void set(double fraction, const InstrumentTheme& theme) {
        fraction_ = std::clamp(fraction, 0.0, 1.0);
        setAccessibleDescription(QString::number(fraction_ * 100, 'f', 1) + QStringLiteral("% used"));
        well_ = theme.well;
        trace_ = theme.trace;
        radius_ = theme.radius;
        update();
    }
    double fraction() const { return fraction_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF track(0, 0, width(), height());
        const double r = std::min(radius_, track.height() / 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(well_);
        painter.drawRoundedRect(track, r, r);
        painter.setBrush(trace_);
        painter.drawRoundedRect(QRectF(0, 0, track.width() * fraction_, track.height()), r, r);
    }

private:
    double fraction_ = 0;
    QColor well_, trace_;
    double radius_ = 0;
};

DiskSection::DiskSection(QWidget* parent) : PanelSection(parent), slots_(new QVBoxLayout(this), slotCount) {
    setObjectName(QStringLiteral("diskSection"));
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    used_ = new SummaryLine(this);
    share_ = new QWidget(this);
    auto* line = new QHBoxLayout(share_);
    line->setContentsMargins(0, 0, 0, 0);
    bar_ = new ShareBar(share_);
    percent_ = sectionLabel(share_, "usedShare");
    line->addWidget(bar_, 1);
    line->addWidget(percent_);
    readRow_ = new SummaryLine(this);
    reads_ = new Trace(this);
    reads_->setObjectName(QStringLiteral("readChart"));
    reads_->setRecipe(rateRecipe("Disk reads", Sensor::diskRead));
    writeRow_ = new SummaryLine(this);
    writes_ = new Trace(this);
    writes_->setObjectName(QStringLiteral("writeChart"));
    writes_->setRecipe(rateRecipe("Disk writes", Sensor::diskWrite));
    for (Trace* chart : {reads_, writes_}) {
        chart->setFixedHeight(44);
        connect(chart, &Trace::scrubbed, this, &PanelSection::selectionRequested);
    }
    slots_.set(usedSlot, used_);
    slots_.set(shareSlot, share_);
    slots_.set(readRowSlot, readRow_);
    slots_.set(readChartSlot, reads_);
    slots_.set(writeRowSlot, writeRow_);
    slots_.set(writeChartSlot, writes_);
    contributors_ = new ProcessTableView(this);
    contributors_->setObjectName(QStringLiteral("diskContributors"));
    noContributors_ = sectionLabel(this, "noDiskContributors");
    noContributors_->setText(QString::fromUtf8(noDiskContributors));
    slots_.set(contributorsSlot, contributors_);
    slots_.set(noContributorsSlot, noContributors_);
}

void DiskSection::hostFolderView(QWidget* widget) { slots_.set(folderPlace, widget); }

void DiskSection::applyTheme(const InstrumentTheme& theme) {
    const QFont body = bodyFont(theme);
    for (SummaryLine* row : {used_, readRow_, writeRow_}) row->applyTheme(theme, body);
    percent_->setFont(captionFont(theme));
    setTextColour(percent_, theme.muted);
    bar_->set(bar_->fraction(), theme);
    reads_->setTheme(theme);
    writes_->setTheme(theme);
    contributors_->applyTheme(theme, captionFont(theme));
    noContributors_->setFont(captionFont(theme));
    setTextColour(noContributors_, theme.muted);
}

void DiskSection::showMoment(const PanelMoment& m) {
    const Reading& reading = *m.selected;
    const std::optional<DiskUsage> usage = diskUsage(reading);
    if (usage) {
        used_->setRow({"Used / total", usage->usedTotal});
        percent_->setText(QString::fromStdString(usage->share));
        bar_->set(usage->fraction, m.theme);
    }
    used_->setVisible(usage.has_value());
    share_->setVisible(usage.has_value());
    const std::vector<SummaryRow> rates = diskRateRows(reading);
    readRow_->setRow(rates[0]);
    writeRow_->setRow(rates[1]);
    for (Trace* chart : {reads_, writes_}) {
        chart->setFrames(m.history);
        chart->setCursorDate(m.selection);
    }
    // Readings from before per-process disk traffic have no table, not an empty one.
    std::optional<ProcessTable> table = ProcessTable::disk(reading);
    const bool any = table && !table->rows.empty();
    if (table) contributors_->setTable(std::move(*table));
    contributors_->setVisible(any);
    noContributors_->setVisible(reading.processDisk && !any);
    if (QWidget* folders = folderView()) folders->setVisible(m.live());
}

}  // namespace vantelo
