#pragma once

#include <QDBusArgument>
#include <QDBusContext>
#include <QDBusVariant>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace vantelo {

class StatusBar;
class StatusItem;

// A menu item and, to the depth asked for, the items below it: D-Bus "(ia{sv}av)", each child
// wrapped in a variant.
struct DBusMenuLayout {
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayout> children;
};

// One item's properties, D-Bus "(ia{sv})".
struct DBusMenuItem {
    int id = 0;
    QVariantMap properties;
};
using DBusMenuItems = QList<DBusMenuItem>;

// One event of a group, D-Bus "(isvu)".
struct DBusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};
using DBusMenuEvents = QList<DBusMenuEvent>;

// Once per process, before a menu is published.
void registerDBusMenuTypes();

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayout& layout);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayout& layout);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItem& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItem& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event);

// An item's menu as com.canonical.dbusmenu, for trays that draw an item's menu themselves (the
// GNOME AppIndicator extension opens it on a plain click; Plasma on a right click). The root is
// id 0, each menu command an id from 1; only the first entry's label changes, with the item's
// name.
class DBusMenu : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    static constexpr const char* objectPath = "/MenuBar";

    DBusMenu(StatusBar& bar, StatusItem& item, QObject* parent = nullptr);

    // The item's name changed: the tray reads the menu again.
    void relabel();

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public slots:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   vantelo::DBusMenuLayout& layout);
    QList<vantelo::DBusMenuItem> GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const QList<vantelo::DBusMenuEvent>& events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

signals:
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    bool known(int id) const;
    QVariantMap properties(int id, const QStringList& names) const;
    // False, with an error reply to the caller, for an id we do not have.
    bool check(int id);
    void clicked(int id);
    void opened();

    StatusBar& bar_;
    StatusItem& item_;
    uint revision_ = 1;
};

}  // namespace vantelo

Q_DECLARE_METATYPE(vantelo::DBusMenuLayout)
Q_DECLARE_METATYPE(vantelo::DBusMenuItem)
Q_DECLARE_METATYPE(vantelo::DBusMenuEvent)
