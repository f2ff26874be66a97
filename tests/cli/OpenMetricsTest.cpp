// The OpenMetrics text the exporter and history --openmetrics write, checked against the format's rules.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "cli/OpenMetrics.h"
#include "cli/OpenMetricsHistory.h"
#include "support/DecimalCommaLocale.h"

namespace vantelo {
namespace {

using namespace OpenMetrics;

// Backslash, quote and line feed as both formats escape them; any other control character as the
// tables show it, so a process name written to a terminal cannot retitle it or move the cursor.
TEST(OpenMetricsText, LabelValuesEscapeTheirQuotingAndShowControlCharacters) {
    const std::pair<std::string, std::string> cases[] = {
        {"firefox", "firefox"},
        {"a\\b", "a\\\\b"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"two\nlines", "two\\nlines"},
        {"tab\there", "tab\\\\x09here"},
        {"title\x1b]0;owned\x07", "title\\\\x1B]0;owned\\\\x07"},
        {"csi\u009b2J", "csi\\\\u009B2J"},
        {"caf\u00e9 \u2014", "caf\u00e9 \u2014"},
        {"bad\xff", "bad\uFFFD"},  // both formats are UTF-8 throughout
        {"", ""},
    };
    for (const auto& [raw, written] : cases) EXPECT_EQ(labelValue(raw), written) << raw;
}

TEST(OpenMetricsText, NumbersReadBackExactlyWhateverTheLocale) {
    const std::pair<double, std::string> cases[] = {
        {0.235, "0.235"},
        {8.1e9, "8.1e+09"},
        {4096, "4096"},
        {-1.5, "-1.5"},
        {0, "0"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "+Inf"},
        {-std::numeric_limits<double>::infinity(), "-Inf"},
    };
    EXPECT_EQ(std::stod(number(0.1 + 0.2)), 0.1 + 0.2);
    {
        test::DecimalCommaLocale comma;
        for (const auto& [value, text] : cases) EXPECT_EQ(number(value), text) << comma.name();
    }

    const std::pair<std::int64_t, std::string> stamps[] = {
        {1797146199540, "1797146199.540"}, {5, "0.005"}, {0, "0.000"}, {-1, "-0.001"}, {-1500, "-1.500"}};
    for (const auto& [ms, text] : stamps) EXPECT_EQ(timestamp(ms), text);
}

TEST(OpenMetricsText, NegotiatesThePlainTextFormatOnlyWhenThatIsAllTheScraperTakes) {
    const std::pair<const char*, Format> cases[] = {
        {"", Format::openMetrics},
        {"*/*", Format::openMetrics},
        // What Prometheus 2.42 sends.
        {"application/openmetrics-text;version=1.0.0,application/openmetrics-text;version=0.0.1;q=0.75,"
         "text/plain;version=0.0.4;q=0.5,*/*;q=0.1",
         Format::openMetrics},
        {"text/plain;version=0.0.4", Format::prometheusText},
        {"Text/Plain; version=0.0.4, */*;q=0.1", Format::prometheusText},
        {"application/openmetrics-text; q=0, text/plain", Format::prometheusText},
        {"text/plain;q=0", Format::openMetrics},
        {"text/plain;q=nonsense", Format::openMetrics},
        {"application/json", Format::openMetrics},
    };
    for (const auto& [accept, format] : cases) EXPECT_EQ(negotiate(accept), format) << accept;
}

TEST(OpenMetricsText, FamilyNamesFollowTheNamingRules) {
    std::set<std::string_view> names;
    const std::regex snake("vantelo_[a-z0-9_]+[a-z0-9]");
    for (const auto& family : readingFamilies()) {
        SCOPED_TRACE(family.name);
        EXPECT_TRUE(names.insert(family.name).second);
        EXPECT_TRUE(std::regex_match(std::string(family.name), snake));
        if (!family.unit.empty()) {
            EXPECT_TRUE(family.name.ends_with("_" + std::string(family.unit)));
        }
        // A gauge's samples carry the family's own name: no name may pass for another type's sample.
        for (const char* suffix : {"_total", "_created", "_count", "_sum", "_bucket", "_info", "_percent"})
            EXPECT_FALSE(family.name.ends_with(suffix));
        EXPECT_FALSE(family.help.empty());
        EXPECT_EQ(family.help.find_first_of("\\\"\n"), std::string_view::npos);
    }
}

Reading busyReading(Date date) {
    Reading r;
    r.date = date;
    r.cpu = 23.5;
    r.cores = {10, 50.5};
    r.processCPU = {{"say \"hi\"", 12.5}};
    r.memory = 8.1e9;
    r.pressure = 0;  // unreadable, so not a level
    r.links = std::vector<LinkReading>{{"eth0", "Ethernet", 1, 2, 1000.5, 20}, {"eth0", "Ethernet", 1, 2, 7, 7}};
    r.clusterMHz = std::map<std::string, double>{{"PCPU", 3200.5}};
    r.external = std::map<std::string, double>{{"/tmp/a.json\x1Ftemp", 21.5}};
    r.diskRead = std::numeric_limits<double>::infinity();
    r.processDisk = ProcessDisk{{{"dd", 0, 1.5e9}}, std::nullopt, 2.5e6, 7};
    return r;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::vector<std::string> sampleLines(const std::string& text) {
    auto all = lines(text);
    std::erase_if(all, [](const std::string& line) { return line.starts_with("#"); });
    return all;
}

TEST(OpenMetricsScrape, AFreshReadingGivesEveryMeasuredSampleOnce) {
    const Date now = Date::fromUnix(1797146200);
    const std::string text = scrape(busyReading(now + -2.5), now, Format::openMetrics);
    ASSERT_TRUE(text.ends_with("\n# EOF\n"));
    const std::vector<std::string> expected{
        "vantelo_reading_stale 0",
        "vantelo_reading_age_seconds 2.5",
        "vantelo_cpu_busy_ratio 0.235",
        "vantelo_cpu_user_ratio 0",
        "vantelo_cpu_system_ratio 0",
        "vantelo_core_busy_ratio{core=\"0\"} 0.1",
        "vantelo_core_busy_ratio{core=\"1\"} 0.505",
        "vantelo_cluster_frequency_hertz{cluster=\"PCPU\"} 3200500000",
        "vantelo_memory_used_bytes 8.1e+09",
        "vantelo_memory_wired_bytes 0",
        "vantelo_memory_compressed_bytes 0",
        "vantelo_swap_used_bytes 0",
        // The second link of the same name is left out: a label set appears once.
        "vantelo_link_receive_bytes_per_second{link=\"eth0\",transport=\"Ethernet\"} 1000.5",
        "vantelo_link_transmit_bytes_per_second{link=\"eth0\",transport=\"Ethernet\"} 20",
        "vantelo_process_cpu_ratio{process=\"say \\\"hi\\\"\"} 0.125",
        "vantelo_process_disk_read_bytes_per_second{process=\"dd\"} 0",
        "vantelo_process_disk_write_bytes_per_second{process=\"dd\"} 1.5e+09",
        // The machine's read figure is unknown, so is what no process explains of it.
        "vantelo_disk_other_write_bytes_per_second 2500000",
        "vantelo_thermal_state 0",
        "vantelo_file_value{file=\"/tmp/a.json\",field=\"temp\"} 21.5",
    };
    EXPECT_EQ(sampleLines(text), expected);
    // Every family says what it is, in the order TYPE, UNIT, HELP.
    EXPECT_NE(text.find("# TYPE vantelo_disk_read_bytes_per_second gauge\n"
                        "# UNIT vantelo_disk_read_bytes_per_second bytes_per_second\n"
                        "# HELP vantelo_disk_read_bytes_per_second "),
              std::string::npos);
}

TEST(OpenMetricsScrape, AStaleOrMissingReadingGivesOnlyItsAge) {
    const Date now = Date::fromUnix(1797146200);
    struct Case {
        std::optional<Reading> latest;
        std::vector<std::string> samples;
    };
    const Case cases[] = {
        {busyReading(now + -15.0), {"vantelo_reading_stale 0", "vantelo_reading_age_seconds 15"}},
        {busyReading(now + -15.5), {"vantelo_reading_stale 1", "vantelo_reading_age_seconds 15.5"}},
        {busyReading(now + 3600.0), {"vantelo_reading_stale 1", "vantelo_reading_age_seconds -3600"}},
        {std::nullopt, {"vantelo_reading_stale 1"}},
    };
    for (const auto& c : cases) {
        auto samples = sampleLines(scrape(c.latest, now, Format::openMetrics));
        if (c.samples.front() == "vantelo_reading_stale 0") {
            EXPECT_GT(samples.size(), 2u);  // a fresh one at the edge still serves its figures
            samples.resize(2);
        }
        EXPECT_EQ(samples, c.samples);
    }
}

TEST(OpenMetricsScrape, ThePlainTextFormatHasNoUnitLinesAndNoEnd) {
    const Date now = Date::fromUnix(1797146200);
    const std::string open = scrape(busyReading(now), now, Format::openMetrics);
    const std::string plain = scrape(busyReading(now), now, Format::prometheusText);
    EXPECT_EQ(plain.find("# UNIT"), std::string::npos);
    EXPECT_EQ(plain.find("# EOF"), std::string::npos);
    EXPECT_NE(plain.find("# HELP vantelo_cpu_busy_ratio Share of all processor time that was busy since the previous "
                         "Reading\n# TYPE vantelo_cpu_busy_ratio gauge\n"),
              std::string::npos);
    EXPECT_EQ(sampleLines(plain), sampleLines(open));
}

// The exposition rules a backfill depends on: families not interleaved, each series' points
// together and in increasing time, every sample under its family's TYPE, "# EOF" last. Returns
// the points of each series ("name{labels}") as (timestamp text, value text).
std::map<std::string, std::vector<std::pair<std::string, std::string>>> checkedExposition(const std::string& text) {
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> series;
    std::set<std::string> familiesSeen;
    std::string family, current;
    EXPECT_TRUE(text.ends_with("# EOF\n"));
    for (const auto& line : lines(text)) {
        if (line == "# EOF") break;
        if (line.starts_with("# TYPE ")) {
            family = line.substr(7, line.find(' ', 7) - 7);
            EXPECT_TRUE(familiesSeen.insert(family).second) << "family interleaved: " << family;
            continue;
        }
        if (line.starts_with("#")) continue;
        const auto valueAt = line.rfind(' ', line.rfind(' ') - 1);
        const std::string key = line.substr(0, valueAt);
        EXPECT_EQ(key.substr(0, key.find('{')), family) << line;
        if (key != current) {
            EXPECT_FALSE(series.contains(key)) << "series interleaved: " << key;
            current = key;
        }
        const std::string value = line.substr(valueAt + 1, line.rfind(' ') - valueAt - 1);
        const std::string stamp = line.substr(line.rfind(' ') + 1);
        auto& points = series[key];
        if (!points.empty()) {
            EXPECT_LT(std::stod(points.back().first), std::stod(stamp)) << line;
        }
        points.emplace_back(stamp, value);
    }
    return series;
}

TEST(OpenMetricsHistory, GroupsEverySeriesInTimeOrderAndKeepsGapsAsGaps) {
    // Gathered in memory, and in runs of a single Reading merged from temporary files.
    for (std::size_t budget : {std::size_t{4} << 20, std::size_t{1}}) {
        SCOPED_TRACE(budget);
        History history(budget);
        const Date start = Date::fromUnix(1797146200);
        for (int i = 0; i < 6; ++i) {
            Reading r = busyReading(start + 2.0 * i);
            r.cpu = i;
            // A process present in readings 0, 1 and 4 only: its values must stay with their moments.
            r.processCPU = {{"idle", 1}};
            if (i < 2 || i == 4) r.processCPU["make"] = 10.0 * (i + 1);
            history.add(r);
            if (i == 2) {
                history.add(r);  // the same moment again
                Reading earlier = r;
                earlier.date = start;
                history.add(earlier);  // out of order
            }
        }
        EXPECT_EQ(history.runs(), budget == 1 ? 6u : 0u);
        EXPECT_EQ(history.readings(), 6u);
        std::ostringstream out;
        history.write(out);
        const auto series = checkedExposition(out.str());

        using Points = std::vector<std::pair<std::string, std::string>>;
        EXPECT_EQ(series.at("vantelo_process_cpu_ratio{process=\"make\"}"),
                  (Points{{"1797146200.000", "0.1"}, {"1797146202.000", "0.2"}, {"1797146208.000", "0.5"}}));
        EXPECT_EQ(series.at("vantelo_cpu_busy_ratio"), (Points{{"1797146200.000", "0"},
                                                               {"1797146202.000", "0.01"},
                                                               {"1797146204.000", "0.02"},
                                                               {"1797146206.000", "0.03"},
                                                               {"1797146208.000", "0.04"},
                                                               {"1797146210.000", "0.05"}}));
        EXPECT_EQ(series.at("vantelo_process_cpu_ratio{process=\"idle\"}").size(), 6u);
        EXPECT_FALSE(series.contains("vantelo_reading_stale"));
        // UNIT lines as in a scrape.
        EXPECT_NE(out.str().find("# TYPE vantelo_core_busy_ratio gauge\n# UNIT vantelo_core_busy_ratio ratio\n"),
                  std::string::npos);
    }
}

// Hundreds of names that each appear once: the points go to temporary files in runs and come back
// merged exactly as they would have been written from memory.
TEST(OpenMetricsHistory, SeriesSpreadOverManyRunsMergeAsIfHeldInMemory) {
    History inMemory(std::size_t{1} << 30), inRuns(16 * 1024);
    const Date start = Date::fromUnix(1797146200);
    for (int i = 0; i < 120; ++i) {
        Reading r = busyReading(start + 2.0 * i);
        r.cpu = i % 100;
        r.processCPU.clear();
        for (int k = 0; k < 20; ++k) r.processCPU["job-" + std::to_string(i * 20 + k)] = k;
        r.processCPU["steady"] = i;  // one series in every run
        inMemory.add(r);
        inRuns.add(r);
    }
    EXPECT_EQ(inMemory.runs(), 0u);
    EXPECT_GT(inRuns.runs(), 10u);
    std::ostringstream a, b;
    EXPECT_EQ(inMemory.write(a), std::nullopt);
    EXPECT_EQ(inRuns.write(b), std::nullopt);
    EXPECT_EQ(a.str(), b.str());
    const auto series = checkedExposition(b.str());
    EXPECT_EQ(series.at("vantelo_process_cpu_ratio{process=\"steady\"}").size(), 120u);
    EXPECT_EQ(series.at("vantelo_process_cpu_ratio{process=\"job-2399\"}").size(), 1u);
}

TEST(OpenMetricsHistory, AnEmptyPeriodIsAValidEmptyExposition) {
    History history;
    std::ostringstream out;
    history.write(out);
    EXPECT_TRUE(checkedExposition(out.str()).empty());
    EXPECT_EQ(sampleLines(out.str()), std::vector<std::string>{});
}

}  // namespace
}  // namespace vantelo
