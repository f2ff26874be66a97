#include "latency/EchoResult.h"

#include <unistd.h>

#include <charconv>
#include <cmath>

#include "latency/PingProcess.h"
#include "record/NumberText.h"
#include "record/Utf8.h"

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
    for (const char* candidate : {"/usr/bin/ping", "/bin/ping", "/usr/sbin/ping", "/sbin/ping"}) {
        if (::access(candidate, X_OK) == 0) return candidate;
    }
    return "/usr/bin/ping";
}

}  // namespace vantelo
