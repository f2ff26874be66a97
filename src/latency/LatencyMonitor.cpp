#include "latency/LatencyMonitor.h"

#include <QSettings>
#include <QTimer>

#include "base/TimeFormat.h"

namespace vantelo {

LatencyMonitor::LatencyMonitor(QSettings& store, QObject* parent) : LatencyMonitor(store, Environment{}, parent) {}

LatencyMonitor::LatencyMonitor(QSettings& store, Environment environment, QObject* parent)
    : QObject(parent), store_(store), environment_(std::move(environment)) {
    if (!environment_.sleep) {
        environment_.sleep = [](std::chrono::milliseconds duration, QObject* context, std::function<void()> resume) {
            QTimer::singleShot(duration, Qt::PreciseTimer, context, std::move(resume));
        };
    }
    enabled_ = store_.value(enabledKey, false).toBool();
}

LatencyMonitor::~LatencyMonitor() {
    // The thread posts to this object; it must be gone before the object is.
    pinger_ = {};
}

std::string LatencyMonitor::helpSentence() {
    return std::string("Pings the IPv4 gateway and ") + publicTarget + " while this inspector is open.";
}

std::optional<std::string> LatencyMonitor::measuredTime() const {
    if (!enabled_ || !measured_) return std::nullopt;
    return timeFormat(*measured_);
}

std::optional<std::string> LatencyMonitor::identity() const {
    if (!enabled_ || stale_) return std::nullopt;
    return device_;
}

void LatencyMonitor::setDevice(std::optional<std::string> device) {
    auto before = identity();
    device_ = std::move(device);
    restart(before);
}

void LatencyMonitor::setStale(bool stale) {
    auto before = identity();
    stale_ = stale;
    restart(before);
}

void LatencyMonitor::setEnabled(bool enabled) {
    auto before = identity();
    enabled_ = enabled;
    store_.setValue(enabledKey, enabled);
    store_.sync();
    restart(before);
}

void LatencyMonitor::setVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    if (visible_) {
        run();
    } else {
        cancel();
    }
}

void LatencyMonitor::restart(const std::optional<std::string>& before) {
    if (identity() == before || !visible_) return;
    run();
}

void LatencyMonitor::cancel() {
    ++generation_;
    // A ping in flight is stopped and its result dropped; the tool is killed and reaped.
    pinger_ = {};
}

void LatencyMonitor::run() {
    cancel();
    quint64 generation = generation_;
    if (!enabled_ || stale_ || !device_ || device_->empty()) {
        show(unavailableText, unavailableText, std::nullopt);
        return;
    }
    show(measuringText, measuringText, std::nullopt);
    beginPass(generation);
}

void LatencyMonitor::beginPass(quint64 generation) {
    if (generation != generation_) return;
    auto route = environment_.currentRoute();
    if (!route || route->interface != *device_) {
        show(noRouteText, noRouteText, std::nullopt);
        sleepThenPass(generation);
        return;
    }
    auto measurePublic = [this, generation, route = *route](std::string gatewayText) {
        ping(generation, publicTarget, [this, generation, route, gatewayText](EchoResult remote) {
            endPass(generation, route, gatewayText, remote);
        });
    };
    if (route->gateway) {
        ping(generation, *route->gateway, [measurePublic](EchoResult result) { measurePublic(result.text()); });
    } else {
        measurePublic(noGatewayText);
    }
}

void LatencyMonitor::ping(quint64 generation, const std::string& host, std::function<void(EchoResult)> done) {
    // The previous ping has already delivered its result, so this join does not wait.
    pinger_ = std::jthread([this, generation, host, interface = *device_, done = std::move(done),
                            measure = environment_.measure](std::stop_token stop) {
        EchoResult result = measure(host, interface, stop);
        if (stop.stop_requested()) return;
        QMetaObject::invokeMethod(
            this,
            [this, generation, done, result] {
                if (generation == generation_) done(result);
            },
            Qt::QueuedConnection);
    });
}

void LatencyMonitor::endPass(quint64 generation, const ProbeRoute& route, const std::string& gatewayText,
                             EchoResult remote) {
    if (generation != generation_) return;
    auto now = environment_.currentRoute();
    if (now && now->interface == route.interface && now->gateway == route.gateway) {
        show(gatewayText, remote.text(), environment_.now());
    } else {
        show(routeChangedText, routeChangedText, std::nullopt);
    }
    sleepThenPass(generation);
}

void LatencyMonitor::sleepThenPass(quint64 generation) {
    environment_.sleep(pause, this, [this, generation] { beginPass(generation); });
}

void LatencyMonitor::show(const std::string& gateway, const std::string& remote, std::optional<Date> measured) {
    gateway_ = gateway;
    remote_ = remote;
    measured_ = measured;
    emit changed();
}

}  // namespace vantelo
