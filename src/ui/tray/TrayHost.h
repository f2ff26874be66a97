#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace vantelo {

class Dashboard;
class StatusBar;
class StatusNotifierItems;
class TrayIconItems;
class XEmbedTrayWatcher;

// Finds a place for the items and follows the desktop as it changes: a StatusNotifierWatcher on
// the bus when there is one (now or later), else an XEmbed tray (now or, leaving the dashboard,
// later), else the dashboard window, so the program never runs where nobody can reach it.
class TrayHost : public QObject {
    Q_OBJECT
public:
    enum class Kind { statusNotifier, trayIcon, dashboard };
    static constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";

    // `address` of the bus; empty means the session bus.
    TrayHost(StatusBar& bar, QString address, QObject* parent = nullptr);
    ~TrayHost() override;

    Kind kind() const { return kind_; }
    Dashboard* dashboard() const { return dashboard_; }
    StatusNotifierItems* statusNotifierItems() const { return statusNotifier_; }

signals:
    // The dashboard was closed by the user.
    void dashboardClosed();

private:
    void watcherAppeared();
    void watcherVanished();
    void xembedTrayAnnounced();
    void use(Kind kind);

    StatusBar& bar_;
    QString address_;
    QDBusConnection bus_;
    Kind kind_ = Kind::dashboard;
    StatusNotifierItems* statusNotifier_ = nullptr;
    TrayIconItems* trayIcons_ = nullptr;
    Dashboard* dashboard_ = nullptr;
    XEmbedTrayWatcher* xembedWatcher_ = nullptr;
};

}  // namespace vantelo
