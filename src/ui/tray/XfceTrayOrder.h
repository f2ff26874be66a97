#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QStringList>

namespace vantelo {

// XFCE's tray shows items in the order of its own list of their Ids (channel "xfce4-panel",
// property /plugins/plugin-N/known-items in xfconf) and puts an Id it has not seen before at the
// front: left alone, items pinned later stand first and a new order of pins changes nothing.
// This keeps our Ids in that list in pin order, as one run ending where the last of them stood,
// and again whenever the panel changes the list. The tray lays itself out anew on every change.
class XfceTrayOrder : public QObject {
    Q_OBJECT
public:
    static constexpr const char* service = "org.xfce.Xfconf";

    explicit XfceTrayOrder(const QDBusConnection& bus, QObject* parent = nullptr);

    // Our Ids, left to right; Ids not yet in the list go in too, so the tray places them
    // rightly when they come.
    void arrange(const QStringList& ours);

    // `known` with `ours` taken out and put back together in their order, ending where the last
    // of them stood (one the tray just put in front never is the last); at the front when none
    // stood there. Other Ids keep their places.
    static QStringList arranged(const QStringList& known, const QStringList& ours);

private slots:
    void propertyChanged(const QString& channel, const QString& property, const QDBusVariant& value);

private:
    void apply();
    void write(const QString& property, const QStringList& known);

    QDBusConnection bus_;
    QStringList ours_;
};

}  // namespace vantelo
