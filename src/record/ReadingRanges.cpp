#include "record/ReadingRanges.h"

#include <charconv>
#include <cmath>

namespace vantelo {

namespace {

struct Range {
    double low, high;
};

// Bounds inclusive. A share of a name's processes can pass 100 a little: each process is measured
// against the tick count, and many processes round up together; never by orders of magnitude.
constexpr Range percent{0, 100};
constexpr Range nameShare{0, 1000};
constexpr Range bytes{0, 0x1p64};
constexpr Range seconds{0, 1e9};
constexpr Range megahertz{0, 1e6};
// 1970-01-01 and 9999-12-31 in seconds since 2001-01-01.
constexpr Range dates{-978307200, 253402300799 - 978307200};
constexpr Range anyFinite{-HUGE_VAL, HUGE_VAL};

std::string shortest(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

class Check {
public:
    void operator()(const char* name, double value, Range range) {
        if (problem_) return;
        if (!std::isfinite(value) || value < range.low || value > range.high)
            problem_ = std::string("\"") + name + "\" out of range: " + shortest(value);
    }
    void operator()(const char* name, const std::optional<double>& value, Range range) {
        if (value) (*this)(name, *value, range);
    }
    void operator()(const char* name, int value, int low, int high) {
        if (!problem_ && (value < low || value > high))
            problem_ = std::string("\"") + name + "\" out of range: " + std::to_string(value);
    }
    template <typename Map>
    void each(const char* name, const Map& map, Range range) {
        for (const auto& [key, value] : map) (*this)(name, value, range);
    }
    std::optional<std::string> problem() && { return std::move(problem_); }

private:
    std::optional<std::string> problem_;
};

}  // namespace

std::optional<std::string> readingRangeProblem(const Reading& r) {
    Check check;
    check("date", r.date.sinceReference, dates);
    check("cpu", r.cpu, percent);
    check("user", r.user, percent);
    check("system", r.system, percent);
    for (double core : r.cores) check("cores", core, percent);
    for (const ProcRow& row : r.processes) {
        check("processes.cpu", row.cpu, percent);
        check("processes.resident", row.resident, bytes);
    }
    check.each("processCPU", r.processCPU, nameShare);
    check("memory", r.memory, bytes);
    check("wired", r.wired, bytes);
    check("compressed", r.compressed, bytes);
    check("swap", r.swap, bytes);
    // The levels the kernel reports (1, 2, 4) and 0 for a failed read.
    check("pressure", r.pressure, 0, 4);
    check("thermal", r.thermal, 0, 3);
    check("received", r.received, bytes);
    check("sent", r.sent, bytes);
    check("rx", r.rx, bytes);
    check("tx", r.tx, bytes);
    if (r.links)
        for (const LinkReading& link : *r.links) {
            check("links.down", link.down, bytes);
            check("links.up", link.up, bytes);
        }
    if (r.clusterMHz) check.each("clusterMHz", *r.clusterMHz, megahertz);
    if (r.traffic) {
        check("traffic.date", r.traffic->date.sinceReference, dates);
        for (const TrafficRow& row : r.traffic->rows) {
            check("traffic.down", row.down, bytes);
            check("traffic.up", row.up, bytes);
        }
    }
    // Numbers from the user's own files: any sign, any size a double holds.
    if (r.external) check.each("external", *r.external, anyFinite);
    if (r.recorderDelayDate) check("recorderDelayDate", r.recorderDelayDate->sinceReference, dates);
    check("recorderDelay", r.recorderDelay, seconds);
    check("swapOutPagesPerSecond", r.swapOutPagesPerSecond, bytes);
    check("diskCapacity", r.diskCapacity, bytes);
    check("diskFree", r.diskFree, bytes);
    check("diskRead", r.diskRead, bytes);
    check("diskWrite", r.diskWrite, bytes);
    check("gpu", r.gpu, percent);
    check("battery", r.battery, percent);
    if (r.processDisk) {
        for (const DiskRow& row : r.processDisk->rows) {
            check("processDisk.read", row.read, bytes);
            check("processDisk.write", row.write, bytes);
        }
        check("processDisk.otherRead", r.processDisk->otherRead, bytes);
        check("processDisk.otherWrite", r.processDisk->otherWrite, bytes);
        check("processDisk.unreadable", r.processDisk->unreadable, 0, 1 << 30);
    }
    return std::move(check).problem();
}

}  // namespace vantelo
