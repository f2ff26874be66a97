#include <climits>
#include <nlohmann/json.hpp>
#include <ostream>
#include <system_error>

#include "cli/Commands.h"
#include "cli/TextTable.h"
#include "folders/FolderReportJson.h"
#include "folders/FolderScanner.h"
#include "folders/FolderScope.h"
#include "probes/Bytes.h"

namespace vantelo::cli {

namespace {

// A longer path than the kernel takes names no folder; what was typed is shown only that far.
std::string shownPath(const std::filesystem::path& path) { return shortened(path.string(), PATH_MAX); }

}  // namespace

std::filesystem::path folderTarget(const std::string& where) {
    if (where == "home") return root(FolderScope::home);
    if (where == "startup") return root(FolderScope::startup);
    if (auto scope = folderScopeFromRawValue(where)) return root(*scope);
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(where, ec);
    return ec ? std::filesystem::path(where) : path;
}

int folders(const std::string& target, bool json, bool fast, std::ostream& out, std::ostream& err) {
    const std::filesystem::path root = folderTarget(target);
    ScanHooks hooks;
    // The app pauses between batches so a scan never competes with the user; a terminal user who
    // asks for --fast is waiting for the answer.
    if (fast) hooks.sleep = [](std::chrono::milliseconds, std::stop_token) {};
    FolderReport report;
    try {
        report = FolderScanner::scan(root, [](const FolderReport&) {}, {}, hooks);
    } catch (const std::system_error& e) {
        complain(err, "cannot scan " + shownPath(root) + ": " + e.code().message());
        return exitFailure;
    } catch (const std::exception& e) {
        complain(err, "cannot scan " + shownPath(root) + ": " + e.what());
        return exitFailure;
    }
    if (json) {
        auto text = encodeFolderReports({{root.string(), report}});
        if (!text) {
            complain(err, "the report could not be written as JSON");
            return exitFailure;
        }
        out << *text << '\n';
        return 0;
    }
    out << "Largest folders of " << escapedControls(root.string()) << "\n\n";
    if (report.largest.empty()) {
        out << "No readable folders found.\n";
    } else {
        using A = TextTable::Align;
        TextTable table({{"ALLOCATED", A::right}, {"FOLDER", A::left}});
        for (const auto& folder : report.largest) table.add({bytes(static_cast<double>(folder.allocated)), folder.name});
        out << table.render();
    }
    out << "\n" << report.visited << " entries visited, " << report.skipped << " unreadable entries skipped\n";
    return 0;
}

}  // namespace vantelo::cli
