#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>

namespace vantelo::test {

// The tray's side of the protocol, reduced to what the tests look at: the watcher that items
// register with.
class TestWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
public:
    bool publish(QDBusConnection bus) {
        return bus.registerObject("/StatusNotifierWatcher", this, QDBusConnection::ExportAllSlots) &&
               bus.registerService("org.kde.StatusNotifierWatcher");
    }

    QStringList services;

public slots:
    void RegisterStatusNotifierItem(const QString& service) {
        if (!services.contains(service)) services << service;
    }
};

// Counts the signals of one item.
class SignalCounter : public QObject {
    Q_OBJECT
public:
    int icons = 0;
    int toolTips = 0;
    int titles = 0;
    QStringList labels;

public slots:
    void newIcon() { ++icons; }
    void newToolTip() { ++toolTips; }
    void newTitle() { ++titles; }
    void newLabel(const QString& label, const QString&) { labels << label; }
};

}  // namespace vantelo::test
