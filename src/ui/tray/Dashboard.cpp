#include "ui/tray/Dashboard.h"

#include <QBoxLayout>
#include <QLabel>
#include <QSettings>

#include "ui/tray/DashboardTile.h"
#include "ui/tray/StatusBar.h"

namespace vantelo {

Dashboard::Dashboard(StatusBar& bar, QWidget* parent) : QWidget(parent), bar_(bar) {
    setWindowTitle(QStringLiteral("Vantelo"));
    setObjectName(QStringLiteral("VanteloDashboard"));
    auto* layout = new QVBoxLayout(this);
    hint_ = new QLabel(this);
    hint_->setWordWrap(true);
    layout->addWidget(hint_);
    tiles_ = new QHBoxLayout;
    tiles_->setSpacing(8);
    layout->addLayout(tiles_);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Told once: the window then stays self-explanatory.
    QSettings store("Vantelo", "Vantelo");
    if (!store.value(hintShownKey, false).toBool()) {
        hint_->setText(QStringLiteral(
            "No system tray was found, so Vantelo shows its items here. On GNOME, install the "
            "gnome-shell-extension-appindicator package and enable it to keep them in the top bar."));
        hint_->setMaximumWidth(420);
        store.setValue(hintShownKey, true);
    } else {
        hint_->hide();
    }
}

Dashboard::~Dashboard() = default;

void Dashboard::added(StatusItem& item, std::size_t position) {
    auto* tile = new DashboardTile(item, this);
    items_[&item] = tile;
    tiles_->insertWidget(int(position), tile);
    connect(tile, &DashboardTile::clicked, this, [this, &item] { bar_.activate(item, std::nullopt); });
    connect(tile, &DashboardTile::menuRequested, this, [this, &item](QPoint at) { bar_.requestMenu(item, at); });
    if (!isVisible()) show();
}

void Dashboard::removed(StatusItem& item) {
    auto it = items_.find(&item);
    if (it == items_.end()) return;
    delete it->second;
    items_.erase(it);
}

void Dashboard::changed(StatusItem& item, StatusItem::Part) {
    if (auto it = items_.find(&item); it != items_.end()) it->second->refresh();
}

std::optional<QRect> Dashboard::geometry(const StatusItem& item) const {
    auto it = items_.find(&item);
    if (it == items_.end() || !it->second->isVisible()) return std::nullopt;
    return QRect(it->second->mapToGlobal(QPoint(0, 0)), it->second->size());
}

bool Dashboard::reveal() {
    show();
    raise();
    activateWindow();
    return true;
}

void Dashboard::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    emit closed();
}

DashboardTile* Dashboard::tile(const StatusItem& item) const {
    auto it = items_.find(&item);
    return it == items_.end() ? nullptr : it->second;
}

}  // namespace vantelo
