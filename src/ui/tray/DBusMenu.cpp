#include "ui/tray/DBusMenu.h"

#include <QDBusMetaType>

#include "ui/tray/MenuCommands.h"
#include "ui/tray/PanelGeometry.h"
#include "ui/tray/StatusItem.h"

namespace vantelo {
namespace {

// A shortcut as dbusmenu spells it: [["Control", "Q"]].
QList<QStringList> shortcutOf(const QKeySequence& sequence) {
    QList<QStringList> out;
    for (int i = 0; i < sequence.count(); ++i) {
        const QKeyCombination combination = sequence[i];
        const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
        QStringList keys;
        if (modifiers & Qt::ControlModifier) keys << QStringLiteral("Control");
        if (modifiers & Qt::AltModifier) keys << QStringLiteral("Alt");
        if (modifiers & Qt::ShiftModifier) keys << QStringLiteral("Shift");
        if (modifiers & Qt::MetaModifier) keys << QStringLiteral("Super");
        keys << QKeySequence(combination.key()).toString(QKeySequence::PortableText);
        out << keys;
    }
    return out;
}

}  // namespace

void registerDBusMenuTypes() {
    static const bool once = [] {
        qDBusRegisterMetaType<DBusMenuLayout>();
        qDBusRegisterMetaType<DBusMenuItem>();
        qDBusRegisterMetaType<DBusMenuItems>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<DBusMenuEvents>();
        qDBusRegisterMetaType<QList<QStringList>>();
        return true;
    }();
    (void)once;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayout& layout) {
    argument.beginStructure();
    argument << layout.id << layout.properties;
    argument.beginArray(qMetaTypeId<QDBusVariant>());
    for (const DBusMenuLayout& child : layout.children) argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayout& layout) {
    argument.beginStructure();
    argument >> layout.id >> layout.properties;
    layout.children.clear();
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant wrapped;
        argument >> wrapped;
        DBusMenuLayout child;
        wrapped.variant().value<QDBusArgument>() >> child;
        layout.children << child;
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItem& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItem& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event) {
    argument.beginStructure();
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event) {
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

DBusMenu::DBusMenu(StatusBar& bar, StatusItem& item, QObject* parent) : QObject(parent), bar_(bar), item_(item) {
    registerDBusMenuTypes();
}

void DBusMenu::relabel() { emit LayoutUpdated(++revision_, 0); }

bool DBusMenu::known(int id) const { return id >= 0 && id <= int(menuCommands(item_).size()); }

bool DBusMenu::check(int id) {
    if (known(id)) return true;
    if (calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No menu item with id %1").arg(id));
    return false;
}

QVariantMap DBusMenu::properties(int id, const QStringList& names) const {
    QVariantMap all;
    if (id == 0) {
        all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else {
        const MenuCommand entry = menuCommands(item_)[std::size_t(id - 1)];
        if (!entry.command) {
            all.insert(QStringLiteral("type"), QStringLiteral("separator"));
        } else {
            all.insert(QStringLiteral("label"), entry.label);
            if (!entry.shortcut.isEmpty())
                all.insert(QStringLiteral("shortcut"), QVariant::fromValue(shortcutOf(entry.shortcut)));
        }
        all.insert(QStringLiteral("enabled"), true);
        all.insert(QStringLiteral("visible"), true);
    }
    if (names.isEmpty()) return all;
    QVariantMap wanted;
    for (const QString& name : names)
        if (all.contains(name)) wanted.insert(name, all.value(name));
    return wanted;
}

uint DBusMenu::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                         DBusMenuLayout& layout) {
    layout = {};
    if (!check(parentId)) return 0;
    layout.id = parentId;
    layout.properties = properties(parentId, propertyNames);
    if (parentId == 0 && recursionDepth != 0) {
        for (int id = 1; known(id); ++id) layout.children << DBusMenuLayout{id, properties(id, propertyNames), {}};
    }
    return revision_;
}

QList<DBusMenuItem> DBusMenu::GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames) {
    DBusMenuItems items;
    for (int id : ids)
        if (known(id)) items << DBusMenuItem{id, properties(id, propertyNames)};
    return items;
}

QDBusVariant DBusMenu::GetProperty(int id, const QString& name) {
    if (!check(id)) return {};
    const QVariantMap all = properties(id, {});
    if (!all.contains(name)) {
        if (calledFromDBus()) sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No property %1").arg(name));
        return {};
    }
    return QDBusVariant(all.value(name));
}

void DBusMenu::clicked(int id) {
    if (id < 1 || !known(id)) return;
    if (const auto command = menuCommands(item_)[std::size_t(id - 1)].command) bar_.command(*command, item_);
}

void DBusMenu::opened() {
    // A tray opens the menu where the item was clicked, so the pointer is on the item now: that
    // is where "Show …" puts the inspector.
    if (const std::optional<QPoint> at = pointerOnScreen()) item_.setLastClick(at);
}

void DBusMenu::Event(int id, const QString& eventId, const QDBusVariant&, uint) {
    if (!check(id)) return;
    if (eventId == QLatin1String("clicked")) clicked(id);
    if (eventId == QLatin1String("opened") && id == 0) opened();
}

QList<int> DBusMenu::EventGroup(const QList<DBusMenuEvent>& events) {
    QList<int> errors;
    for (const DBusMenuEvent& event : events) {
        if (!known(event.id)) {
            errors << event.id;
        } else if (event.eventId == QLatin1String("clicked")) {
            clicked(event.id);
        } else if (event.eventId == QLatin1String("opened") && event.id == 0) {
            opened();
        }
    }
    return errors;
}

bool DBusMenu::AboutToShow(int id) {
    if (check(id) && id == 0) opened();
    return false;  // nothing to update: LayoutUpdated says when the menu changes
}

QList<int> DBusMenu::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    idErrors.clear();
    for (int id : ids) {
        if (!known(id)) idErrors << id;
        if (id == 0) opened();
    }
    return {};
}

}  // namespace vantelo
