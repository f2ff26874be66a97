#include "ui/tray/TrayHost.h"

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QSystemTrayIcon>
#include <utility>

#include "ui/tray/Dashboard.h"
#include "ui/tray/StatusBar.h"
#include "ui/tray/StatusNotifierItems.h"
#include "ui/tray/TrayIconItems.h"
#include "ui/tray/XEmbedTrayWatcher.h"

namespace vantelo {
namespace {

QString connectionName() {
    static int serial = 0;
    return QStringLiteral("vantelo-tray-host-%1").arg(++serial);
}

}  // namespace

TrayHost::TrayHost(StatusBar& bar, QString address, QObject* parent)
    : QObject(parent),
      bar_(bar),
      address_(std::move(address)),
      bus_(address_.isEmpty() ? QDBusConnection::sessionBus()
                              : QDBusConnection::connectToBus(address_, connectionName())) {
    const QString service = QString::fromLatin1(watcherService);
    if (bus_.isConnected()) {
        auto* watcher = new QDBusServiceWatcher(service, bus_,
                                                QDBusServiceWatcher::WatchForRegistration |
                                                    QDBusServiceWatcher::WatchForUnregistration,
                                                this);
        connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &TrayHost::watcherAppeared);
        connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, &TrayHost::watcherVanished);
    }
    if (bus_.isConnected() && bus_.interface() && bus_.interface()->isServiceRegistered(service)) {
        use(Kind::statusNotifier);
    } else if (QSystemTrayIcon::isSystemTrayAvailable()) {
        use(Kind::trayIcon);
    } else {
        use(Kind::dashboard);
    }
}

TrayHost::~TrayHost() {
    bar_.setPresenter(nullptr);
    delete dashboard_;
    if (!address_.isEmpty()) QDBusConnection::disconnectFromBus(bus_.name());
}

void TrayHost::watcherAppeared() {
    if (kind_ == Kind::statusNotifier) {
        // A restarted panel: it has forgotten our items.
        statusNotifier_->registerAll();
        return;
    }
    use(Kind::statusNotifier);
}

void TrayHost::watcherVanished() {
    // Panels restart; only move when an XEmbed tray can take the items meanwhile.
    if (kind_ == Kind::statusNotifier && QSystemTrayIcon::isSystemTrayAvailable()) use(Kind::trayIcon);
}

void TrayHost::xembedTrayAnnounced() {
    if (kind_ == Kind::dashboard && QSystemTrayIcon::isSystemTrayAvailable()) use(Kind::trayIcon);
}

void TrayHost::use(Kind kind) {
    kind_ = kind;
    switch (kind) {
        case Kind::statusNotifier:
            if (!statusNotifier_) statusNotifier_ = new StatusNotifierItems(bar_, address_, this);
            bar_.setPresenter(statusNotifier_);
            break;
        case Kind::trayIcon:
            if (!trayIcons_) trayIcons_ = new TrayIconItems(bar_, this);
            bar_.setPresenter(trayIcons_);
            break;
        case Kind::dashboard:
            if (!dashboard_) {
                dashboard_ = new Dashboard(bar_);
                connect(dashboard_, &Dashboard::closed, this, &TrayHost::dashboardClosed);
            }
            bar_.setPresenter(dashboard_);
            dashboard_->show();
            // An XEmbed tray that starts later (a panel started after us) takes the items.
            if (!xembedWatcher_) {
                xembedWatcher_ = new XEmbedTrayWatcher(this);
                connect(xembedWatcher_, &XEmbedTrayWatcher::trayAnnounced, this, &TrayHost::xembedTrayAnnounced);
            }
            return;
    }
    if (dashboard_) dashboard_->hide();
    // Later: we may be in the watcher's own signal.
    if (xembedWatcher_) std::exchange(xembedWatcher_, nullptr)->deleteLater();
}

}  // namespace vantelo
