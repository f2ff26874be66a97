#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <stop_token>
#include <string>

#include "base/Date.h"
#include "folders/FolderReport.h"

namespace vantelo {

// Thrown by a scan that saw its stop request; it carries no message for the user.
class FolderScanCancelled : public std::runtime_error {
public:
    FolderScanCancelled() : std::runtime_error("folder scan cancelled") {}
};

// The clocks and the pause of a scan, replaceable so tests neither wait nor depend on timing.
// They are called on the scanning thread.
struct ScanHooks {
    std::function<std::chrono::steady_clock::time_point()> monotonic = [] { return std::chrono::steady_clock::now(); };
    std::function<Date()> now = [] { return Date::now(); };
    // Pauses between batches; returns early once a stop is requested.
    std::function<void(std::chrono::milliseconds, std::stop_token)> sleep = &interruptibleSleep;

    static void interruptibleSleep(std::chrono::milliseconds duration, std::stop_token stop);
};

namespace FolderScanner {

inline constexpr std::size_t batchEntries = 512;
inline constexpr std::chrono::milliseconds batchTime{4};
inline constexpr std::chrono::milliseconds pause{45};
inline constexpr std::chrono::seconds progressInterval{1};

// Ranks the immediate folders of root by the allocated size of everything below them, on root's
// device only, counting a multiply-linked file once. Throws std::system_error when root cannot be
// walked and FolderScanCancelled when stop is requested; progress gets provisional reports.
FolderReport scan(const std::filesystem::path& root, const std::function<void(const FolderReport&)>& progress,
                  std::stop_token stop = {}, const ScanHooks& hooks = {});

}  // namespace FolderScanner

}  // namespace vantelo
