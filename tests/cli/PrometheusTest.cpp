// The exporter and the backfill file checked by the real Prometheus and promtool, on 127.0.0.1 only.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/ExportRun.h"
#include "support/HttpClient.h"

namespace vantelo {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::ExportProcess;
using test::JournalData;
using test::TempDir;

// The first executable of that name in PATH, else the Debian package's place; "" when neither.
std::string program(const std::string& name) {
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
    for (std::string folder; std::getline(path, folder, ':');)
        if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0) return folder + "/" + name;
    return ::access(("/usr/bin/" + name).c_str(), X_OK) == 0 ? "/usr/bin/" + name : "";
}

constexpr const char* notInstalled =
    " is not installed; scripts/setup-debian.sh installs the Debian package prometheus";

struct ToolResult {
    int status = -1;
    std::string out, err;
};

// Runs a program to its end (at most 60 s), its standard input from `input` when given.
ToolResult run(std::vector<std::string> arguments, const std::filesystem::path& input = {}) {
    TempDir capture;
    const int in = input.empty() ? -1 : ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open((capture / "out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const int err = ::open((capture / "err").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ToolResult result;
    {
        ChildProcess child({.arguments = arguments, .stdinFd = in, .stdoutFd = out, .stderrFd = err});
        auto status = child.waitFor(60s);
        if (status && WIFEXITED(*status)) result.status = WEXITSTATUS(*status);
    }
    for (int fd : {in, out, err})
        if (fd >= 0) ::close(fd);
    result.out = test::slurp(capture / "out");
    result.err = test::slurp(capture / "err");
    return result;
}

TEST(Prometheus, ScrapesTheExporterAndStoresItsSeries) {
    const std::string prometheus = program("prometheus");
    if (prometheus.empty()) GTEST_SKIP() << "prometheus" << notInstalled;

    JournalData data;
    data.append(JournalData::reading(Date::now(), 10));
    ExportProcess exporter(data);
    ASSERT_NE(exporter.port(), 0) << exporter.err();

    TempDir work;
    const std::uint16_t port = test::freeLoopbackPort();
    work.write("prometheus.yml",
               "global:\n"
               "  scrape_interval: 1s\n"
               "  scrape_timeout: 1s\n"
               "scrape_configs:\n"
               "  - job_name: vantelo\n"
               "    static_configs:\n"
               "      - targets: ['127.0.0.1:" +
                   std::to_string(exporter.port()) + "']\n");
    const int log = ::open((work / "log").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ChildProcess server({.arguments = {prometheus, "--config.file=" + (work / "prometheus.yml").string(),
                                       "--storage.tsdb.path=" + (work / "data").string(),
                                       "--web.listen-address=127.0.0.1:" + std::to_string(port)},
                         .stdoutFd = log,
                         .stderrFd = log});
    ::close(log);
    ASSERT_TRUE(server.started());

    // The recorder's part: a fresh Reading every few tenths of a second while Prometheus scrapes.
    auto query = [&](const std::string& expression) {
        auto reply = test::httpGet(port, "/api/v1/query?query=" + test::urlEncoded(expression));
        return reply.status == 200 ? nlohmann::json::parse(reply.body, nullptr, false) : nlohmann::json();
    };
    double cpu = 10;
    nlohmann::json scraped;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        ASSERT_FALSE(server.waitFor(0ms)) << test::slurp(work / "log");
        data.append(JournalData::reading(Date::now(), cpu += 1));
        scraped = query("count_over_time(vantelo_cpu_busy_ratio[1m])");
        if (scraped.is_object() && !scraped["data"]["result"].empty() &&
            std::stoi(scraped["data"]["result"][0]["value"][1].get<std::string>()) >= 2)
            break;
        std::this_thread::sleep_for(200ms);
    }
    ASSERT_TRUE(scraped.is_object() && !scraped["data"]["result"].empty()) << test::slurp(work / "log");
    EXPECT_GE(std::stoi(scraped["data"]["result"][0]["value"][1].get<std::string>()), 2);
    EXPECT_EQ(scraped["data"]["result"][0]["metric"]["job"], "vantelo");

    // A value Prometheus stored is one the journal held, scaled to a ratio.
    auto latest = query("vantelo_cpu_busy_ratio");
    const double ratio = std::stod(latest["data"]["result"][0]["value"][1].get<std::string>());
    EXPECT_GE(ratio, 0.11);
    EXPECT_LE(ratio, cpu / 100);
    // The escaped label reached the store as the process's own name.
    auto series = query("vantelo_process_cpu_ratio");
    ASSERT_EQ(series["data"]["result"].size(), 1u) << series.dump();
    EXPECT_EQ(series["data"]["result"][0]["metric"]["process"], "say \"hi\" \\ there");
    EXPECT_EQ(query("up")["data"]["result"][0]["value"][1], "1");
}

TEST(Prometheus, PromtoolPassesTheScrapeInBothFormats) {
    const std::string promtool = program("promtool");
    if (promtool.empty()) GTEST_SKIP() << "promtool" << notInstalled;
    JournalData data;
    Reading busy = JournalData::reading(Date::now(), 40, {"bash", "line\nfeed"});
    busy.clusterMHz = std::map<std::string, double>{{"PCPU", 3200}};
    busy.traffic = TrafficSample{busy.date, {{"ssh", 10, 20}}};
    busy.external = std::map<std::string, double>{{"/tmp/a.json\x1Ftemp", 21.5}};
    busy.swapOutPagesPerSecond = 0.5;
    busy.diskFree = 1e11;
    busy.gpu = 12;
    busy.battery = 80;
    busy.recorderDelay = 0.01;
    data.append(busy);
    ExportProcess exporter(data);
    ASSERT_NE(exporter.port(), 0) << exporter.err();

    TempDir work;
    for (const char* accept : {"", "text/plain;version=0.0.4"}) {
        const auto reply = test::httpGet(exporter.port(), "/metrics", accept);
        ASSERT_EQ(reply.status, 200);
        ASSERT_NE(reply.body.find("vantelo_file_value{"), std::string::npos) << reply.body;
        const auto file = work.write("scrape", reply.body);
        auto checked = run({promtool, "check", "metrics"}, file);
        EXPECT_EQ(checked.status, 0) << accept << "\n" << checked.out << checked.err;
        EXPECT_EQ(checked.out + checked.err, "") << accept;
    }
}

TEST(Prometheus, PromtoolBackfillsTheHistoryFile) {
    const std::string promtool = program("promtool");
    if (promtool.empty()) GTEST_SKIP() << "promtool" << notInstalled;
    JournalData data;
    // Three hours every 30 s from 2026-12-10 22:00 UTC, across four hour files and two-hour blocks;
    // "make" runs only in the second hour.
    const Date start = Date::fromUnix(1796940000);
    constexpr int count = 361;
    for (int i = 0; i < count; ++i) {
        std::vector<std::string> names{"idle"};
        if (i >= 120 && i < 240) names.push_back("make");
        data.append(JournalData::reading(start + 30.0 * i, i % 100, names));
    }
    const auto history = test::runCli(
        {"history", "--since", "2026-12-10 21:00", "--until", "2026-12-11 02:00", "--openmetrics"}, {data.env()});
    ASSERT_EQ(history.status, 0) << history.err;
    EXPECT_EQ(history.err, "");
    std::size_t samples = 0;
    std::istringstream lines(history.out);
    for (std::string line; std::getline(lines, line);) samples += !line.starts_with("#");

    TempDir work;
    const auto file = work.write("history.om", history.out);
    auto created =
        run({promtool, "tsdb", "create-blocks-from", "openmetrics", file.string(), (work / "tsdb").string()});
    ASSERT_EQ(created.status, 0) << created.out << created.err;

    // Every sample of the file is in the blocks.
    auto listed = run({promtool, "tsdb", "list", (work / "tsdb").string()});
    ASSERT_EQ(listed.status, 0) << listed.err;
    std::istringstream rows(listed.out);
    std::string row;
    std::getline(rows, row);
    ASSERT_NE(row.find("NUM SAMPLES"), std::string::npos) << listed.out;
    std::size_t stored = 0, blocks = 0;
    for (; std::getline(rows, row); ++blocks) {
        std::istringstream fields(row);
        std::string ulid, minTime, maxTime, duration;
        std::size_t numSamples = 0;
        fields >> ulid >> minTime >> maxTime >> duration >> numSamples;
        stored += numSamples;
    }
    EXPECT_GE(blocks, 2u);
    EXPECT_EQ(stored, samples);
    EXPECT_GT(samples, std::size_t{count} * 10);

    // And the points are the journal's: dump needs a write-ahead-log folder, which a backfill has none of.
    std::filesystem::create_directories(work / "tsdb" / "wal");
    auto dumped = run({promtool, "tsdb", "dump", "--match={__name__=\"vantelo_process_cpu_ratio\",process=\"make\"}",
                       (work / "tsdb").string()});
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    std::istringstream points(dumped.out);
    std::vector<std::string> made;
    for (std::string line; std::getline(points, line);) made.push_back(line);
    ASSERT_EQ(made.size(), 120u) << dumped.out;
    EXPECT_EQ(made.front(), "{__name__=\"vantelo_process_cpu_ratio\", process=\"make\"} 0.05 1796943600000");
    EXPECT_EQ(made.back(), "{__name__=\"vantelo_process_cpu_ratio\", process=\"make\"} 0.0975 1796947170000");
}

}  // namespace
}  // namespace vantelo
