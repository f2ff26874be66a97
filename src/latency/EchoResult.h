#pragma once

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace vantelo {

// The outcome of one ping.
struct EchoResult {
    enum class Kind { reply, noReply, unavailable };

    Kind kind = Kind::unavailable;
    std::optional<double> milliseconds;  // the round-trip time; present exactly for a reply

    static EchoResult reply(double milliseconds) { return EchoResult{Kind::reply, milliseconds}; }
    static EchoResult noReply() { return EchoResult{Kind::noReply, std::nullopt}; }
    static EchoResult unavailable() { return EchoResult{Kind::unavailable, std::nullopt}; }

    // "12.3 ms", "No reply" or "Unavailable".
    std::string text() const;

    // Reads iputils ping's output and exit status: 0 with a "time=" gives a reply, 1 (nothing came
    // back) no reply, anything else unavailable.
    static EchoResult parse(std::string_view output, int exitStatus);

    // Sends one echo request to host through interface with the ping tool at executable and waits
    // for it to end (ping bounds itself to 2 s). Never fails: a tool that cannot run is unavailable.
    // A stop request kills the tool; the result is then unavailable.
    static EchoResult measure(const std::string& host, const std::string& interface,
                              const std::filesystem::path& executable, std::stop_token stop = {});

    bool operator==(const EchoResult&) const = default;
};

// The first "ping" executable in an absolute folder of PATH, else the first of the usual places
// of iputils ping that holds one.
std::filesystem::path defaultPingExecutable();

}  // namespace vantelo
