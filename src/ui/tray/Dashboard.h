#pragma once

#include <QWidget>
#include <map>

#include "ui/tray/StatusPresenter.h"

class QBoxLayout;
class QLabel;

namespace vantelo {

class StatusBar;
class DashboardTile;

// Where the items go when the desktop has no tray at all: a small window with one tile per
// item, each showing the item's full-width picture and text. A click on a tile opens its
// inspector, as a click on a tray icon would.
class Dashboard : public QWidget, public StatusPresenter {
    Q_OBJECT
public:
    static constexpr const char* hintShownKey = "trayHintShown";

    explicit Dashboard(StatusBar& bar, QWidget* parent = nullptr);
    ~Dashboard() override;

    void added(StatusItem& item, std::size_t position) override;
    void removed(StatusItem& item) override;
    void changed(StatusItem& item, StatusItem::Part part) override;
    std::optional<QRect> geometry(const StatusItem& item) const override;
    bool reveal() override;

    const QLabel* hint() const { return hint_; }
    DashboardTile* tile(const StatusItem& item) const;

signals:
    // The user closed the window: with no tray there is nothing left to show.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    StatusBar& bar_;
    QBoxLayout* tiles_;
    QLabel* hint_;
    std::map<const StatusItem*, DashboardTile*> items_;
};

}  // namespace vantelo
