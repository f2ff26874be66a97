#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace vantelo::test {

// What the latency view reaches through the environment: a route table below VANTELO_PROCFS and a
// "ping" first on PATH that only logs the host it was given and prints a canned answer. The route
// leaves through an interface that does not exist, so even the real tool could send nothing.
// Made once, before anything reads the procfs root, and kept for the program's life.
class FakeNetworkTools {
public:
    static constexpr const char* device = "vt0";
    static constexpr const char* gateway = "192.0.2.1";

    FakeNetworkTools() {
        setRoute(device, "010200C0");
        auto ping = bin_.write("ping",
                               "#!/bin/sh\n"
                               "here=\"$(dirname \"$0\")\"\n"
                               "for host; do :; done\n"
                               "echo \"$host\" >> \"$here/pings.log\"\n"
                               "[ -f \"$here/$host.out\" ] && cat \"$here/$host.out\"\n"
                               "exit \"$(cat \"$here/$host.status\" 2>/dev/null || echo 0)\"\n");
        ::chmod(ping.c_str(), 0755);
        for (const char* host : {gateway, "1.1.1.1"}) answer(host, "64 bytes from " + std::string(host) + ": icmp_seq=1 ttl=64 time=12.345 ms", 0);
        const char* path = std::getenv("PATH");
        ::setenv("PATH", (bin_.path().string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
        ::setenv("VANTELO_PROCFS", procfs_.path().c_str(), 1);
    }

    // The default route's line of /proc/net/route; gatewayHex in the kernel's little-endian form.
    void setRoute(const std::string& interface, const std::string& gatewayHex) const {
        procfs_.write("net/route",
                      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n" +
                          interface + "\t00000000\t" + gatewayHex + "\t0003\t0\t0\t100\t00000000\t0\t0\t0\n");
    }
    void answer(const std::string& host, const std::string& output, int status) const {
        bin_.write(host + ".out", output + "\n");
        bin_.write(host + ".status", std::to_string(status) + "\n");
    }
    // The hosts pinged so far, in order.
    std::vector<std::string> pings() const {
        std::vector<std::string> hosts;
        const std::string log = fileText(bin_ / "pings.log");
        for (std::size_t at = 0; at < log.size();) {
            std::size_t end = log.find('\n', at);
            if (end == std::string::npos) end = log.size();
            hosts.push_back(log.substr(at, end - at));
            at = end + 1;
        }
        return hosts;
    }
    void forgetPings() const { std::filesystem::remove(bin_ / "pings.log"); }

private:
    TempDir procfs_;
    TempDir bin_;
};

// The program's one set, made by its main before the tests run and dropped after them.
inline std::optional<FakeNetworkTools>& fakeNetworkSlot() {
    static std::optional<FakeNetworkTools> tools;
    return tools;
}
inline FakeNetworkTools& fakeNetwork() { return *fakeNetworkSlot(); }

}  // namespace vantelo::test
