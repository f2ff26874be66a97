/*
 * Runs one folder scan at a time on a jthread and posts provisional and final reports back to this
 * object's thread through queued invocations. There they update state and emit changed(). A
 * generation counter bumped on each start lets receivePartial and complete drop messages from an
 * earlier scan. Finished reports are kept per root path and saved as JSON under cacheKey, and the
 * constructor reloads them.
 */
#include "folders/FolderUsage.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QSettings>

namespace vantelo {

namespace {

// The walk should not compete with the user: lowest CPU priority and idle-class I/O for this
// thread only (Linux applies both per thread).
void lowerThreadPriority() {
    pid_t thread = static_cast<pid_t>(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), 19);
#ifdef SYS_ioprio_set
    // The idle class sits in the bits above the shift, with priority level zero below them.
    constexpr int ioprioWhoProcess = 1;
    constexpr int ioprioClassIdle = 3;
    constexpr int ioprioClassShift = 13;
    ::syscall(SYS_ioprio_set, ioprioWhoProcess, thread, ioprioClassIdle << ioprioClassShift);
#endif
}

}  // namespace

FolderUsage::FolderUsage(QSettings& store, QObject* parent) : FolderUsage(store, Options{}, parent) {}

FolderUsage::FolderUsage(QSettings& store, Options options, QObject* parent)
    : QObject(parent), store_(store), options_(std::move(options)) {
    // An absent or undecodable cache leaves reports_ empty instead of failing construction.
    QByteArray data = store_.value(cacheKey).toByteArray();
    if (auto decoded = decodeFolderReports(std::string_view(data.constData(), static_cast<std::size_t>(data.size())))) {
        reports_ = std::move(*decoded);
    }
}

FolderUsage::~FolderUsage() {
    // The thread posts to this object; it must be gone before the object is.
    worker_.reset();
}

void FolderUsage::setScope(FolderScope scope) {
    scope_ = scope;
    error_.reset();
    emit changed();
}

std::string FolderUsage::rootKey(FolderScope scope) const { return options_.root(scope).string(); }

std::optional<FolderReport> FolderUsage::displayed() const {
    // A partial report shows only while the running scan is for the chosen scope; after a scope
    // switch mid-scan, that scope's stored report shows.
    if (running_ == scope_ && partial_) return partial_;
    if (auto it = reports_.find(rootKey(scope_)); it != reports_.end()) return it->second;
    return std::nullopt;
}

void FolderUsage::start() {
    // Does not queue a scan of a newly chosen scope; start has to be called again once the current
    // scan has ended.
    if (worker_) return;
    FolderScope target = scope_;
    error_.reset();
    partial_.reset();
    running_ = target;
    quint64 generation = ++generation_;
    worker_ = std::make_unique<std::jthread>(
        [this, generation, target, root = options_.root(target), hooks = options_.hooks](std::stop_token stop) {
            lowerThreadPriority();
            auto post = [this](auto call) { QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection); };
            std::optional<FolderReport> report;
            std::optional<std::string> message;
            try {
                report = FolderScanner::scan(
                    root,
                    [&](const FolderReport& provisional) {
                        post([this, generation, provisional] { receivePartial(generation, provisional); });
                    },
                    stop, hooks);
                // A scan that returns after a stop request yields no report, so the stored one is
                // kept.
                if (stop.stop_requested()) report.reset();
            } catch (const FolderScanCancelled&) {
            } catch (const std::system_error& failure) {
                message = failure.code().message();
            } catch (const std::exception& failure) {
                message = failure.what();
            }
            // This post also runs after cancellation or failure, so the main thread sees every
            // scan end and releases the worker.
            post([this, generation, report = std::move(report), target, message = std::move(message)] {
                complete(generation, report, target, message);
            });
        });
    emit changed();
}

void FolderUsage::cancel() {
    if (worker_) worker_->request_stop();
}

void FolderUsage::receivePartial(quint64 generation, FolderReport report) {
    if (generation != generation_ || !running_) return;
    partial_ = std::move(report);
    emit changed();
}

void FolderUsage::complete(quint64 generation, std::optional<FolderReport> report, FolderScope target,
                           std::optional<std::string> message) {
    // Once finish has reset worker_, a late completion is ignored.
    if (generation != generation_ || !worker_) return;
    finish(std::move(report), target, std::move(message));
}

void FolderUsage::finish(std::optional<FolderReport> report, FolderScope target, std::optional<std::string> message) {
    if (report) {
        reports_[rootKey(target)] = std::move(*report);
        store();
    }
    error_ = std::move(message);
    partial_.reset();
    running_.reset();
    // Resetting the jthread requests stop and joins it; when called from the thread's own final
    // post, the join waits only for that lambda to return.
    worker_.reset();
    emit changed();
}

void FolderUsage::store() {
    auto encoded = encodeFolderReports(reports_);
    // An encoding failure leaves the stored cache as it was.
    if (!encoded) return;
    store_.setValue(cacheKey, QByteArray(encoded->data(), static_cast<qsizetype>(encoded->size())));
    store_.sync();
}

}  // namespace vantelo
