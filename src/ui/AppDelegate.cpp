#include "ui/AppDelegate.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTimer>

#include "probes/NetworkViews.h"
#include "ui/DesktopAppearance.h"
#include "ui/InspectorPopup.h"
#include "ui/PopupPlacement.h"
#include "ui/StatusTexts.h"
#include "ui/floating/InstrumentCharts.h"
#include "ui/floating/TearOffHandle.h"
#include "ui/inspector/ChipPlace.h"
#include "ui/inspector/InspectorPanel.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/status/StatusReadout.h"
#include "ui/status/TrayIcon.h"
#include "ui/tray/ClickThrough.h"
#include "ui/tray/DesktopScheme.h"
#include "ui/tray/MenuCommands.h"
#include "ui/tray/PanelGeometry.h"
#include "ui/tray/StatusPresenter.h"
#include "ui/tray/TrayHost.h"
#include "ui/tray/TrayInk.h"

namespace vantelo {
namespace {

constexpr std::size_t recentPoints = 20;
// How long after the popup closed a click on the same icon still counts as the click that closed it.
constexpr qint64 closingClickMs = 350;

std::vector<std::optional<double>> recent(const std::vector<Reading>& history,
                                          const std::function<std::optional<double>(const Reading&)>& value) {
    std::vector<std::optional<double>> out;
    const std::size_t first = history.size() > recentPoints ? history.size() - recentPoints : 0;
    for (std::size_t i = first; i < history.size(); ++i) out.push_back(value(history[i]));
    return out;
}

std::string withStale(const std::string& text, bool stale) {
    return stale ? StatusTexts::stalePrefix + text : text;
}

}  // namespace

AppDelegate::AppDelegate(QObject* parent) : AppDelegate(Options{}, parent) {}

AppDelegate::Options AppDelegate::withAppearance(Options options) {
    // The Model applies its appearance setting from its first moment; it reaches the windows from launch.
    options.model.applyAppearance = [this, given = std::move(options.model.applyAppearance)](AppearanceMode mode) {
        if (appearance_) appearance_->apply(mode);
        if (given) given(mode);
    };
    return options;
}

AppDelegate::AppDelegate(Options options, QObject* parent)
    : QObject(parent),
      options_(withAppearance(std::move(options))),
      model_(new Model(options_.model, this)) {
    bar_.onActivate([this](StatusItem& item, std::optional<QPoint> at) { clicked(item, at); });
    bar_.onMenu([this](StatusItem& item, std::optional<QPoint> at) { showMenu(item, at); });
    bar_.onCommand([this](StatusBar::Command which, StatusItem& item) { perform(which, item); });
}

InspectorPopup& AppDelegate::popover() {
    if (!popover_) {
        popover_ = std::make_unique<InspectorPopup>();
        connect(popover_.get(), &InspectorPopup::closed, this, &AppDelegate::popoverDidClose);
        // The press that closed the popup is given again to whatever is under it (another of our
        // items in a panel, or in an XEmbed tray), so one click there both closes and acts.
        connect(popover_.get(), &InspectorPopup::closedByPressAt, this,
                [](QPoint, Qt::MouseButton button) { passClickThrough(button); });
        connect(popover_.get(), &InspectorPopup::settingsRequested, this, &AppDelegate::openSettings);
        connect(popover_.get(), &InspectorPopup::quitRequested, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
    return *popover_;
}

bool AppDelegate::popoverVisible() const { return popover_ && popover_->isVisible(); }

QMenu& AppDelegate::contextMenu() {
    if (!menu_) menu_ = std::make_unique<QMenu>();
    return *menu_;
}

void AppDelegate::perform(StatusBar::Command which, StatusItem& item) {
    switch (which) {
    case StatusBar::Command::show: show(item.key(), item); break;
    case StatusBar::Command::settings: openSettings(); break;
    case StatusBar::Command::quit: QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); break;
    }
}

AppDelegate::~AppDelegate() {
    // Items go before the presenters that show them.
    bar_.setPresenter(nullptr);
    if (!options_.busAddress.isEmpty()) QDBusConnection::disconnectFromBus(QStringLiteral("vantelo-ink"));
}

InstrumentWindows& AppDelegate::instruments() {
    if (!instruments_) {
        InstrumentWindows::Options options = options_.floating;
        if (!options.charts) options.charts = &makeInstrumentChart;
        instruments_ = std::make_unique<InstrumentWindows>(model_, [this] { inspect(); }, options);
    }
    return *instruments_;
}

void AppDelegate::inspect() {
    std::string key;
    if (status_.count("CPU")) {
        key = "CPU";
    } else if (!ordered_.empty()) {
        key = ordered_.front();
    } else {
        return;
    }
    StatusItem* anchor = item(key);
    if (!anchor) return;
    show(key, *anchor);
    model_->setView("CPU");
    const std::optional<ChipFinding>& finding = model_->chipFinding();
    model_->setSelection(finding ? std::optional<Date>(finding->sample) : std::nullopt);
    popover().setSection("CPU");
}

void AppDelegate::applicationDidFinishLaunching() {
    // The desktop's look and the icons' ink first, so neither windows nor trays see the wrong one.
    const QDBusConnection bus = options_.busAddress.isEmpty()
                                    ? QDBusConnection::sessionBus()
                                    : QDBusConnection::connectToBus(options_.busAddress, QStringLiteral("vantelo-ink"));
    scheme_ = new DesktopScheme(bus, options_.desktop ? *options_.desktop : DesktopScheme::Places::fromEnvironment(), this);
    appearance_ = new DesktopAppearance(*scheme_, this);
    model_->setAppearance();
    connect(appearance_, &DesktopAppearance::systemChanged, model_, &Model::systemAppearanceChanged);
    ink_ = new TrayInk(*scheme_, this);
    ink_->setChoice(model_->trayIcons());
    bar_.setInk(ink_->ink());
    connect(ink_, &TrayInk::changed, this, [this](const Ink& ink) { bar_.setInk(ink); });
    bar_.onBackdrop([this](std::optional<QColor> measured, std::optional<Tone> known) {
        if (ink_) ink_->setBackdrop(measured, known);
    });
    if (options_.presenter) {
        bar_.setPresenter(options_.presenter);
    } else {
        trayHost_ = new TrayHost(bar_, options_.busAddress, this);
        connect(trayHost_, &TrayHost::dashboardClosed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
    model_->start();
    // Queued, so the handler sees the Model with every value of the change in place.
    connect(model_, &Model::changed, this, &AppDelegate::updateItems, Qt::QueuedConnection);
    updateItems();
}

void AppDelegate::applicationWillTerminate() { model_->stop(); }

bool AppDelegate::applicationShouldHandleReopen() {
    if (bar_.presenter() && bar_.presenter()->reveal()) return true;
    if (!ordered_.empty()) {
        if (StatusItem* first = item(ordered_.front())) show(ordered_.front(), *first);
    }
    return true;
}

std::string AppDelegate::nameOf(const std::string& key) const {
    const SavedGauge* gauge = StatusTexts::gaugeNamed(key, model_->recipes());
    return gauge && !gauge->recipe.title.empty() ? gauge->recipe.title : key;
}

StatusItem* AppDelegate::item(const std::string& key) const {
    auto it = status_.find(key);
    return it == status_.end() ? nullptr : it->second;
}

void AppDelegate::updateItems() {
    if (ink_) ink_->setChoice(model_->trayIcons());
    const std::vector<std::string> order = StatusTexts::order(model_->pins(), model_->recipes());
    if (order != ordered_) {
        for (auto& [key, item] : status_) bar_.remove(*item);
        status_.clear();
        ordered_ = order;
        lastFigure_.clear();
        for (auto key = ordered_.rbegin(); key != ordered_.rend(); ++key) {
            StatusItem& created = bar_.create(*key);
            status_[*key] = &created;
            // Trays hear of new items once the whole change is made, name and all.
            created.setName(nameOf(*key));
        }
        if (anchor_ && !status_.count(*anchor_) && popover_) popover_->hide();
    }

    const std::optional<Reading> latest = model_->latest();
    const bool stale = model_->stale();
    for (auto& [key, item] : status_) {
        // A gauge's title may change with its file.
        item->setName(nameOf(key));
        if (key == "CPU") {
            updateCpu(*item, latest, stale);
        } else if (key == "Network") {
            updateNetwork(*item, latest, stale);
        } else {
            updatePlain(key, *item, latest, stale);
        }
    }
}

void AppDelegate::updateCpu(StatusItem& item, const std::optional<Reading>& latest, bool stale) {
    const std::string text = withStale(StatusTexts::cpuText(latest), stale);
    const std::string& style = model_->cpuMenuStyle();
    auto banks = options_.banks;
    if (!banks) banks = [](std::size_t count) { return ChipHardware::current().groups(count); };
    const std::vector<double> points = StatusTexts::cpuPoints(style, latest, model_->history(), banks);
    const std::string signature = text + style;
    if (signature != lastCPUText_ || points != lastCPU_ || !item.hasImage()) {
        lastCPUText_ = signature;
        lastCPU_ = points;
        const int cores = processorCount();
        item.setPicture([text, points, style, cores] { return StatusReadout::cpu(text, points, style, cores); },
                        TrayIcon::cpuReadout(StatusTexts::cpuText(latest), points, style, cores, stale), text);
    }
    item.setToolTip(StatusTexts::toolTip("CPU", StatusTexts::cpuText(latest), std::nullopt, stale));
    item.setAccessibleText(StatusTexts::accessibleText("CPU", text, std::nullopt));
}

void AppDelegate::updateNetwork(StatusItem& item, const std::optional<Reading>& latest, bool stale) {
    const StatusTexts::NetworkRates rates = StatusTexts::networkRates(latest);
    const std::string plain = rates.plain();
    const std::optional<std::string> symbol = latest ? networkSymbol(*latest) : std::nullopt;
    const std::string signature = plain + symbol.value_or("") + (stale ? "·" : "");
    if (signature != lastNetworkText_ || !item.hasImage()) {
        lastNetworkText_ = signature;
        const auto& history = model_->history();
        const auto down = recent(history, [](const Reading& r) { return r.rx; });
        const auto up = recent(history, [](const Reading& r) { return r.tx; });
        item.setPicture([rates, symbol, stale] { return StatusReadout::network(rates.down, rates.up, symbol, stale); },
                        TrayIcon::networkReadout(StatusTexts::compactRate(latest ? latest->rx : std::nullopt),
                                                 StatusTexts::compactRate(latest ? latest->tx : std::nullopt), down,
                                                 up, stale),
                        withStale("↓ " + rates.down + " ↑ " + rates.up, stale));
    }
    const std::optional<std::string> detail = latest ? StatusTexts::networkDetail(*latest) : std::nullopt;
    item.setToolTip(StatusTexts::toolTip("Network", "↓ " + rates.down + " ↑ " + rates.up, detail, stale));
    item.setAccessibleText(StatusTexts::accessibleText("Network", withStale(plain, stale), detail));
}

void AppDelegate::updatePlain(const std::string& key, StatusItem& item, const std::optional<Reading>& latest,
                              bool stale) {
    const std::string plain = StatusTexts::itemText(key, latest, model_->recipes());
    const std::string text = withStale(plain, stale);
    const std::optional<std::string> symbol = TrayIcon::symbolForKey(key);
    const SavedGauge* gauge = StatusTexts::gaugeNamed(key, model_->recipes());
    // Overview has no figure: its symbol is its icon.
    const bool figured = key == "Memory" || key == "Disk Space" || gauge;
    const std::string figureText = gauge ? StatusTexts::gaugeFigure(key, latest, model_->recipes()) : plain;
    std::string& last = lastFigure_[key];
    const std::string signature = figureText + (stale ? "·" : "");
    const bool needsSymbol = symbol && !item.hasImage();
    item.setTitle(text);
    std::optional<TemplateImage> square;
    if (figured && (last != signature || needsSymbol || !item.icon())) {
        last = signature;
        std::vector<std::optional<double>> values;
        if (gauge) values = recent(model_->history(), [&](const Reading& r) { return gauge->recipe.value(r); });
        const StatusTexts::Figure figure = StatusTexts::compactFigure(figureText);
        square = TrayIcon::figureReadout(figure.number, figure.unit, symbol, values, stale);
    } else if (!figured && !symbol && !item.icon()) {
        // A pin whose gauge has gone: an empty well, so the item still has a place to click.
        square = TrayIcon::gauge({});
    }
    // One drawing per change: the symbol (the wide picture) and the square together.
    if (needsSymbol) {
        item.setSymbol(*symbol, std::move(square));
    } else if (square) {
        item.setIcon(std::move(*square));
    }
    item.setToolTip(StatusTexts::toolTip(key, plain, std::nullopt, stale));
    item.setAccessibleText(StatusTexts::accessibleText(key, text, std::nullopt));
}

void AppDelegate::clicked(StatusItem& item, std::optional<QPoint> at) {
    const std::string& key = item.key();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!popoverVisible() && justClosed_ == key && now - closedAt_ < closingClickMs) {
        justClosed_.reset();
        return;
    }
    if (at) item.setLastClick(at);
    if (popoverVisible() && anchor_ == key) {
        popover_->hide();
        justClosed_.reset();
        return;
    }
    show(key, item);
}

QRect AppDelegate::anchorRect(const StatusItem& item) const {
    if (item.lastClick()) return QRect(*item.lastClick(), QSize(1, 1));
    if (bar_.presenter()) {
        if (auto rect = bar_.presenter()->geometry(item)) return *rect;
    }
    // Only X11 tells a program where the pointer is.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) return QRect(QCursor::pos(), QSize(1, 1));
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    return QRect(area.topRight(), QSize(1, 1));
}

void AppDelegate::show(const std::string& key, StatusItem& item) {
    InspectorPopup& popup = popover();
    if (popup.isVisible()) popup.hide();
    anchor_ = key;
    item.setHighlighted(true);

    const StatusTexts::Section section = StatusTexts::sectionFor(key, model_->recipes());
    model_->setView(section.view);
    model_->setSelection(std::nullopt);

    popup.setSection(section.view);
    const Finding finding = model_->finding();
    popup.setFinding(finding.title, finding.detail);
    // A fresh panel on every opening, so its own state starts at its defaults.
    auto* panel = new InspectorPanel(
        model_, InspectorPanel::Machine{processorCount(), InspectorPanel::Machine::current().memoryBytes});
    connect(panel, &InspectorPanel::settingsRequested, this, &AppDelegate::openSettings);
    connect(panel, &InspectorPanel::quitRequested, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    const TearOffHandle::Detach detach = [this](const Instrument& instrument, std::optional<QPoint> point) {
        instruments().show(instrument, point);
    };
    panel->host(InspectorPanel::Place::networkHandle, new TearOffHandle(Instrument::network(), detach));
    if (auto* chip = qobject_cast<ChipPlace*>(panel->hosted(InspectorPanel::Place::chipView)))
        chip->setHandle(new TearOffHandle(Instrument::chip(), detach));
    // A pinned gauge's item opens on that gauge's row.
    panel->setInitialWidget(section.gauge);
    panel->setDetach(detach);
    popup.setContent(panel);

    const QRect anchor = anchorRect(item);
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Beside the panel the icon sits in, found even when it reserves no space.
    const std::optional<QRect> strip = panelAt(anchor.center());
    popup.setGeometry(strip ? popupPlacement(anchor, popup.size(), area, *strip)
                            : popupPlacement(anchor, popup.size(), area));
    popup.show();
    popup.raise();
    popup.activateWindow();
}

void AppDelegate::popoverDidClose() {
    if (popoverVisible()) return;
    if (anchor_) {
        if (StatusItem* anchored = item(*anchor_)) anchored->setHighlighted(false);
        justClosed_ = anchor_;
        closedAt_ = QDateTime::currentMSecsSinceEpoch();
    }
    anchor_.reset();
}

void AppDelegate::openSettings() {
    if (popover_) popover_->hide();
    emit settingsRequested();
    SettingsWindow::open(*model_);
}

void AppDelegate::showMenu(StatusItem& item, std::optional<QPoint> at) {
    QMenu& menu = contextMenu();
    menu.clear();
    // The item's own entries: its "Show …" first.
    const std::string key = item.key();
    for (const MenuCommand& entry : menuCommands(item)) {
        if (!entry.command) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(entry.label);
        action->setShortcut(entry.shortcut);
        connect(action, &QAction::triggered, this, [this, key, which = *entry.command] {
            // The item may have gone with a change of pins while the menu was open.
            if (StatusItem* still = this->item(key)) perform(which, *still);
        });
    }
    menu.popup(at.value_or(QCursor::pos()));
}

int AppDelegate::processorCount() const {
    if (options_.processorCount > 0) return options_.processorCount;
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? int(online) : 1;
}

}  // namespace vantelo
