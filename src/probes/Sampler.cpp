/*
 * Takes one whole-machine measurement per call and assembles it into a Reading: processor ticks,
 * per-process processor time and disk bytes, network links, disk and swap counters, GPU, memory
 * and host sensors. Most figures are rates, so each probe keeps its previous counter, and the
 * uptime between calls gives the interval. The first call, a call whose processor count changed,
 * and a call whose interval is not between 0 and 15 seconds still refresh those counters but
 * return nothing. Three ProcessAttribution members are fed the same listing, so their per-record
 * outputs line up with records_.
 */
#include "probes/Sampler.h"

#include <time.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/Utf8.h"
#include "probes/FileSampler.h"
#include "probes/NetworkViews.h"
#include "probes/ProcessorLoad.h"
#include "probes/TrafficSampler.h"
#include "probes/linux/HostSensors.h"
#include "probes/linux/KernelFiles.h"
#include "probes/linux/ProcessStatCache.h"

namespace vantelo {

namespace {

// Ticks are read into a fixed stack buffer holding 4 counters per processor, for at most this many
// processors.
constexpr std::uint32_t maxProcessors = 256;
constexpr double longestInterval = 15;  // seconds; longer means the machine slept or we stalled

// Seconds since boot, counting suspend, so an interval that spans a sleep looks long and is
// withheld.
double bootTime() {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The name field may lack a terminator, so its length is bounded by the field size, and invalid
// UTF-8 is repaired before it becomes a map key or a row name.
std::string nameOf(const VLProcess& record) {
    std::size_t length = ::strnlen(record.name, sizeof record.name);
    return repairedUtf8(std::string_view(record.name, length));
}

}  // namespace

SamplerClock SamplerClock::system() { return {bootTime, Date::now}; }

Sampler::Sampler() : Sampler(ProbeRoots::fromEnvironment(), SamplerClock::system()) {}

Sampler::Sampler(ProbeRoots roots, SamplerClock clock, std::string dataVolume)
    : roots_(std::move(roots)),
      clock_(std::move(clock)),
      dataVolume_(std::move(dataVolume)),
      network_(roots_),
      gpu_(roots_) {
    openClusterClocks();
    // The first interval is measured from construction, but previousTicks_ is still empty, so the
    // first sample is withheld all the same.
    previousTime_ = clock_.uptime();
    session_ = Uuid::random();
    startTrafficSampler();
    startFileSampler();
    statCache_ = std::make_unique<ProcessStatCache>();
    systemFiles_ = std::make_unique<KeptFiles>();
}

Sampler::~Sampler() = default;

void Sampler::openClusterClocks() { clocks_.reset(vl_clocks_open(std::filesystem::path(roots_.sysfs))); }
std::optional<std::map<std::string, double>> Sampler::sampleClusterClocks() { return vl_clocks_sample(clocks_.get()); }
void Sampler::startTrafficSampler() { traffic_ = std::make_unique<TrafficSampler>(); }
std::optional<TrafficSample> Sampler::latestTraffic() const { return traffic_->cached(); }
void Sampler::startFileSampler() { files_ = std::make_unique<FileSampler>(); }
std::optional<std::map<std::string, double>> Sampler::latestFileValues() const { return files_->latest(); }

void Sampler::sampleProcesses(double now, bool valid, double elapsed, std::int32_t processors, Reading& reading) {
    const std::int32_t filled = vl_processes(roots_, raw_, statCache_.get());
    records_ = std::span<const VLProcess>(raw_.data(), static_cast<std::size_t>(filled));
    const std::span<const VLProcess> records = records_;
    const std::uint64_t sampledAt = vl_start_units(now);
    // Capacity is the processor nanoseconds the interval holds: 2 s on 4 processors gives 8e9.
    processTimes_.update(records, sampledAt, valid, elapsed * processors * 1e9);
    // A disk's bytes have no ceiling the interval could set.
    constexpr double unbounded = std::numeric_limits<double>::infinity();
    bytesRead_.update(records, sampledAt, valid, unbounded);
    bytesWritten_.update(records, sampledAt, valid, unbounded);
    rows_.clear();
    rowRecords_.clear();
    const auto used = processTimes_.used();
    for (std::size_t i = 0; i < records.size(); ++i) {
        // A record with no honest figure gets no row, so it is neither summed nor ranked.
        if (!used[i]) continue;
        const VLProcess& record = records[i];
        // Nanoseconds to percent of the whole machine: 5e8 ns over 1 s on 4 processors gives 100 *
        // 0.5 / 1 / 4 = 12.5, capped at 100.
        double cpu = std::min(100 * (*used[i] / 1e9) / elapsed / processors, 100.0);
        // Processes that share a name add into one entry.
        if (cpu > 0) reading.processCPU[nameOf(record)] += cpu;
        rows_.push_back({record.pid, cpu, static_cast<double>(record.resident)});
        // Skipped records make row and record indexes differ, so each row keeps its record index.
        rowRecords_.push_back(i);
    }

    // Positions come back busiest first, then the largest not already listed.
    for (std::size_t position : rankProcesses(rows_)) {
        const VLProcess& record = records[rowRecords_[position]];
        reading.processes.push_back({record.pid, nameOf(record), rows_[position].cpu, rows_[position].resident});
    }
}

// Sums each record's attributed read and write bytes per name into per-second rates; a record with
// no figure counts as zero.
std::optional<ProcessDisk> Sampler::processDisk(const Reading& reading, double elapsed) const {
    constexpr std::size_t keptRows = 16;
    std::map<std::string, DiskRow> byName;
    double read = 0, written = 0;
    int readable = 0, unreadable = 0;
    const auto readBytes = bytesRead_.used(), writtenBytes = bytesWritten_.used();
    for (std::size_t i = 0; i < records_.size(); ++i) {
        (records_[i].io_known ? readable : unreadable) += 1;
        const double r = readBytes[i].value_or(0), w = writtenBytes[i].value_or(0);
        if (!(r > 0) && !(w > 0)) continue;
        DiskRow& row = byName[nameOf(records_[i])];
        row.read += r / elapsed;
        row.write += w / elapsed;
        read += r / elapsed;
        written += w / elapsed;
    }
    // A kernel without per-process io accounting, or a procfs we may read nothing of.
    if (readable == 0) return std::nullopt;

    ProcessDisk disk;
    disk.unreadable = unreadable;
    for (auto& [name, row] : byName) {
        row.name = name;
        disk.rows.push_back(std::move(row));
    }
    // Busiest first, ties by name (the map's order kept by the stable sort).
    std::stable_sort(disk.rows.begin(), disk.rows.end(),
                     [](const DiskRow& a, const DiskRow& b) { return a.read + a.write > b.read + b.write; });
    if (disk.rows.size() > keptRows) disk.rows.resize(keptRows);
    // What the device counters saw beyond the listed processes: 10 MB/s against 7 MB/s attributed
    // gives 3, and never less than 0.
    if (reading.diskRead) disk.otherRead = std::max(*reading.diskRead - read, 0.0);
    if (reading.diskWrite) disk.otherWrite = std::max(*reading.diskWrite - written, 0.0);
    return disk;
}

std::optional<Reading> Sampler::sample() {
    KeptFiles* const kept = systemFiles_.get();
    // However the tick ends, files it no longer read are closed.
    struct TickEnd {
        KeptFiles* kept;
        ~TickEnd() { kept->nextTick(); }
    } tickEnd{kept};
    Reading reading;
    const double now = clock_.uptime();
    reading.clusterMHz = sampleClusterClocks();
    const double elapsed = now - previousTime_;
    // Advanced even when the sample is later withheld, so the next interval starts here.
    previousTime_ = now;

    std::uint32_t tickBuffer[4 * maxProcessors] = {};
    const std::int32_t processors = vl_cpu(roots_, tickBuffer, maxProcessors, kept);
    if (processors < 1) return std::nullopt;
    std::span<const std::uint32_t> ticks(tickBuffer, 4 * static_cast<std::size_t>(processors));
    // A changed processor count resizes the tick span and withholds this sample, as does an
    // implausible interval.
    const bool valid = previousTicks_.size() == ticks.size() && elapsed > 0 && elapsed < longestInterval;
    ProcessorLoad load;
    if (valid) load = processorLoad(previousTicks_, ticks);
    // Kept whether or not this sample is valid, so the next one has a delta.
    previousTicks_.assign(ticks.begin(), ticks.end());

    // Runs on invalid ticks too, so the attributions remember this listing for the next interval.
    sampleProcesses(now, valid, elapsed, processors, reading);

    NetworkLinks::Sample network = network_.sample(now, elapsed, kept);

    auto disk = diskBytes(roots_, kept);
    // A counter that went backwards gives no rate rather than a negative one.
    if (disk && valid && previousDisk_ && disk->first >= previousDisk_->first &&
        disk->second >= previousDisk_->second) {
        reading.diskRead = (disk->first - previousDisk_->first) / elapsed;
        reading.diskWrite = (disk->second - previousDisk_->second) / elapsed;
    }
    previousDisk_ = disk;

    const VLMemory memory = vl_memory(roots_, kept);
    if (memory.ok == 1 && valid && previousSwapouts_ && memory.swapouts >= *previousSwapouts_)
        reading.swapOutPagesPerSecond = static_cast<double>(memory.swapouts - *previousSwapouts_) / elapsed;
    // Forgotten when memory could not be read, so a swap rate needs two readable samples in a row.
    previousSwapouts_ = memory.ok == 1 ? std::optional(memory.swapouts) : std::nullopt;

    // Sampled before the withholding check: the i915 figure needs its previous counter too.
    const std::optional<double> gpu = gpu_.sample(now, valid);

    // Withholds invalid ticks and ticks with no processor time, which would divide by zero below.
    if (!valid || !(load.total > 0)) return std::nullopt;

    const VolumeSpace volume = volumeSpace(dataVolume_);
    reading.diskCapacity = volume.capacity;
    reading.diskFree = volume.free;
    reading.date = clock_.wallClock();
    reading.session = session_;
    reading.thermal = thermalState(roots_, kept);

    // Device names join with " + " and byte totals add across links; with no links all stay empty.
    for (const auto& link : network.links) {
        if (!reading.interface.empty()) reading.interface += " + ";
        reading.interface += link.device;
        reading.received = reading.received.value_or(0) + static_cast<double>(link.received);
        reading.sent = reading.sent.value_or(0) + static_cast<double>(link.sent);
    }
    reading.rx = combined(network.links, &LinkReading::down);
    reading.tx = combined(network.links, &LinkReading::up);
    reading.links = std::move(network.links);
    reading.defaultDevice = std::move(network.defaultDevice);

    reading.traffic = latestTraffic();
    reading.external = latestFileValues();
    reading.gpu = gpu;
    reading.battery = batteryLevel(roots_, kept);
    // Must follow the diskRead and diskWrite assignment, since it subtracts attributed bytes from
    // them.
    reading.processDisk = processDisk(reading, elapsed);

    reading.cpu = (load.user + load.system) / load.total * 100;
    reading.user = load.user / load.total * 100;
    reading.system = load.system / load.total * 100;
    reading.cores = std::move(load.cores);
    reading.memory = static_cast<double>(memory.wired + memory.internal + memory.compressed);
    reading.wired = static_cast<double>(memory.wired);
    reading.compressed = static_cast<double>(memory.compressed);
    reading.swap = static_cast<double>(memory.swap_used);
    reading.pressure = memory.pressure;
    return reading;
}

}  // namespace vantelo
