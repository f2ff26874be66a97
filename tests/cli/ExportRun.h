#pragma once

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli/CliRun.h"
#include "record/JournalFiles.h"
#include "record/ReadingJson.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace vantelo::test {

// A data directory whose journal the test writes through the recorder's own writer.
class JournalData {
public:
    JournalData() { std::filesystem::create_directories(history()); }

    std::filesystem::path history() const { return data_ / "History"; }
    std::string env() const { return "VANTELO_DATA_DIRECTORY=" + data_.path().string(); }
    const std::filesystem::path& root() const { return data_.path(); }

    // A Reading with a CPU load of `cpu` percent and one process of each of `names`.
    static Reading reading(Date date, double cpu, const std::vector<std::string>& names = {"say \"hi\" \\ there"}) {
        Reading r;
        r.date = date;
        r.cpu = cpu;
        r.user = cpu / 2;
        r.system = cpu / 2;
        r.cores = {cpu, 100 - cpu};
        for (const auto& name : names) r.processCPU[name] = cpu / 4;
        r.memory = 2e9;
        r.pressure = 1;
        r.rx = 2500;
        r.tx = 10;
        r.links = std::vector<LinkReading>{{"eth0", "Ethernet", 1000, 2000, 2500, 10}};
        return r;
    }

    void append(const Reading& r) const { EXPECT_FALSE(appendJournalLine(history(), r.date, *encodeReading(r))); }

private:
    TempDir data_;
};

// `vantelo-cli export` on a free loopback port, ended with SIGKILL by its ChildProcess if the test
// has not ended it.
class ExportProcess {
public:
    explicit ExportProcess(const JournalData& data, std::vector<std::string> arguments = {"--listen", "127.0.0.1:0"}) {
        out_ = ::open((capture_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        err_ = ::open((capture_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        arguments.insert(arguments.begin(), {std::string(VANTELO_BINARY_DIR) + "/vantelo-cli", "export"});
        child_ = std::make_unique<ChildProcess>(ChildProcess::Options{
            .arguments = arguments, .environment = {data.env(), "TZ=UTC"}, .stdoutFd = out_, .stderrFd = err_});
        // It says where it serves once it listens.
        const std::string marker = "http://127.0.0.1:";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline && !child_->waitFor(std::chrono::milliseconds(0))) {
            const std::string said = out();
            if (const auto at = said.find(marker);
                at != std::string::npos && said.find('\n', at) != std::string::npos) {
                port_ = static_cast<std::uint16_t>(std::atoi(said.c_str() + at + marker.size()));
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~ExportProcess() {
        child_.reset();
        ::close(out_);
        ::close(err_);
    }

    std::uint16_t port() const { return port_; }
    std::string out() const { return slurp(capture_ / "out"); }
    std::string err() const { return slurp(capture_ / "err"); }
    ChildProcess& child() { return *child_; }

private:
    TempDir capture_;
    int out_ = -1, err_ = -1;
    std::unique_ptr<ChildProcess> child_;
    std::uint16_t port_ = 0;
};

}  // namespace vantelo::test
