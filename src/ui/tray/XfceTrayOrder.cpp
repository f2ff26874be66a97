#include "ui/tray/XfceTrayOrder.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QRegularExpression>
#include <QVariantList>
#include <QVariantMap>

namespace vantelo {
namespace {

constexpr const char* path = "/org/xfce/Xfconf";
constexpr const char* interface = "org.xfce.Xfconf";
const QString channel = QStringLiteral("xfce4-panel");

// xfconf keeps a list as an array of variants.
QStringList strings(const QVariant& value) {
    QVariantList list;
    if (value.canConvert<QDBusArgument>()) {
        list = qdbus_cast<QVariantList>(value.value<QDBusArgument>());
    } else {
        list = value.toList();
    }
    QStringList out;
    for (const QVariant& element : list)
        out << (element.canConvert<QDBusVariant>() ? element.value<QDBusVariant>().variant().toString() : element.toString());
    return out;
}

// "/plugins/plugin-7/known-items" of a systray plugin.
bool knownItems(const QString& property) {
    static const QRegularExpression pattern(QStringLiteral("^/plugins/plugin-\\d+/known-items$"));
    return pattern.match(property).hasMatch();
}

}  // namespace

XfceTrayOrder::XfceTrayOrder(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {
    if (!bus_.isConnected()) return;
    // QtDBus finds the slot's parameter types by name, once registered.
    qRegisterMetaType<QDBusVariant>();
    bus_.connect(QString::fromLatin1(service), QString::fromLatin1(path), QString::fromLatin1(interface),
                 QStringLiteral("PropertyChanged"), this, SLOT(propertyChanged(QString, QString, QDBusVariant)));
}

QStringList XfceTrayOrder::arranged(const QStringList& known, const QStringList& ours) {
    QStringList out;
    qsizetype at = 0;
    for (const QString& id : known) {
        if (ours.contains(id)) {
            at = out.size();
        } else {
            out << id;
        }
    }
    QStringList block;
    for (const QString& id : ours)
        if (!block.contains(id)) block << id;
    for (qsizetype i = 0; i < block.size(); ++i) out.insert(at + i, block[i]);
    return out;
}

void XfceTrayOrder::arrange(const QStringList& ours) {
    ours_ = ours;
    apply();
}

void XfceTrayOrder::apply() {
    if (!bus_.isConnected() || ours_.isEmpty()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                                       QString::fromLatin1(interface), QStringLiteral("GetAllProperties"));
    call << channel << QStringLiteral("/plugins");
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<QVariantMap> reply = *done;
        if (reply.isError()) return;
        const QVariantMap all = reply.value();
        // Every systray plugin, with or without a list of its own yet.
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            if (it.value().toString() != QLatin1String("systray")) continue;
            const QString property = it.key() + QStringLiteral("/known-items");
            write(property, strings(all.value(property)));
        }
    });
}

void XfceTrayOrder::write(const QString& property, const QStringList& known) {
    const QStringList next = arranged(known, ours_);
    if (next == known) return;
    QVariantList list;
    for (const QString& id : next) list << id;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                                       QString::fromLatin1(interface), QStringLiteral("SetProperty"));
    call << channel << property << QVariant::fromValue(QDBusVariant(QVariant::fromValue(list)));
    bus_.asyncCall(call);
}

void XfceTrayOrder::propertyChanged(const QString& changedChannel, const QString& property, const QDBusVariant& value) {
    // The panel added an Id in front, or someone reordered: put ours back in pin order.
    if (changedChannel != channel || !knownItems(property) || ours_.isEmpty()) return;
    write(property, strings(value.variant()));
}

}  // namespace vantelo
