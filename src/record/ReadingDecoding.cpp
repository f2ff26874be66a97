#include <simdjson.h>

#include <array>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include "record/ReadingJson.h"
#include "record/ReadingRanges.h"

// Decodes straight from the text into the records with simdjson's On-Demand parser, without a
// tree: restoring the history and reading a day's journal decode tens of thousands of lines.

namespace vantelo {

namespace {

namespace od = simdjson::ondemand;

class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(std::string_view name, const char* what) {
    throw DecodeError(std::string(what) + " \"" + std::string(name) + "\"");
}

[[noreturn]] void fail(std::string_view name, simdjson::error_code error) {
    throw DecodeError(std::string(simdjson::error_message(error)) + " at \"" + std::string(name) + "\"");
}

template <typename T>
T take(simdjson::simdjson_result<T>&& result, std::string_view name) {
    T value;
    if (auto error = std::move(result).get(value)) fail(name, error);
    return value;
}

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

// On-Demand steps over a value nobody asks for without checking it; an unknown member must still
// be JSON for its line to count, and no deeper than any Reading could need.
void check(od::value& in, int depth) {
    constexpr int maxDepth = 256;
    constexpr std::string_view name = "an unknown member";
    if (depth > maxDepth) fail(name, "nested too deeply in");
    switch (take(in.type(), name)) {
    case od::json_type::object:
        for (auto member : take(in.get_object(), name)) {
            od::field f = take(std::move(member), name);
            take(f.unescaped_key(), name);
            check(f.value(), depth + 1);
        }
        break;
    case od::json_type::array:
        for (auto element : take(in.get_array(), name)) {
            od::value value = take(std::move(element), name);
            check(value, depth + 1);
        }
        break;
    case od::json_type::string: take(in.get_string(), name); break;
    case od::json_type::number: take(in.get_double(), name); break;
    case od::json_type::boolean: take(in.get_bool(), name); break;
    case od::json_type::null:
        if (!take(in.is_null(), name)) fail(name, simdjson::N_ATOM_ERROR);
        break;
    }
}

template <typename Record>
struct Field {
    std::string_view name;
    bool required;
    void (*read)(od::value&, std::string_view name, Record&);
};

void read(od::value& in, std::string_view name, double& out) {
    if (auto error = in.get_double().get(out)) fail(name, error);
}

template <typename Int>
    requires std::is_integral_v<Int>
void read(od::value& in, std::string_view name, Int& out) {
    using Limits = std::numeric_limits<Int>;
    if constexpr (std::is_same_v<Int, std::uint64_t>) {
        if (!in.get_uint64().get(out)) return;
        // "-0" is an integer too.
        std::int64_t zero = 1;
        if (!in.get_int64().get(zero) && zero == 0) {
            out = 0;
            return;
        }
        fail(name, "expected an unsigned integer for");
    } else {
        std::int64_t value = 0;
        if (auto error = in.get_int64().get(value)) fail(name, error);
        if (value < Limits::min() || value > Limits::max()) fail(name, "integer out of range for");
        out = static_cast<Int>(value);
    }
}

void read(od::value& in, std::string_view name, std::string& out) {
    out = take(in.get_string(), name);
}

void read(od::value& in, std::string_view name, Date& out) { read(in, name, out.sinceReference); }

void read(od::value& in, std::string_view name, Uuid& out) {
    auto id = Uuid::parse(take(in.get_string(), name));
    if (!id) fail(name, "expected a UUID for");
    out = *id;
}

void read(od::value& in, std::string_view name, std::map<std::string, double>& out) {
    od::object object = take(in.get_object(), name);
    out.clear();
    for (auto member : object) {
        od::field field = take(std::move(member), name);
        std::string_view key = take(field.unescaped_key(), name);
        double& slot = out[std::string(key)];
        read(field.value(), key, slot);
    }
}

void read(od::value& in, std::string_view name, ProcRow& out);
void read(od::value& in, std::string_view name, LinkReading& out);
void read(od::value& in, std::string_view name, TrafficRow& out);
void read(od::value& in, std::string_view name, TrafficSample& out);
void read(od::value& in, std::string_view name, DiskRow& out);
void read(od::value& in, std::string_view name, ProcessDisk& out);

template <typename T>
void read(od::value& in, std::string_view name, std::vector<T>& out) {
    od::array array = take(in.get_array(), name);
    out.clear();
    for (auto element : array) {
        od::value value = take(std::move(element), name);
        read(value, name, out.emplace_back());
    }
    // Readings are kept for fifteen minutes; growth's spare room would be kept with them.
    out.shrink_to_fit();
}

template <typename T>
void read(od::value& in, std::string_view name, std::optional<T>& out) {
    if (take(in.is_null(), name)) {
        out.reset();
        return;
    }
    read(in, name, out.emplace());
}

template <typename Record, auto Member>
constexpr Field<Record> field(std::string_view name) {
    using Value = std::remove_cvref_t<decltype(std::declval<Record&>().*Member)>;
    return {name, !IsOptional<Value>::value,
            [](od::value& in, std::string_view n, Record& out) { read(in, n, out.*Member); }};
}

// Members are matched by name in any order; the search starts after the last match because the
// writer's order is by far the most common. When a name repeats, the last one counts.
template <typename Record, std::size_t N, typename Object>
void readMembers(Object& object, std::string_view name, Record& out, const std::array<Field<Record>, N>& fields) {
    static_assert(N <= 64);
    std::uint64_t seen = 0;
    std::size_t next = 0;
    for (auto member : object) {
        od::field f = take(std::move(member), name);
        std::string_view key = take(f.unescaped_key(), name);
        std::size_t found = N;
        for (std::size_t k = 0; k < N; ++k) {
            std::size_t i = (next + k) % N;
            if (fields[i].name == key) {
                found = i;
                break;
            }
        }
        if (found == N) {
            check(f.value(), 0);
            continue;
        }
        fields[found].read(f.value(), fields[found].name, out);
        seen |= std::uint64_t{1} << found;
        next = found + 1;
    }
    for (std::size_t i = 0; i < N; ++i)
        if (fields[i].required && !(seen & (std::uint64_t{1} << i))) fail(fields[i].name, "missing member");
}

template <typename Record, std::size_t N>
void readObject(od::value& in, std::string_view name, Record& out, const std::array<Field<Record>, N>& fields) {
    od::object object = take(in.get_object(), name);
    readMembers(object, name, out, fields);
}

constexpr std::array procRowFields{
    field<ProcRow, &ProcRow::pid>("pid"),
    field<ProcRow, &ProcRow::name>("name"),
    field<ProcRow, &ProcRow::cpu>("cpu"),
    field<ProcRow, &ProcRow::resident>("resident"),
};

constexpr std::array linkFields{
    field<LinkReading, &LinkReading::device>("device"),
    field<LinkReading, &LinkReading::transport>("transport"),
    field<LinkReading, &LinkReading::received>("received"),
    field<LinkReading, &LinkReading::sent>("sent"),
    field<LinkReading, &LinkReading::down>("down"),
    field<LinkReading, &LinkReading::up>("up"),
};

constexpr std::array trafficRowFields{
    field<TrafficRow, &TrafficRow::name>("name"),
    field<TrafficRow, &TrafficRow::down>("down"),
    field<TrafficRow, &TrafficRow::up>("up"),
};

constexpr std::array trafficSampleFields{
    field<TrafficSample, &TrafficSample::date>("date"),
    field<TrafficSample, &TrafficSample::rows>("rows"),
};

constexpr std::array diskRowFields{
    field<DiskRow, &DiskRow::name>("name"),
    field<DiskRow, &DiskRow::read>("read"),
    field<DiskRow, &DiskRow::write>("write"),
};

constexpr std::array processDiskFields{
    field<ProcessDisk, &ProcessDisk::rows>("rows"),
    field<ProcessDisk, &ProcessDisk::otherRead>("otherRead"),
    field<ProcessDisk, &ProcessDisk::otherWrite>("otherWrite"),
    field<ProcessDisk, &ProcessDisk::unreadable>("unreadable"),
};

void read(od::value& in, std::string_view name, ProcRow& out) {
    readObject(in, name, out, procRowFields);
}
void read(od::value& in, std::string_view name, LinkReading& out) {
    readObject(in, name, out, linkFields);
}
void read(od::value& in, std::string_view name, TrafficRow& out) {
    readObject(in, name, out, trafficRowFields);
}
void read(od::value& in, std::string_view name, TrafficSample& out) {
    readObject(in, name, out, trafficSampleFields);
}
void read(od::value& in, std::string_view name, DiskRow& out) { readObject(in, name, out, diskRowFields); }
void read(od::value& in, std::string_view name, ProcessDisk& out) { readObject(in, name, out, processDiskFields); }

constexpr std::array readingFields{
    field<Reading, &Reading::date>("date"),
    field<Reading, &Reading::session>("session"),
    field<Reading, &Reading::cpu>("cpu"),
    field<Reading, &Reading::user>("user"),
    field<Reading, &Reading::system>("system"),
    field<Reading, &Reading::cores>("cores"),
    field<Reading, &Reading::processes>("processes"),
    field<Reading, &Reading::processCPU>("processCPU"),
    field<Reading, &Reading::memory>("memory"),
    field<Reading, &Reading::wired>("wired"),
    field<Reading, &Reading::compressed>("compressed"),
    field<Reading, &Reading::swap>("swap"),
    field<Reading, &Reading::pressure>("pressure"),
    field<Reading, &Reading::thermal>("thermal"),
    field<Reading, &Reading::interface>("interface"),
    field<Reading, &Reading::received>("received"),
    field<Reading, &Reading::sent>("sent"),
    field<Reading, &Reading::rx>("rx"),
    field<Reading, &Reading::tx>("tx"),
    field<Reading, &Reading::links>("links"),
    field<Reading, &Reading::defaultDevice>("defaultDevice"),
    field<Reading, &Reading::clusterMHz>("clusterMHz"),
    field<Reading, &Reading::traffic>("traffic"),
    field<Reading, &Reading::external>("external"),
    field<Reading, &Reading::recorderDelayDate>("recorderDelayDate"),
    field<Reading, &Reading::recorderDelay>("recorderDelay"),
    field<Reading, &Reading::swapOutPagesPerSecond>("swapOutPagesPerSecond"),
    field<Reading, &Reading::storageWarning>("storageWarning"),
    field<Reading, &Reading::diskCapacity>("diskCapacity"),
    field<Reading, &Reading::diskFree>("diskFree"),
    field<Reading, &Reading::diskRead>("diskRead"),
    field<Reading, &Reading::diskWrite>("diskWrite"),
    field<Reading, &Reading::gpu>("gpu"),
    field<Reading, &Reading::battery>("battery"),
    field<Reading, &Reading::processDisk>("processDisk"),
};

struct Parser {
    od::parser onDemand;
    // simdjson reads up to SIMDJSON_PADDING bytes past the text.
    std::string padded;
};

// A parser keeps the room of the longest text it was given; one per thread for the usual
// few-kilobyte Readings (the restore decodes on two threads), a passing one for anything longer.
constexpr std::size_t keptParserBytes = 64 * 1024;

}  // namespace

std::optional<Reading> decodeReading(std::string_view text, std::string* error) {
    thread_local Parser kept;
    std::optional<Parser> passing;
    Parser& p = text.size() <= keptParserBytes ? kept : passing.emplace();
    p.padded.reserve(text.size() + simdjson::SIMDJSON_PADDING);
    p.padded.assign(text);
    try {
        od::document document = take(p.onDemand.iterate(p.padded.data(), p.padded.size(), p.padded.capacity()), "");
        od::object object;
        if (document.get_object().get(object)) {
            if (error) *error = "not a JSON object";
            return std::nullopt;
        }
        Reading r;
        readMembers(object, "", r, readingFields);
        // Past the last token there is no location left; one there is text after the object.
        const char* trailing = nullptr;
        if (!document.current_location().get(trailing)) fail("", simdjson::TRAILING_CONTENT);
        if (auto problem = readingRangeProblem(r)) throw DecodeError(*problem);
        return r;
    } catch (const DecodeError& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

}  // namespace vantelo
