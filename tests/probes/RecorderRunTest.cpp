// The real recorder with a fileValue gauge in its data folder.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

#include "record/ReadingJson.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace vantelo {
namespace {

using namespace std::chrono_literals;

class Recorder {
public:
    explicit Recorder(const std::filesystem::path& dataDirectory) {
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, fds_), 0);
        child_.emplace(test::ChildProcess::Options{
            .arguments = {test::vanteloExecutable(), "--sampler", std::to_string(::getpid())},
            .environment = {"VANTELO_DATA_DIRECTORY=" + dataDirectory.string()},
            .stdoutFd = fds_[1]});
        ::close(fds_[1]);
    }
    ~Recorder() {
        child_.reset();
        ::close(fds_[0]);
    }

    // The first Reading within the timeout for which `done` holds.
    std::optional<Reading> readUntil(const std::function<bool(const Reading&)>& done,
                                     std::chrono::seconds timeout = 20s) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        std::string buffer(1 << 20, '\0');
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{fds_[0], POLLIN, 0};
            if (::poll(&p, 1, 500) != 1) continue;
            ssize_t n = ::recv(fds_[0], buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (n <= 0) continue;
            auto reading = decodeReading(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
            if (reading && done(*reading)) return reading;
        }
        return std::nullopt;
    }

private:
    int fds_[2] = {-1, -1};
    std::optional<test::ChildProcess> child_;
};

TEST(RecorderRun, ReadingsCarryAFileValueUntilItsGaugeIsRemoved) {
    test::TempDir tmp;
    auto values = tmp.write("sensors.json", R"({"board": {"temp": 48.25, "ok": true}, "name": "x"})");
    auto gauge = tmp.write("data/Gauges/board.json", R"({"version":1,"title":"Board","sensor":"fileValue","file":")" +
                                                         values.string() + R"(","field":"board.temp"})");
    Recorder recorder(tmp / "data");

    auto withValue = recorder.readUntil([](const Reading& r) { return r.external.has_value(); });
    ASSERT_TRUE(withValue) << "no Reading carried the file value";
    EXPECT_EQ(withValue->external, (std::map<std::string, double>{{values.string() + "\x1F" + "board.temp", 48.25}}));

    std::filesystem::remove(gauge);
    EXPECT_TRUE(recorder.readUntil([](const Reading& r) { return !r.external.has_value(); }))
        << "the removed gauge's value stayed";
}

}  // namespace
}  // namespace vantelo
