// The Sampler alone on the recorder's 2 s cadence, without encoding, journal or send: the
// baseline that recorder_cost.py sets the recorder's cost against. Runs while `parent` lives.
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>

#include "probes/Sampler.h"
#include "record/RecorderPlatform.h"

int main(int argc, char** argv) {
    int parent = 0;
    if (argc != 2 || std::from_chars(argv[1], argv[1] + std::strlen(argv[1]), parent).ec != std::errc{}) {
        std::fprintf(stderr, "Usage: %s <parent process id>\n", argv[0]);
        return 2;
    }
    auto platform = vantelo::RecorderPlatform::system();
    vantelo::Sampler sampler;
    while (platform.parentProcess() == parent) {
        const double due = platform.uptime() + 2.0;
        (void)sampler.sample();
        if (const double rest = due - platform.uptime(); rest > 0) platform.sleep(rest);
    }
    return 0;
}
