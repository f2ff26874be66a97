#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/Model.h"
#include "probes/ChipHardware.h"
#include "ui/floating/InstrumentWindows.h"
#include "ui/tray/DesktopScheme.h"
#include "ui/tray/StatusBar.h"

class QMenu;

namespace vantelo {

class DesktopAppearance;
class InspectorPopup;
class StatusPresenter;
class TrayHost;
class TrayInk;

// Owns everything the application shows: the Model, one tray item per pinned key, the inspector
// popup and the context menu. Everything here runs on the main thread.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    struct Options {
        Model::Options model;
        // Where the items are shown; null means find a tray (or open the dashboard when there is none).
        StatusPresenter* presenter = nullptr;
        // Address of the bus the tray items are published on; empty means the session bus.
        QString busAddress;
        // The core banks for a number of cores; absent means the host's.
        std::function<std::vector<CoreBank>(std::size_t)> banks;
        // Logical processors; 0 means the host's.
        int processorCount = 0;
        // The floating panels' clock, charts and screens; the defaults are the desktop's.
        InstrumentWindows::Options floating;
        // Where the desktop keeps its look; absent means as the environment says.
        std::optional<DesktopScheme::Places> desktop;
    };

    explicit AppDelegate(QObject* parent = nullptr);
    explicit AppDelegate(Options options, QObject* parent = nullptr);
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    void applicationWillTerminate();
    // Another launch asked us to come forward: open the first item's inspector, or raise the
    // dashboard. Always true.
    bool applicationShouldHandleReopen();

    // A click on an item's icon; `at` is where the tray says it was.
    void clicked(StatusItem& item, std::optional<QPoint> at);
    // Opens the inspector for `key` next to `item`.
    void show(const std::string& key, StatusItem& item);
    void openSettings();
    void popoverDidClose();

    Model& model() { return *model_; }
    const StatusBar& statusBar() const { return bar_; }
    StatusBar& statusBar() { return bar_; }
    const std::vector<std::string>& ordered() const { return ordered_; }
    StatusItem* item(const std::string& key) const;
    // The popup and the context menu are made on first use: a tray that is never clicked keeps
    // no widgets. The menu holds the entries of the item it was last shown for.
    InspectorPopup& popover();
    bool popoverVisible() const;
    const std::optional<std::string>& anchor() const { return anchor_; }
    QMenu& contextMenu();
    // The floating instruments, made on first use.
    InstrumentWindows& instruments();
    // Opens the inspector on the CPU view at the chip finding's moment.
    void inspect();
    // The tray host chosen at launch; null when a presenter was given.
    TrayHost* trayHost() const { return trayHost_; }
    // The icons' colour and where it comes from; null before launch.
    TrayInk* trayInk() const { return ink_; }
    // The desktop's light or dark look; null before launch.
    DesktopScheme* desktopScheme() const { return scheme_; }

signals:
    // "Settings…" was chosen; the settings window listens here.
    void settingsRequested();

private:
    Options withAppearance(Options options);
    void updateItems();
    void updateCpu(StatusItem& item, const std::optional<Reading>& latest, bool stale);
    void updateNetwork(StatusItem& item, const std::optional<Reading>& latest, bool stale);
    void updatePlain(const std::string& key, StatusItem& item, const std::optional<Reading>& latest, bool stale);
    void showMenu(StatusItem& item, std::optional<QPoint> at);
    void perform(StatusBar::Command which, StatusItem& item);
    // What people call the item: a gauge's title, else its key.
    std::string nameOf(const std::string& key) const;
    QRect anchorRect(const StatusItem& item) const;
    int processorCount() const;

    Options options_;
    // Before the Model, which applies its appearance as it is made (to nothing, until launch).
    DesktopAppearance* appearance_ = nullptr;
    Model* model_;
    StatusBar bar_;
    std::map<std::string, StatusItem*> status_;
    std::vector<std::string> ordered_;
    std::unique_ptr<InspectorPopup> popover_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<InstrumentWindows> instruments_;
    std::optional<std::string> anchor_;
    std::vector<double> lastCPU_;
    std::string lastCPUText_;
    std::string lastNetworkText_;
    // Per Memory, Disk Space and gauge item: the figure last drawn into its icon.
    std::map<std::string, std::string> lastFigure_;
    TrayHost* trayHost_ = nullptr;
    DesktopScheme* scheme_ = nullptr;
    TrayInk* ink_ = nullptr;
    // A click on the anchored icon first closes the popup (it counts as a click outside), then
    // arrives here: remember which item was closed that way, and when.
    std::optional<std::string> justClosed_;
    qint64 closedAt_ = 0;
};

}  // namespace vantelo
