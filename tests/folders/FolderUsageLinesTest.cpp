#include <gtest/gtest.h>

#include "folders/FolderUsageLines.h"

namespace vantelo {
namespace {

TEST(FolderUsageLines, FollowTheStateOfTheScan) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QTimeZone utc = QTimeZone::utc();
    // 2026-12-12 14:05:00 UTC
    const Date made = Date::fromUnix(1797084300);
    const FolderReport finished{made, {{"usr", 5000000}, {"var", 4096}}, 1234567, 0};
    const FolderReport empty{made, {}, 1, 0};
    const FolderReport withSkips{made, {{"home", 1}}, 10, 2048};
    const FolderReport provisional{made, {{"usr", 100}}, 4321, 3};
    const auto startup = FolderScope::startup;
    const auto home = FolderScope::home;

    struct Case {
        const char* what;
        FolderScope scope;
        std::optional<FolderScope> running;
        std::optional<FolderReport> partial, displayed;
        std::optional<std::string> error;
        FolderUsageLines lines;
    };
    // clang-format off
    const Case cases[] = {
        {"never scanned", startup, {}, {}, {}, {},
         {.button = "Scan", .placeholder = "Scan to rank the five largest immediate folders."}},
        {"first scan, nothing yet", startup, startup, {}, {}, {},
         {.button = "Cancel", .pickerEnabled = false, .placeholder = "Scanning folder metadata…"}},
        {"finished", startup, {}, {}, finished, {},
         {.button = "Rescan", .rows = finished.largest, .status = "Last scanned Dec 12, 2026, 2:05 PM"}},
        {"empty root", home, {}, {}, empty, {},
         {.button = "Rescan", .empty = "No readable folders found.", .status = "Last scanned Dec 12, 2026, 2:05 PM"}},
        {"provisional", startup, startup, provisional, provisional, {},
         {.button = "Cancel", .pickerEnabled = false, .rows = provisional.largest,
          .status = "Scanning · provisional · 4,321 entries", .skipped = "3 unreadable entries skipped"}},
        {"rescan still showing the last report", startup, startup, {}, finished, {},
         {.button = "Cancel", .pickerEnabled = false, .rows = finished.largest,
          .status = "Last scanned Dec 12, 2026, 2:05 PM"}},
        {"failed with skips", home, {}, {}, withSkips, "Permission denied",
         {.button = "Rescan", .rows = withSkips.largest, .status = "Last scanned Dec 12, 2026, 2:05 PM",
          .skipped = "2,048 unreadable entries skipped", .error = "Permission denied"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        auto lines = FolderUsageLines::of(c.scope, c.running, c.partial, c.displayed, c.error, english, utc);
        EXPECT_EQ(lines.button, c.lines.button) << c.what;
        EXPECT_EQ(lines.pickerEnabled, c.lines.pickerEnabled) << c.what;
        EXPECT_EQ(lines.placeholder, c.lines.placeholder) << c.what;
        EXPECT_EQ(lines.rows, c.lines.rows) << c.what;
        EXPECT_EQ(lines.empty, c.lines.empty) << c.what;
        EXPECT_EQ(lines.status, c.lines.status) << c.what;
        EXPECT_EQ(lines.skipped, c.lines.skipped) << c.what;
        EXPECT_EQ(lines.error, c.lines.error) << c.what;
    }
}

}  // namespace
}  // namespace vantelo
