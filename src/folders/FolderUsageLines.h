#pragma once

#include <QLocale>
#include <QTimeZone>
#include <optional>
#include <string>
#include <vector>

#include "folders/FolderReport.h"
#include "folders/FolderScope.h"

namespace vantelo {

class FolderUsage;

// Everything the folder section of the inspector shows, worked out from the state of a
// FolderUsage, so the panel only lays it out.
struct FolderUsageLines {
    static constexpr const char* heading = "Largest folders";
    static constexpr const char* pickerLabel = "Folder scope";
    static constexpr const char* folderColumn = "Folder";
    static constexpr const char* allocatedColumn = "Allocated";
    static constexpr const char* help =
        "Allocated space in readable folders on this volume. Shared APFS blocks can appear in multiple cloned files.";

    std::string button;                      // "Cancel", "Scan" or "Rescan"
    bool pickerEnabled = true;               // not while a scan runs
    std::optional<std::string> placeholder;  // instead of a table when nothing is displayed
    std::vector<FolderSize> rows;            // the table, largest first
    std::optional<std::string> empty;        // "No readable folders found."
    std::optional<std::string> status;       // progress or when the report was made
    std::optional<std::string> skipped;      // "… unreadable entries skipped"
    std::optional<std::string> error;

    bool operator==(const FolderUsageLines&) const = default;

    static FolderUsageLines of(const FolderUsage& usage, const QLocale& locale = QLocale(),
                               const QTimeZone& zone = QTimeZone::systemTimeZone());
    static FolderUsageLines of(FolderScope scope, const std::optional<FolderScope>& running,
                               const std::optional<FolderReport>& partial, const std::optional<FolderReport>& displayed,
                               const std::optional<std::string>& error, const QLocale& locale, const QTimeZone& zone);
};

}  // namespace vantelo
