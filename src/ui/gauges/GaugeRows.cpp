#include "ui/gauges/GaugeRows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/charts/RecipeChart.h"
#include "ui/theme/ActiveTheme.h"
#include "ui/wish/DraftState.h"
#include "ui/wish/QtText.h"

namespace vantelo {

GaugeRow::GaugeRow(const SavedGauge& gauge, DraftState* state, TearOffHandle::Detach detach, QWidget* parent)
    : QWidget(parent), gauge_(gauge), state_(state), detach_(std::move(detach)) {
    setObjectName(QStringLiteral("gaugeRow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    auto* heading = new QHBoxLayout;
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("gaugeTitle"));
    value_ = new QLabel(this);
    value_->setObjectName(QStringLiteral("gaugeValue"));
    heading->addWidget(title_, 1);
    heading->addWidget(value_);
    layout->addLayout(heading);

    auto* chartRow = new QHBoxLayout;
    chartRow->setSpacing(4);
    chart_ = new RecipeChart(this);
    chart_->setFixedHeight(64);
    connect(chart_, &RecipeChart::scrubbed, this, &GaugeRow::scrubbed);
    chartRow->addWidget(chart_, 1);
    // Reads the row's recipe when it fires, so a torn-off gauge shows the latest edit.
    handle_ = new TearOffHandle(
        Instrument::gauge(gauge.recipe),
        [this](const Instrument&, std::optional<QPoint> at) {
            if (detach_) detach_(Instrument::gauge(gauge_.recipe), at);
        },
        this);
    handle_->setObjectName(QStringLiteral("tearOff"));
    handle_->setVisible(bool(detach_));
    chartRow->addWidget(handle_, 0, Qt::AlignVCenter);
    layout->addLayout(chartRow);

    auto* buttons = new QHBoxLayout;
    edit_ = new QPushButton(QStringLiteral("Edit recipe"), this);
    edit_->setObjectName(QStringLiteral("editGauge"));
    remove_ = new QPushButton(QStringLiteral("Remove widget"), this);
    remove_->setObjectName(QStringLiteral("removeGauge"));
    for (QPushButton* button : {edit_, remove_}) {
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
    }
    buttons->addWidget(edit_);
    buttons->addWidget(remove_);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(edit_, &QPushButton::clicked, this, [this] { state_->edit(gauge_); });
    connect(remove_, &QPushButton::clicked, this, [this] { state_->removeGauge(gauge_.id); });
    setGauge(gauge);
}

void GaugeRow::setGauge(const SavedGauge& gauge) {
    const bool newRecipe = !(gauge.recipe == chart_->trace()->recipe()) || gauge_.id != gauge.id;
    gauge_ = gauge;
    if (newRecipe) chart_->setRecipe(gauge.recipe);
    updateTexts();
}

void GaugeRow::setDetach(TearOffHandle::Detach detach) {
    detach_ = std::move(detach);
    handle_->setVisible(bool(detach_));
}

void GaugeRow::updateTexts() {
    const QString title = qs(gauge_.recipe.title);
    title_->setText(title);
    remove_->setAccessibleDescription(QStringLiteral("Remove ") + title + QStringLiteral(" widget"));
    remove_->setToolTip(remove_->accessibleDescription());
    edit_->setAccessibleDescription(QStringLiteral("Edit the recipe of ") + title);
    handle_->setToolTip(QStringLiteral("Click or drag to float ") + title);
    handle_->setAccessibleName(QStringLiteral("Float ") + title);
}

void GaugeRow::setTheme(const InstrumentTheme& theme) {
    theme_ = theme;
    chart_->setTheme(theme);
    title_->setFont(bodyFont(theme));
    value_->setFont(bodyFont(theme));
    tintText(value_, theme.muted);
    const QFont caption = captionFont(theme);
    edit_->setFont(caption);
    remove_->setFont(caption);
    tintText(edit_, theme.trace);
    // Destructive: the warm second colour every palette keeps for upload and problems.
    tintText(remove_, theme.secondary);
    handle_->setIcon(tearOffIcon(theme.muted));
}

void GaugeRow::showMoment(std::span<const Reading> history, const Reading* selected, std::optional<Date> cursor) {
    chart_->setFrames(history);
    chart_->setCursorDate(cursor);
    const std::optional<double> value = selected ? gauge_.recipe.value(*selected) : std::nullopt;
    value_->setText(qs(gauge_.recipe.display(value)));
}

GaugeRows::GaugeRows(DraftState* state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("savedGauges"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(10);
    hide();
}

void GaugeRows::setDetach(TearOffHandle::Detach detach) {
    detach_ = std::move(detach);
    for (GaugeRow* row : rows_) row->setDetach(detach_);
}

void GaugeRows::setTheme(const InstrumentTheme& theme) {
    theme_ = theme;
    for (GaugeRow* row : rows_) row->setTheme(theme);
}

void GaugeRows::showMoment(const std::vector<SavedGauge>& gauges, std::string_view view,
                           std::span<const Reading> history, const Reading* selected, std::optional<Date> cursor) {
    std::vector<GaugeRow*> kept;
    std::vector<GaugeRow*> old = std::move(rows_);
    for (const SavedGauge& gauge : gauges) {
        if (gaugeView(gauge.recipe) != view) continue;
        auto it = std::find_if(old.begin(), old.end(), [&](GaugeRow* row) { return row->gauge().id == gauge.id; });
        GaugeRow* row = nullptr;
        if (it != old.end()) {
            row = *it;
            old.erase(it);
            row->setGauge(gauge);
        } else {
            row = new GaugeRow(gauge, state_, detach_, this);
            connect(row, &GaugeRow::scrubbed, this, &GaugeRows::scrubbed);
            if (theme_) row->setTheme(*theme_);
            // A child made after its parent was shown stays hidden until told otherwise.
            row->setVisible(true);
        }
        layout_->removeWidget(row);
        layout_->addWidget(row);
        row->showMoment(history, selected, cursor);
        kept.push_back(row);
    }
    // A row whose own button removed it may still be inside its click handler.
    for (GaugeRow* row : old) row->deleteLater();
    for (GaugeRow* row : old) row->hide();
    rows_ = std::move(kept);
    setVisible(!rows_.empty());
}

GaugeRow* GaugeRows::row(const std::string& id) const {
    for (GaugeRow* row : rows_)
        if (row->gauge().id == id) return row;
    return nullptr;
}

std::vector<GaugeRow*> GaugeRows::rows() const { return rows_; }

}  // namespace vantelo
