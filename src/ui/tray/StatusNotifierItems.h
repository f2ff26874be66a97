#pragma once

#include <QObject>
#include <QString>
#include <map>
#include <string>
#include <vector>

#include "ui/tray/StatusPresenter.h"

namespace vantelo {

class StatusBar;
class StatusNotifierItem;
class XfceTrayOrder;

// Shows the bar's items in a StatusNotifierItem tray (KDE, XFCE, the GNOME AppIndicator
// extension, Waybar): one published item each.
class StatusNotifierItems : public QObject, public StatusPresenter {
    Q_OBJECT
public:
    // `address` of the bus; empty means the session bus.
    StatusNotifierItems(StatusBar& bar, QString address, QObject* parent = nullptr);
    ~StatusNotifierItems() override;

    void added(StatusItem& item, std::size_t position) override;
    void removed(StatusItem& item) override;
    void changed(StatusItem& item, StatusItem::Part part) override;

    // The trays whose ways we follow, told apart by the watcher's process.
    enum class Host { other, xfce, gnomeShell, plasma };
    static Host hostNamed(const std::string& processName);

    // A new watcher knows nothing of us: register every item again. Items register one at a
    // time, each after the watcher answered the one before, since trays place items in the
    // order they hear of them: left to right, except XFCE's and GNOME Shell's, which put each
    // new one first. XFCE keeps an order of its own besides (XfceTrayOrder).
    void registerAll();
    // Which tray owns the watcher on the bus; `other` when it cannot be told.
    Host watcherHost() const;
    const StatusNotifierItem* published(const StatusItem& item) const;

private:
    void registerNext(int generation);
    StatusNotifierItem* publishedFor(const std::string& key) const;
    QString orderConnection() const;
    void scheduleRegistration();

    StatusBar& bar_;
    XfceTrayOrder* xfceOrder_ = nullptr;
    std::vector<std::string> queue_;
    int generation_ = 0;
    bool scheduled_ = false;
    QString address_;
    std::map<const StatusItem*, StatusNotifierItem*> items_;
};

}  // namespace vantelo
