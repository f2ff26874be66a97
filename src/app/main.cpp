#include <cstdio>
#include <span>

#include "app/CommandLine.h"
#include "app/RecorderImage.h"
#include "app/RecorderRole.h"
#include "app/Role.h"
#include "ui/Application.h"

int main(int argc, char** argv) {
    std::span<const char* const> arguments(argv, static_cast<std::size_t>(argc));
    // The recorder role must be chosen before anything touches the display.
    if (auto parent = vantelo::samplerParent(arguments)) {
        vantelo::execRecorderImage(arguments);
        if (auto failure = vantelo::runSampler(*parent)) {
            std::fprintf(stderr, "%s\n", failure->c_str());
            return 1;
        }
        return 0;
    }
    // Before the single-instance check and before any display work, so these answer anywhere.
    const vantelo::CommandLine line = vantelo::parseCommandLine(arguments);
    if (line.action != vantelo::CommandLine::Action::run) {
        std::fputs(line.text.c_str(), line.exitStatus == 0 ? stdout : stderr);
        return line.exitStatus;
    }
    return vantelo::runApplication(argc, argv);
}
