#include "ui/tray/StatusNotifierItems.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <algorithm>
#include <cstdio>

#include "probes/linux/KernelFiles.h"
#include "ui/tray/StatusBar.h"
#include "ui/tray/StatusNotifierItem.h"
#include "ui/tray/XfceTrayOrder.h"

namespace vantelo {
namespace {

// Connection names are process-wide: never hand out one twice, even across presenters.
int nextSerial() {
    static int serial = 0;
    return ++serial;
}

}  // namespace

StatusNotifierItems::StatusNotifierItems(StatusBar& bar, QString address, QObject* parent)
    : QObject(parent), bar_(bar), address_(std::move(address)) {}

StatusNotifierItems::~StatusNotifierItems() {
    for (auto& [item, published] : items_) delete published;
    if (xfceOrder_) {
        delete xfceOrder_;
        QDBusConnection::disconnectFromBus(orderConnection());
    }
}

QString StatusNotifierItems::orderConnection() const {
    return QStringLiteral("vantelo-xfce-order-%1").arg(quintptr(this));
}

void StatusNotifierItems::added(StatusItem& item, std::size_t) {
    auto* published = new StatusNotifierItem(item, bar_, address_, nextSerial(), this);
    items_[&item] = published;
    // Positions count from the left; the watcher hears of items left to right.
    const auto all = bar_.items();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (auto it = items_.find(all[i]); it != items_.end()) it->second->setPosition(uint(i));
    }
    scheduleRegistration();
}

void StatusNotifierItems::removed(StatusItem& item) {
    auto it = items_.find(&item);
    if (it == items_.end()) return;
    delete it->second;
    items_.erase(it);
}

void StatusNotifierItems::changed(StatusItem& item, StatusItem::Part part) {
    if (part == StatusItem::Part::highlight || part == StatusItem::Part::accessibleText) return;
    if (auto it = items_.find(&item); it != items_.end()) it->second->refresh();
}

void StatusNotifierItems::scheduleRegistration() {
    if (scheduled_) return;
    scheduled_ = true;
    // Once the whole change is made: the bar creates its items right to left.
    QMetaObject::invokeMethod(
        this,
        [this] {
            scheduled_ = false;
            registerAll();
        },
        Qt::QueuedConnection);
}

void StatusNotifierItems::registerAll() {
    queue_.clear();
    for (StatusItem* item : bar_.items()) queue_.push_back(item->key());
    const Host host = watcherHost();
    if (host == Host::xfce) {
        if (!xfceOrder_) {
            const QDBusConnection bus = address_.isEmpty()
                                            ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, orderConnection())
                                            : QDBusConnection::connectToBus(address_, orderConnection());
            xfceOrder_ = new XfceTrayOrder(bus, this);
        }
        QStringList ids;
        for (const std::string& key : queue_) ids << StatusNotifierItem::idFor(key);
        // Before the tray hears of them, so it places them where they belong at once.
        xfceOrder_->arrange(ids);
    }
    // Before the tray reads the titles: Plasma orders its items by category, then title.
    const int width = int(QString::number(queue_.size()).size());
    for (std::size_t i = 0; i < queue_.size(); ++i) {
        if (StatusNotifierItem* published = publishedFor(queue_[i]))
            published->setRank(host == Host::plasma ? QString::number(i + 1).rightJustified(width, u'0') : QString());
    }
    if (host == Host::xfce || host == Host::gnomeShell) std::reverse(queue_.begin(), queue_.end());
    // GNOME Shell's top bar is dark in light and dark mode alike.
    bar_.reportBackdrop(std::nullopt, host == Host::gnomeShell ? std::optional<Tone>(Tone::dark) : std::nullopt);
    registerNext(++generation_);
}

void StatusNotifierItems::registerNext(int generation) {
    // A newer round of registration replaces this one.
    if (generation != generation_) return;
    while (!queue_.empty()) {
        const std::string key = queue_.front();
        queue_.erase(queue_.begin());
        StatusNotifierItem* published = publishedFor(key);
        if (!published) continue;
        std::optional<QDBusPendingCall> call = published->registerWithWatcher();
        if (!call) continue;
        auto* watcher = new QDBusPendingCallWatcher(*call, this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher* done) {
            done->deleteLater();
            registerNext(generation);
        });
        return;
    }
}

StatusNotifierItems::Host StatusNotifierItems::hostNamed(const std::string& name) {
    // XFCE's panel, or its plugin wrapper.
    if (name.starts_with("xfce4-panel") || name.starts_with("panel-") || name.starts_with("wrapper-2.0")) return Host::xfce;
    if (name.starts_with("gnome-shell")) return Host::gnomeShell;
    // Plasma's watcher is a module of kded.
    if (name.starts_with("plasmashell") || name.starts_with("kded5") || name.starts_with("kded6")) return Host::plasma;
    return Host::other;
}

StatusNotifierItems::Host StatusNotifierItems::watcherHost() const {
    if (items_.empty()) return Host::other;
    QDBusConnectionInterface* interface = items_.begin()->second->connection().interface();
    if (!interface) return Host::other;
    const QDBusReply<uint> pid = interface->servicePid(QStringLiteral("org.kde.StatusNotifierWatcher"));
    if (!pid.isValid()) return Host::other;
    // The comm name of the watcher's process.
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%u/comm", pid.value());
    return hostNamed(readSmallFile(path).value_or(std::string()));
}

StatusNotifierItem* StatusNotifierItems::publishedFor(const std::string& key) const {
    for (StatusItem* item : bar_.items()) {
        if (item->key() != key) continue;
        if (auto it = items_.find(item); it != items_.end()) return it->second;
    }
    return nullptr;
}

const StatusNotifierItem* StatusNotifierItems::published(const StatusItem& item) const {
    auto it = items_.find(&item);
    return it == items_.end() ? nullptr : it->second;
}

}  // namespace vantelo
