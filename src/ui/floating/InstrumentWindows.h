#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/Model.h"
#include "ui/floating/FloatingInstrument.h"
#include "ui/floating/Instrument.h"

class QTimer;

namespace vantelo {

class MeterPanel;

// Owns the floating panels: one per distinct instrument, in opening order. Tearing off an
// instrument that already has a panel moves and re-fronts that panel. A moved panel snaps to its
// neighbours' edges once it has rested for a moment. Panels are gone with the application.
class InstrumentWindows : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::function<Date()> clock = &Date::now;
        InstrumentChartMaker charts;
        // How long a panel rests after a move before it snaps.
        std::chrono::milliseconds snapDelay{150};
        // Whether a mouse button is held; a snap waits until none is.
        std::function<bool()> buttonsDown;
        // Where the pointer is, for choosing the screen when no point is given.
        std::function<QPoint()> pointer;
        // The screens' available areas; empty means the desktop's.
        std::function<std::vector<QRect>()> screens;
        // The chip panel's title; empty means the host's processor name.
        std::string processorName;
    };

    struct Meter {
        Instrument instrument;
        MeterPanel* panel;
    };

    InstrumentWindows(Model* model, std::function<void()> inspect, QObject* parent = nullptr);
    InstrumentWindows(Model* model, std::function<void()> inspect, Options options, QObject* parent = nullptr);
    ~InstrumentWindows() override;

    // Opens the instrument's panel, or re-fronts the one it has; with a point, the panel is put
    // where a drag ended there.
    MeterPanel& show(const Instrument& instrument, std::optional<QPoint> point = std::nullopt);
    const std::vector<Meter>& meters() const { return meters_; }
    MeterPanel* panel(const Instrument& instrument) const;

    // Lines the panel up with a neighbour's edge within reach; waits while a button is held.
    void snap(MeterPanel& panel);
    bool snapPending(const MeterPanel& panel) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MeterPanel& open(const Instrument& instrument);
    void scheduleSnap(MeterPanel& panel);
    void closed(MeterPanel* panel);
    std::vector<QRect> screenAreas() const;

    Model* model_;
    std::function<void()> inspect_;
    Options options_;
    std::vector<Meter> meters_;
};

}  // namespace vantelo
