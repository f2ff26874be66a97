#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "cli/ProcessShares.h"
#include "cli/ReadingLines.h"
#include "cli/TextTable.h"
#include "cli/TimeArguments.h"
#include "support/DecimalCommaLocale.h"

namespace vantelo {
namespace {

struct DurationCase {
    const char* text;
    std::optional<double> seconds;
};

TEST(ParseDuration, ReadsUnitsAndRunsOfThem) {
    const DurationCase cases[] = {
        {"30s", 30},
        {"15m", 900},
        {"2h", 7200},
        {"1d", 86400},
        {"1h30m", 5400},
        {"0s", 0},
        {"1d2h3m4s", 93784},
        {"", std::nullopt},
        {"90", std::nullopt},
        {"h", std::nullopt},
        {"1x", std::nullopt},
        {"-1h", std::nullopt},
        {"1h30", std::nullopt},
        {"1.5h", std::nullopt},
        {" 1h", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseDuration(c.text), c.seconds) << c.text;
}

// Clock times resolve in the local zone; the tests pin it to UTC and put it back.
class InUtc : public testing::Test {
protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    void TearDown() override {
        if (saved_)
            ::setenv("TZ", saved_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    std::optional<std::string> saved_;
};

TEST_F(InUtc, TimePointsReadDurationsClockTimesDatesAndDayNames) {
    const Date now = Date::fromUnix(1735732800);  // 2025-01-01 12:00:00 UTC
    struct Case {
        const char* text;
        std::optional<double> unix;
    };
    const Case cases[] = {
        {"now", 1735732800},
        {"90m", 1735727400},
        {"1h30m", 1735727400},
        {"2h", 1735725600},
        {"1d", 1735646400},
        {"03:00", 1735700400},  // earlier today
        {"12:00:00", 1735732800},
        {"13:00", 1735736400},  // later today is still today's, as journalctl reads it
        {"00:00", 1735689600},
        {"today", 1735689600},
        {"yesterday", 1735603200},  // across a year's end
        {"2025-01-31 03:00", 1738292400},
        {"2024-12-31T23:59:59", 1735689599},
        {"2025-01-31", 1738281600},
        {"2024-02-29", 1709164800},
        {"2025-02-29", std::nullopt},  // no such day
        {"2025-02-31 03:00", std::nullopt},
        {"2025-01-31 3:00", std::nullopt},
        {"2025-01-31 03:00 ", std::nullopt},
        {"2025-1-31", std::nullopt},
        {"25:00", std::nullopt},
        {"3:00", std::nullopt},
        {"03:60", std::nullopt},
        {"90", std::nullopt},  // a bare number's unit would be a guess
        {"Today", std::nullopt},
        {"tomorrow", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        auto date = parseTimePoint(c.text, now);
        ASSERT_EQ(date.has_value(), c.unix.has_value()) << c.text;
        if (date) {
            EXPECT_DOUBLE_EQ(date->unixSeconds(), *c.unix) << c.text;
        }
    }
}

// Midnight is not always 00:00 local: a day may start with a summer time jump.
TEST(TimePoints, TodayAndYesterdayFollowTheLocalZonesDays) {
    const char* saved = std::getenv("TZ");
    const std::optional<std::string> restore = saved ? std::optional<std::string>(saved) : std::nullopt;
    ::setenv("TZ", "America/New_York", 1);
    ::tzset();
    // 2025-03-10 12:00 EDT; the day before began in EST.
    const Date now = Date::fromUnix(1741622400);
    EXPECT_DOUBLE_EQ(parseTimePoint("today", now)->unixSeconds(), 1741579200);      // 00:00 EDT
    EXPECT_DOUBLE_EQ(parseTimePoint("yesterday", now)->unixSeconds(), 1741496400);  // 00:00 EST
    EXPECT_DOUBLE_EQ(parseTimePoint("14:05", now)->unixSeconds(), 1741629900);
    if (restore)
        ::setenv("TZ", restore->c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(Csv, QuotesOnlyTheFieldsThatNeedIt) {
    struct Case {
        std::vector<std::string> fields;
        const char* record;
    };
    const Case cases[] = {
        {{"a", "1.5", ""}, "a,1.5,\r\n"},
        {{"a,b"}, "\"a,b\"\r\n"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\"\r\n"},
        {{" edge", "edge "}, "\" edge\",\"edge \"\r\n"},
        {{"in side"}, "in side\r\n"},
        {{"a\nb"}, "a\\x0Ab\r\n"},  // control characters escaped, so no line break reaches the field
        {{"caf\u00e9"}, "caf\u00e9\r\n"},
        {{}, "\r\n"},
        // What a spreadsheet would run as a formula is shown as text; numbers stay numbers.
        {{"=1+1+cmd|' /C calc'!A0"}, "'=1+1+cmd|' /C calc'!A0\r\n"},
        {{"+x", "@SUM(A1)", "-y", "-2.5", "+3", "-1e3"}, "'+x,'@SUM(A1),'-y,-2.5,'+3,-1e3\r\n"},
        {{"=a,b"}, "\"'=a,b\"\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(csvRecord(c.fields), c.record);
}

TEST(TextTable, PadsColumnsByCharactersAndAlignsNumbersRight) {
    using A = TextTable::Align;
    TextTable table({{"NAME", A::left}, {"RATE", A::right}, {"NOTE", A::left}});
    table.add({"a", "\u2014", "x"});
    table.add({"longer", "12.3 MB/s"});
    EXPECT_EQ(table.render(),
              "NAME         RATE  NOTE\n"
              "a               \u2014  x\n"
              "longer  12.3 MB/s\n");
}

// A process may name itself, and a gauge file title itself, with terminal escapes: they must reach
// the terminal as text.
TEST(TextTable, ControlCharactersAreShownEscaped) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain name", "plain name"},
        {"\x1b]0;owned\x07", "\\x1B]0;owned\\x07"},
        {"\x1b[2J\x1b[H", "\\x1B[2J\\x1B[H"},
        {"tab\there\nnewline\r", "tab\\x09here\\x0Anewline\\x0D"},
        {"del\x7f", "del\\x7F"},
        {"\xc2\x9b"
         "31m C1 CSI",
         "\\u009B31m C1 CSI"},
        {"\u00e9t\u00e9 \u2014 \xc2\xa0", "\u00e9t\u00e9 \u2014 \xc2\xa0"},  // printable UTF-8 passes
        {"\xff\xc2", "\xff\xc2"},                                            // ill-formed bytes are left alone
    };
    for (const auto& [raw, shown] : cases) EXPECT_EQ(escapedControls(raw), shown) << shown;

    using A = TextTable::Align;
    TextTable table({{"PID", A::right}, {"NAME", A::left}});
    table.add({"7", "evil\x1b[31m"});
    EXPECT_EQ(table.render(), "PID  NAME\n  7  evil\\x1B[31m\n");
}

Reading withProcesses(std::map<std::string, double> cpu) {
    Reading r;
    r.processCPU = std::move(cpu);
    return r;
}

TEST(RankProcessShares, AveragesOverThePeriodCountingAbsenceAsIdle) {
    const std::vector<Reading> readings{
        withProcesses({{"make", 80}, {"cc1", 10}}),
        withProcesses({{"cc1", 50}}),
        withProcesses({{"bash", 20}, {"zsh", 20}}),
        withProcesses({}),
    };
    const auto ranked = rankProcessShares(readings, 3);
    const std::vector<ProcessShare> expected{
        {"make", 20, 80, 1}, {"cc1", 15, 50, 2}, {"bash", 5, 20, 1},  // ties with zsh; the name decides
    };
    EXPECT_EQ(ranked, expected);
    EXPECT_TRUE(rankProcessShares({}, 5).empty());
}

TEST_F(InUtc, NowNamesWhoMovedTheDisksBytes) {
    Reading r;
    r.date = Date::fromUnix(1735732805.7);
    EXPECT_EQ(ReadingLines::summary(r).find("DISK"), std::string::npos) << "not measured, not shown";
    r.processDisk = ProcessDisk{{}, 0.0, 0.0, 3};
    EXPECT_EQ(ReadingLines::summary(r).find("DISK"), std::string::npos) << "nothing moved";
    r.processDisk = ProcessDisk{{{"dd", 0, 1.5e9}, {"a", 1, 0}, {"b", 1, 0}, {"c", 1, 0}}, 2.5e6, 0.0, 3};
    const std::string text = ReadingLines::summary(r, 2);
    const std::string table = text.substr(text.find("     READ"));
    EXPECT_EQ(table,
              "     READ      WRITE  DISK\n"
              "    0 B/s  1.50 GB/s  dd\n"
              "    1 B/s      0 B/s  a\n"
              "2.50 MB/s      0 B/s  Other users and the kernel\n");
}

TEST_F(InUtc, HistoryRowUsesTheSharedFormattersAndMarksAbsence) {
    Reading r;
    r.date = Date::fromUnix(1735732805.7);
    r.cpu = 23.45;
    r.memory = 8.1e9;
    r.swap = 0;
    r.diskRead = 4096;
    r.rx = 12345.6;
    r.processCPU = {{"a", 5}, {"firefox", 12.04}, {"b", 12.04}};
    const std::vector<std::string> expected{"2025-01-01", "12:00:05", "23.4%",     "8.1 GB", "0 B",
                                            "4.10 KB/s",  "\u2014",   "12.3 KB/s", "\u2014", "b 12.0%"};
    EXPECT_EQ(ReadingLines::historyRow(r), expected);
    test::DecimalCommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << test::DecimalCommaLocale::missing;
    EXPECT_EQ(ReadingLines::historyRow(r), expected) << comma.name();
}

}  // namespace
}  // namespace vantelo
