// The recorder image: the recorder role without the desktop toolkit mapped in.
#include <cstdio>
#include <span>

#include "app/RecorderRole.h"
#include "app/Role.h"

int main(int argc, char** argv) {
    std::span<const char* const> arguments(argv, static_cast<std::size_t>(argc));
    auto parent = vantelo::samplerParent(arguments);
    if (!parent) {
        std::fprintf(stderr, "Usage: %s --sampler <parent process id>\n", argc > 0 ? argv[0] : "vantelo-recorder");
        return 2;
    }
    if (auto failure = vantelo::runSampler(*parent)) {
        std::fprintf(stderr, "%s\n", failure->c_str());
        return 1;
    }
    return 0;
}
