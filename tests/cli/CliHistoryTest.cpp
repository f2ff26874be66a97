// vantelo-cli history against fixture data directories.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/CliRun.h"
#include "record/JournalFiles.h"
#include "record/ReadingJson.h"

namespace vantelo {
namespace {

using test::runCli;
using test::TempDir;

// A data directory whose journal holds one reading every 2 s for `count` readings ending a few
// seconds ago, each with its own CPU and top process so lines can be told apart.
class JournalFixture : public testing::Test {
protected:
    // The journal is the History folder of the data directory.
    std::filesystem::path history() const { return data / "History"; }
    // Passed to each run so the CLI reads this fixture's data directory rather than the user's.
    std::string env() const { return "VANTELO_DATA_DIRECTORY=" + data.path().string(); }

    // Reading i lies 2*i seconds before last, so i = 0 is newest; CPU 10+i and a top process
    // workeri at 5+i % above idle's 1 % make each line identifiable, e.g. i = 3 gives 13 % and
    // worker3 at 8 %.
    Reading reading(int i) const {
        Reading r;
        r.date = last + -2.0 * i;
        r.cpu = 10 + i;
        r.memory = 2e9;
        r.swap = 0;
        r.cores = {1, 2};
        r.processCPU = {{"worker" + std::to_string(i), 5.0 + i}, {"idle", 1}};
        // Disk write is left unset, which the table shows as a dash and CSV as an empty field.
        r.diskRead = 1000;
        r.rx = 2500;
        r.tx = 10;
        return r;
    }

    // Appends through the recorder's own writer, newest last; returns the lines.
    std::vector<std::string> writeReadings(int count) {
        std::vector<std::string> lines;
        // Counting down from count-1 appends oldest first, so journal order is date order and the
        // returned lines are what --json should print.
        for (int i = count - 1; i >= 0; --i) {
            const Reading r = reading(i);
            lines.push_back(*encodeReading(r));
            // appendJournalLine yields nothing on success; a failure is recorded without stopping
            // the loop.
            EXPECT_FALSE(appendJournalLine(history(), r.date, lines.back()));
        }
        return lines;
    }

    void appendRaw(Date date, const std::string& text) {
        // Appends straight to the plain file of the date's hour, bypassing the encoder, so corrupt
        // or foreign text can be planted; an empty text still creates the file.
        std::ofstream(history() / journalFileName(hourIndex(date)), std::ios::app | std::ios::binary) << text;
    }

    TempDir data;
    // Recent, and away from an hour boundary's exact instant so the file split is incidental.
    const Date last = Date::now() + -5.0;
};

TEST_F(JournalFixture, JsonPrintsTheLinesAsTheyStandSkippingCorruptOnes) {
    std::filesystem::create_directories(history());
    auto lines = writeReadings(3);
    // Valid JSON that is not a reading and text that is not JSON must both be skipped without a
    // word on standard error.
    appendRaw(last, "{\"date\":12,\"not\":\"a reading\"}\n");
    appendRaw(last, "this is not json\n");
    // A member order the recorder never writes still decodes, so it is printed unchanged.
    nlohmann::json reordered = nlohmann::json::parse(*encodeReading(reading(0)));
    reordered["date"] = (last + 1.0).sinceReference;
    const std::string foreign = reordered.dump();
    appendRaw(last, foreign + "\n");
    appendRaw(last, lines.front().substr(0, 40));  // a half-written last line

    // The 40-byte fragment has no newline and is dropped, so the output is the three readings and
    // then the foreign line, each byte for byte as stored.
    auto result = runCli({"history", "--since", "10m", "--json"}, {env()});
    ASSERT_EQ(result.status, 0) << result.err;
    lines.push_back(foreign);
    EXPECT_EQ(result.lines(), lines);
    EXPECT_EQ(result.err, "");
}

TEST_F(JournalFixture, HumanLinesShowTheFormattedColumnsOfEachReading) {
    std::filesystem::create_directories(history());
    writeReadings(2);
    // An unfinished JSON line among the readings adds no row.
    appendRaw(last, "{\"date\":\n");
    auto result = runCli({"history", "--since", "5m"}, {env()});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto lines = result.lines();
    ASSERT_EQ(lines.size(), 3u) << result.out;  // heading, two readings
    // Rows are printed as they are read, in columns as wide as their widest usual figures.
    EXPECT_EQ(
        lines[0],
        "DATE        TIME         CPU   MEMORY     SWAP       READ      WRITE       DOWN         UP  TOP PROCESS");
    // The first 20 characters are the date and time, which depend on when the test runs; the rest
    // is reading 0: 10 % CPU, 2e9 bytes as 2.0 GB, 1000 and 2500 B/s as 1.00 and 2.50 KB/s, and
    // the unset write as a dash.
    EXPECT_EQ(lines[2].substr(20),
              "   10.0%   2.0 GB      0 B  1.00 KB/s          \u2014  2.50 KB/s     10 B/s  worker0 5.0%");
    // Row 1 is the older reading 1, so rows run oldest first.
    EXPECT_NE(lines[1].find("11.0%"), std::string::npos);
    EXPECT_NE(lines[1].find("worker1 6.0%"), std::string::npos);
}

// Across midnight every line is still a row: the day is a column of its own, never a line between rows.
TEST_F(JournalFixture, HumanLinesAcrossMidnightCarryTheirDateInEveryRow) {
    std::filesystem::create_directories(history());
    const Date midnight = Date::fromUnix(1797033600);  // 2026-12-12 00:00:00 UTC
    // Two readings on each side of midnight, 2 s apart.
    for (double offset : {-4.0, -2.0, 0.0, 2.0}) {
        Reading r = reading(0);
        r.date = midnight + offset;
        ASSERT_FALSE(appendJournalLine(history(), r.date, *encodeReading(r)));
    }
    // Bounds an hour either side of midnight take in all four readings, so the output is the
    // heading plus four rows.
    auto result = runCli({"history", "--since", "2026-12-11 23:00", "--until", "2026-12-12 01:00"}, {env()});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto lines = result.lines();
    ASSERT_EQ(lines.size(), 5u) << result.out;
    const char* expected[] = {"2026-12-11  23:59:56", "2026-12-11  23:59:58", "2026-12-12  00:00:00",
                              "2026-12-12  00:00:02"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i + 1].substr(0, 20), expected[i]) << lines[i + 1];
        EXPECT_EQ(lines[i + 1].substr(20),
                  "   10.0%   2.0 GB      0 B  1.00 KB/s          \u2014  2.50 KB/s     10 B/s  worker0 5.0%");
    }
}

TEST_F(JournalFixture, SinceAndUntilBoundThePeriod) {
    std::filesystem::create_directories(history());
    // Thirty readings 2 s apart span 58 s, the newest at last.
    auto lines = writeReadings(30);  // one minute
    auto result = runCli({"history", "--since", "21s", "--json"}, {env()});
    ASSERT_EQ(result.status, 0) << result.err;
    // 21 s back from a moment at least 5 s after the newest reading reaches at most 8 readings.
    const auto recent = result.lines();
    ASSERT_FALSE(recent.empty());
    ASSERT_LE(recent.size(), 9u);
    EXPECT_EQ(recent.back(), lines.back());
    // recent must equal the tail of the written lines, so nothing inside the period is skipped or
    // reordered.
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(recent.size()), lines.end()), recent);

    // --until with a full date and time in the local zone (UTC here).
    const Reading middle = reading(10);
    // Reading 10 lies 20 s before last; its time, printed to whole seconds, becomes the --until
    // bound.
    std::time_t t = static_cast<std::time_t>(middle.date.unixSeconds());
    std::tm utc{};
    gmtime_r(&t, &utc);
    char until[32];
    std::strftime(until, sizeof until, "%Y-%m-%d %H:%M:%S", &utc);
    result = runCli({"history", "--since", "1h", "--until", until, "--json"}, {env()});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto early = result.lines();
    ASSERT_FALSE(early.empty());
    // Every reading is within the last hour, so the oldest written line still leads.
    EXPECT_EQ(early.front(), lines.front());
    for (const auto& line : early)
        EXPECT_LE(decodeReading(line)->date.unixSeconds(), std::floor(middle.date.unixSeconds()) + 1);
    // Fewer lines than were written shows --until cut off the newer ones.
    EXPECT_LT(early.size(), lines.size());
}

TEST_F(JournalFixture, SinceAndUntilTakeTheSameForms) {
    std::filesystem::create_directories(history());
    auto lines = writeReadings(3);
    for (const auto& [since, until] : std::vector<std::pair<std::string, std::string>>{
             {"yesterday", "now"}, {"1h", "1s"}, {"2001-01-01", "2001-01-02"}, {"yesterday", "2999-01-01 00:00"}}) {
        auto result = runCli({"history", "--since", since, "--until", until, "--json"}, {env()});
        ASSERT_EQ(result.status, 0) << since << " " << until << ": " << result.err;
        EXPECT_EQ(result.lines(), since == "2001-01-01" ? std::vector<std::string>{} : lines) << since << " " << until;
    }
}

// RFC 4180 read back independently of the writer: records of fields, quoted ones with doubled quotes.
std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
    // Fields end at commas and records at CR LF; inside quotes, commas and line breaks are
    // literal.
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A doubled quote inside quotes is one literal quote; i is advanced past the second.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += text[++i];
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            record.push_back(std::exchange(field, {}));
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            record.push_back(std::exchange(field, {}));
            records.push_back(std::exchange(record, {}));
        } else {
            field += c;
        }
    }
    // Leftover field or record text means the output did not end with CR LF, and an open quote
    // means it ended inside a field.
    EXPECT_TRUE(field.empty() && record.empty() && !quoted) << "unterminated record";
    return records;
}

TEST_F(JournalFixture, CsvHasAHeaderAndOneRecordOfPlainNumbersPerReading) {
    std::filesystem::create_directories(history());
    writeReadings(2);
    // A third reading one second after last, whose process name holds a quote, a comma and a line
    // feed, and which has no disk read.
    Reading odd = reading(0);
    odd.date = last + 1.0;
    odd.processCPU = {{"say \"hi\", then\nleave", 50.25}};
    odd.diskRead.reset();
    ASSERT_FALSE(appendJournalLine(history(), odd.date, *encodeReading(odd)));

    auto result = runCli({"history", "--since", "10m", "--csv"}, {env()});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto records = parseCsv(result.out);
    // Header plus three readings oldest first: records[1] is reading 1, records[2] reading 0,
    // records[3] the odd one.
    ASSERT_EQ(records.size(), 4u) << result.out;
    const std::vector<std::string> header{"date",
                                          "time",
                                          "cpu_percent",
                                          "memory_bytes",
                                          "swap_bytes",
                                          "disk_read_bytes_per_s",
                                          "disk_write_bytes_per_s",
                                          "down_bytes_per_s",
                                          "up_bytes_per_s",
                                          "top_process",
                                          "top_process_cpu_percent"};
    EXPECT_EQ(records[0], header);
    for (const auto& record : records) EXPECT_EQ(record.size(), header.size());
    // Numbers are plain, without units or trailing zeros: 10 % is 10, 2 GB is 2000000000, 5.0 % is
    // 5, and the unset write is empty.
    EXPECT_EQ(std::vector<std::string>(records[2].begin() + 2, records[2].end()),
              (std::vector<std::string>{"10", "2000000000", "0", "1000", "", "2500", "10", "worker0", "5"}));
    EXPECT_EQ(records[1][2], "11");
    EXPECT_EQ(records[3][5], "");  // not measured is not zero
    // The line feed is a control character, shown escaped like in a table; the quote and comma survive.
    EXPECT_EQ(records[3][9], "say \"hi\", then\\x0Aleave");
    // A fraction is kept where there is one.
    EXPECT_EQ(records[3][10], "50.25");
    // The date and the time as the table's columns show them.
    std::time_t t = static_cast<std::time_t>(std::floor(odd.date.unixSeconds()));
    std::tm utc{};
    gmtime_r(&t, &utc);
    char date[16], time[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &utc);
    std::strftime(time, sizeof time, "%H:%M:%S", &utc);
    EXPECT_EQ(records[3][0], date);
    EXPECT_EQ(records[3][1], time);
}

// Process names are chosen by whoever runs the process: none may run as a spreadsheet formula
// or reach the terminal as an escape sequence, in any output format.
TEST_F(JournalFixture, HostileProcessNamesReachNoSpreadsheetOrTerminalRaw) {
    std::filesystem::create_directories(history());
    Reading r = reading(0);
    // One name begins with = as a spreadsheet formula does; the other is built from terminal
    // escape sequences with ESC and BEL bytes.
    r.processCPU = {{"=1+1+cmd|' /C calc'!A0", 90}, {"\x1b]0;owned\x07\x1b[2J", 80}};
    r.processes = {{7, "\x1b]0;owned\x07\x1b[2J", 80, 1e6}};
    ASSERT_FALSE(appendJournalLine(history(), r.date, *encodeReading(r)));

    auto csv = runCli({"history", "--since", "10m", "--csv"}, {env()});
    ASSERT_EQ(csv.status, 0) << csv.err;
    const auto records = parseCsv(csv.out);
    ASSERT_EQ(records.size(), 2u) << csv.out;
    // A leading = gets a single quote prefix, which spreadsheets read as text, and the rest of the
    // name is kept.
    EXPECT_EQ(records[1][9], "'=1+1+cmd|' /C calc'!A0");

    // Neither ESC nor BEL may reach the output raw in any machine format, nor in the table below.
    for (const char* format : {"--csv", "--openmetrics", "--json"}) {
        auto result = runCli({"history", "--since", "10m", format}, {env()});
        ASSERT_EQ(result.status, 0) << format << ": " << result.err;
        EXPECT_EQ(result.out.find_first_of("\x1b\x07"), std::string::npos) << format << ": " << result.out;
    }
    auto table = runCli({"history", "--since", "10m"}, {env()});
    EXPECT_EQ(table.out.find_first_of("\x1b\x07"), std::string::npos) << table.out;
    auto openMetrics = runCli({"history", "--since", "10m", "--openmetrics"}, {env()});
    // The control bytes are first written as \x1B and \x07, then the backslash is doubled again
    // for the OpenMetrics label value, so two backslashes precede each x.
    EXPECT_NE(openMetrics.out.find("\\\\x1B]0;owned\\\\x07"), std::string::npos) << openMetrics.out;
}

TEST_F(JournalFixture, TopRanksProcessesByTheirCpuOverThePeriod) {
    std::filesystem::create_directories(history());
    writeReadings(4);  // worker0..3 at 5..8 % once each, idle at 1 % in all four
    auto result = runCli({"history", "--since", "10m", "--top", "2"}, {env()});
    ASSERT_EQ(result.status, 0) << result.err;
    // CPU is a mean over all four readings, counting zero where a process is absent: worker3's 8 %
    // once gives 2.0 %, worker2's 7 % once gives 1.75 %, shown as 1.8 %; PEAK is the highest value
    // and READINGS the readings it appeared in.
    EXPECT_EQ(result.out,
              " CPU  PEAK  READINGS  PROCESS\n"
              "2.0%  8.0%         1  worker3\n"
              "1.8%  7.0%         1  worker2\n");

    // With --top 1 and --json the leader is a single object with its mean and peak.
    result = runCli({"history", "--since", "10m", "--top", "1", "--json"}, {env()});
    ASSERT_EQ(result.status, 0) << result.err;
    auto top = nlohmann::json::parse(result.out);
    EXPECT_EQ(top["name"], "worker3");
    EXPECT_DOUBLE_EQ(top["cpu"].get<double>(), 2.0);
    EXPECT_DOUBLE_EQ(top["peak"].get<double>(), 8.0);
}

// Four Readings: the oldest from before per-process disk traffic, then dd writing 1.5 GB/s once and
// tar reading, and what no readable process explains.
TEST_F(JournalFixture, TopRanksDiskTrafficToo) {
    std::filesystem::create_directories(history());
    for (int i = 3; i >= 0; --i) {
        Reading r = reading(i);
        // Reading 3 carries no per-process disk data; readings 2 to 0 carry it, reading 0 with an
        // empty list and nulls.
        if (i == 2) r.processDisk = ProcessDisk{{{"dd", 0, 1.5e9}, {"tar", 3e6, 0}}, 0.0, 3e6, 2};
        if (i == 1) r.processDisk = ProcessDisk{{{"tar", 6e6, 0}}, 0.0, 0.0, 2};
        if (i == 0) r.processDisk = ProcessDisk{{}, std::nullopt, std::nullopt, 2};
        EXPECT_FALSE(appendJournalLine(history(), r.date, *encodeReading(r)));
    }
    // Disk means divide by the three readings carrying disk data: dd's 1.5e9 once gives 5e8, shown
    // as 500 MB/s, tar's 3e6 and 6e6 give 3e6, and the 3e6 in reading 2's third field gives the
    // 1.00 MB/s of the last row.
    auto result = runCli({"history", "--since", "10m", "--top", "2"}, {env()});
    ASSERT_EQ(result.status, 0) << result.err;
    // Means over the three Readings that measured it.
    EXPECT_EQ(result.out,
              " CPU  PEAK  READINGS  PROCESS\n"
              "2.0%  8.0%         1  worker3\n"
              "1.8%  7.0%         1  worker2\n"
              "\n"
              "     READ      WRITE  PEAK WRITE  READINGS  PROCESS\n"
              "    0 B/s   500 MB/s   1.50 GB/s         1  dd\n"
              "3.00 MB/s      0 B/s       0 B/s         2  tar\n"
              "    0 B/s  1.00 MB/s   3.00 MB/s         1  Other users and the kernel\n");

    result = runCli({"history", "--since", "10m", "--top", "1", "--json"}, {env()});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto lines = result.lines();
    // --top 1 keeps one process per table, yet the line for traffic no process explains still
    // follows, flagged other: true.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(nlohmann::json::parse(lines[0])["name"], "worker3");
    const auto dd = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(dd["name"], "dd");
    EXPECT_DOUBLE_EQ(dd["write"].get<double>(), 5e8);
    EXPECT_DOUBLE_EQ(dd["peakWrite"].get<double>(), 1.5e9);
    EXPECT_EQ(dd["readings"], 1);
    const auto other = nlohmann::json::parse(lines[2]);
    EXPECT_EQ(other["other"], true);
    EXPECT_DOUBLE_EQ(other["write"].get<double>(), 1e6);
}

// Closed hours compressed, one closed hour still plain, the current hour plain: every form reads
// them all, in date order; a damaged compressed hour is named and the others still printed.
TEST_F(JournalFixture, CompressedAndPlainHoursReadInDateOrderInEveryForm) {
    std::filesystem::create_directories(history());
    std::vector<Reading> readings;
    for (int k = 10; k >= 0; --k) {
        Reading r = reading(k);
        // Readings 20 minutes apart from k = 10 down to 0 span 200 minutes, so they fall into four
        // or five hour files.
        r.date = last + -1200.0 * k;  // three readings an hour, for more than three hours
        readings.push_back(r);
        ASSERT_FALSE(appendJournalLine(history(), r.date, *encodeReading(r)));
    }
    const std::int64_t current = hourIndex(last);
    const std::int64_t oldest = hourIndex(readings.front().date);
    // Every hour before the one preceding the current is compressed, leaving the previous hour and
    // the current hour as plain files.
    for (std::int64_t hour = oldest; hour < current - 1; ++hour) {
        ASSERT_EQ(compressJournalHour(history(), hour), std::nullopt);
    }
    ASSERT_TRUE(std::filesystem::exists(history() / journalFileName(current - 1)));

    // Five hours back covers the oldest reading, a little over 200 minutes old.
    auto json = runCli({"history", "--since", "5h", "--json"}, {env()});
    ASSERT_EQ(json.status, 0) << json.err;
    std::vector<std::string> expected;
    for (const auto& r : readings) expected.push_back(*encodeReading(r));
    EXPECT_EQ(json.lines(), expected);
    EXPECT_EQ(json.err, "");

    auto csv = runCli({"history", "--since", "5h", "--csv"}, {env()});
    ASSERT_EQ(csv.status, 0) << csv.err;
    const auto records = parseCsv(csv.out);
    ASSERT_EQ(records.size(), readings.size() + 1);
    for (std::size_t i = 0; i < readings.size(); ++i)
        EXPECT_EQ(records[i + 1][2], std::to_string(static_cast<int>(readings[i].cpu))) << i;

    auto table = runCli({"history", "--since", "5h"}, {env()});
    ASSERT_EQ(table.status, 0) << table.err;
    const auto rows = table.lines();
    ASSERT_EQ(rows.size(), readings.size() + 1);
    for (std::size_t i = 0; i < readings.size(); ++i)
        EXPECT_NE(rows[i + 1].find("worker" + std::to_string(10 - i) + " "), std::string::npos) << rows[i + 1];

    auto metrics = runCli({"history", "--since", "5h", "--openmetrics"}, {env()});
    ASSERT_EQ(metrics.status, 0) << metrics.err;
    std::vector<std::string> cpuTimes;
    // The last token of each OpenMetrics sample line is its timestamp; sorted timestamps show date
    // order across compressed and plain files.
    for (const auto& line : metrics.lines())
        if (line.starts_with("vantelo_cpu_busy_ratio ")) cpuTimes.push_back(line.substr(line.rfind(' ') + 1));
    ASSERT_EQ(cpuTimes.size(), readings.size());
    EXPECT_TRUE(std::is_sorted(cpuTimes.begin(), cpuTimes.end(),
                               [](const std::string& a, const std::string& b) { return std::stod(a) < std::stod(b); }));

    // The oldest compressed hour cut in half, as a full disk or a bad copy would leave it.
    const auto damaged = history() / journalFileName(oldest, JournalForm::compressed);
    // Halving the file breaks its compressed stream: that hour's lines are lost while the other
    // hours still print, and the status stays 0.
    std::filesystem::resize_file(damaged, std::filesystem::file_size(damaged) / 2);
    json = runCli({"history", "--since", "5h", "--json"}, {env()});
    ASSERT_EQ(json.status, 0) << json.err;
    std::vector<std::string> rest;
    for (const auto& r : readings)
        if (hourIndex(r.date) != oldest) rest.push_back(*encodeReading(r));
    EXPECT_EQ(json.lines(), rest);
    // The single error line names the damaged file and a byte position, then a reason in
    // parentheses.
    EXPECT_EQ(json.err.rfind("vantelo-cli: cannot read " + damaged.string() + ": damaged at byte 0 (", 0), 0u)
        << json.err;
    EXPECT_EQ(std::count(json.err.begin(), json.err.end(), '\n'), 1) << json.err;
}

TEST_F(JournalFixture, EmptyJournalPrintsNoReadingsAndSucceeds) {
    std::filesystem::create_directories(history());
    // An hour file with no lines makes the journal exist while holding no readings.
    appendRaw(last, "");  // an empty hour file
    auto human = runCli({"history"}, {env()});
    EXPECT_EQ(human.status, 0);
    // The table form says so in one line, while --json prints nothing at all and still succeeds.
    EXPECT_EQ(human.out.rfind("No readings from ", 0), 0u) << human.out;
    EXPECT_EQ(human.lines().size(), 1u);
    auto json = runCli({"history", "--json"}, {env()});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out, "");
    EXPECT_EQ(json.err, "");
}

TEST_F(JournalFixture, MissingJournalIsAOneLineFailure) {
    // No History folder at all is a failure with status 1, unlike an empty journal.
    auto result = runCli({"history"}, {env()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // The message starts with the History path the data directory implies.
    EXPECT_EQ(result.err.rfind("vantelo-cli: no journal at " + history().string(), 0), 0u) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
}

TEST_F(JournalFixture, AFullStandardOutputFailsWithOneLine) {
    std::filesystem::create_directories(history());
    writeReadings(3);
    const std::vector<std::string> commands[] = {
        {"history", "--since", "10m"},
        {"history", "--json"},
        {"history", "--top", "2"},
        {"history", "--top", "1", "--json"},
        {"gauges"},
        {"wish", "disk", "writes"},
        {"--version"},
        {"--help"},
        {"now"},
    };
    // Writes to /dev/full always fail with ENOSPC; it becomes the child's standard output for each
    // command.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    for (const auto& arguments : commands) {
        SCOPED_TRACE(arguments.front() + " " + (arguments.size() > 1 ? arguments[1] : ""));
        // The long timeout leaves room for now, which measures the machine before printing.
        auto result = runCli(arguments, {env()}, std::chrono::seconds(60), full);
        EXPECT_EQ(result.status, 1);
        // The same words and cause, whether the first write failed or only the last flush.
        EXPECT_EQ(result.err, "vantelo-cli: cannot write to standard output: No space left on device\n");
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
    ::close(full);
}

TEST_F(JournalFixture, AReaderThatLeavesEndsTheOutputQuietly) {
    std::filesystem::create_directories(history());
    writeReadings(400);  // more than a pipe holds
    int ends[2];
    // The read end is closed before any run, so the child's writes go to a pipe with no reader and
    // fail with EPIPE or raise SIGPIPE.
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ::close(ends[0]);
    for (const char* form : {"--json", "--since=1h"}) {
        auto result = runCli({"history", form}, {env()}, std::chrono::seconds(60), ends[1]);
        // Only a nonzero status is required, and standard error must stay empty: a reader that has
        // gone is not reported as an error.
        EXPECT_NE(result.status, 0) << form;
        EXPECT_EQ(result.err, "") << form;
    }
    ::close(ends[1]);
}

}  // namespace
}  // namespace vantelo
