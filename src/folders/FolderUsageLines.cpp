/*
 * Turns the state of a folder scan (the selected scope, the scope being scanned, a partial report,
 * the displayed report and an error) into the finished texts and flags that the folder section
 * lays out. The FolderUsage overload only unpacks its getters into the field-by-field overload.
 * That overload picks the button label and whether the picker is enabled, then gives either a
 * placeholder or the table with its status and skipped lines. Counts are formatted with the
 * caller's locale and dates with the caller's zone.
 */
#include "folders/FolderUsageLines.h"

#include <QDateTime>

#include "folders/FolderUsage.h"

namespace vantelo {

namespace {

// Uses the locale's digit grouping, so in an English locale 12345 becomes "12,345".
std::string grouped(std::int64_t count, const QLocale& locale) {
    return locale.toString(static_cast<qlonglong>(count)).toStdString();
}

// An abbreviated date and a short time, in the user's language and zone.
std::string dateAndTime(Date date, const QLocale& locale, const QTimeZone& zone) {
    // Seconds become milliseconds before the cast, so a fractional part down to the millisecond is
    // kept before truncation.
    QDateTime when = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date.unixSeconds() * 1000.0), zone);
    return (locale.toString(when.date(), "MMM d, yyyy") + ", " +
            locale.toString(when.time(), locale.timeFormat(QLocale::ShortFormat)))
        .toStdString();
}

}  // namespace

FolderUsageLines FolderUsageLines::of(const FolderUsage& usage, const QLocale& locale, const QTimeZone& zone) {
    return of(usage.scope(), usage.running(), usage.partial(), usage.displayed(), usage.error(), locale, zone);
}

FolderUsageLines FolderUsageLines::of(FolderScope scope, const std::optional<FolderScope>& running,
                                      const std::optional<FolderReport>& partial,
                                      const std::optional<FolderReport>& displayed,
                                      const std::optional<std::string>& error, const QLocale& locale,
                                      const QTimeZone& zone) {
    FolderUsageLines lines;
    // A running scan decides first: while any scan runs the button cancels it, even when a report
    // is displayed.
    lines.button = running ? "Cancel" : displayed ? "Rescan" : "Scan";
    lines.pickerEnabled = !running;
    lines.error = error;
    // Without a report only the placeholder is set; rows, status and skipped stay empty.
    if (!displayed) {
        lines.placeholder = running ? "Scanning folder metadata…" : "Scan to rank the five largest immediate folders.";
        return lines;
    }
    lines.rows = displayed->largest;
    // The empty message waits for the scan to end, since a running scan may still add rows.
    if (displayed->largest.empty() && !running) lines.empty = "No readable folders found.";
    // The optional equals the scope only when it is engaged and the same, so a scan of another
    // scope keeps the "Last scanned" date.
    bool provisional = running == scope && partial;
    lines.status = provisional ? "Scanning · provisional · " + grouped(displayed->visited, locale) + " entries"
                               : "Last scanned " + dateAndTime(displayed->date, locale, zone);
    // Left unset at zero, so the line only appears when at least one entry was skipped.
    if (displayed->skipped >= 1) lines.skipped = grouped(displayed->skipped, locale) + " unreadable entries skipped";
    return lines;
}

}  // namespace vantelo
