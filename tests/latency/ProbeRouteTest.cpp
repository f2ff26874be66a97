/*
 * Tests how the text of a procfs route table is turned into a ProbeRoute, an interface plus an
 * optional gateway, and how that table is found on disk. The table helper prefixes the column
 * header, so each case lists only its rows. The parse test runs one table of cases through
 * ProbeRoute::parse. The second test points ProbeRoute::current at a temporary root, first without
 * and then with a net/route file.
 */
#include <gtest/gtest.h>

#include "latency/ProbeRoute.h"
#include "support/TempDir.h"

namespace vantelo {
namespace {

// The parse has to pass over this header line; the "header only" case expects no route from it.
constexpr const char* header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

// Each row is appended with its own line feed, so the last row ends with one like the rest.
std::string table(std::initializer_list<const char*> rows) {
    std::string text = header;
    for (const char* row : rows) text += std::string(row) + "\n";
    return text;
}

TEST(ProbeRoute, PicksTheUpDefaultRouteWithTheLowestMetric) {
    struct Case {
        const char* what;
        std::string text;
        std::optional<ProbeRoute> route;
    };
    // From these cases: the first up default row with the lowest metric wins, and ties go to the
    // earlier row. The gateway is kept only when its flag is set and it is not zero, and it is
    // printed as 010200C0 to 192.0.2.1. Rows with a non-hex gateway, too few fields or a negative
    // metric are skipped without spoiling the rest.
    const Case cases[] = {
        {"default through a gateway",
         table({"eth0\t00000000\t010200C0\t0003\t0\t0\t100\t00000000\t0\t0\t0",
                "eth0\t000200C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0"}),
         ProbeRoute{"eth0", "192.0.2.1"}},
        {"lowest metric wins",
         table({"wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0",
                "eth0\t00000000\t010200C0\t0003\t0\t0\t100\t00000000\t0\t0\t0"}),
         ProbeRoute{"eth0", "192.0.2.1"}},
        {"equal metrics: the first",
         table({"wlan0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0",
                "eth0\t00000000\t010200C0\t0003\t0\t0\t100\t00000000\t0\t0\t0"}),
         ProbeRoute{"wlan0", "192.168.1.1"}},
        {"a point-to-point default has no gateway",
         table({"wg0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0"}), ProbeRoute{"wg0", std::nullopt}},
        {"a gateway without the gateway flag is not one",
         table({"tun0\t00000000\t010200C0\t0001\t0\t0\t0\t00000000\t0\t0\t0"}), ProbeRoute{"tun0", std::nullopt}},
        {"routes that are down or not default are ignored",
         table({"eth1\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0",
                "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0"}),
         std::nullopt},
        {"an unreachable default in front leaves through no interface",
         table({"*\t00000000\t00000000\t0201\t0\t0\t0\t00000000\t0\t0\t0",
                "eth0\t00000000\t010200C0\t0003\t0\t0\t100\t00000000\t0\t0\t0"}),
         ProbeRoute{"*", std::nullopt}},
        {"a zero gateway is none", table({"eth0\t00000000\t00000000\t0003\t0\t0\t0\t00000000\t0\t0\t0"}),
         ProbeRoute{"eth0", std::nullopt}},
        {"malformed rows are skipped",
         table({"eth9\t00000000\tZZ\t0003\t0\t0\t9\t00000000\t0\t0\t0", "eth8\t00000000",
                "eth7\t00000000\t010200C0\t0003\t0\t0\t-1\t00000000\t0\t0\t0",
                "eth0\t00000000\t010200C0\t0003\t0\t0\t5\t00000000\t0\t0\t0"}),
         ProbeRoute{"eth0", "192.0.2.1"}},
        {"header only", table({}), std::nullopt},
        {"nothing", "", std::nullopt},
    };
    // Comparing whole optionals also checks that an expected nullopt gateway really comes back
    // empty.
    for (const auto& c : cases) EXPECT_EQ(ProbeRoute::parse(c.text), c.route) << c.what;
}

TEST(ProbeRoute, ReadsTheRouteTableBelowTheProcfsRoot) {
    test::TempDir dir;
    // Both roots are the temporary folder, and the table is read from net/route below it.
    const ProbeRoots roots{dir.path().string(), dir.path().string()};
    // With no route file yet, current gives no route rather than failing.
    EXPECT_EQ(ProbeRoute::current(roots), std::nullopt);
    dir.write("net/route", table({"enp3s0\t00000000\tFE01A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0"}));
    // The file's contents run through the same parse, so FE01A8C0 reads as 192.168.1.254.
    EXPECT_EQ(ProbeRoute::current(roots), (ProbeRoute{"enp3s0", "192.168.1.254"}));
}

}  // namespace
}  // namespace vantelo
