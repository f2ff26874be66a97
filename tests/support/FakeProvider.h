#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gauges/ProviderSetup.h"
#include "support/TempDir.h"

namespace vantelo::test {

// A fake home, PATH directory and temporary directory for provider tools, and small shell
// scripts standing in for `claude` and `codex`. Each fake records how it was started in files
// named after it (<name>.args with its arguments separated by NUL, .cwd, .mode, .path, .env,
// .stdin, .stdout, .pid) before it behaves as the test asks.
class FakeProvider {
public:
    FakeProvider() {
        for (const char* dir : {"home/.local/bin", "bin", "tmp"}) std::filesystem::create_directories(root_ / dir);
    }

    std::filesystem::path home() const { return root_ / "home"; }
    std::filesystem::path bin() const { return root_ / "bin"; }
    std::filesystem::path tmp() const { return root_ / "tmp"; }
    std::filesystem::path fixed(int i) const { return root_ / ("fixed" + std::to_string(i)); }
    std::filesystem::path file(const std::string& name) const { return root_ / name; }

    ProviderSetup setup() const {
        ProviderSetup setup;
        setup.home = home().string();
        setup.path = bin().string();
        setup.environment = {"HOME=" + home().string(), "PATH=/replaced", "VANTELO_FAKE=kept", "LC_ALL=C"};
        setup.fixedDirectories = {fixed(1).string(), fixed(2).string()};
        setup.temporaryDirectory = tmp();
        setup.timeLimit = std::chrono::seconds(20);
        setup.terminateGrace = std::chrono::milliseconds(500);
        return setup;
    }

    // The shell text a fake runs after recording itself.
    static std::string answers() { return "cat \"$root/answer\"\n"; }
    static std::string writesReplyFile() {
        return "out=\nwhile [ $# -gt 0 ]; do [ \"$1\" = -o ] && out=$2; shift; done\n"
               "cat \"$root/answer\" > \"$out\"\n";
    }
    static std::string exits(int status) { return "exit " + std::to_string(status) + "\n"; }
    static std::string hangs() { return "sleep 30 &\necho $! > \"$root/grandchild\"\nwait\n"; }
    static std::string waitsForGo() { return "while [ ! -e \"$root/go\" ]; do sleep 0.02; done\n"; }

    std::filesystem::path install(const std::filesystem::path& dir, const std::string& name,
                                  const std::string& behaviour) const {
        std::filesystem::create_directories(dir);
        std::string script = "#!/bin/sh\nroot='" + root_.path().string() + "'\nlog=\"$root/" + name + "\"\n" +
                             "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$log.args\"\n"
                             "pwd > \"$log.cwd\"\n"
                             "stat -c %a . > \"$log.mode\"\n"
                             "printf '%s' \"$PATH\" > \"$log.path\"\n"
                             "printf '%s' \"$VANTELO_FAKE\" > \"$log.env\"\n"
                             "in=$(readlink /proc/$$/fd/0)\nout=$(readlink /proc/$$/fd/1)\n"
                             "echo \"$in\" > \"$log.stdin\"\necho \"$out\" > \"$log.stdout\"\n"
                             "echo $$ > \"$log.pid\"\n" +
                             behaviour;
        auto path = dir / name;
        std::ofstream(path, std::ios::binary) << script;
        ::chmod(path.c_str(), 0755);
        return path;
    }

    void answer(const std::string& text) const { std::ofstream(root_ / "answer", std::ios::binary) << text; }

    // A file below the root, without its final line feed; empty when missing.
    std::string contents(const std::string& name) const {
        std::ifstream in(root_ / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string result = text.str();
        if (!result.empty() && result.back() == '\n') result.pop_back();
        return result;
    }

    std::string recorded(const std::string& name, const std::string& what) const { return contents(name + "." + what); }

    std::vector<std::string> arguments(const std::string& name) const {
        std::vector<std::string> list;
        std::string all = recorded(name, "args");
        std::size_t start = 0;
        for (std::size_t nul; (nul = all.find('\0', start)) != std::string::npos; start = nul + 1)
            list.push_back(all.substr(start, nul - start));
        return list;
    }

    // The fake has recorded everything about its start.
    bool ran(const std::string& name) const { return std::filesystem::exists(root_ / (name + ".pid")); }

    // No request left its working directory behind.
    bool temporaryDirectoryEmpty() const { return std::filesystem::is_empty(tmp()); }

private:
    TempDir root_;
};

}  // namespace vantelo::test
