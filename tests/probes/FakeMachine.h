#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "probes/Sampler.h"
#include "probes/linux/ProbeRoots.h"
#include "support/TempDir.h"

namespace vantelo::test {

// A small procfs and sysfs written into a temporary directory, changed between samples the way the
// kernel would change them. Files are rewritten in place, as procfs contents change under an open
// descriptor.
class FakeMachine {
public:
    struct Ticks {
        std::uint64_t user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0;
    };
    struct Process {
        std::string comm;
        std::uint64_t start = 1000;
        std::uint64_t ticks = 0;  // utime + stime, in clock ticks
        std::uint64_t rssPages = 100;
        int ppid = 1;
        std::uint64_t childTicks = 0;  // cutime + cstime: the children it has waited for
        char state = 'S';
    };
    struct Link {
        std::string type = "1";
        std::string flags = "0x1003";
        std::string operstate = "up";
        std::string carrier = "1";
        int index = 2;
        std::uint64_t rx = 0, tx = 0;
        std::string device;  // path under sys/devices, empty for a virtual device
        bool wireless = false;
    };

    FakeMachine() {
        setCpus(std::vector<Ticks>(8, Ticks{100, 0, 50, 10000}));
        setMemory("");
        dir_.write("proc/vmstat", "nr_free_pages 1000\npswpin 0\npswpout 10\n");
        dir_.write("proc/pressure/memory",
                   "some avg10=0.00 avg60=0.00 avg300=0.00 total=0\nfull avg10=0.00 avg60=0.00 avg300=0.00 total=0\n");
        dir_.write("proc/net/route", routeLine(routeHeader));
        std::filesystem::create_directories(dir_ / "sys/class/net");
        std::filesystem::create_directories(dir_ / "sys/block");
    }

    ProbeRoots roots() const { return {(dir_ / "proc").string(), (dir_ / "sys").string()}; }
    const TempDir& dir() const { return dir_; }

    // A Sampler on this tree whose uptime is `uptime`, moved by the test.
    Sampler sampler() {
        return Sampler(roots(), SamplerClock{[this] { return uptime; }, [] { return Date{757382400}; }},
                       dir_.path().string());
    }
    double uptime = 100;

    void setCpus(const std::vector<Ticks>& cpus) {
        std::string text = "cpu  0 0 0 0 0 0 0 0 0 0\n";
        for (std::size_t i = 0; i < cpus.size(); ++i) {
            const Ticks& t = cpus[i];
            text += "cpu" + std::to_string(i) + " " + std::to_string(t.user) + " " + std::to_string(t.nice) + " " +
                    std::to_string(t.system) + " " + std::to_string(t.idle) + " " + std::to_string(t.iowait) + " " +
                    std::to_string(t.irq) + " " + std::to_string(t.softirq) + " 0 0 0\n";
        }
        text += "intr 12345 0 0\nctxt 999\nbtime 1700000000\nprocesses 500\n";
        dir_.write("proc/stat", text);
    }
    // Every processor advances by the given ticks.
    void advanceCpus(std::size_t count, Ticks delta) {
        if (cpus_.size() != count) cpus_.assign(count, Ticks{100, 0, 50, 10000});
        for (auto& t : cpus_) {
            t.user += delta.user;
            t.nice += delta.nice;
            t.system += delta.system;
            t.idle += delta.idle;
        }
        setCpus(cpus_);
    }

    void setMemory(const std::string& extra, bool withSwap = true) {
        std::string text =
            "MemTotal:       16000000 kB\nMemFree:         8000000 kB\nMemAvailable:   12000000 kB\n"
            "Shmem:             20000 kB\nKernelStack:        1000 kB\nPageTables:         2000 kB\n"
            "SUnreclaim:         3000 kB\nAnonPages:        400000 kB\n";
        if (withSwap) text += "SwapTotal:       1000000 kB\nSwapFree:         900000 kB\n";
        dir_.write("proc/meminfo", text + extra);
    }

    // A stat line as do_task_stat() in fs/proc/array.c prints it, all 52 fields, shaped after one
    // of a bash process; the times split between user (fields 14, 16) and system (15, 17).
    void setProcess(int pid, const Process& p) {
        const auto half = [](std::uint64_t ticks) { return std::to_string(ticks - ticks / 2) + " " + std::to_string(ticks / 2); };
        const std::string id = std::to_string(pid);
        std::string stat = id + " (" + p.comm + ") " + p.state + " " + std::to_string(p.ppid) + " " + id + " " + id +
                           " 0 -1 4194560 10146 97064 0 3 " + half(p.ticks) + " " + half(p.childTicks) + " 20 0 1 0 " +
                           std::to_string(p.start) + " 8175616 " + std::to_string(p.rssPages) +
                           " 18446744073709551615 94231314624512 94231315413917 140728506124240 0 0 0 65536 4 "
                           "1132560123 1 0 0 17 1 0 0 0 0 0 94231315647216 94231315695460 94232306372608 "
                           "140728506125114 140728506125129 140728506125129 140728506126314 0\n";
        dir_.write("proc/" + id + "/stat", stat);
    }
    // /proc/<pid>/io as proc_pid_io_accounting() in fs/proc/base.c prints it.
    void setIo(int pid, std::uint64_t read, std::uint64_t written, std::uint64_t cancelled = 0) {
        dir_.write("proc/" + std::to_string(pid) + "/io",
                   "rchar: " + std::to_string(read + 123456) + "\nwchar: " + std::to_string(written + 4321) +
                       "\nsyscr: 812\nsyscw: 97\nread_bytes: " + std::to_string(read) + "\nwrite_bytes: " +
                       std::to_string(written) + "\ncancelled_write_bytes: " + std::to_string(cancelled) + "\n");
    }
    void removeProcess(int pid) { std::filesystem::remove_all(dir_ / ("proc/" + std::to_string(pid))); }

    void setLink(const std::string& name, const Link& link) {
        std::string base = "sys/class/net/" + name + "/";
        dir_.write(base + "type", link.type + "\n");
        dir_.write(base + "flags", link.flags + "\n");
        dir_.write(base + "operstate", link.operstate + "\n");
        dir_.write(base + "carrier", link.carrier + "\n");
        dir_.write(base + "ifindex", std::to_string(link.index) + "\n");
        dir_.write(base + "statistics/rx_bytes", std::to_string(link.rx) + "\n");
        dir_.write(base + "statistics/tx_bytes", std::to_string(link.tx) + "\n");
        dir_.write(base + "uevent", "INTERFACE=" + name + "\n");
        if (link.wireless) std::filesystem::create_directories(dir_ / (base + "wireless"));
        auto deviceLink = dir_ / (base + "device");
        if (!link.device.empty() && !std::filesystem::is_symlink(deviceLink)) {
            std::filesystem::create_directories(dir_ / ("sys/devices/" + link.device));
            std::filesystem::create_directory_symlink(dir_ / ("sys/devices/" + link.device), deviceLink);
        }
    }

    // rt_route_seq_show() in net/ipv4/fib_trie.c pads every line, the header too, to 127 columns.
    static constexpr const char* routeHeader = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT";
    static std::string routeLine(std::string line) {
        if (line.size() < 127) line.append(127 - line.size(), ' ');
        return line + "\n";
    }
    void setDefaultRoute(const std::string& device) {
        dir_.write("proc/net/route",
                   routeLine(routeHeader) + routeLine(device + "\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0"));
    }

    // A whole disk with hardware behind it, and its sector counters.
    void setDisk(const std::string& name, std::uint64_t sectorsRead, std::uint64_t sectorsWritten) {
        auto device = dir_ / ("sys/devices/pci0000:00/" + name);
        std::filesystem::create_directories(device);
        auto link = dir_ / ("sys/block/" + name + "/device");
        std::filesystem::create_directories(link.parent_path());
        if (!std::filesystem::is_symlink(link)) std::filesystem::create_directory_symlink(device, link);
        disks_[name] = {sectorsRead, sectorsWritten};
        std::string text = "   7       0 loop0 5 0 80 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
        for (const auto& [disk, counters] : disks_)
            text += " 253       0 " + disk + " 100 0 " + std::to_string(counters.first) + " 50 20 0 " +
                    std::to_string(counters.second) + " 10 0 60 60 0 0 0 0 0 0\n";
        dir_.write("proc/diskstats", text);
    }

private:
    TempDir dir_;
    std::vector<Ticks> cpus_;
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> disks_;
};

inline double clockTicksPerSecond() { return static_cast<double>(::sysconf(_SC_CLK_TCK)); }

}  // namespace vantelo::test
