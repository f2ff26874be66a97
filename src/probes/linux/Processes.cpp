#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "probes/linux/KernelFiles.h"
#include "probes/linux/KernelParsers.h"
#include "probes/linux/Probes.h"
#include "probes/linux/ProcessStatCache.h"

namespace vantelo {

namespace {

// The kernel cuts names to 15 bytes (TASK_COMM_LEN - 1).
constexpr std::size_t kernelNameLimit = 15;

std::optional<std::int32_t> pidOf(const char* entryName) {
    auto value = parseSigned(entryName);
    if (!value || *value <= 0 || *value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

// Every numeric entry of procfs, ascending: the kernel lists them in pid order, a fixture tree in
// any order. Listing all of them matters: after pid numbers wrap, the newest processes may have
// any pid, and without the wrap they have the highest.
void listPids(const ProbeRoots& roots, std::vector<std::int32_t>& ids) {
    ids.clear();
    DIR* dir = ::opendir(roots.procfs.c_str());
    if (!dir) return;
    while (dirent* entry = ::readdir(dir))
        if (auto pid = pidOf(entry->d_name)) ids.push_back(*pid);
    ::closedir(dir);
    if (!std::is_sorted(ids.begin(), ids.end())) std::sort(ids.begin(), ids.end());
}

std::string_view basenameOf(std::string_view path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void copyName(char (&out)[128], std::string_view name) {
    std::size_t n = std::min(name.size(), sizeof out - 1);
    std::memcpy(out, name.data(), n);
    out[n] = '\0';
}

// The full name behind a 15-byte kernel name: the executable's file name, else argv[0]'s, when it
// begins with the kernel's name. Leaves `out` as it is otherwise.
void resolveTruncatedName(const ProbeRoots& roots, std::int32_t pid, std::string_view comm, char (&out)[128]) {
    char buffer[4096];
    PathBuffer exe("%s/%d/exe", roots.procfs.c_str(), pid);
    ssize_t n = exe.ok() ? ::readlink(exe.c_str(), buffer, sizeof buffer) : -1;
    if (n > 0 && static_cast<std::size_t>(n) < sizeof buffer) {
        std::string_view target(buffer, static_cast<std::size_t>(n));
        if (target.ends_with(" (deleted)")) target.remove_suffix(10);
        std::string_view base = basenameOf(target);
        if (base.size() > comm.size() && base.starts_with(comm)) return copyName(out, base);
    }
    PathBuffer cmdline("%s/%d/cmdline", roots.procfs.c_str(), pid);
    auto text = cmdline.ok() ? readFileInto(cmdline.c_str(), buffer) : std::nullopt;
    if (!text) return;
    std::string_view argv0 = text->substr(0, text->find('\0'));
    std::string_view base = basenameOf(argv0);
    if (base.size() > comm.size() && base.starts_with(comm)) copyName(out, base);
}

long clockTicksPerSecond() {
    static const long ticks = [] {
        long t = ::sysconf(_SC_CLK_TCK);
        return t > 0 ? t : 100;
    }();
    return ticks;
}

std::uint64_t pageSize() {
    static const std::uint64_t size = [] {
        long s = ::sysconf(_SC_PAGESIZE);
        return s > 0 ? static_cast<std::uint64_t>(s) : 4096;
    }();
    return size;
}

std::uint64_t ticksToNanoseconds(std::uint64_t ticks) {
    auto hz = static_cast<std::uint64_t>(clockTicksPerSecond());
    return ticks / hz * 1'000'000'000 + ticks % hz * 1'000'000'000 / hz;
}

void fill(VLProcess& record, const PidStat& stat) {
    record.pid = stat.pid;
    record.ppid = stat.ppid;
    record.start = stat.starttime;
    record.time_ns = ticksToNanoseconds(stat.utime + stat.stime);
    record.children_ns = ticksToNanoseconds(stat.cutime + stat.cstime);
    record.resident = stat.rss * pageSize();
}

}  // namespace

ProcessStatCache::ProcessStatCache() { allowDescriptors(0); }

ProcessStatCache::~ProcessStatCache() {
    for (std::int32_t i = 0; i < count_; ++i) entries_[i].close();
}

void ProcessStatCache::Entry::close() {
    if (fd >= 0) ::close(fd);
    if (ioFd >= 0) ::close(ioFd);
    fd = ioFd = -1;
}

void ProcessStatCache::allowDescriptors(std::int32_t wanted) {
    // Leave room for everything else the process opens.
    constexpr rlim_t reserve = 256;
    if (wanted <= maxDescriptors_ && maxDescriptors_ > 0) return;
    if (limitExhausted_) return;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        limitExhausted_ = true;
        return;
    }
    // Ask for twice what is wanted now, so a growing machine does not ask every tick.
    const rlim_t desired = static_cast<rlim_t>(wanted) * 2 + reserve;
    if (limit.rlim_cur < desired && limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = std::min(desired, limit.rlim_max);
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    if (limit.rlim_cur >= limit.rlim_max) limitExhausted_ = true;
    maxDescriptors_ =
        limit.rlim_cur > reserve ? static_cast<std::int32_t>(std::min<rlim_t>(limit.rlim_cur - reserve, INT32_MAX)) : 0;
}

std::uint64_t vl_start_units(double secondsAfterBoot) {
    if (!(secondsAfterBoot > 0)) return 0;
    // The kernel truncates a start time to whole ticks; so does this.
    return static_cast<std::uint64_t>(secondsAfterBoot * static_cast<double>(clockTicksPerSecond()));
}

std::int32_t vl_process_count(const ProbeRoots& roots) {
    DIR* dir = ::opendir(roots.procfs.c_str());
    if (!dir) return 0;
    std::int32_t n = 0;
    while (dirent* entry = ::readdir(dir))
        if (pidOf(entry->d_name)) ++n;
    ::closedir(dir);
    return n;
}

namespace {

// Reads a procfs file of one process through its kept descriptor, else opens it afresh. `fd` is the
// kept descriptor on entry (-1 for none) and on return (-1 when it was not kept).
std::optional<std::string_view> readProcessFile(const ProbeRoots& roots, std::int32_t pid, const char* file, int& fd,
                                                bool keep, std::span<char> buffer) {
    if (fd >= 0) {
        auto text = preadFileInto(fd, buffer);
        if (text && !text->empty()) return text;
        const int error = errno;
        ::close(fd);  // ESRCH: that process is gone, the pid may be someone else's
        fd = -1;
        errno = error;
        if (error == EACCES) return std::nullopt;
    }
    PathBuffer path("%s/%d/%s", roots.procfs.c_str(), pid, file);
    fd = path.ok() ? openKernelFile(path.c_str()) : -1;
    if (fd < 0) return std::nullopt;
    auto text = preadFileInto(fd, buffer);
    const int error = errno;
    if (!keep || !text) {
        ::close(fd);
        fd = -1;
    }
    errno = error;
    return text;
}

// Whether this call reads the process's io: a process does disk work only while it runs or waits
// in the kernel, so one whose processor time and children stand still and that sleeps has nothing
// new there. Every process is still read every ioSweepTicks calls, staggered by pid.
constexpr std::uint32_t ioSweepTicks = 8;

}  // namespace

std::int32_t vl_processes(const ProbeRoots& roots, std::vector<VLProcess>& out, ProcessStatCache* cache) {
    std::vector<std::int32_t> temporaryIds;
    std::vector<std::int32_t>& ids = cache ? cache->ids_ : temporaryIds;
    listPids(roots, ids);
    const auto listed = static_cast<std::int32_t>(ids.size());
    if (out.size() < ids.size()) out.resize(ids.size());
    if (cache) {
        if (cache->next_.size() < ids.size()) cache->next_.resize(ids.size());
        // Two files per process: stat and io.
        cache->allowDescriptors(2 * listed);
        ++cache->tick_;
    }

    std::int32_t filled = 0, kept = 0, old = 0, ioReads = 0;
    char buffer[1024];
    auto keep = [&] { return cache && kept < cache->maxDescriptors_; };
    for (std::int32_t i = 0; i < listed; ++i) {
        const std::int32_t pid = ids[i];
        ProcessStatCache::Entry* previous = nullptr;
        if (cache) {
            for (; old < cache->count_ && cache->entries_[old].pid < pid; ++old) cache->entries_[old].close();
            if (old < cache->count_ && cache->entries_[old].pid == pid) previous = &cache->entries_[old++];
        }

        int fd = previous ? previous->fd : -1;
        int ioFd = previous ? previous->ioFd : -1;
        auto text = readProcessFile(roots, pid, "stat", fd, keep(), buffer);
        auto stat = text ? parsePidStat(*text) : std::nullopt;
        if (!stat || stat->pid != pid) {  // gone between listing and reading, or unreadable
            if (fd >= 0) ::close(fd);
            if (ioFd >= 0) ::close(ioFd);
            continue;
        }
        if (fd >= 0) ++kept;

        VLProcess& record = out[filled++];
        fill(record, *stat);
        copyName(record.name, stat->comm);
        std::string_view comm(record.name);
        const bool sameProcess = previous && previous->start == stat->starttime && comm == previous->comm;
        if (sameProcess) {
            std::memcpy(record.name, previous->name, sizeof record.name);
        } else if (comm.size() == kernelNameLimit) {
            resolveTruncatedName(roots, pid, comm, record.name);
        }

        // A descriptor kept for another process that had this pid must not answer for this one.
        if (!sameProcess && ioFd >= 0) {
            ::close(ioFd);
            ioFd = -1;
        }
        ProcessStatCache::IoState io = sameProcess ? previous->io : ProcessStatCache::IoState{};
        const bool sweep = !cache || (static_cast<std::uint32_t>(pid) + cache->tick_) % ioSweepTicks == 0;
        const bool active = !sameProcess || stat->state == 'R' || stat->state == 'D' ||
                            previous->time_ns != record.time_ns || previous->children_ns != record.children_ns;
        if (sweep || !sameProcess || (active && io.readable)) {
            char ioBuffer[512];
            auto ioText = readProcessFile(roots, pid, "io", ioFd, keep(), ioBuffer);
            auto counters = ioText ? parseProcIo(*ioText) : std::nullopt;
            ++ioReads;
            if (counters) {
                io.readable = true;
                io.read = counters->readBytes;
                // Data truncated away before writeback never reached the disk.
                const std::uint64_t net = counters->writeBytes > counters->cancelledWriteBytes
                                              ? counters->writeBytes - counters->cancelledWriteBytes
                                              : 0;
                io.written = std::max(net, sameProcess ? previous->io.written : 0);
            } else {
                io.readable = false;  // another user's, or gone meanwhile: tried again on its sweep
            }
        }
        if (ioFd >= 0) ++kept;
        record.read_bytes = io.read;
        record.written_bytes = io.written;
        record.io_known = io.readable ? 1 : 0;

        if (cache) {
            ProcessStatCache::Entry& entry = cache->next_[static_cast<std::size_t>(filled - 1)];
            entry.pid = pid;
            entry.fd = fd;
            entry.ioFd = ioFd;
            entry.start = stat->starttime;
            entry.time_ns = record.time_ns;
            entry.children_ns = record.children_ns;
            entry.io = io;
            std::size_t commBytes = std::min(stat->comm.size(), sizeof entry.comm - 1);
            std::memcpy(entry.comm, stat->comm.data(), commBytes);
            entry.comm[commBytes] = '\0';
            std::memcpy(entry.name, record.name, sizeof entry.name);
        } else if (ioFd >= 0) {
            ::close(ioFd);
        }
    }
    if (cache) {
        for (; old < cache->count_; ++old) cache->entries_[old].close();
        std::swap(cache->entries_, cache->next_);
        cache->count_ = filled;
        cache->openDescriptors_ = kept;
        cache->ioReads_ = ioReads;
    }
    return filled;
}

}  // namespace vantelo
