#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "base/Date.h"
#include "latency/EchoResult.h"
#include "latency/ProbeRoute.h"

class QSettings;

namespace vantelo {

// The round-trip times the network view shows: while the view is on screen, switched on and the
// data is fresh, one ping to the default route's gateway and one to a public address, both through
// the view's device, then a 15-second pause, again and again. Pings run one at a time on a worker
// thread; everything else, and every change published through changed(), is on the main thread.
class LatencyMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr const char* enabledKey = "networkLatencyEnabled";
    // A well-known public resolver; also the label of its row.
    static constexpr const char* publicTarget = "1.1.1.1";
    static constexpr std::chrono::seconds pause{15};

    static constexpr const char* measuringText = "Measuring…";
    static constexpr const char* unavailableText = "Unavailable";
    static constexpr const char* noRouteText = "No IPv4 route";
    static constexpr const char* noGatewayText = "No IPv4 gateway";
    static constexpr const char* routeChangedText = "Route changed";
    static constexpr const char* switchLabel = "Measure latency";
    static constexpr const char* gatewayLabel = "Gateway";

    struct Environment {
        // Called on the main thread.
        std::function<std::optional<ProbeRoute>()> currentRoute = [] { return ProbeRoute::current(); };
        // Called on a worker thread, never twice at once; should end soon after stop is requested.
        std::function<EchoResult(const std::string& host, const std::string& interface, std::stop_token)> measure =
            [](const std::string& host, const std::string& interface, std::stop_token stop) {
                return EchoResult::measure(host, interface, defaultPingExecutable(), stop);
            };
        std::function<Date()> now = [] { return Date::now(); };
        // Calls resume once, on the main thread, after the pause; resume checks itself whether it
        // is still wanted. The default is a precise single-shot timer.
        std::function<void(std::chrono::milliseconds, QObject* context, std::function<void()> resume)> sleep;
    };

    // Reads the switch from store, which must outlive this object.
    explicit LatencyMonitor(QSettings& store, QObject* parent = nullptr);
    LatencyMonitor(QSettings& store, Environment environment, QObject* parent = nullptr);
    // Stops a running ping (killing the tool) and waits for its thread.
    ~LatencyMonitor() override;

    // What the view shows: the device of the Reading on screen, the Model's staleness, whether the
    // view is on screen. Each change that alters what should be measured restarts the measuring.
    void setDevice(std::optional<std::string> device);
    void setStale(bool stale);
    void setVisible(bool visible);

    // The "Measure latency" switch, stored at once.
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);

    const std::string& gateway() const { return gateway_; }
    const std::string& remote() const { return remote_; }
    // When the shown pair was taken; absent while nothing valid is shown.
    const std::optional<Date>& measured() const { return measured_; }

    // The header's "HH:mm:ss" of measured, shown only while switched on.
    std::optional<std::string> measuredTime() const;
    static std::string measuredAccessibilityLabel(const std::string& time) { return "Last measured at " + time; }

    // The line shown under the switch while it is off.
    static std::string helpSentence();

signals:
    void changed();

private:
    std::optional<std::string> identity() const;
    void restart(const std::optional<std::string>& before);
    void cancel();
    void run();
    void beginPass(quint64 generation);
    void ping(quint64 generation, const std::string& host, std::function<void(EchoResult)> done);
    void endPass(quint64 generation, const ProbeRoute& route, const std::string& gatewayText, EchoResult remote);
    void sleepThenPass(quint64 generation);
    void show(const std::string& gateway, const std::string& remote, std::optional<Date> measured);

    QSettings& store_;
    Environment environment_;
    std::optional<std::string> device_;
    bool stale_ = false;
    bool visible_ = false;
    bool enabled_ = false;
    std::string gateway_ = measuringText;
    std::string remote_ = measuringText;
    std::optional<Date> measured_;
    quint64 generation_ = 0;  // the running task; anything tagged with an older one is dropped
    std::jthread pinger_;
};

}  // namespace vantelo
