#pragma once

#include <QObject>
#include <QString>
#include <map>

#include "ui/tray/StatusPresenter.h"

namespace vantelo {

class StatusBar;
class StatusNotifierItem;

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

    // A new watcher knows nothing of us: register every item again.
    void registerAll();
    const StatusNotifierItem* published(const StatusItem& item) const;

private:
    StatusBar& bar_;
    QString address_;
    std::map<const StatusItem*, StatusNotifierItem*> items_;
};

}  // namespace vantelo
