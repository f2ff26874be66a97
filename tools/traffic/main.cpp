// vantelo-traffic: the per-process TCP byte counters that the recorder's traffic sampler turns into
// rates. Prints a header line, then "name.pid,bytes_in,bytes_out,socket," for every TCP socket that
// does not run over loopback, by the process holding it. Exits 1 when the kernel or procfs cannot be read.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ProcessSockets.h"
#include "SocketTable.h"

int main(int argc, char** argv) {
    bool includeLoopback = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--include-loopback") == 0) {
            includeLoopback = true;
        } else {
            std::fprintf(stderr, "usage: %s [--include-loopback]\n", argv[0]);
            return 2;
        }
    }
    const char* procfs = std::getenv("VANTELO_PROCFS");
    std::string procRoot = procfs && *procfs ? procfs : "/proc";

    auto sockets = vantelo::tcpSocketBytes(includeLoopback);
    if (!sockets) {
        std::fprintf(stderr, "vantelo-traffic: cannot read the kernel's TCP socket table\n");
        return 1;
    }
    auto rows = vantelo::processTraffic(procRoot, *sockets);
    if (!rows) {
        std::fprintf(stderr, "vantelo-traffic: cannot list %s\n", procRoot.c_str());
        return 1;
    }
    std::string text = vantelo::trafficCsv(*rows);
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) return 1;
    return 0;
}
