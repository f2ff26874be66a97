#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "model/Model.h"
#include "ui/floating/Instrument.h"
#include "ui/theme/InstrumentTheme.h"

class QLabel;
class QPushButton;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace vantelo {

// The chart a floating panel shows, made by whoever knows the chart widgets: a widget, and how to
// bring it up to date with the Model in a theme.
struct InstrumentChart {
    QWidget* widget = nullptr;
    std::function<void(const Model&, const InstrumentTheme&)> refresh;
};

// Makes the chart of an instrument; `close` closes the panel (the chip view offers it in its header).
using InstrumentChartMaker =
    std::function<InstrumentChart(const Instrument&, const std::function<void()>& close, QWidget* parent)>;

// The content of a floating panel: the instrument's chart, for a gauge its current value above it,
// for the chip the chip finding with a way into the inspector, and what is known about freshness.
class FloatingInstrument : public QWidget {
    Q_OBJECT
public:
    static constexpr int padding = 8;
    static constexpr int gaugeTraceHeight = 52;
    static constexpr int gaugeWidth = 240;
    static constexpr int networkWidth = 300;
    // Corner radius of the frameless chip panel.
    static constexpr double chipRadius = 8;

    struct Options {
        std::function<Date()> clock = &Date::now;
        InstrumentChartMaker charts;
    };

    FloatingInstrument(Model* model, Instrument instrument, std::function<void()> inspect,
                       std::function<void()> close, Options options, QWidget* parent = nullptr);

    const Instrument& instrument() const { return instrument_; }
    const InstrumentTheme& theme() const { return theme_; }
    QWidget* chart() const { return chart_.widget; }

    // Brings every text and the chart up to date with the Model; Model changes arrive here coalesced.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void applyTheme();
    void scheduleRefresh();
    void close();

    QPointer<Model> model_;
    Instrument instrument_;
    std::function<void()> inspect_;
    std::function<void()> close_;
    Options options_;
    InstrumentTheme theme_;
    bool themed_ = false;
    bool refreshQueued_ = false;

    InstrumentChart chart_;
    QLabel* value_ = nullptr;
    QLabel* waiting_ = nullptr;
    QToolButton* waitingClose_ = nullptr;
    QLabel* findingTitle_ = nullptr;
    QLabel* findingDetail_ = nullptr;
    QPushButton* inspectButton_ = nullptr;
    QLabel* staleAge_ = nullptr;
    QLabel* staleTime_ = nullptr;
    // Ticks once a second while stale, so the age keeps counting without new readings.
    QTimer* staleClock_ = nullptr;
};

}  // namespace vantelo
