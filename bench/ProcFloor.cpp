// The kernel's floor under the recorder's process list, on the recorder's 2 s cadence: list the
// procfs root and pread each process's stat (with --io also its io) through descriptors kept open
// between ticks, and nothing else. recorder_cost.py sets the recorder's cost against it. Runs while
// `parent` lives.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "probes/linux/ProbeRoots.h"
#include "record/RecorderPlatform.h"

namespace {

struct Kept {
    int fd = -1;
    int ioFd = -1;
    unsigned tick = 0;  // the last tick that listed this process
};

void preadKept(int& fd, const std::string& path, char* buffer, std::size_t size) {
    if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && ::pread(fd, buffer, size, 0) <= 0) {
        ::close(fd);
        fd = -1;
    }
}

void readAll(const std::string& procfs, std::unordered_map<int, Kept>& kept, unsigned tick, bool io) {
    DIR* dir = ::opendir(procfs.c_str());
    if (!dir) return;
    char buffer[1024];
    while (const dirent* entry = ::readdir(dir)) {
        int pid = 0;
        const char* end = entry->d_name + std::strlen(entry->d_name);
        if (std::from_chars(entry->d_name, end, pid).ptr != end || pid <= 0) continue;
        Kept& k = kept[pid];
        k.tick = tick;
        const std::string base = procfs + "/" + entry->d_name;
        preadKept(k.fd, base + "/stat", buffer, sizeof buffer);
        if (io) preadKept(k.ioFd, base + "/io", buffer, sizeof buffer);
    }
    ::closedir(dir);
    std::erase_if(kept, [tick](auto& item) {
        if (item.second.tick == tick) return false;
        if (item.second.fd >= 0) ::close(item.second.fd);
        if (item.second.ioFd >= 0) ::close(item.second.ioFd);
        return true;
    });
}

}  // namespace

int main(int argc, char** argv) {
    int parent = 0;
    const bool io = argc == 3 && std::strcmp(argv[2], "--io") == 0;
    if ((argc != 2 && !io) || std::from_chars(argv[1], argv[1] + std::strlen(argv[1]), parent).ec != std::errc{}) {
        std::fprintf(stderr, "Usage: %s <parent process id> [--io]\n", argv[0]);
        return 2;
    }
    const std::string procfs = vantelo::ProbeRoots::fromEnvironment().procfs;
    auto platform = vantelo::RecorderPlatform::system();
    std::unordered_map<int, Kept> kept;
    for (unsigned tick = 1; platform.parentProcess() == parent; ++tick) {
        const double due = platform.uptime() + 2.0;
        readAll(procfs, kept, tick, io);
        if (const double rest = due - platform.uptime(); rest > 0) platform.sleep(rest);
    }
    return 0;
}
