#include "app/CommandLine.h"

#include <string_view>

namespace vantelo {
namespace {

constexpr const char* version = VANTELO_VERSION;

std::string helpText(std::string_view program) {
    std::string text = "Usage: ";
    text += program;
    text +=
        " [--help] [--version]\n"
        "\n"
        "Vantelo lives in the system tray: one item per pinned signal, an inspector on click,\n"
        "\"Settings…\" and \"Quit Vantelo\" on the right-click menu. Launching it again opens the\n"
        "running copy's inspector.\n"
        "\n"
        "  -h, --help     print this help and exit\n"
        "      --version  print the version and exit\n"
        "\n"
        "Data: $VANTELO_DATA_DIRECTORY, else $XDG_DATA_HOME/Vantelo. From a terminal: vantelo-cli --help.\n";
    return text;
}

}  // namespace

CommandLine parseCommandLine(std::span<const char* const> arguments) {
    const std::string_view program = arguments.empty() || !arguments[0] ? "vantelo" : arguments[0];
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string_view word = arguments[i] ? arguments[i] : "";
        if (word == "--help" || word == "-h") return {CommandLine::Action::help, helpText(program), 0};
        if (word == "--version") return {CommandLine::Action::version, std::string("vantelo ") + version + "\n", 0};
        if (word == "--sampler" && i + 1 < arguments.size()) {
            ++i;
            continue;
        }
        std::string line = "vantelo: unknown option '";
        // Cut, so a huge argument cannot flood the terminal.
        line += word.substr(0, 80);
        line += "' (try --help)\n";
        return {CommandLine::Action::usageError, std::move(line), 2};
    }
    return {};
}

}  // namespace vantelo
