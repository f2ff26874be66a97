/*
 * Exercises the Linux probe entry points against captured fixture trees, a FakeMachine whose proc
 * and sys files the tests write, and real child processes. Each probe takes ProbeRoots naming a
 * proc root and a sys root, so a test can swap in a temporary tree for the live filesystem.
 * vl_processes fills a caller's vector, growing it as needed, and can take a ProcessStatCache kept
 * between calls. The cache's counters of io reads and open descriptors let the tests check how
 * much each call reads.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "probes/FakeMachine.h"
#include "probes/linux/Probes.h"
#include "probes/linux/ProcessStatCache.h"
#include "support/ChildProcess.h"

namespace vantelo::test {
namespace {

// A fixture machine keeps its proc and sys trees as sibling subdirectories.
ProbeRoots fixtureRoots(const char* machine) {
    std::string base = std::string(VANTELO_FIXTURES) + "/" + machine;
    return {base + "/proc", base + "/sys"};
}

TEST(VlCpu, CopiesAtMostTheMaximumAndWritesNothingOnFailure) {
    std::uint32_t out[1024];
    // Every slot starts at 7 so that any slot the probe leaves alone can be seen.
    std::fill(std::begin(out), std::end(out), 7u);
    // Two processors fill slots 0 to 7, so slot 8 keeps its 7.
    EXPECT_EQ(vl_cpu(fixtureRoots("kvm-2cpu"), out, 256), 2);
    EXPECT_EQ(out[0], 56483u);
    EXPECT_EQ(out[8], 7u);

    std::fill(std::begin(out), std::end(out), 7u);
    // A maximum of one fills only slots 0 to 3.
    EXPECT_EQ(vl_cpu(fixtureRoots("kvm-2cpu"), out, 1), 1);
    EXPECT_EQ(out[4], 7u);

    std::fill(std::begin(out), std::end(out), 7u);
    TempDir empty;
    // An empty tree has no stat file. Below, a stat whose only processor line is too short also
    // gives 0 and leaves out[0] at 7.
    EXPECT_EQ(vl_cpu({(empty / "proc").string(), (empty / "sys").string()}, out, 256), 0);
    empty.write("proc/stat", "cpu0 1 2\n");
    EXPECT_EQ(vl_cpu({(empty / "proc").string(), ""}, out, 256), 0);
    EXPECT_EQ(out[0], 7u);
}

TEST(VlMemory, EachSourceFillsItsOwnFields) {
    VLMemory captured = vl_memory(fixtureRoots("kvm-2cpu"));
    EXPECT_EQ(captured.ok, 1);
    // Wired is KernelStack, PageTables and SUnreclaim in kB, times 1024: 2308 + 3364 + 29772.
    EXPECT_EQ(captured.wired, (2308u + 3364 + 29772) * 1024);
    // Internal adds 12128 kB to the fixture's 325284 kB of anonymous pages.
    EXPECT_EQ(captured.internal, (325284u + 12128) * 1024);
    EXPECT_EQ(captured.pressure, 1);

    FakeMachine machine;
    // mm_stat_show() in drivers/block/zram/zram_drv.c pads every column to eight places.
    machine.dir().write("sys/block/zram0/mm_stat",
                        "    4096     2048     8192        0     8192        0        0        0        0\n");
    // A second device, so compressed must sum over every zram device.
    machine.dir().write("sys/block/zram1/mm_stat",
                        "    4096     2048     1000        0     8192        0        0        0        0\n");
    machine.setMemory("Zswap:                10 kB\n", false);
    VLMemory noSwap = vl_memory(machine.roots());
    EXPECT_EQ(noSwap.ok, 1);
    EXPECT_EQ(noSwap.swap_used, 0u) << "swap figures missing";
    // Zswap's 10 kB is 10240 bytes, plus each device's third mm_stat column, 8192 and 1000.
    EXPECT_EQ(noSwap.compressed, 10u * 1024 + 8192 + 1000);
    EXPECT_EQ(noSwap.swapouts, 10u);

    // A kernel without CONFIG_VM_EVENT_COUNTERS prints the nr_* counters but no pswpout; memory,
    // wired and compressed come from meminfo and zram all the same.
    machine.dir().write("proc/vmstat", "nr_free_pages 2000000\nnr_zone_inactive_anon 1000\nnr_anon_pages 100000\n");
    // With no PSI file, the level falls back on available memory.
    std::filesystem::remove(machine.dir() / "proc/pressure/memory");
    machine.setMemory("Zswap:                10 kB\n");
    VLMemory noEvents = vl_memory(machine.roots());
    // ok drops to 0 without pswpout, yet the fields from meminfo and zram are still filled.
    EXPECT_EQ(noEvents.ok, 0) << "no swap-out count";
    EXPECT_EQ(noEvents.wired, (1000u + 2000 + 3000) * 1024);
    EXPECT_EQ(noEvents.internal, (400000u + 20000) * 1024);
    EXPECT_EQ(noEvents.compressed, 10u * 1024 + 8192 + 1000);
    EXPECT_EQ(noEvents.swap_used, 100000u * 1024) << "swap use comes from meminfo alone";
    EXPECT_EQ(noEvents.pressure, 1) << "12 of 16 GB available";

    // Only MemTotal and the three wired fields remain.
    machine.dir().write("proc/meminfo", "MemTotal:       16000000 kB\nKernelStack:        1000 kB\n"
                                        "PageTables:         2000 kB\nSUnreclaim:         3000 kB\n");
    VLMemory noAnon = vl_memory(machine.roots());
    EXPECT_EQ(noAnon.wired, (1000u + 2000 + 3000) * 1024) << "wired needs none of the others";
    EXPECT_EQ(noAnon.internal, 0u);

    TempDir nothing;
    // An empty tree for both roots: no source at all, so ok and pressure stay 0.
    VLMemory none = vl_memory({nothing.path().string(), nothing.path().string()});
    EXPECT_EQ(none.ok, 0);
    EXPECT_EQ(none.pressure, 0);
}

TEST(VlProcesses, ListsEveryProcessInPidOrderAndSkipsProcessesThatVanished) {
    FakeMachine machine;
    // The expectations below show the fields in order: name, start, ticks of time, resident pages,
    // ppid, ticks of waited-for children.
    for (int pid : {30, 10, 20, 40}) machine.setProcess(pid, {"p" + std::to_string(pid), 77, 250, 3, 7, 120});
    std::filesystem::create_directories(machine.dir() / "proc/25");  // exited: its directory is empty
    machine.dir().write("proc/35/stat", "35 (half");                   // cut off mid-read
    // self is not a number and must not be listed.
    machine.dir().write("proc/self/stat", "1 (init) S");
    // The same checks run without a cache and with a fresh one, which the loop deletes.
    for (ProcessStatCache* cache : {static_cast<ProcessStatCache*>(nullptr), new ProcessStatCache}) {
        std::vector<VLProcess> out(2);
        // Four of the seven entries under proc are listed, although out starts with only two
        // slots.
        ASSERT_EQ(vl_processes(machine.roots(), out, cache), 4);
        EXPECT_GE(out.size(), 4u) << "the buffer grows to hold every process";
        EXPECT_EQ(out[0].pid, 10);
        EXPECT_STREQ(out[0].name, "p10");
        EXPECT_EQ(out[3].pid, 40);
        EXPECT_EQ(out[0].ppid, 7);
        EXPECT_EQ(out[0].start, 77u);
        // Ticks are divided by the clock rate and scaled to nanoseconds; resident pages are
        // multiplied by the page size.
        EXPECT_EQ(out[0].time_ns, static_cast<std::uint64_t>(250 / clockTicksPerSecond() * 1e9));
        EXPECT_EQ(out[0].children_ns, static_cast<std::uint64_t>(120 / clockTicksPerSecond() * 1e9));
        EXPECT_EQ(out[0].resident, 3u * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)));
        delete cache;
    }
}

// Whatever is planted where a process's stat should be, the tick neither stalls nor reads past its
// buffer, and the other processes are still listed.
TEST(VlProcesses, AnythingButARegularFileInAProcesssPlaceIsSkipped) {
    FakeMachine machine;
    for (int pid : {10, 40}) machine.setProcess(pid, {"p" + std::to_string(pid), 77, 250, 3, 7, 120});
    const auto proc = machine.dir() / "proc";
    std::filesystem::create_directories(proc / "20");
    ASSERT_EQ(::mkfifo((proc / "20/stat").c_str(), 0600), 0);  // a writer never comes
    std::filesystem::create_directories(proc / "21/stat");
    std::filesystem::create_directories(proc / "22");
    std::filesystem::create_symlink("/dev/zero", proc / "22/stat");  // endless
    ProcessStatCache cache;
    // Two ticks, so that whatever the cache kept from the first is used on the second.
    for (int tick = 0; tick < 2; ++tick) {
        std::vector<VLProcess> out;
        const std::int32_t filled = vl_processes(machine.roots(), out, &cache);
        std::vector<std::int32_t> pids;
        for (std::int32_t i = 0; i < filled; ++i) pids.push_back(out[std::size_t(i)].pid);
        EXPECT_TRUE(std::find(pids.begin(), pids.end(), 10) != pids.end());
        EXPECT_TRUE(std::find(pids.begin(), pids.end(), 40) != pids.end());
        for (int planted : {20, 21, 22}) EXPECT_TRUE(std::find(pids.begin(), pids.end(), planted) == pids.end()) << planted;
    }
}

// More processes than any buffer the probe was first given: the newest ones, which Linux gives the
// highest pids until the numbers wrap, are listed too.
TEST(VlProcesses, ThousandsOfProcessesAreAllListed) {
    FakeMachine machine;
    // 5000 processes, plus one far above them at pid 32000.
    for (int pid = 1; pid <= 5000; ++pid) machine.setProcess(pid, {"sleeper", 1, 0, 1});
    machine.setProcess(32000, {"busy", 99, 400, 1});
    std::vector<VLProcess> out;
    ProcessStatCache cache;
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(vl_processes(machine.roots(), out, &cache), 5001);
        // Pid order puts 32000 last, at index 5000.
        EXPECT_EQ(out[5000].pid, 32000);
        EXPECT_STREQ(out[5000].name, "busy");
    }
    // The count alone agrees with the full listing.
    EXPECT_EQ(vl_process_count(machine.roots()), 5001);
}

// Disk counters cost a second file per process; a process that sleeps with its processor time
// standing still has done no disk work, so it is read again only on its turn in a sweep.
TEST(VlProcesses, DiskCountersAreReadForProcessesThatRanAndForEveryoneInTurn) {
    FakeMachine machine;
    for (int pid = 1; pid <= 40; ++pid) {
        machine.setProcess(pid, {"idle", 5, 100, 1});
        // Each process has read 1000 and written 2000 bytes.
        machine.setIo(pid, 1000, 2000);
    }
    machine.setProcess(41, {"theirs", 5, 100, 1});  // no io file we may read
    std::vector<VLProcess> out;
    ProcessStatCache cache;
    ASSERT_EQ(vl_processes(machine.roots(), out, &cache), 41);
    // Each new process costs one io read, including 41, whose read fails.
    EXPECT_EQ(cache.ioReads(), 41) << "every new process";
    EXPECT_EQ(out[0].read_bytes, 1000u);
    EXPECT_EQ(out[0].written_bytes, 2000u);
    EXPECT_EQ(out[0].io_known, 1);
    // With no io file the counters stay unknown.
    EXPECT_EQ(out[40].io_known, 0);

    // Process 7 writes without running long enough to show; process 9 runs; 12 waits for the disk.
    machine.setIo(7, 1000, 9000);
    machine.setProcess(9, {"idle", 5, 101, 1});
    // The third figure is taken from written: 5000 − 1000 = 4000.
    machine.setIo(9, 1000, 5000, 1000);
    // State D keeps process 12 read on every call although its time stands still.
    machine.setProcess(12, {"idle", 5, 100, 1, 1, 0, 'D'});
    machine.setIo(12, 64000, 2000);
    std::vector<int> written7;
    for (int call = 0; call < 8; ++call) {
        vl_processes(machine.roots(), out, &cache);
        // At most the two that ran or wait on disk, plus one eighth of 41 pids and one more: 2 + 5
        // + 1 = 8.
        EXPECT_LE(cache.ioReads(), 2 + 41 / 8 + 1) << "the active two and one pid in eight";
        // Pids run from 1, so index 6 is process 7.
        written7.push_back(static_cast<int>(out[6].written_bytes));
        EXPECT_EQ(out[8].written_bytes, 4000u) << "written less what was truncated away";
        EXPECT_EQ(out[11].read_bytes, 64000u);
        EXPECT_EQ(out[40].io_known, 0);
    }
    // Process 7 has no new processor time, so its new write appears only on its turn: 2000 until
    // then, 9000 from then on.
    const auto caughtUp = std::find(written7.begin(), written7.end(), 9000);
    ASSERT_NE(caughtUp, written7.end()) << "caught up within a sweep";
    EXPECT_TRUE(std::all_of(written7.begin(), caughtUp, [](int w) { return w == 2000; })) << "the old figure before";
    EXPECT_TRUE(std::all_of(caughtUp, written7.end(), [](int w) { return w == 9000; }));

    // Truncation after the write was counted takes nothing back.
    machine.setProcess(9, {"idle", 5, 102, 1});
    machine.setIo(9, 1000, 5000, 3000);
    vl_processes(machine.roots(), out, &cache);
    EXPECT_EQ(out[8].written_bytes, 4000u);
}

TEST(VlProcesses, FullNameBehindAFifteenByteKernelName) {
    FakeMachine machine;
    machine.setProcess(100, {"gsd-housekeepin", 1, 0, 1});
    // The basename of the exe link, with " (deleted)" dropped, gives the full name behind the
    // 15-byte kernel name.
    std::filesystem::create_symlink("/usr/libexec/gsd-housekeeping (deleted)", machine.dir() / "proc/100/exe");
    machine.setProcess(101, {"chrome_crashpad", 1, 0, 1});  // exe unreadable: another user's
    // With no exe link, the first cmdline argument's basename is used; the length counts the
    // embedded NULs.
    machine.dir().write("proc/101/cmdline", std::string("/opt/google/chrome/chrome_crashpad_handler\0--db\0", 48));
    machine.setProcess(102, {"kworker/u8:2-ev", 1, 0, 1});  // kernel thread: neither helps
    machine.dir().write("proc/102/cmdline", "");
    machine.setProcess(103, {"python3.11-conf", 1, 0, 1});  // argv[0] is something else
    machine.dir().write("proc/103/cmdline", std::string("python3\0script\0", 15));
    std::vector<VLProcess> out;
    ProcessStatCache cache;
    for (int round = 0; round < 2; ++round) {  // the second round answers from the cache
        ASSERT_EQ(vl_processes(machine.roots(), out, &cache), 4);
        EXPECT_STREQ(out[0].name, "gsd-housekeeping");
        EXPECT_STREQ(out[1].name, "chrome_crashpad_handler");
        EXPECT_STREQ(out[2].name, "kworker/u8:2-ev");
        EXPECT_STREQ(out[3].name, "python3.11-conf");
    }
    // The same pid now runs another program.
    machine.setProcess(100, {"gsd-housekeepin", 2, 0, 1});
    std::filesystem::remove(machine.dir() / "proc/100/exe");
    ASSERT_EQ(vl_processes(machine.roots(), out, &cache), 4);
    EXPECT_STREQ(out[0].name, "gsd-housekeepin");
}

// Real processes: the cache keeps descriptors that return fresh figures, and lets go of a
// process once it is gone.
TEST(VlProcesses, CachedDescriptorsFollowRealProcesses) {
    TempDir dir;
    auto program = dir / "a-sleeper-with-a-long-name";
    // A copy of sleep under a name longer than 15 bytes, so the kernel's name for it is cut short.
    std::filesystem::copy_file("/bin/sleep", program);
    ChildProcess sleeper({.arguments = {program.string(), "30"}});
    ChildProcess spinner({.arguments = {"/bin/sh", "-c", "while :; do :; done"}});
    ASSERT_TRUE(sleeper.started() && spinner.started());
    // Gives both children time to exec before the first listing.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    const ProbeRoots roots = ProbeRoots::fromEnvironment();
    std::vector<VLProcess> out;
    ProcessStatCache cache;
    auto find = [&](std::int32_t filled, pid_t pid) -> const VLProcess* {
        for (std::int32_t i = 0; i < filled; ++i)
            if (out[i].pid == pid) return &out[i];
        return nullptr;
    };
    std::int32_t filled = vl_processes(roots, out, &cache);
    ASSERT_GT(filled, 2);
    // At least the two children's stat files are kept open between calls.
    EXPECT_GE(cache.openDescriptors(), 2);
    const VLProcess* named = find(filled, sleeper.pid());
    ASSERT_NE(named, nullptr);
    EXPECT_STREQ(named->name, "a-sleeper-with-a-long-name");
    const std::uint64_t spinStart = find(filled, spinner.pid())->time_ns;

    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sleeper.signal(SIGKILL);
    ASSERT_TRUE(sleeper.waitFor(std::chrono::seconds(5)));
    // The killed sleeper has exited, so this call must not list it even though the cache held it.
    filled = vl_processes(roots, out, &cache);
    EXPECT_EQ(find(filled, sleeper.pid()), nullptr);
    ASSERT_NE(find(filled, spinner.pid()), nullptr);
    EXPECT_GT(find(filled, spinner.pid())->time_ns, spinStart + 50'000'000) << "a kept descriptor reads fresh values";
    EXPECT_GT(vl_process_count(roots), 2);
}

}  // namespace
}  // namespace vantelo::test
