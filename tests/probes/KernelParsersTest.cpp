/*
 * Checks the Linux text parsers against hand-written lines and files captured from a two-processor
 * virtual machine. Each test passes a string to one parser and compares the returned count, struct
 * or optional, so bad input shows up as zero or nullopt rather than as an exception. Captured text
 * is read from the VANTELO_FIXTURES directory through fixture().
 */
#include "probes/linux/KernelParsers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace vantelo::test {
namespace {

using std::nullopt;

// Returns the whole file as one string; a file that cannot be opened gives an empty string, which
// the parsers reject, so a missing fixture fails the assertions on the parsed values.
std::string fixture(const std::string& relative) {
    std::ifstream in(std::string(VANTELO_FIXTURES) + "/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ProcStatTicks, FoldsKernelFieldsIntoFourCountersPerProcessor) {
    // Sixteen slots hold four counters for each of up to four processors.
    std::uint32_t out[16] = {};
    // user nice system idle iowait irq softirq steal guest guest_nice
    std::string text = "cpu  9 9 9 9 9 9 9 9 9 9\ncpu0 10 1 20 300 4 2 3 50 7 0\ncpu1 4294967296 0 5 6 0 0 0 0 0 0\n"
                       "intr 1 2 3\ncpu_freq 12\n";
    // Only cpuN lines count: the aggregate cpu line, intr and cpu_freq are passed over, so two
    // processors come back although the maximum is four.
    ASSERT_EQ(parseProcStatTicks(text, out, 4), 2);
    // cpu0 gives user 10, system 20+2+3 = 25 (system, irq, softirq), idle 300+4 = 304 (idle,
    // iowait) and nice 1; steal 50 and guest 7 are not added. cpu1's user field is 2^32, whose low
    // 32 bits are 0, then 5, 6 and 0.
    EXPECT_EQ((std::vector<std::uint32_t>(out, out + 8)), (std::vector<std::uint32_t>{10, 25, 304, 1, 0, 5, 6, 0}))
        << "the first counter keeps its low 32 bits";

    std::uint32_t one[8] = {};
    // A maximum of one writes only cpu0's four counters, so the fifth slot keeps its zero.
    EXPECT_EQ(parseProcStatTicks(text, one, 1), 1) << "a maximum below the count copies that many";
    EXPECT_EQ(one[4], 0u);

    // Each string holds a single processor line the parser must refuse, so the count returned is
    // zero.
    const std::pair<const char*, std::int32_t> malformed[] = {
        {"cpu0 1 2 3\n", 0},                 // too few fields for a 2.6+ kernel
        {"cpu0 1 2 3 4 5 6 x 0 0 0\n", 0},   // not a number
        {"cpuX 1 2 3 4 5 6 7 0 0 0\n", 0},   // not a processor line
        {"", 0},
    };
    for (const auto& [bad, expected] : malformed) EXPECT_EQ(parseProcStatTicks(bad, out, 4), expected) << bad;

    std::uint32_t real[8] = {};
    // The captured stat has two processor lines; the first one's raw fields fold into the four
    // counters as above.
    ASSERT_EQ(parseProcStatTicks(fixture("kvm-2cpu/proc/stat"), real, 256), 2);
    EXPECT_EQ((std::vector<std::uint32_t>(real, real + 4)),
              (std::vector<std::uint32_t>{56483, 7401 + 0 + 17, 124562 + 99, 2}));
}

TEST(Meminfo, ReadsTheFieldsInBytes) {
    // The file gives kB and the struct holds bytes, so each value is multiplied by 1024.
    Meminfo info = parseMeminfo(fixture("kvm-2cpu/proc/meminfo"));
    EXPECT_EQ(info.anonPages, 325284u * 1024);
    EXPECT_EQ(info.kernelStack, 2308u * 1024);
    // Comparing an optional with 0 passes only when it holds a value, so a field printed as zero
    // is distinct from a missing one.
    EXPECT_EQ(info.zswap, 0u);
    EXPECT_EQ(info.swapTotal, 0u);
    // pressureLevel falls back on these two when there is no PSI figure.
    EXPECT_TRUE(info.memTotal && info.memAvailable);

    // Each line fails a different way: a non-numeric value, an MB unit, a key without its colon.
    // Only the kB line parses: 100 × 1024 = 102400.
    Meminfo odd = parseMeminfo("MemTotal: 100 kB\nShmem: x kB\nAnonPages: 5 MB\nSwapFree 4 kB\n");
    EXPECT_EQ(odd.memTotal, 102400u);
    EXPECT_EQ(odd.shmem, nullopt);
    EXPECT_EQ(odd.anonPages, nullopt) << "an unknown unit is not guessed";
    EXPECT_EQ(odd.swapFree, nullopt);
}

TEST(MemoryPressure, LevelFromPsiElseFromAvailableMemory) {
    auto psi = [](const char* text) { return parsePressure(text); };
    // unknown is left with no memTotal and no memAvailable.
    Meminfo plenty, tight, scarce, unknown;
    // Available as a share of total: plenty 50%, tight 10%, scarce 4%.
    plenty.memTotal = tight.memTotal = scarce.memTotal = 1000;
    plenty.memAvailable = 500;
    tight.memAvailable = 100;
    scarce.memAvailable = 40;
    // PSI, when it parses, decides alone: all-zero PSI gives 1 even with scarce memory, some avg10
    // of 10 gives 2, of 40 gives 4, and full avg10 of 10 gives 4 though some is only 12. Without
    // PSI the available share picks 1, 2 or 4, and with neither source the level is 0.
    struct Case {
        const char* text;
        const Meminfo& meminfo;
        int level;
    } cases[] = {
        {"some avg10=0.00 avg60=0.00 avg300=0.00 total=0\nfull avg10=0.00 avg60=0 avg300=0 total=0\n", scarce, 1},
        {"some avg10=10.00 avg60=0 avg300=0 total=0\nfull avg10=2.00 avg60=0 avg300=0 total=0\n", plenty, 2},
        {"some avg10=40.00 avg60=0 avg300=0 total=0\nfull avg10=2.00 avg60=0 avg300=0 total=0\n", plenty, 4},
        {"some avg10=12.00 avg60=0 avg300=0 total=0\nfull avg10=10.00 avg60=0 avg300=0 total=0\n", plenty, 4},
        {"", plenty, 1},
        {"", tight, 2},
        {"", scarce, 4},
        {"", unknown, 0},
        {"garbage\n", unknown, 0},
        // No number is no figure: the memory left decides.
        {"some avg10=nan avg60=0 avg300=0 total=0\nfull avg10=inf avg60=0 avg300=0 total=0\n", scarce, 4},
    };
    // meminfo is a reference member, so each Case binds to one of the four locals above, which
    // outlive the array.
    for (const auto& c : cases) EXPECT_EQ(pressureLevel(psi(c.text), c.meminfo), c.level) << c.text;
}

TEST(PidStat, NameIsBetweenTheFirstAndLastParenthesis) {
    // After the name: state S, ppid 1, then utime 250 and stime 50 as fields 14 and 15, starttime
    // 8800 as field 22 and rss 321 as field 24.
    const std::string tail = " S 1 1 1 0 -1 4194560 10 0 0 0 250 50 0 0 20 0 1 0 8800 1000000 321 18446744073709551615 0\n";
    struct Case {
        std::string text;
        std::optional<std::string> comm;
    } cases[] = {
        {"42 (bash)" + tail, "bash"},
        {"42 (Web Content)" + tail, "Web Content"},
        {"42 (a) b (c))" + tail, "a) b (c)"},
        {"42 ()" + tail, ""},
        {"42 (bash) S 1 1", nullopt},                    // cut short
        {"x (bash)" + tail, nullopt},
        {"42 bash" + tail, nullopt},
    };
    // Only the name differs between cases, so every parsed case must give the same numbers from
    // tail. The refused ones are cut short, have a non-numeric pid or have no parentheses.
    for (const auto& c : cases) {
        auto stat = parsePidStat(c.text);
        ASSERT_EQ(stat.has_value(), c.comm.has_value()) << c.text;
        if (!stat) continue;
        EXPECT_EQ(stat->comm, *c.comm);
        EXPECT_EQ(stat->pid, 42);
        EXPECT_EQ(stat->utime, 250u);
        EXPECT_EQ(stat->stime, 50u);
        EXPECT_EQ(stat->starttime, 8800u);
        EXPECT_EQ(stat->rss, 321u);
    }
}

// Lines as this kernel printed them: a shell that has waited for its jobs (cutime), a zombie, and
// one whose name holds a space and a parenthesis.
TEST(PidStat, ParentAndWaitedForChildrenOfRealLines) {
    struct Case {
        const char* text;
        // The expected values list pid, name, state, ppid, utime, stime, cutime, cstime, starttime
        // and rss, matching fields 1 to 4, 14 to 17, 22 and 24 of each line.
        PidStat expected;
    } cases[] = {
        {"17341 (cat) R 17334 17334 8263 0 -1 4194304 306 610 0 1 0 0 84 0 20 0 1 0 92206 6184960 407 "
         "18446744073709551615 94431642296320 94431642316201 140727180113296 0 0 0 0 0 0 0 0 0 17 0 0 0 0 0 0 "
         "94431642332208 94431642333824 94432668241920 140727180114570 140727180114591 140727180114591 "
         "140727180115947 0\n",
         {17341, "cat", 'R', 17334, 0, 0, 84, 0, 92206, 407}},
        {"8263 (bash) S 8262 8263 8263 0 -1 4194560 10146 97064 0 3 3 5 75 12 20 0 1 0 44202 8175616 1020 "
         "18446744073709551615 94231314624512 94231315413917 140728506124240 0 0 0 65536 4 1132560123 1 0 0 17 1 0 0 "
         "0 0 0 94231315647216 94231315695460 94232306372608 140728506125114 140728506125129 140728506125129 "
         "140728506126314 0\n",
         {8263, "bash", 'S', 8262, 3, 5, 75, 12, 44202, 1020}},
        {"17338 (sleep) Z 17336 17334 8263 0 -1 4227084 98 0 0 0 0 0 0 0 20 0 1 0 92105 0 0 18446744073709551615 0 0 "
         "0 0 0 0 0 6 0 1 0 0 17 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n",
         {17338, "sleep", 'Z', 17336, 0, 0, 0, 0, 92105, 0}},
        {"912 (Web Content (x)) S 1 912 912 0 -1 4194560 1 0 0 0 700 40 3 -1 20 0 9 0 5000 1 22 0 0 0 0\n",
         {912, "Web Content (x)", 'S', 1, 700, 40, 3, 0, 5000, 22}},
    };
    // In the last line cstime is -1 and is expected as 0: a negative child time reads as zero and
    // does not reject the line.
    for (const auto& c : cases) EXPECT_EQ(parsePidStat(c.text), c.expected) << c.text;
    // The kernel's own threads have no parent to wait for them.
    EXPECT_EQ(parsePidStat("2 (kthreadd) S 0 0 0 0 -1 2129984 0 0 0 0 0 1 0 0 20 0 1 0 3 0 0 "
                           "18446744073709551615 0 0 0 0 0 0 0 2147483647 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n")
                  ->ppid,
              0);
    // A parent of -1, by contrast, rejects the whole line.
    EXPECT_EQ(parsePidStat("5 (x) S -1 0 0 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 3 0 0 0\n"), nullopt)
        << "a negative parent is not a parent";
}

TEST(Diskstats, SectorsReadAndWritten) {
    // Of the counters after the device name, the third (sectors read, 4500) and the seventh
    // (sectors written, 9100) are kept.
    EXPECT_EQ(parseDiskstatLine(" 253       0 vda 12 3 4500 6 7 8 9100 10 0 11 12"),
              (DiskstatLine{"vda", 4500, 9100}));
    // A line that ends before the written-sectors column gives nullopt.
    EXPECT_EQ(parseDiskstatLine(" 253 0 vda 12 3 4500"), nullopt);
    EXPECT_EQ(parseDiskstatLine(" 253 0 vda 12 3 x 6 7 8 9 10"), nullopt);
    // From zram's mm_stat the third column is returned; a line with one column gives nullopt.
    EXPECT_EQ(parseZramMemUsed("  4096  2048  8192 0 8192 0 0 0 0\n"), 8192u);
    EXPECT_EQ(parseZramMemUsed("4096\n"), nullopt);
}

TEST(DefaultRoutes, LowestMetricUpDefault) {
    const std::string header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    // Flags 0003 sets the up and gateway bits. 0002 lacks up and is skipped, and a route with a
    // nonzero destination is not a default. Of two up defaults the lower Metric (100 over 600)
    // wins, and an all-zero gateway field gives a route with no gateway.
    struct Case {
        const char* what;
        std::string text;
        std::optional<DefaultRoute> route;
    } cases[] = {
        {"captured", fixture("kvm-2cpu/proc/net/route"), DefaultRoute{"eth0", "192.0.2.1"}},
        {"lowest metric wins",
         header + "wlan0\t00000000\t0100A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                  "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
         DefaultRoute{"eth0", "192.168.1.1"}},
        {"down routes and subnets do not count",
         header + "eth0\t00000000\t0101A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"
                  "eth0\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
         nullopt},
        {"on-link default has no gateway", header + "wg0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n",
         DefaultRoute{"wg0", nullopt}},
        {"header only", header, nullopt},
    };
    // The gateway is compared as dotted text, so the parser must convert the hex field.
    for (const auto& c : cases) EXPECT_EQ(parseIpv4DefaultRoute(c.text), c.route) << c.what;

    // IPv6 is checked only against the captured file.
    EXPECT_EQ(parseIpv6DefaultRoute(fixture("kvm-2cpu/proc/net/ipv6_route")), (DefaultRoute{"eth0", "fd00::1"}));
}

}  // namespace
}  // namespace vantelo::test
