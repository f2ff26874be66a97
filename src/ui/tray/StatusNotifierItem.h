#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <optional>
#include <QObject>
#include <string>

#include "ui/tray/StatusNotifierTypes.h"

namespace vantelo {

class DBusMenu;
class StatusBar;
class StatusItem;

// One tray item published as org.kde.StatusNotifierItem on a bus connection of its own, so each
// item has its own name, its own Id and Title, and vanishes from the tray with its connection.
// The square icon is the picture; the item's text goes beside it as the Ayatana label, which
// the GNOME and Waybar trays show.
class StatusNotifierItem : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ emptyText)
    Q_PROPERTY(QString IconName READ emptyText)
    Q_PROPERTY(vantelo::SniPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ emptyText)
    Q_PROPERTY(vantelo::SniPixmaps OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ emptyText)
    Q_PROPERTY(vantelo::SniPixmaps AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ emptyText)
    Q_PROPERTY(vantelo::SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ labelGuide)
    Q_PROPERTY(uint XAyatanaOrderingIndex READ orderingIndex)

public:
    static constexpr const char* objectPath = "/StatusNotifierItem";

    // Connects to the bus at `address` (the session bus when empty) under a connection name of
    // its own and publishes `item` there.
    StatusNotifierItem(StatusItem& item, StatusBar& bar, const QString& address, int serial, QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // Asks the StatusNotifierWatcher to show us; again whenever a new watcher appears. The
    // pending reply, so the caller can register the next item after this one; none when
    // there is no connection.
    std::optional<QDBusPendingCall> registerWithWatcher();
    // Re-reads the item and tells the tray what changed, if anything did.
    void refresh();
    void setPosition(uint position) { position_ = position; }
    // Plasma sorts its tray by title: a rank there ("1", "2", ...) keeps the items in pin order.
    // Empty on every other tray.
    void setRank(const QString& rank);

    bool connected() const { return bus_.isConnected(); }
    const QDBusConnection& connection() const { return bus_; }
    QString serviceName() const { return service_; }

    QString category() const { return QStringLiteral("Hardware"); }
    QString id() const { return id_; }
    QString title() const { return title_; }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString emptyText() const { return {}; }
    SniPixmaps iconPixmap() const { return pixmaps_; }
    SniPixmaps noPixmaps() const { return {}; }
    SniToolTip toolTip() const { return {QString(), {}, toolTip_, QString()}; }
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const;
    QString label() const { return label_; }
    QString labelGuide() const { return guide_; }
    uint orderingIndex() const { return position_; }

    // The Id for an item key: "vantelo-cpu", "vantelo-disk-space", "vantelo-gauge-<id>".
    static QString idFor(const std::string& key);
    // Text as wide as the widest the label can become, so the panel keeps the item's width.
    static QString guideFor(const std::string& key, const std::string& label);

public slots:
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void ContextMenu(int x, int y);
    void Scroll(int delta, const QString& orientation);

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);
    void XAyatanaNewLabel(const QString& label, const QString& guide);

private:
    StatusItem& item_;
    StatusBar& bar_;
    QString connectionName_;
    QDBusConnection bus_;
    DBusMenu* menu_ = nullptr;
    QString service_;
    QString id_;
    QString rank_;
    QString title_;
    SniPixmaps pixmaps_;
    QString toolTip_;
    QString label_;
    QString guide_;
    uint position_ = 0;
};

}  // namespace vantelo
