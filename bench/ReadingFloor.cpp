// The kernel's floor under a whole Reading, on the recorder's 2 s cadence: each tick lists the
// procfs root, preads every kept-open /proc/<pid>/stat (opening newcomers), preads every system file
// a Reading needs through a descriptor kept open since start (stat, meminfo, vmstat, memory
// pressure, diskstats, the route tables, each link's counters and state, thermal zones, batteries,
// cpufreq policies, GPU busy, zram), and calls statvfs on the data volume; nothing else, no
// parsing. recorder_cost.py sets the recorder and its traffic helper against it. With
// --processes-only it does the process list alone; with --io it also preads every process's
// kept-open /proc/<pid>/io, the most disk traffic by process could cost. Runs while `parent` lives.
#include <dirent.h>
#include <fcntl.h>
#include <glob.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "probes/linux/ProbeRoots.h"
#include "record/RecorderPlatform.h"

namespace {

struct Kept {
    int fd = -1;
    int ioFd = -1;
    unsigned tick = 0;  // the last tick that listed this process
};

char buffer[64 * 1024];

void preadKept(int& fd, const std::string& path) {
    if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && ::pread(fd, buffer, 1024, 0) <= 0) {
        ::close(fd);
        fd = -1;
    }
}

void readProcesses(const std::string& procfs, std::unordered_map<int, Kept>& kept, unsigned tick, bool io) {
    DIR* dir = ::opendir(procfs.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        int pid = 0;
        const char* end = entry->d_name + std::strlen(entry->d_name);
        if (std::from_chars(entry->d_name, end, pid).ptr != end || pid <= 0) continue;
        Kept& k = kept[pid];
        k.tick = tick;
        const std::string folder = procfs + "/" + entry->d_name;
        preadKept(k.fd, folder + "/stat");
        if (io) preadKept(k.ioFd, folder + "/io");
    }
    ::closedir(dir);
    std::erase_if(kept, [tick](auto& item) {
        if (item.second.tick == tick) return false;
        if (item.second.fd >= 0) ::close(item.second.fd);
        if (item.second.ioFd >= 0) ::close(item.second.ioFd);
        return true;
    });
}

// Every file that matches one of the patterns, opened once.
std::vector<int> openSystemFiles(const std::string& procfs, const std::string& sysfs) {
    const std::string patterns[] = {
        procfs + "/stat",
        procfs + "/meminfo",
        procfs + "/vmstat",
        procfs + "/pressure/memory",
        procfs + "/diskstats",
        procfs + "/net/route",
        sysfs + "/class/net/*/statistics/rx_bytes",
        sysfs + "/class/net/*/statistics/tx_bytes",
        sysfs + "/class/net/*/operstate",
        sysfs + "/class/net/*/carrier",
        sysfs + "/class/net/*/flags",
        sysfs + "/class/thermal/thermal_zone*/temp",
        sysfs + "/class/power_supply/*/energy_now",
        sysfs + "/class/power_supply/*/charge_now",
        sysfs + "/devices/system/cpu/cpufreq/policy*/stats/time_in_state",
        sysfs + "/class/drm/card*/device/gpu_busy_percent",
        sysfs + "/block/zram*/mm_stat",
    };
    std::vector<int> fds;
    for (const auto& pattern : patterns) {
        glob_t found{};
        if (::glob(pattern.c_str(), 0, nullptr, &found) == 0) {
            for (std::size_t i = 0; i < found.gl_pathc; ++i) {
                // Links other than loopback only, as the recorder watches them.
                if (std::strstr(found.gl_pathv[i], "/class/net/lo/")) continue;
                int fd = ::open(found.gl_pathv[i], O_RDONLY | O_CLOEXEC);
                if (fd >= 0) fds.push_back(fd);
            }
        }
        ::globfree(&found);
    }
    return fds;
}

}  // namespace

int main(int argc, char** argv) {
    int parent = 0;
    bool processesOnly = false, io = false, known = true;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--processes-only") == 0)
            processesOnly = true;
        else if (std::strcmp(argv[i], "--io") == 0)
            io = true;
        else
            known = false;
    }
    const char* parentText = argv[argc - 1];
    if (argc < 2 || !known ||
        std::from_chars(parentText, parentText + std::strlen(parentText), parent).ec != std::errc{}) {
        std::fprintf(stderr, "Usage: %s [--processes-only] [--io] <parent process id>\n", argv[0]);
        return 2;
    }
    const auto roots = vantelo::ProbeRoots::fromEnvironment();
    auto platform = vantelo::RecorderPlatform::system();
    const std::vector<int> systemFiles =
        processesOnly ? std::vector<int>{} : openSystemFiles(roots.procfs, roots.sysfs);
    std::fprintf(stderr, "reading_floor: %zu system files kept open\n", systemFiles.size());
    std::unordered_map<int, Kept> kept;
    for (unsigned tick = 1; platform.parentProcess() == parent; ++tick) {
        const double due = platform.uptime() + 2.0;
        readProcesses(roots.procfs, kept, tick, io);
        for (int fd : systemFiles) (void)::pread(fd, buffer, sizeof buffer, 0);
        struct statvfs volume {};
        ::statvfs("/", &volume);
        if (const double rest = due - platform.uptime(); rest > 0) platform.sleep(rest);
    }
    return 0;
}
