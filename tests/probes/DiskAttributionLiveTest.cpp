// Who moved the disk's bytes, measured by the Sampler on this machine with real processes reading
// and writing real files. The files live beside the build: a /tmp on tmpfs has no disk behind it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "probes/Sampler.h"
#include "probes/linux/KernelParsers.h"
#include "record/ReadingJson.h"
#include "support/ChildProcess.h"
#include "support/ProcessGroup.h"
#include "support/TempDir.h"

namespace vantelo::test {
namespace {

using namespace std::chrono_literals;

constexpr double megabyte = 1024.0 * 1024.0;

// Why this machine cannot show per-process disk traffic in this folder, if it cannot.
std::optional<std::string> cannotMeasure(const std::filesystem::path& folder) {
    if (!std::filesystem::exists("/proc/self/io")) return "this kernel keeps no per-process io accounting";
    struct statfs fs {};
    if (::statfs(folder.c_str(), &fs) != 0) return "the folder's file system is unknown";
    constexpr long tmpfs = 0x01021994, ramfs = static_cast<long>(0x858458f6);
    if (fs.f_type == tmpfs || fs.f_type == ramfs) return "the build lives in memory, with no disk behind it";
    return std::nullopt;
}

// Waits until the child has ended without reaping it: a zombie still shows its io, which its
// parent's figures take over only once reaped.
bool endedUnreaped(pid_t pid, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

const DiskRow* row(const ProcessDisk& disk, const std::string& name) {
    for (const DiskRow& r : disk.rows)
        if (r.name == name) return &r;
    return nullptr;
}

TEST(DiskAttributionLive, AWriterAndAReaderAreNamedWithTheBytesTheyMoved) {
    TempDir dir(VANTELO_BINARY_DIR);
    if (auto reason = cannotMeasure(dir.path())) GTEST_SKIP() << *reason;
    const std::string file = (dir / "written").string();
    constexpr int megabytes = 160;

    // The Sampler's own clock, so the rates can be turned back into bytes.
    const SamplerClock system = SamplerClock::system();
    double lastUptime = 0;
    Sampler sampler(ProbeRoots::fromEnvironment(),
                    SamplerClock{[&] { return lastUptime = system.uptime(); }, system.wallClock}, dir.path().string());
    ASSERT_FALSE(sampler.sample());
    const double start = lastUptime;

    const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ChildProcess writer({.arguments = {"/bin/dd", "if=/dev/zero", "of=" + file, "bs=1M",
                                       "count=" + std::to_string(megabytes), "oflag=direct", "status=none"}});
    ASSERT_TRUE(writer.started());
    ASSERT_TRUE(endedUnreaped(writer.pid(), 60s));
    // Written past the page cache, so every byte comes back from the disk.
    ChildProcess reader({.arguments = {"/bin/cat", file}, .stdoutFd = devnull});
    ::close(devnull);
    ASSERT_TRUE(reader.started());
    ASSERT_TRUE(endedUnreaped(reader.pid(), 60s));
    ASSERT_EQ(std::filesystem::file_size(file), static_cast<std::uintmax_t>(megabytes * megabyte));

    auto reading = sampler.sample();
    if (!reading) GTEST_SKIP() << "the disk took longer than a sampling interval may last";
    const double elapsed = lastUptime - start;
    ASSERT_TRUE(reading->processDisk);
    const DiskRow* dd = row(*reading->processDisk, "dd");
    const DiskRow* cat = row(*reading->processDisk, "cat");
    ASSERT_NE(dd, nullptr);
    ASSERT_NE(cat, nullptr);
    EXPECT_NEAR(dd->write * elapsed, megabytes * megabyte, 0.05 * megabytes * megabyte);
    EXPECT_NEAR(cat->read * elapsed, megabytes * megabyte, 0.05 * megabytes * megabyte);
    EXPECT_LT(dd->read * elapsed, 0.05 * megabytes * megabyte) << "it read /dev/zero, not the disk";
    EXPECT_EQ(reading->processDisk->rows.front().name, "dd") << "the busiest first";
    if (reading->diskWrite) {
        EXPECT_GE(*reading->diskWrite * elapsed, 0.95 * megabytes * megabyte) << "the disk saw the writes too";
    }
}

// The bytes written so far by every process of a process group, as root reads them.
double groupWrites(pid_t group) {
    double total = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream statFile(entry.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(statFile)), {});
        auto parsed = stat.empty() ? std::nullopt : parsePidStat(stat);
        if (!parsed) continue;
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string state, ppid, pgrp;
        fields >> state >> ppid >> pgrp;
        if (pgrp != std::to_string(group)) continue;
        std::ifstream ioFile(entry.path() / "io");
        auto io = parseProcIo(std::string((std::istreambuf_iterator<char>(ioFile)), {}));
        if (io) total += static_cast<double>(io->writeBytes);
    }
    return total;
}

// A recorder run by one user sees another user's writes only in the machine's total: they count in
// the other share, and the writer is not named.
TEST(DiskAttributionLive, AnotherUsersWriterCountsInTheOtherShareAndIsNotNamed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run processes as two other users";
    TempDir dir(VANTELO_BINARY_DIR);
    if (auto reason = cannotMeasure(dir.path())) GTEST_SKIP() << *reason;
    constexpr uid_t us = 65534, them = 65533;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    for (auto [name, owner] : {std::pair{"ours", us}, std::pair{"theirs", them}}) {
        std::filesystem::create_directory(dir / name);
        ASSERT_EQ(::chown((dir / name).c_str(), owner, owner), 0);
    }
    // Their writer under a name of its own, so that naming it could not go unnoticed.
    const auto elsewhere = dir / "theirwriter";
    std::filesystem::copy_file(workloadExecutable(), elsewhere);
    std::filesystem::permissions(elsewhere, std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                                                std::filesystem::perms::others_exec);

    auto as = [](uid_t user, std::vector<std::string> command) {
        std::vector<std::string> arguments{"/usr/bin/setpriv", "--reuid=" + std::to_string(user),
                                           "--regid=" + std::to_string(user), "--clear-groups"};
        arguments.insert(arguments.end(), command.begin(), command.end());
        return arguments;
    };
    ProcessGroup theirs(as(them, {elsewhere.string(), "write", (dir / "theirs/file").string(), "40"}));
    ProcessGroup ours(as(us, {workloadExecutable(), "write", (dir / "ours/file").string(), "40"}));
    ASSERT_TRUE(theirs.started() && ours.started());
    std::this_thread::sleep_for(300ms);

    const auto before = std::chrono::steady_clock::now();
    const double theirsBefore = groupWrites(theirs.pid()), oursBefore = groupWrites(ours.pid());
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    ChildProcess now({.arguments = as(us, {std::string(VANTELO_BINARY_DIR) + "/vantelo-cli", "now", "--json"}),
                      .environment = {"ASAN_OPTIONS=detect_leaks=0"},
                      .stdoutFd = out[1]});
    ::close(out[1]);
    std::string text;
    char chunk[4096];
    pollfd readable{out[0], POLLIN, 0};
    while (::poll(&readable, 1, 30'000) == 1) {
        const ssize_t n = ::read(out[0], chunk, sizeof chunk);
        if (n <= 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    const auto status = now.waitFor(10s);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    const double theirRate = (groupWrites(theirs.pid()) - theirsBefore) / seconds;
    const double ourRate = (groupWrites(ours.pid()) - oursBefore) / seconds;
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0 || !(theirRate > 0) || !(ourRate > 0))
        GTEST_SKIP() << "the programs could not run as other users from this build folder";

    auto reading = decodeReading(text.substr(0, text.find('\n')));
    ASSERT_TRUE(reading) << text;
    ASSERT_TRUE(reading->processDisk && reading->processDisk->otherWrite);
    const ProcessDisk& disk = *reading->processDisk;
    EXPECT_EQ(row(disk, "theirwriter"), nullptr) << "another user's writer is not named";
    EXPECT_GE(disk.unreadable, 1);
    const DiskRow* mine = row(disk, "workload");
    ASSERT_NE(mine, nullptr) << "our own writer is named";
    EXPECT_GT(mine->write, 0.4 * ourRate);
    EXPECT_GT(*disk.otherWrite, 0.4 * theirRate) << "their writes are in the other share";
}

}  // namespace
}  // namespace vantelo::test
