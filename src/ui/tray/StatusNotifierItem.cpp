/*
 * Publishes one item as a StatusNotifierItem on a bus connection of its own, with a DBusMenu
 * beside it when that export succeeds. refresh copies the item's icon, tooltip, label and title
 * into cached fields, which the D-Bus properties read. It emits only the signals whose value
 * changed, and the tray then reads the new properties. Clicks and menu requests arriving as D-Bus
 * slots go back to the bar, with the point converted to logical coordinates.
 */
#include "ui/tray/StatusNotifierItem.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QPalette>

#include "ui/tray/DBusMenu.h"
#include "ui/tray/PanelGeometry.h"
#include "ui/tray/StatusBar.h"
#include "ui/tray/StatusItem.h"

namespace vantelo {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// As a result, a real click at the screen's very top-left corner is also treated as an unknown
// point.
std::optional<QPoint> pointOf(int x, int y) {
    // Trays that do not know where the click was send 0, 0. The others count in screen pixels.
    if (x == 0 && y == 0) return std::nullopt;
    return logicalFromNative(QPoint(x, y));
}

QString titleFor(const StatusItem& item, const QString& rank) {
    // An empty rank gives "Vantelo CPU", and rank "02" gives "Vantelo 02 · CPU".
    return QStringLiteral("Vantelo ") + (rank.isEmpty() ? QString() : rank + QStringLiteral(" · ")) + qs(item.name());
}

}  // namespace

StatusNotifierItem::StatusNotifierItem(StatusItem& item, StatusBar& bar, const QString& address, int serial,
                                       QObject* parent)
    : QObject(parent),
      item_(item),
      bar_(bar),
      connectionName_(QStringLiteral("vantelo-item-%1").arg(serial)),
      bus_(address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)
                             : QDBusConnection::connectToBus(address, connectionName_)),
      id_(idFor(item.key())),
      title_(titleFor(item, rank_)) {
    registerStatusNotifierTypes();
    // refresh runs before the connection check, so the cached properties hold the item's state
    // even without a bus.
    refresh();
    if (!bus_.isConnected()) return;
    bus_.registerObject(QString::fromLatin1(objectPath), this,
                        QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSlots |
                            QDBusConnection::ExportAllSignals);
    // If exporting the menu fails, the menu is deleted and menu_ stays null. menu() then reports
    // no menu, and the destructor skips unregistering that path.
    menu_ = new DBusMenu(bar_, item_, this);
    if (!bus_.registerObject(QString::fromLatin1(DBusMenu::objectPath), menu_,
                             QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSlots |
                                 QDBusConnection::ExportAllSignals)) {
        delete menu_;
        menu_ = nullptr;
    }
    // The connection's own name, never a well-known one: GNOME's AppIndicator extension watches
    // a well-known name, and the watch's first report clears the Id and Menu it has just read,
    // after which it drops the item ("Argument two may not be null"). Every watcher takes the
    // unique name.
    service_ = bus_.baseService();
}

StatusNotifierItem::~StatusNotifierItem() {
    if (bus_.isConnected()) {
        bus_.unregisterObject(QString::fromLatin1(objectPath));
        if (menu_) bus_.unregisterObject(QString::fromLatin1(DBusMenu::objectPath));
    }
    // Closing the connection drops our names, which is how a watcher learns the item is gone.
    QDBusConnection::disconnectFromBus(connectionName_);
}

// The call goes to the watcher's well-known name and carries our unique name as its argument. The
// reply is handed back pending rather than awaited.
std::optional<QDBusPendingCall> StatusNotifierItem::registerWithWatcher() {
    if (!bus_.isConnected()) return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("RegisterStatusNotifierItem"));
    call << service_;
    return bus_.asyncCall(call);
}

void StatusNotifierItem::refresh() {
    const Ink ink = bar_.ink();
    // An item without a square icon yields an empty pixmap list. It differs from any earlier
    // non-empty list, so NewIcon is emitted.
    SniPixmaps pixmaps = item_.icon() ? sniPixmaps(*item_.icon(), ink) : SniPixmaps{};
    const bool iconChanged = pixmaps != pixmaps_;
    pixmaps_ = std::move(pixmaps);
    const QString tip = qs(item_.toolTip());
    const bool tipChanged = tip != toolTip_;
    toolTip_ = tip;
    const QString label = qs(item_.label());
    const bool labelChanged = label != label_;
    label_ = label;
    // The guide is recomputed without its own change test. It reaches the tray only alongside a
    // label change.
    guide_ = guideFor(item_.key(), item_.label());
    const QString title = titleFor(item_, rank_);
    const bool titleChanged = title != title_;
    title_ = title;
    if (titleChanged) {
        emit NewTitle();
        if (menu_) menu_->relabel();
    }
    if (iconChanged) emit NewIcon();
    if (tipChanged) emit NewToolTip();
    if (labelChanged) emit XAyatanaNewLabel(label_, guide_);
}

QString StatusNotifierItem::idFor(const std::string& key) {
    // Built-in keys are lowered and their spaces become hyphens, so "Disk Space" gives
    // "vantelo-disk-space". Any other key follows "vantelo-gauge-" unchanged.
    if (key == "CPU" || key == "Network" || key == "Memory" || key == "Disk Space" || key == "Overview") {
        QString id = qs(key).toLower();
        id.replace(u' ', u'-');
        return QStringLiteral("vantelo-") + id;
    }
    return QStringLiteral("vantelo-gauge-") + qs(key);
}

QString StatusNotifierItem::guideFor(const std::string& key, const std::string& label) {
    if (key == "CPU") return QStringLiteral("· 100%");
    if (key == "Network") return QStringLiteral("· ↓ 0.00 MB/s ↑ 0.00 MB/s");
    if (key == "Memory" || key == "Disk Space") return QStringLiteral("· 00.0 MB");
    // For other items, each digit of the current label becomes 0, so "42 °C" gives "· 00 °C",
    // keeping the width of values with the same number of digits.
    if (label.empty()) return {};
    QString guide = qs(label);
    for (QChar& c : guide)
        if (c.isDigit()) c = u'0';
    if (!guide.startsWith(QStringLiteral("· "))) guide.prepend(QStringLiteral("· "));
    return guide;
}

void StatusNotifierItem::setRank(const QString& rank) {
    if (rank == rank_) return;
    rank_ = rank;
    // A new rank changes the title, so this refresh emits NewTitle and relabels the menu.
    refresh();
}

void StatusNotifierItem::Activate(int x, int y) { bar_.activate(item_, pointOf(x, y)); }

void StatusNotifierItem::SecondaryActivate(int x, int y) { bar_.activate(item_, pointOf(x, y)); }

QDBusObjectPath StatusNotifierItem::menu() const {
    // Trays that find no menu here send ContextMenu(x, y) instead.
    return QDBusObjectPath(menu_ ? DBusMenu::objectPath : "/NO_DBUSMENU");
}

void StatusNotifierItem::ContextMenu(int x, int y) { bar_.requestMenu(item_, pointOf(x, y)); }

// Scroll events are accepted and ignored.
void StatusNotifierItem::Scroll(int, const QString&) {}

}  // namespace vantelo
