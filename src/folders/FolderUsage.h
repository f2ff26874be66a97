#pragma once

#include <QObject>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "folders/FolderReport.h"
#include "folders/FolderReportJson.h"
#include "folders/FolderScanner.h"
#include "folders/FolderScope.h"

class QSettings;

namespace vantelo {

// The ranking of the largest folders per scope: one scan at a time on a low-priority thread,
// provisional reports while it runs, and each scope's last finished report kept in the settings
// store. Lives on the main thread; every change is published through changed().
class FolderUsage : public QObject {
    Q_OBJECT
public:
    static constexpr const char* cacheKey = "allocatedFolderReports.v1";

    struct Options {
        std::function<std::filesystem::path(FolderScope)> root = [](FolderScope scope) { return vantelo::root(scope); };
        ScanHooks hooks;  // called on the scanning thread
    };

    // Reads the cache from store, which must outlive this object.
    explicit FolderUsage(QSettings& store, QObject* parent = nullptr);
    FolderUsage(QSettings& store, Options options, QObject* parent = nullptr);
    // Stops a running scan and waits for its thread; its results are dropped.
    ~FolderUsage() override;

    FolderScope scope() const { return scope_; }
    // The picker's choice; also clears the last error.
    void setScope(FolderScope scope);

    const std::optional<FolderScope>& running() const { return running_; }
    const std::optional<FolderReport>& partial() const { return partial_; }
    const std::optional<std::string>& error() const { return error_; }
    const FolderReports& reports() const { return reports_; }

    // The provisional report of a scan of the chosen scope, else that scope's last finished one.
    std::optional<FolderReport> displayed() const;

    // Scans the chosen scope unless a scan is already running.
    void start();
    // Asks the running scan to stop; it ends within one batch and pause, keeping the previous report.
    void cancel();
    // Ends a scan: stores a finished report under target's root and sets the error to message.
    void finish(std::optional<FolderReport> report, FolderScope target, std::optional<std::string> message);

signals:
    void changed();

private:
    void receivePartial(quint64 generation, FolderReport report);
    void complete(quint64 generation, std::optional<FolderReport> report, FolderScope target,
                  std::optional<std::string> message);
    std::string rootKey(FolderScope scope) const;
    void store();

    QSettings& store_;
    Options options_;
    FolderScope scope_ = FolderScope::startup;
    std::optional<FolderScope> running_;
    std::optional<FolderReport> partial_;
    std::optional<std::string> error_;
    FolderReports reports_;
    std::unique_ptr<std::jthread> worker_;
    quint64 generation_ = 0;  // tells a finished scan's late messages from the current one's
};

}  // namespace vantelo
