/*
 * Runs the recorder as a child process and keeps the main-thread state that the views draw from.
 * start prepares the folders, loads the gauges, restores recent readings from the journal,
 * launches the recorder and starts a 2 s watchdog. Readings arrive over a datagram socket pair:
 * the Receiver on the io_ thread drains it and queues each batch to catchUp, which merges the
 * batch and reads the journal again when a gap appears. The watchdog refreshes staleness and the
 * chip end, and relaunches a recorder that has ended. Every setter emits changed, and each
 * settings setter also writes its value through to the QSettings store.
 */
#include "model/Model.h"

#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSettings>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/Failure.h"
#include "base/Paths.h"
#include "gauges/GaugeFolder.h"
#include "gauges/Wishes.h"
#include "model/History.h"
#include "model/Journal.h"
#include "model/Receiver.h"
#include "record/RecorderLock.h"

namespace vantelo {

namespace {

// Watchdog period. Relaunching and staleness without new readings are checked only at this pace.
constexpr int watchdogIntervalMs = 2000;
// merge and watchdogTick both mark the model stale once the newest reading is at least this old;
// for example, a newest reading 7 behind the clock is stale.
constexpr double staleAfter = 6;
// watchdogTick recomputes the chip end only once the newest reading is this old; merge recomputes
// it on every batch.
constexpr double chipEndStepsAfter = 3;
// Minimum time since the last launch attempt before the watchdog tries again, so a recorder that
// keeps failing is retried only every few ticks.
constexpr double relaunchAfter = 4;
// A batch whose newest reading lies more than this beyond the previous newest triggers a journal
// restore, and restores are at most this frequent.
constexpr double catchupGap = 8;
// Settings and the folder report cache are a few kilobytes.
constexpr std::size_t settingsFileMaxBytes = 1024 * 1024;
// Requested for both ends of the pair, so datagrams can queue up while the receive thread is busy
// between drains.
constexpr int socketBufferBytes = 0x80000;

// The default recorder executable: the resolved binary behind /proc/self/exe, or Qt's application
// path when that link cannot be read.
std::filesystem::path ownExecutable() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return path;
    return QCoreApplication::applicationFilePath().toStdString();
}

}  // namespace

Model::Model(QObject* parent) : Model(Options{}, parent) {}

// Order matters: the settings store is secured before any QSettings exists, because a refused
// folder redirects QSettings to a temporary path.
Model::Model(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
    if (!options_.clock) options_.clock = &Date::now;
    if (options_.executable.empty()) options_.executable = ownExecutable();
    if (!options_.draftRecipe) {
        options_.draftRecipe = [](const std::string& wish, const std::string& provider, std::stop_token stop) {
            return Wishes::providerRecipe(wish, provider, ProviderSetup::current(), std::move(stop));
        };
    }
    // With a data root given, History and Gauges sit directly under it; the recorder resolves its
    // own root, so the two must agree.
    historyDirectory_ = options_.dataRoot.empty() ? Paths::history() : options_.dataRoot / "History";
    recipesDirectory_ = options_.dataRoot.empty() ? Paths::recipes() : options_.dataRoot / "Gauges";

    // QSettings reads its file whole with a blocking open and writes through links; a FIFO, a
    // device or a link there, or a folder others can write into, is dealt with first.
    bool refused = false;
    const std::vector<std::string> said = secureSettingsStore(settingsFileMaxBytes, &refused);
    for (const std::string& sentence : said) std::fprintf(stderr, "vantelo: %s\n", sentence.c_str());
    // On refusal, secureSettingsStore returns straight after pushing the refusal sentence, so the
    // last sentence is the reason.
    if (refused) issue_ = said.back();
    store_ = std::make_unique<QSettings>("Vantelo", "Vantelo");
    settings_ = Settings::load(*store_);

    io_.setObjectName("Vantelo.receive");
    // Created without a parent so it can move to io_; it is deleted on that thread in the
    // destructor.
    receiver_ = new Receiver([this](std::vector<Reading> batch) {
        // Runs on the receive thread; the model outlives it (the destructor stops the thread).
        QMetaObject::invokeMethod(
            this, [this, batch = std::move(batch)]() mutable { catchUp(std::move(batch)); }, Qt::QueuedConnection);
    });
    // Moved before the thread starts, so its socket notifier is created and fired on the receive
    // thread.
    receiver_->moveToThread(&io_);
    io_.start(QThread::LowPriority);
}

// The wish thread is joined first so it cannot touch the model mid-destruction. The receiver is
// deleted on its own thread, which closes the socket, before that thread quits. The recorder goes
// last: its destructor sends the termination request and waits up to about a second before killing
// it.
Model::~Model() {
    // Ends a provider tool still running; its result is dropped with this object's events.
    if (wishJob_.joinable()) {
        wishJob_.request_stop();
        wishJob_.join();
    }
    if (watchdog_) watchdog_->stop();
    Receiver* receiver = std::exchange(receiver_, nullptr);
    QMetaObject::invokeMethod(
        receiver, [receiver] { delete receiver; }, Qt::BlockingQueuedConnection);
    io_.quit();
    io_.wait();
    worker_.reset();
}

void Model::start() {
    // A folder failure skips reloadRecipes, which would read a gauge folder that is not there.
    if (auto failure = prepareDirectories()) {
        setIssue(*failure);
    } else {
        try {
            reloadRecipes();
        } catch (const Failure& failure) {
            setIssue(failure.errorDescription);
        }
    }
    setAppearance();
    // Only queues the journal read onto the receive thread; its readings are merged later,
    // possibly after the recorder's first batches.
    restore();
    launchWorker();
    watchdog_ = new QTimer(this);
    watchdog_->setInterval(watchdogIntervalMs);
    connect(watchdog_, &QTimer::timeout, this, &Model::watchdogTick);
    watchdog_->start();
}

// Created lazily. store_ is declared before folderUsage_, so the store outlives it.
FolderUsage& Model::folderUsage() {
    if (!folderUsage_) folderUsage_ = std::make_unique<FolderUsage>(*store_, options_.folderUsage);
    return *folderUsage_;
}

// Blocking, so the socket is closed on return. The recorder only receives SIGTERM; worker_ is
// kept, and a later running() or workerPid call reaps it.
void Model::stop() {
    if (watchdog_) {
        watchdog_->stop();
        watchdog_->deleteLater();
        watchdog_ = nullptr;
    }
    if (incoming_) {
        // Wait for the receive thread so the socket is closed when stop returns.
        Receiver* receiver = receiver_;
        QMetaObject::invokeMethod(
            receiver, [receiver] { receiver->cancel(); }, Qt::BlockingQueuedConnection);
        incoming_ = false;
    }
    if (worker_) worker_->terminate();
}

std::optional<std::string> Model::prepareDirectories() const {
    return Paths::prepareFolders(historyDirectory_, recipesDirectory_);
}

// Published properties.

void Model::setHistory(std::vector<Reading> history) {
    history_ = std::move(history);
    publish();
}

void Model::setCustomWish(CustomWish wish) {
    customWish_ = std::move(wish);
    publish();
}

void Model::setSelection(std::optional<Date> selection) {
    selection_ = selection;
    publish();
}

void Model::setView(std::string view) {
    view_ = std::move(view);
    publish();
}

void Model::setRecipes(std::vector<SavedGauge> recipes) {
    recipes_ = std::move(recipes);
    publish();
}

void Model::setIssue(std::optional<std::string> issue) {
    issue_ = std::move(issue);
    publish();
}

void Model::setStale(bool stale) {
    stale_ = stale;
    publish();
}

void Model::setChipEnd(std::optional<Date> chipEnd) {
    chipEnd_ = chipEnd;
    publish();
}

// Each settings setter updates settings_, writes the value and syncs the file at once, then emits
// changed.
void Model::setCpuMenuStyle(std::string style) {
    settings_.cpuMenuStyle = std::move(style);
    storeSetting(*store_, SettingKeys::cpuMenuStyle, settings_.cpuMenuStyle);
    publish();
}

void Model::setTrayIcons(std::string colour) {
    settings_.trayIcons = std::move(colour);
    storeSetting(*store_, SettingKeys::trayIcons, settings_.trayIcons);
    publish();
}

void Model::setPins(std::vector<std::string> pins) {
    settings_.pins = std::move(pins);
    storeSetting(*store_, SettingKeys::pins, settings_.pins);
    publish();
}

void Model::setPalette(std::string palette) {
    settings_.palette = std::move(palette);
    storeSetting(*store_, SettingKeys::palette, settings_.palette);
    publish();
}

void Model::setAppearance(std::string appearance) {
    settings_.appearance = std::move(appearance);
    storeSetting(*store_, SettingKeys::appearance, settings_.appearance);
    // Applied first, so views redrawn on the change already see it.
    setAppearance();
    publish();
}

void Model::setProvider(std::string provider) {
    settings_.provider = std::move(provider);
    storeSetting(*store_, SettingKeys::provider, settings_.provider);
    publish();
}

// Does nothing without an applyAppearance callback, as in a model made for tests.
void Model::setAppearance() {
    if (options_.applyAppearance) options_.applyAppearance(appearanceMode(settings_.appearance));
}

// Only "System" follows the desktop; explicit Light and Dark need no redraw.
void Model::systemAppearanceChanged() {
    if (appearanceMode(settings_.appearance) == AppearanceMode::system) publish();
}

// Works on a copy, so pinning an item already pinned, or unpinning one that is absent, writes and
// emits nothing. Unpinning a from [a, b, a] leaves [b].
void Model::setPinned(const std::string& item, bool pinned) {
    std::vector<std::string> pins = settings_.pins;
    if (pinned) {
        if (std::find(pins.begin(), pins.end(), item) != pins.end()) return;
        pins.push_back(item);
    } else {
        if (std::erase(pins, item) == 0) return;
    }
    setPins(std::move(pins));
}

// Derived values.

std::optional<Reading> Model::latest() const {
    if (history_.empty()) return std::nullopt;
    return history_.back();
}

std::optional<Reading> Model::selected() const {
    const Reading* reading = selectedReading(history_, selection_);
    if (!reading) return std::nullopt;
    return *reading;
}

// The context points into history_ and chipFinding_; the pointers are used only during this call.
Finding Model::finding() const {
    FindingContext context;
    context.selected = selectedReading(history_, selection_);
    context.latest = history_.empty() ? nullptr : &history_.back();
    context.stale = stale_;
    context.view = view_;
    context.selection = selection_;
    context.history = history_;
    context.chipFinding = chipFinding_ ? &*chipFinding_ : nullptr;
    return vantelo::finding(context);
}

// Not const: running() reaps a recorder that has ended.
std::optional<pid_t> Model::workerPid() {
    if (!worker_ || !worker_->running()) return std::nullopt;
    return worker_->pid();
}

// Gauges.

std::vector<std::string> Model::reloadRecipes() {
    // A Failure thrown while reading the folder leaves recipes_ unchanged. Valid gauges replace
    // the list even when some files are invalid, and an existing issue stays when nothing is
    // invalid.
    GaugeFolderListing listing = readGaugeFolder(recipesDirectory_);
    setRecipes(std::move(listing.gauges));
    if (auto text = invalidGaugesIssue(listing.invalidFiles)) setIssue(std::move(text));
    return std::move(listing.invalidFiles);
}

std::string Model::save(Recipe recipe, const std::string& pane, const std::optional<std::string>& id) {
    // The pane is set before validation, so it is checked too, and nothing reaches disk unless
    // both checks pass. Without an id a new one is made; with one, that gauge's file is
    // overwritten.
    recipe.pane = pane;
    recipe.validate();
    recipe.validateFile();
    std::string stored = id.value_or(newGaugeId());
    writeGaugeFile(recipesDirectory_, stored, recipe);
    reloadRecipes();
    return stored;
}

void Model::remove(const std::string& id) {
    removeGaugeFile(recipesDirectory_, id);
    // setPins runs even when the id was not pinned, so the pins are rewritten and changed is
    // emitted.
    std::vector<std::string> pins = settings_.pins;
    std::erase(pins, id);
    setPins(std::move(pins));
    reloadRecipes();
}

// Wishes.

void Model::requestWidget(const std::string& wish) {
    // Both flags guard: wishRunning_ stays set until the result's callback runs on the main
    // thread, even if customWish_ was changed meanwhile.
    if (customWish_.isAsking() || wishRunning_) return;
    const std::string provider = settings_.provider;
    const std::string pane = view_;
    setCustomWish(CustomWish::asking(provider));
    wishRunning_ = true;
    if (wishJob_.joinable()) wishJob_.join();  // the previous request has already handed back its result
    // The wish, provider and pane are copied when the request is made, so later changes to the
    // view or provider do not affect it. A Failure without a description yields an empty message.
    wishJob_ = std::jthread([this, wish, provider, pane, draft = options_.draftRecipe](std::stop_token stop) {
        CustomWish result;
        try {
            result = CustomWish::ready(draft(wish, provider, stop), pane);
        } catch (const Failure& failure) {
            result = CustomWish::failed(failure.errorDescription.value_or(""));
        } catch (const std::exception& error) {
            result = CustomWish::failed(error.what());
        }
        QMetaObject::invokeMethod(
            this,
            [this, result = std::move(result)]() mutable {
                wishRunning_ = false;
                setCustomWish(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

// Supervision.

void Model::cancelIncoming() {
    // Queued, not blocking: the socket closes later on the receive thread. The Receiver handles
    // its queue in order, so a listen queued afterwards runs after this cancel.
    if (!incoming_) return;
    Receiver* receiver = receiver_;
    QMetaObject::invokeMethod(
        receiver, [receiver] { receiver->cancel(); }, Qt::QueuedConnection);
    incoming_ = false;
}

void Model::launchWorker() {
    // Recorded before any early return, so refused or failed launches also wait relaunchAfter
    // before the watchdog retries.
    lastStart_ = options_.clock();
    cancelIncoming();
    // A recorder that would only refuse its data root, or find another recorder writing there,
    // is not started every few seconds to fail again: the reason is shown instead.
    std::optional<std::string> refusal = prepareDirectories();
    // The lock is checked only once the folders are ready.
    if (!refusal) refusal = RecorderLock::heldElsewhere(historyDirectory_.parent_path());
    recorderRefused_ = refusal.has_value();
    if (refusal) {
        setIssue(*refusal);
        return;
    }

    int pair[2];
    // Datagrams keep each reading whole. Close-on-exec keeps both ends out of the child, except
    // the copy made onto its standard output.
    if (::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, pair) != 0) {
        setIssue("Could not connect the recorder.");
        return;
    }
    const int receiving = pair[0], sending = pair[1];
    ::setsockopt(receiving, SOL_SOCKET, SO_RCVBUF, &socketBufferBytes, sizeof socketBufferBytes);
    ::setsockopt(sending, SOL_SOCKET, SO_SNDBUF, &socketBufferBytes, sizeof socketBufferBytes);

    // The Receiver takes ownership of the receiving end and closes it on cancel.
    Receiver* receiver = receiver_;
    QMetaObject::invokeMethod(
        receiver, [receiver, receiving] { receiver->listen(receiving); }, Qt::QueuedConnection);
    incoming_ = true;

    try {
        worker_ = RecorderProcess::launch(options_.executable, ::getpid(), sending);
    } catch (const Failure& failure) {
        ::close(sending);
        cancelIncoming();
        setIssue(failure.errorDescription);
        return;
    }
    // The child holds its own copy; ours would keep the channel open after the child dies.
    if (::close(sending) != 0) {
        int error = errno;
        cancelIncoming();
        setIssue(std::string("Could not hand the channel to the recorder: ") + std::strerror(error) + ".");
    }
}

void Model::merge(std::vector<Reading> batch) {
    // merge emits changed up to three times: after merging, then through setStale and setChipEnd.
    // The age is clamped at zero, so readings dated after the clock count as fresh.
    const Date now = options_.clock();
    mergeReadings(history_, std::move(batch), now);
    publish();
    if (history_.empty()) return;
    const Reading& latest = history_.back();
    const double age = std::max(0.0, now - latest.date);
    setStale(age >= staleAfter);
    setChipEnd(chipEndFor(latest.date, age));
    // Updated after setChipEnd has already emitted, so the new chip finding shows on the next
    // change.
    chipFinding_ = updatedChipFinding(history_, chipFinding_);
}

void Model::catchUp(std::vector<Reading> batch) {
    // With an empty history the previous newest is taken as the clock, so a batch only triggers a
    // restore if it lies far ahead of now. For example, with a previous newest of 100 and a batch
    // newest of 110, the gap of 10 exceeds 8, and the journal is reread if the last restore was
    // more than 8 ago.
    if (batch.empty()) return;
    const Date newest = batch.back().date;
    const Date previous = history_.empty() ? options_.clock() : history_.back().date;
    merge(std::move(batch));
    if (newest - previous > catchupGap && options_.clock() - lastCatchup_ > catchupGap) restore();
}

void Model::restore() {
    // Stamped when queued, not when the read finishes, which is what limits how often catchUp can
    // restore.
    lastCatchup_ = options_.clock();
    const Date now = lastCatchup_;
    const std::filesystem::path directory = historyDirectory_;
    QMetaObject::invokeMethod(
        receiver_,
        [this, directory, now] {
            // Runs on the receive thread, so the main thread never waits on disk; draining the
            // socket waits meanwhile. An empty read posts nothing back.
            auto readings = readRecentJournal(directory, now);
            if (readings.empty()) return;
            QMetaObject::invokeMethod(
                this,
                [this, readings = std::move(readings)]() mutable {
                    merge(std::move(readings));
                    // Decoding a quarter hour of journal leaves free pages inside the heap that
                    // malloc would keep until the next reading reused them.
                    ::malloc_trim(0);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void Model::watchdogTick() {
    const Date now = options_.clock();
    const Reading* latest = history_.empty() ? nullptr : &history_.back();
    // With no reading the age is 0, yet the model still counts as stale.
    const double age = latest ? now - latest->date : 0;
    if (latest && age >= chipEndStepsAfter) {
        Date end = chipEndFor(latest->date, age);
        // Only a changed end is assigned, so an idle tick emits nothing.
        if (end != chipEnd_) setChipEnd(end);
    }
    const bool stale = age >= staleAfter || !latest;
    if (stale != stale_) setStale(stale);
    // running() also reaps, so a recorder that has ended is noticed and replaced on this tick.
    if ((!worker_ || !worker_->running()) && now - lastStart_ > relaunchAfter) launchWorker();
}

}  // namespace vantelo
