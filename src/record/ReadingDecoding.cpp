#include <simdjson.h>

#include <array>
#include <limits>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include "record/ReadingJson.h"
#include "record/ReadingRanges.h"

// Decodes into the records with simdjson: restoring the history and reading a day's journal decode
// tens of thousands of lines. A line is first parsed whole into simdjson's tree, whose parser runs
// on the machine's vector unit and is about twice as fast here as the On-Demand one (built for the
// baseline processor); anything the tree does not take whole is decoded again On-Demand, whose
// verdict and words are the rule. The same templates read both, so they follow the same rules.

namespace vantelo {

namespace {

namespace od = simdjson::ondemand;
namespace dom = simdjson::dom;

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

// The few ways the two parsers' values differ, so that everything else is written once.
bool isNull(od::value& in, std::string_view name) { return take(in.is_null(), name); }
bool isNull(dom::element& in, std::string_view) { return in.is_null(); }

od::json_type typeOf(od::value& in, std::string_view name) { return take(in.type(), name); }
od::json_type typeOf(dom::element& in, std::string_view) {
    switch (in.type()) {
    case dom::element_type::OBJECT: return od::json_type::object;
    case dom::element_type::ARRAY: return od::json_type::array;
    case dom::element_type::STRING: return od::json_type::string;
    case dom::element_type::BOOL: return od::json_type::boolean;
    case dom::element_type::NULL_VALUE: return od::json_type::null;
    default: return od::json_type::number;
    }
}

template <typename Visit>
void forEachMember(od::object& object, std::string_view name, Visit visit) {
    for (auto member : object) {
        od::field f = take(std::move(member), name);
        const std::string_view key = take(f.unescaped_key(), name);
        visit(key, f.value());
    }
}
template <typename Visit>
void forEachMember(dom::object& object, std::string_view, Visit visit) {
    for (dom::key_value_pair member : object) visit(member.key, member.value);
}
template <typename Value, typename Visit>
void forEachMember(Value& in, std::string_view name, Visit visit) {
    auto object = take(in.get_object(), name);
    forEachMember(object, name, visit);
}

template <typename Visit>
void forEachElement(od::value& in, std::string_view name, Visit visit) {
    for (auto element : take(in.get_array(), name)) {
        od::value value = take(std::move(element), name);
        visit(value);
    }
}
template <typename Visit>
void forEachElement(dom::element& in, std::string_view name, Visit visit) {
    for (dom::element value : take(in.get_array(), name)) visit(value);
}

// On-Demand steps over a value nobody asks for without checking it; an unknown member must still
// be JSON for its line to count, and no deeper than any Reading could need.
template <typename Value>
void check(Value& in, int depth) {
    constexpr int maxDepth = 256;
    constexpr std::string_view name = "an unknown member";
    if (depth > maxDepth) fail(name, "nested too deeply in");
    switch (typeOf(in, name)) {
    case od::json_type::object:
        forEachMember(in, name, [depth](std::string_view, Value& value) { check(value, depth + 1); });
        break;
    case od::json_type::array: forEachElement(in, name, [depth](Value& value) { check(value, depth + 1); }); break;
    case od::json_type::string: take(in.get_string(), name); break;
    case od::json_type::number: take(in.get_double(), name); break;
    case od::json_type::boolean: take(in.get_bool(), name); break;
    case od::json_type::null:
        if (!isNull(in, name)) fail(name, simdjson::N_ATOM_ERROR);
        break;
    }
}

template <typename Record>
struct Field {
    std::string_view name;
    bool required;
    void (*read)(od::value&, std::string_view name, Record&);
    void (*readTree)(dom::element&, std::string_view name, Record&);
};

template <typename Record>
void readField(const Field<Record>& field, od::value& in, Record& out) {
    field.read(in, field.name, out);
}
template <typename Record>
void readField(const Field<Record>& field, dom::element& in, Record& out) {
    field.readTree(in, field.name, out);
}

template <typename Value>
void read(Value& in, std::string_view name, double& out) {
    if (auto error = in.get_double().get(out)) fail(name, error);
}

template <typename Value, typename Int>
    requires std::is_integral_v<Int>
void read(Value& in, std::string_view name, Int& out) {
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

template <typename Value>
void read(Value& in, std::string_view name, std::string& out) {
    out = take(in.get_string(), name);
}

template <typename Value>
void read(Value& in, std::string_view name, Date& out) {
    read(in, name, out.sinceReference);
}

template <typename Value>
void read(Value& in, std::string_view name, Uuid& out) {
    auto id = Uuid::parse(take(in.get_string(), name));
    if (!id) fail(name, "expected a UUID for");
    out = *id;
}

template <typename Value>
void read(Value& in, std::string_view name, std::map<std::string, double>& out) {
    auto object = take(in.get_object(), name);
    out.clear();
    forEachMember(object, name, [&out](std::string_view key, Value& value) {
        double& slot = out[std::string(key)];
        read(value, key, slot);
    });
}

template <typename Value>
void read(Value& in, std::string_view name, ProcRow& out);
template <typename Value>
void read(Value& in, std::string_view name, LinkReading& out);
template <typename Value>
void read(Value& in, std::string_view name, TrafficRow& out);
template <typename Value>
void read(Value& in, std::string_view name, TrafficSample& out);
template <typename Value>
void read(Value& in, std::string_view name, DiskRow& out);
template <typename Value>
void read(Value& in, std::string_view name, ProcessDisk& out);

// The tree knows an array's length before it is read; On-Demand would need a pass of its own.
template <typename T>
void reserveFor(dom::element& in, std::vector<T>& out) {
    dom::array array;
    if (!in.get_array().get(array)) out.reserve(array.size());
}
template <typename T>
void reserveFor(od::value&, std::vector<T>&) {}

template <typename Value, typename T>
void read(Value& in, std::string_view name, std::vector<T>& out) {
    out.clear();
    reserveFor(in, out);
    forEachElement(in, name, [&](Value& value) { read(value, name, out.emplace_back()); });
    // Readings are kept for fifteen minutes; growth's spare room would be kept with them.
    out.shrink_to_fit();
}

template <typename Value, typename T>
void read(Value& in, std::string_view name, std::optional<T>& out) {
    if (isNull(in, name)) {
        out.reset();
        return;
    }
    read(in, name, out.emplace());
}

template <typename Record, auto Member>
constexpr Field<Record> field(std::string_view name) {
    using Value = std::remove_cvref_t<decltype(std::declval<Record&>().*Member)>;
    return {name, !IsOptional<Value>::value,
            [](od::value& in, std::string_view n, Record& out) { read(in, n, out.*Member); },
            [](dom::element& in, std::string_view n, Record& out) { read(in, n, out.*Member); }};
}

// Members are matched by name in any order; the search starts after the last match because the
// writer's order is by far the most common. When a name repeats, the last one counts.
template <typename Record, std::size_t N, typename Object>
void readMembers(Object& object, std::string_view name, Record& out, const std::array<Field<Record>, N>& fields) {
    static_assert(N <= 64);
    std::uint64_t seen = 0;
    std::size_t next = 0;
    forEachMember(object, name, [&](std::string_view key, auto& value) {
        std::size_t found = N;
        for (std::size_t k = 0; k < N; ++k) {
            std::size_t i = (next + k) % N;
            if (fields[i].name == key) {
                found = i;
                break;
            }
        }
        if (found == N) {
            check(value, 0);
            return;
        }
        readField(fields[found], value, out);
        seen |= std::uint64_t{1} << found;
        next = found + 1;
    });
    for (std::size_t i = 0; i < N; ++i)
        if (fields[i].required && !(seen & (std::uint64_t{1} << i))) fail(fields[i].name, "missing member");
}

template <typename Value, typename Record, std::size_t N>
void readObject(Value& in, std::string_view name, Record& out, const std::array<Field<Record>, N>& fields) {
    auto object = take(in.get_object(), name);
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

template <typename Value>
void read(Value& in, std::string_view name, ProcRow& out) {
    readObject(in, name, out, procRowFields);
}
template <typename Value>
void read(Value& in, std::string_view name, LinkReading& out) {
    readObject(in, name, out, linkFields);
}
template <typename Value>
void read(Value& in, std::string_view name, TrafficRow& out) {
    readObject(in, name, out, trafficRowFields);
}
template <typename Value>
void read(Value& in, std::string_view name, TrafficSample& out) {
    readObject(in, name, out, trafficSampleFields);
}
template <typename Value>
void read(Value& in, std::string_view name, DiskRow& out) {
    readObject(in, name, out, diskRowFields);
}
template <typename Value>
void read(Value& in, std::string_view name, ProcessDisk& out) {
    readObject(in, name, out, processDiskFields);
}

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
    dom::parser tree;
    // simdjson reads up to SIMDJSON_PADDING bytes past the text.
    std::string padded;
};

// A parser keeps the room of the longest text it was given; one per thread for the usual
// few-kilobyte Readings (the restore decodes on two threads), a passing one for anything longer.
constexpr std::size_t keptParserBytes = 64 * 1024;

// The tree holds "-0" as the integer 0, whose double is +0 where On-Demand reads -0. Where no
// number can start (within a name such as "worker-0") it is no number.
bool hasNegativeZero(std::string_view text) {
    constexpr std::string_view numberStarts = ":,[ \t\r\n";
    for (auto at = text.find("-0"); at != std::string_view::npos; at = text.find("-0", at + 2)) {
        const char before = at > 0 ? text[at - 1] : ' ';
        const char after = at + 2 < text.size() ? text[at + 2] : ' ';
        const bool isZero = !(after >= '0' && after <= '9') && after != '.' && after != 'e' && after != 'E';
        if (isZero && numberStarts.find(before) != std::string_view::npos) return true;
    }
    return false;
}

// Nothing unless the whole line parses into the tree and decodes from it: a parse error, a
// mistyped or missing member or a value out of range all leave the verdict to On-Demand. The tree
// takes several times the line's size, so only lines of the usual size are tried.
std::optional<Reading> decodeTree(Parser& p, std::string_view text) {
    if (text.size() > keptParserBytes || hasNegativeZero(text)) return std::nullopt;
    dom::element root;
    dom::object object;
    if (p.tree.parse(p.padded.data(), p.padded.size(), false).get(root) || root.get_object().get(object))
        return std::nullopt;
    try {
        Reading r;
        readMembers(object, "", r, readingFields);
        if (readingRangeProblem(r)) return std::nullopt;
        return r;
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

std::optional<Reading> decodeOnDemand(Parser& p, std::string* error) {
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

Parser& parserFor(std::string_view text, std::optional<Parser>& passing) {
    thread_local Parser kept;
    Parser& p = text.size() <= keptParserBytes ? kept : passing.emplace();
    p.padded.reserve(text.size() + simdjson::SIMDJSON_PADDING);
    p.padded.assign(text);
    return p;
}

}  // namespace

std::optional<Reading> decodeReading(std::string_view text, std::string* error) {
    std::optional<Parser> passing;
    Parser& p = parserFor(text, passing);
    if (auto reading = decodeTree(p, text)) return reading;
    return decodeOnDemand(p, error);
}

std::optional<Reading> decodeReadingOnDemand(std::string_view text, std::string* error) {
    std::optional<Parser> passing;
    return decodeOnDemand(parserFor(text, passing), error);
}

}  // namespace vantelo
