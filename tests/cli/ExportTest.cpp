// The real vantelo-cli export process over a real socket.
#include <gtest/gtest.h>

#include "cli/ExportRun.h"
#include "support/HttpClient.h"

namespace vantelo {
namespace {

using test::ExportProcess;
using test::httpGet;
using test::JournalData;

constexpr const char* openMetricsType = "application/openmetrics-text; version=1.0.0; charset=utf-8";

bool has(const std::string& text, const std::string& line) {
    return text.find("\n" + line + "\n") != std::string::npos;
}

TEST(Export, ServesTheJournalsLatestReadingAtEveryScrape) {
    JournalData data;
    const Date now = Date::now();
    data.append(JournalData::reading(now + -4.0, 10));
    data.append(JournalData::reading(now + -2.0, 12));
    ExportProcess exporter(data);
    ASSERT_NE(exporter.port(), 0) << exporter.err();
    EXPECT_EQ(exporter.err(), "");

    auto reply = httpGet(exporter.port(), "/metrics");
    ASSERT_EQ(reply.status, 200) << reply.head;
    EXPECT_EQ(reply.header("Content-Type"), openMetricsType);
    EXPECT_TRUE(reply.body.ends_with("\n# EOF\n"));
    EXPECT_TRUE(has(reply.body, "vantelo_reading_stale 0")) << reply.body;
    EXPECT_TRUE(has(reply.body, "vantelo_cpu_busy_ratio 0.12")) << reply.body;
    EXPECT_TRUE(has(reply.body, "vantelo_process_cpu_ratio{process=\"say \\\"hi\\\" \\\\ there\"} 0.03")) << reply.body;

    // The next scrape reads the journal again; a line still being written does not hide the last whole one.
    data.append(JournalData::reading(Date::now(), 34));
    std::ofstream(data.history() / journalFileName(hourIndex(Date::now())), std::ios::app) << "{\"date\":";
    reply = httpGet(exporter.port(), "/metrics?ignored=1");
    EXPECT_TRUE(has(reply.body, "vantelo_cpu_busy_ratio 0.34")) << reply.body;

    reply = httpGet(exporter.port(), "/metrics", "text/plain;version=0.0.4;q=0.5");
    EXPECT_EQ(reply.header("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
    EXPECT_TRUE(has(reply.body, "vantelo_cpu_busy_ratio 0.34")) << reply.body;
    EXPECT_EQ(reply.body.find("# EOF"), std::string::npos);

    EXPECT_EQ(httpGet(exporter.port(), "/").status, 404);
    EXPECT_EQ(httpGet(exporter.port(), "/metricsx").status, 404);
    auto post = test::httpExchange(exporter.port(), "POST /metrics HTTP/1.1\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(post.status, 405);
    EXPECT_EQ(post.header("Allow"), "GET, HEAD");

    // SIGTERM ends it cleanly.
    exporter.child().signal(SIGTERM);
    auto status = exporter.child().waitFor(std::chrono::seconds(10));
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

TEST(Export, AStaleJournalGivesOnlyTheAgeOfItsLatestReading) {
    JournalData data;
    const Date now = Date::now();
    data.append(JournalData::reading(now + -60.0, 10));
    // An hour file dated ahead of the clock is not the recorder's and is passed over.
    const Date ahead = now + 5 * 3600.0;
    ASSERT_FALSE(appendJournalLine(data.history(), ahead, *encodeReading(JournalData::reading(ahead, 99))));
    ExportProcess exporter(data);
    ASSERT_NE(exporter.port(), 0) << exporter.err();

    const auto body = httpGet(exporter.port(), "/metrics").body;
    EXPECT_TRUE(has(body, "vantelo_reading_stale 1")) << body;
    const auto at = body.find("\nvantelo_reading_age_seconds ");
    ASSERT_NE(at, std::string::npos) << body;
    const double age = std::stod(body.substr(at + 29));
    EXPECT_GE(age, 60);
    EXPECT_LT(age, 600);
    EXPECT_EQ(body.find("\nvantelo_cpu_busy_ratio "), std::string::npos) << body;
    EXPECT_NE(body.find("# TYPE vantelo_cpu_busy_ratio gauge"), std::string::npos);
}

TEST(Export, WithoutAJournalItServesStalenessAndSaysWhy) {
    JournalData data;
    std::filesystem::remove(data.history());
    ExportProcess exporter(data);
    ASSERT_NE(exporter.port(), 0) << exporter.err();
    EXPECT_EQ(exporter.err(), "vantelo-cli: no journal at " + data.history().string() +
                                  " yet; vantelo_reading_stale is 1 until the recorder writes one\n");
    const auto body = httpGet(exporter.port(), "/metrics").body;
    EXPECT_TRUE(has(body, "vantelo_reading_stale 1")) << body;
    EXPECT_EQ(body.find("\nvantelo_reading_age_seconds "), std::string::npos);
}

TEST(Export, AddressesBeyondLoopbackMustBeWrittenOutAndAreWarnedAbout) {
    JournalData data;
    auto refused = test::runCli({"export", "--listen", ":9464"}, {data.env()});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err.rfind("vantelo-cli: --listen :9464: give the address to listen on", 0), 0u) << refused.err;

    // TEST-NET-1 is on no interface here, so nothing ever listens; the warning comes first anyway.
    auto warned = test::runCli({"export", "--listen", "192.0.2.1:0"}, {data.env()});
    EXPECT_EQ(warned.status, 1);
    EXPECT_EQ(warned.err.rfind("vantelo-cli: warning: 192.0.2.1:0 is open to other machines", 0), 0u) << warned.err;
    EXPECT_NE(warned.err.find("\nvantelo-cli: cannot listen on 192.0.2.1:0: "), std::string::npos) << warned.err;
    EXPECT_EQ(warned.out, "");
}

}  // namespace
}  // namespace vantelo
