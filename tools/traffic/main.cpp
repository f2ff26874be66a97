// vantelo-traffic: the per-process TCP byte counters that the recorder's traffic sampler turns into
// rates. Prints a header line, then "name.pid,bytes_in,bytes_out,socket," for every TCP socket that
// does not run over loopback, by the process holding it. Exits 1 when the kernel or procfs cannot be
// read.
//
// With --serve it stays: each line read on standard input is answered with one collection followed
// by an empty line (or with "!" and the reason, then an empty line, when it cannot collect), so the
// recorder pays for starting it once. It ends at the end of its input, and when the recorder that
// started it dies.

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "ProcessSockets.h"
#include "SocketTable.h"

namespace {

// The collection's text, or "!" and why there is none.
std::string collect(const std::string& procRoot, bool includeLoopback, bool& failed) {
    failed = false;
    auto sockets = vantelo::tcpSocketBytes(includeLoopback);
    if (!sockets) {
        failed = true;
        return "vantelo-traffic: cannot read the kernel's TCP socket table";
    }
    auto rows = vantelo::processTraffic(procRoot, *sockets);
    if (!rows) {
        failed = true;
        return "vantelo-traffic: cannot list " + procRoot;
    }
    return vantelo::trafficCsv(*rows);
}

bool writeAll(const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

int serve(const std::string& procRoot, bool includeLoopback) {
    // The recorder may be killed outright; this process must not outlive it.
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) return 0;
    char request[256];
    while (std::fgets(request, sizeof request, stdin)) {
        // A request longer than the buffer is still one request.
        while (!std::strchr(request, '\n') && std::fgets(request, sizeof request, stdin)) {
        }
        bool failed = false;
        std::string answer = collect(procRoot, includeLoopback, failed);
        if (failed) answer = "!" + answer + "\n";
        if (!writeAll(answer + "\n")) return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool includeLoopback = false, resident = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--include-loopback") == 0) {
            includeLoopback = true;
        } else if (std::strcmp(argv[i], "--serve") == 0) {
            resident = true;
        } else {
            std::fprintf(stderr, "usage: %s [--serve] [--include-loopback]\n", argv[0]);
            return 2;
        }
    }
    const char* procfs = std::getenv("VANTELO_PROCFS");
    std::string procRoot = procfs && *procfs ? procfs : "/proc";
    if (resident) return serve(procRoot, includeLoopback);

    bool failed = false;
    std::string text = collect(procRoot, includeLoopback, failed);
    if (failed) {
        std::fprintf(stderr, "%s\n", text.c_str());
        return 1;
    }
    return writeAll(text) ? 0 : 1;
}
