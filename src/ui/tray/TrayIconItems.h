#pragma once

#include <QColor>
#include <QObject>
#include <map>
#include <optional>

#include "ui/tray/StatusPresenter.h"

class QSystemTrayIcon;
class QTimer;

namespace vantelo {

class StatusBar;

// Shows the bar's items as QSystemTrayIcons, for XEmbed trays (trayer, tint2, stalonetray) on
// desktops without a StatusNotifierWatcher. Such trays give each icon a square slot and no text,
// so the text goes into the tool tip. Such trays rarely say what colour they are, so while icons
// are docked the pixels behind them are looked at every second and reported to the bar.
class TrayIconItems : public QObject, public StatusPresenter {
    Q_OBJECT
public:
    explicit TrayIconItems(StatusBar& bar, QObject* parent = nullptr);
    ~TrayIconItems() override;

    void added(StatusItem& item, std::size_t position) override;
    void removed(StatusItem& item) override;
    void changed(StatusItem& item, StatusItem::Part part) override;
    std::optional<QRect> geometry(const StatusItem& item) const override;

private:
    void refresh(StatusItem& item, QSystemTrayIcon& icon, StatusItem::Part part);
    // Docks the icons that have a picture, in the order that puts them left to right.
    void dock();
    void lookBehind();

    StatusBar& bar_;
    std::map<const StatusItem*, QSystemTrayIcon*> icons_;
    bool dockScheduled_ = false;
    QTimer* look_ = nullptr;
    std::optional<QColor> seen_;
};

}  // namespace vantelo
