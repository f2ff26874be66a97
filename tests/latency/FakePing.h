#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/TempDir.h"

namespace vantelo::test {

// A stand-in for ping: a shell script that records its arguments and environment beside itself,
// prints canned output and exits with a chosen status.
inline std::filesystem::path fakePing(const TempDir& dir, const std::string& output, int status,
                                      const std::string& name = "ping") {
    std::string script =
        "#!/bin/sh\n"
        "here=\"$(dirname \"$0\")\"\n"
        "printf '%s\\n' \"$@\" > \"$here/" +
        name +
        ".args\"\n"
        "printf '%s|%s|%s\\n' \"$LC_ALL\" \"${HOME-unset}\" \"${PATH-unset}\" > \"$here/" +
        name +
        ".env\"\n"
        "cat <<'OUTPUT'\n" +
        output +
        "\nOUTPUT\n"
        "exit " +
        std::to_string(status) + "\n";
    auto path = dir.write(name, script);
    ::chmod(path.c_str(), 0755);
    return path;
}

}  // namespace vantelo::test
