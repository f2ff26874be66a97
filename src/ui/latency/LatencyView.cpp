#include "ui/latency/LatencyView.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/theme/ActiveTheme.h"

namespace vantelo {
namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

LatencyView::LatencyView(QWidget* parent) : LatencyView(LatencyMonitor::Environment{}, parent) {}

LatencyView::LatencyView(LatencyMonitor::Environment environment, QWidget* parent)
    : QWidget(parent), monitor_(new LatencyMonitor(store_, std::move(environment), this)) {
    setObjectName(QStringLiteral("latency"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    auto* header = new QHBoxLayout;
    switch_ = new QCheckBox(qs(LatencyMonitor::switchLabel), this);
    switch_->setObjectName(QStringLiteral("latencySwitch"));
    switch_->setChecked(monitor_->enabled());
    connect(switch_, &QCheckBox::toggled, this, [this](bool on) {
        if (on == monitor_->enabled()) return;
        monitor_->setEnabled(on);
        // A hidden monitor publishes nothing, but the help line and the rows still swap.
        refresh();
    });
    header->addWidget(switch_);
    header->addStretch(1);
    time_ = new QLabel(this);
    time_->setObjectName(QStringLiteral("latencyTime"));
    header->addWidget(time_);
    layout->addLayout(header);

    help_ = new QLabel(qs(LatencyMonitor::helpSentence()), this);
    help_->setObjectName(QStringLiteral("latencyHelp"));
    help_->setWordWrap(true);
    layout->addWidget(help_);

    rows_ = new QWidget(this);
    rows_->setObjectName(QStringLiteral("latencyRows"));
    auto* grid = new QGridLayout(rows_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(2, 1);
    gatewayLabel_ = new QLabel(qs(LatencyMonitor::gatewayLabel), rows_);
    remoteLabel_ = new QLabel(qs(LatencyMonitor::publicTarget), rows_);
    remoteLabel_->setObjectName(QStringLiteral("latencyRemoteLabel"));
    gateway_ = new QLabel(rows_);
    gateway_->setObjectName(QStringLiteral("latencyGateway"));
    remote_ = new QLabel(rows_);
    remote_->setObjectName(QStringLiteral("latencyRemote"));
    grid->addWidget(gatewayLabel_, 0, 0);
    grid->addWidget(gateway_, 0, 1);
    grid->addWidget(remoteLabel_, 1, 0);
    grid->addWidget(remote_, 1, 1);
    layout->addWidget(rows_);

    connect(monitor_, &LatencyMonitor::changed, this, &LatencyView::refresh);
    setTheme(theme_);
    refresh();
}

void LatencyView::measureFor(std::optional<std::string> device, bool stale) {
    if (stale) monitor_->setStale(true);
    monitor_->setDevice(std::move(device));
    if (!stale) monitor_->setStale(false);
}

void LatencyView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    monitor_->setVisible(true);
}

void LatencyView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    monitor_->setVisible(false);
}

void LatencyView::setTheme(const InstrumentTheme& theme) {
    theme_ = theme;
    setPalette(widgetPalette(theme, palette()));
    const QFont body = bodyFont(theme);
    setFont(body);
    switch_->setFont(body);
    // A small pill that fills with the trace colour when on, readable on every paper. A style sheet
    // gives the box the application's palette, not the panel's: its text colour is named here too,
    // or the label is drawn near black on the dark papers.
    switch_->setStyleSheet(QStringLiteral("QCheckBox { color: %4; spacing: 6px; }"
                                          "QCheckBox::indicator { width: 20px; height: 10px; border-radius: 6px;"
                                          " border: 1px solid %1; background: %2; }"
                                          "QCheckBox::indicator:checked { background: %3; border-color: %3; }"
                                          "QCheckBox:focus { text-decoration: underline; }")
                               .arg(theme.muted.name(), theme.well.name(), theme.trace.name(), theme.ink.name()));
    const QFont caption = captionFont(theme);
    time_->setFont(caption);
    help_->setFont(caption);
    time_->setPalette(withTextColour(time_->palette(), theme.muted));
    help_->setPalette(withTextColour(help_->palette(), theme.muted));
    // Both columns in fixed-width digits, so "12.3 ms" and "1.1.1.1" do not shift between passes.
    const QFont digits = themeFont(FontDesign::Monospaced, 12, QFont::Normal);
    for (QLabel* label : {gatewayLabel_, remoteLabel_, gateway_, remote_}) label->setFont(digits);
    gatewayLabel_->setPalette(withTextColour(gatewayLabel_->palette(), theme.muted));
    remoteLabel_->setPalette(withTextColour(remoteLabel_->palette(), theme.muted));
}

void LatencyView::refresh() {
    const bool enabled = monitor_->enabled();
    switch_->setChecked(enabled);
    help_->setVisible(!enabled);
    rows_->setVisible(enabled);
    gateway_->setText(qs(monitor_->gateway()));
    remote_->setText(qs(monitor_->remote()));
    const auto time = monitor_->measuredTime();
    time_->setText(qs(time.value_or("")));
    time_->setAccessibleName(time ? qs(LatencyMonitor::measuredAccessibilityLabel(*time)) : QString());
    time_->setVisible(time.has_value());
}

}  // namespace vantelo
