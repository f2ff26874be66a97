#include "latency/EchoResult.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "base/Utf8.h"
#include "latency/PingProcess.h"
#include "record/NumberText.h"

namespace vantelo {

std::string EchoResult::text() const {
    switch (kind) {
        case Kind::reply:
            return fixedText(milliseconds.value_or(0), 1) + " ms";
        case Kind::noReply:
            return "No reply";
        case Kind::unavailable:
            return "Unavailable";
    }
    return "Unavailable";
}

EchoResult EchoResult::parse(std::string_view output, int exitStatus) {
    // iputils: 1 means no reply arrived before the deadline, 2 any other error.
    if (exitStatus == 1) return noReply();
    if (exitStatus != 0) return unavailable();
    constexpr std::string_view marker = "time=";
    std::size_t at = output.find(marker);
    if (at == std::string_view::npos) return unavailable();
    std::string_view rest = output.substr(at + marker.size());
    std::size_t length = 0;
    while (length < rest.size() && ((rest[length] >= '0' && rest[length] <= '9') || rest[length] == '.')) ++length;
    std::string_view run = rest.substr(0, length);
    double value = 0;
    auto [end, ec] = std::from_chars(run.data(), run.data() + run.size(), value);
    if (run.empty() || ec != std::errc{} || end != run.data() + run.size() || !std::isfinite(value) || value < 0) {
        return unavailable();
    }
    return reply(value);
}

EchoResult EchoResult::measure(const std::string& host, const std::string& interface,
                               const std::filesystem::path& executable, std::stop_token stop) {
    auto run = runPing(executable, {"-n", "-c", "1", "-w", "2", "-W", "1", "-I", interface, host}, stop);
    if (!run || !run->exitStatus) return unavailable();
    return parse(repairedUtf8(run->output), *run->exitStatus);
}

std::filesystem::path defaultPingExecutable() {
    // The ping the user's shell would run comes first; only absolute folders count, so a
    // relative or empty entry never runs a "ping" from whatever the working directory is.
    if (const char* path = std::getenv("PATH")) {
        std::string_view rest = path;
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            const std::string_view folder = rest.substr(0, colon);
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
            if (folder.empty() || folder.front() != '/') continue;
            std::filesystem::path candidate = std::filesystem::path(folder) / "ping";
            std::error_code error;
            if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
    }
    for (const char* candidate : {"/usr/bin/ping", "/bin/ping", "/usr/sbin/ping", "/sbin/ping"}) {
        if (::access(candidate, X_OK) == 0) return candidate;
    }
    return "/usr/bin/ping";
}

}  // namespace vantelo
