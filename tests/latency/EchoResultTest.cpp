#include <gtest/gtest.h>

#include "latency/EchoResult.h"
#include "support/DecimalCommaLocale.h"

namespace vantelo {
namespace {

constexpr const char* iputilsReply =
    "PING 192.0.2.1 (192.0.2.1) from 192.0.2.7 eth0: 56(84) bytes of data.\n"
    "64 bytes from 192.0.2.1: icmp_seq=1 ttl=64 time=12.345 ms\n"
    "\n"
    "--- 192.0.2.1 ping statistics ---\n"
    "1 packets transmitted, 1 received, 0% packet loss, time 0ms\n"
    "rtt min/avg/max/mdev = 12.345/12.345/12.345/0.000 ms\n";

constexpr const char* iputilsSilence =
    "PING 192.0.2.1 (192.0.2.1) from 192.0.2.7 eth0: 56(84) bytes of data.\n"
    "\n"
    "--- 192.0.2.1 ping statistics ---\n"
    "2 packets transmitted, 0 received, 100% packet loss, time 1999ms\n";

struct EchoCase {
    const char* what;
    std::string output;
    int status;
    EchoResult result;
    const char* text;
};
const EchoCase echoCases[] = {
    {"reply", iputilsReply, 0, EchoResult::reply(12.345), "12.3 ms"},
    {"the first time= counts", "time=5 ms time=7 ms", 0, EchoResult::reply(5), "5.0 ms"},
    {"fast loopback", "time=0.031 ms", 0, EchoResult::reply(0.031), "0.0 ms"},
    {"zero", "time=0 ms", 0, EchoResult::reply(0), "0.0 ms"},
    {"run ends at the first other character", "time=3.26ms", 0, EchoResult::reply(3.26), "3.3 ms"},
    {"a leading point", "time=.5 ms", 0, EchoResult::reply(0.5), "0.5 ms"},
    {"no time=", "64 bytes from 192.0.2.1\n", 0, EchoResult::unavailable(), "Unavailable"},
    {"empty run", "time= ms", 0, EchoResult::unavailable(), "Unavailable"},
    {"a sign is not part of the run", "time=-4 ms", 0, EchoResult::unavailable(), "Unavailable"},
    {"two points", "time=1.2.3 ms", 0, EchoResult::unavailable(), "Unavailable"},
    {"just a point", "time=. ms", 0, EchoResult::unavailable(), "Unavailable"},
    {"nothing came back", iputilsSilence, 1, EchoResult::noReply(), "No reply"},
    {"status 1 wins over a time", "time=4 ms", 1, EchoResult::noReply(), "No reply"},
    {"iputils error", "ping: eth9: No such device\n", 2, EchoResult::unavailable(), "Unavailable"},
    {"a time with an error status", iputilsReply, 2, EchoResult::unavailable(), "Unavailable"},
    {"any other status", iputilsReply, 68, EchoResult::unavailable(), "Unavailable"},
    {"empty output", "", 0, EchoResult::unavailable(), "Unavailable"},
};

void expectEchoCases() {
    for (const auto& c : echoCases) {
        EchoResult result = EchoResult::parse(c.output, c.status);
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(result.text(), c.text) << c.what;
    }
}

TEST(EchoResult, ParsesTheToolsOutputAndExitStatus) { expectEchoCases(); }

// ping always prints "time=12.345"; the reply text must not follow the user's locale either.
TEST(EchoResult, SameUnderADecimalCommaLocale) {
    test::DecimalCommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << test::DecimalCommaLocale::missing;
    expectEchoCases();
}

TEST(EchoResult, EqualityComparesKindAndTime) {
    EXPECT_EQ(EchoResult::reply(1.5), EchoResult::reply(1.5));
    EXPECT_NE(EchoResult::reply(1.5), EchoResult::reply(1.25));
    EXPECT_NE(EchoResult::noReply(), EchoResult::unavailable());
    EXPECT_EQ(EchoResult::noReply(), EchoResult::noReply());
}

}  // namespace
}  // namespace vantelo
