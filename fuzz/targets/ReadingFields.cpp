#include <bit>
#include <cmath>
#include <cstring>

#include "FuzzTargets.h"
#include "base/Utf8.h"
#include "record/ReadingJson.h"
#include "record/ReadingRanges.h"

namespace vantelo::fuzz {

namespace {

// Takes the fields of a Reading from the input's bytes, zeros once they run out.
class Fields {
public:
    explicit Fields(std::string_view bytes) : rest_(bytes) {}

    template <typename T>
    T number() {
        unsigned char raw[sizeof(T)] = {};
        const std::size_t n = std::min(sizeof(T), rest_.size());
        std::memcpy(raw, rest_.data(), n);
        rest_.remove_prefix(n);
        T value;
        std::memcpy(&value, raw, sizeof(T));
        return value;
    }
    // Lines can only carry finite numbers; encoding refuses the rest, which is not this check.
    double real() {
        const double value = number<double>();
        return std::isfinite(value) ? value : 0;
    }
    bool flag() { return number<std::uint8_t>() & 1; }
    std::size_t count() { return number<std::uint8_t>() % 5; }
    // Up to 31 raw bytes, repaired as every writer repairs text before it goes out.
    std::string text() {
        const std::size_t n = std::min<std::size_t>(number<std::uint8_t>() % 32, rest_.size());
        std::string value = repairedUtf8(rest_.substr(0, n));
        rest_.remove_prefix(n);
        return value;
    }
    template <typename T>
    std::optional<T> maybe(T (Fields::*read)()) {
        if (!flag()) return std::nullopt;
        return (this->*read)();
    }
    std::optional<double> maybeReal() { return maybe(&Fields::real); }
    std::map<std::string, double> names() {
        std::map<std::string, double> map;
        for (std::size_t i = count(); i > 0; --i) map[text()] = real();
        return map;
    }

private:
    std::string_view rest_;
};

}  // namespace

// Any Reading the recorder could hold, built field by field: its line must decode to it exactly,
// whatever its text, when its numbers are in range; and be refused when one is not.
void readingFields(std::string_view input) {
    Fields f(input);
    Reading r;
    r.date = Date{f.real()};
    r.session.bytes = f.number<std::array<std::uint8_t, 16>>();
    r.cpu = f.real();
    r.user = f.real();
    r.system = f.real();
    for (std::size_t i = f.count(); i > 0; --i) r.cores.push_back(f.real());
    for (std::size_t i = f.count(); i > 0; --i) {
        const auto pid = f.number<std::int32_t>();
        std::string name = f.text();
        const double cpu = f.real();
        r.processes.push_back({pid, std::move(name), cpu, f.real()});
    }
    r.processCPU = f.names();
    r.memory = f.real();
    r.wired = f.real();
    r.compressed = f.real();
    r.swap = f.real();
    r.pressure = f.number<int>();
    r.thermal = f.number<int>();
    r.interface = f.text();
    r.received = f.maybeReal();
    r.sent = f.maybeReal();
    r.rx = f.maybeReal();
    r.tx = f.maybeReal();
    if (f.flag()) {
        r.links.emplace();
        for (std::size_t i = f.count(); i > 0; --i) {
            LinkReading link{f.text(), f.text(), f.number<std::uint64_t>(), f.number<std::uint64_t>()};
            link.down = f.maybeReal();
            link.up = f.maybeReal();
            r.links->push_back(std::move(link));
        }
    }
    r.defaultDevice = f.maybe(&Fields::text);
    if (f.flag()) r.clusterMHz = f.names();
    if (f.flag()) {
        r.traffic.emplace();
        r.traffic->date = Date{f.real()};
        for (std::size_t i = f.count(); i > 0; --i) {
            std::string name = f.text();
            const double down = f.real();
            r.traffic->rows.push_back({std::move(name), down, f.real()});
        }
    }
    if (f.flag()) r.external = f.names();
    if (f.flag()) r.recorderDelayDate = Date{f.real()};
    r.recorderDelay = f.maybeReal();
    r.swapOutPagesPerSecond = f.maybeReal();
    r.storageWarning = f.maybe(&Fields::text);
    r.diskCapacity = f.maybeReal();
    r.diskFree = f.maybeReal();
    r.diskRead = f.maybeReal();
    r.diskWrite = f.maybeReal();
    r.gpu = f.maybeReal();
    r.battery = f.maybeReal();
    if (f.flag()) {
        r.processDisk.emplace();
        for (std::size_t i = f.count(); i > 0; --i) {
            std::string name = f.text();
            const double read = f.real();
            r.processDisk->rows.push_back({std::move(name), read, f.real()});
        }
        r.processDisk->otherRead = f.maybeReal();
        r.processDisk->otherWrite = f.maybeReal();
        r.processDisk->unreadable = f.number<int>();
    }

    auto line = encodeReading(r);
    require(line.has_value(), "a Reading of finite numbers encodes");
    require(line->find('\n') == std::string::npos, "a Reading's line is one line");
    std::string error;
    auto decoded = decodeReading(*line, &error);
    // A value its meaning rules out makes the line a damaged one; any other line is read back whole.
    if (readingRangeProblem(r)) {
        require(!decoded.has_value(), "a Reading with a value out of range is refused");
        return;
    }
    require(decoded.has_value(), "a Reading's line decodes");
    require(*decoded == r, "a Reading's line decodes to that Reading");
}

}  // namespace vantelo::fuzz
