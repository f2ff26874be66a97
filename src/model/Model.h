#pragma once

#include <QObject>
#include <QThread>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "findings/ChipFinding.h"
#include "findings/Finding.h"
#include "folders/FolderUsage.h"
#include "gauges/CustomWish.h"
#include "gauges/SavedGauge.h"
#include "model/RecorderProcess.h"
#include "model/Settings.h"
#include "record/Reading.h"

class QSettings;
class QTimer;

namespace vantelo {

class Receiver;

// The application's one observable state: it runs the recorder, keeps fifteen minutes of its
// readings, holds the gauges and the settings. Everything here belongs to the main thread;
// `changed` is emitted on every assignment of a published property, equal or not.
class Model : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::function<Date()> clock = &Date::now;
        // The executable started with --sampler; empty means our own.
        std::filesystem::path executable;
        // Holds "History" and "Gauges"; empty means the shared data root. The recorder resolves
        // its own root, so it must agree with this one.
        std::filesystem::path dataRoot;
        // Applies the appearance to the user interface; the model itself has none.
        std::function<void(AppearanceMode)> applyAppearance;
        // Drafts a recipe from a wish off the main thread; empty means the user's provider tool.
        std::function<Recipe(const std::string& wish, const std::string& provider, std::stop_token)> draftRecipe;
        // The folder ranking's roots and scan clocks; the defaults walk the real folders.
        FolderUsage::Options folderUsage;
    };

    explicit Model(QObject* parent = nullptr);
    explicit Model(Options options, QObject* parent = nullptr);
    ~Model() override;

    void start();
    void stop();

    // Published.
    const CustomWish& customWish() const { return customWish_; }
    const std::vector<Reading>& history() const { return history_; }
    std::optional<Date> selection() const { return selection_; }
    const std::string& view() const { return view_; }
    const std::vector<SavedGauge>& recipes() const { return recipes_; }
    const std::optional<std::string>& issue() const { return issue_; }
    bool stale() const { return stale_; }
    // The last launch was not attempted: the data root is refused or another recorder writes
    // there (the reason is the issue). Readings are then not to be waited for.
    bool recorderRefused() const { return recorderRefused_; }
    std::optional<Date> chipEnd() const { return chipEnd_; }
    const std::string& cpuMenuStyle() const { return settings_.cpuMenuStyle; }
    const std::string& trayIcons() const { return settings_.trayIcons; }
    const std::vector<std::string>& pins() const { return settings_.pins; }
    const std::string& palette() const { return settings_.palette; }
    const std::string& appearance() const { return settings_.appearance; }
    const std::string& provider() const { return settings_.provider; }

    void setCustomWish(CustomWish wish);
    void setSelection(std::optional<Date> selection);
    void setView(std::string view);
    void setIssue(std::optional<std::string> issue);
    // The five settings are written through to the store at once.
    void setCpuMenuStyle(std::string style);
    void setTrayIcons(std::string colour);
    void setPins(std::vector<std::string> pins);
    void setPalette(std::string palette);
    void setAppearance(std::string appearance);
    void setProvider(std::string provider);

    // Derived.
    std::optional<Reading> latest() const;
    std::optional<Reading> selected() const;
    const std::optional<ChipFinding>& chipFinding() const { return chipFinding_; }
    // The title and detail that head the inspector for the current view and selected reading.
    Finding finding() const;

    // The folder ranking, made on first use with the settings store for its cache and kept for the
    // model's life, so a scan outlives the panel that started it.
    FolderUsage& folderUsage();

    // Applies the appearance setting.
    void setAppearance();
    // The desktop's own light or dark look changed: under "System" every view redraws.
    void systemAppearanceChanged();
    // Adds an item's name or gauge id at the end of the pins, or removes every occurrence.
    void setPinned(const std::string& item, bool pinned);

    // Gauges; each throws Failure. A reload returns the names of the files it found invalid.
    std::vector<std::string> reloadRecipes();
    std::string save(Recipe recipe, const std::string& pane, const std::optional<std::string>& id = std::nullopt);
    void remove(const std::string& id);

    // Sends the wish to the provider in the background; ignored while a request is under way.
    void requestWidget(const std::string& wish);

    // The supervision steps, public so they can be driven one at a time.
    void launchWorker();
    void merge(std::vector<Reading> batch);
    void restore();
    void catchUp(std::vector<Reading> batch);
    void watchdogTick();

    // The running recorder's pid, if any. Reaps a recorder that has ended.
    std::optional<pid_t> workerPid();

    const std::filesystem::path& historyDirectory() const { return historyDirectory_; }
    const std::filesystem::path& recipesDirectory() const { return recipesDirectory_; }

signals:
    void changed();

private:
    void setHistory(std::vector<Reading> history);
    void setRecipes(std::vector<SavedGauge> recipes);
    void setStale(bool stale);
    void setChipEnd(std::optional<Date> chipEnd);
    void publish() { emit changed(); }
    void cancelIncoming();
    std::optional<std::string> prepareDirectories() const;

    Options options_;
    std::filesystem::path historyDirectory_;
    std::filesystem::path recipesDirectory_;

    CustomWish customWish_;
    std::vector<Reading> history_;
    std::optional<Date> selection_;
    std::string view_ = "CPU";
    std::vector<SavedGauge> recipes_;
    std::optional<std::string> issue_;
    bool recorderRefused_ = false;
    bool stale_ = true;
    std::optional<Date> chipEnd_;
    Settings settings_;

    std::optional<ChipFinding> chipFinding_;
    std::optional<RecorderProcess> worker_;
    bool incoming_ = false;
    QTimer* watchdog_ = nullptr;
    Date lastStart_{-1e300};
    Date lastCatchup_{-1e300};
    QThread io_;
    Receiver* receiver_ = nullptr;
    std::unique_ptr<QSettings> store_;
    // After the store: it reads and writes its cache there until its scan has been joined.
    std::unique_ptr<FolderUsage> folderUsage_;
    // The running provider request; a stop request ends its tool.
    std::jthread wishJob_;
    bool wishRunning_ = false;
};

}  // namespace vantelo
