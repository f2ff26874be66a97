#include <array>
#include <limits>
#include <type_traits>

#include "record/JsonCursor.h"
#include "record/ReadingJson.h"

// Decodes straight from the text into the records, without a JSON tree: restoring the history
// and reading a day's journal decode tens of thousands of lines.

namespace vantelo {

namespace {

using Kind = JsonCursor::Kind;

[[noreturn]] void fail(std::string_view name, const char* what) {
    throw JsonError(std::string(what) + " \"" + std::string(name) + "\"");
}

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

// A member of a record: its name, whether it must be there, and how its value is read.
template <typename Record>
struct Field {
    std::string_view name;
    bool required;
    void (*read)(JsonCursor&, std::string_view name, Record&);
};

void read(JsonCursor& in, std::string_view name, double& out) {
    if (in.peek() != Kind::number) fail(name, "expected a number for");
    out = in.number().value;
}

template <typename Int>
    requires std::is_integral_v<Int>
void read(JsonCursor& in, std::string_view name, Int& out) {
    if (in.peek() != Kind::number) fail(name, "expected an integer for");
    const JsonNumber n = in.number();
    using Limits = std::numeric_limits<Int>;
    switch (n.kind) {
    case JsonNumber::Kind::unsignedInteger:
        if (n.unsignedValue > static_cast<std::uint64_t>(Limits::max())) fail(name, "integer out of range for");
        out = static_cast<Int>(n.unsignedValue);
        return;
    case JsonNumber::Kind::negativeInteger:
        if constexpr (std::is_unsigned_v<Int>) {
            if (n.signedValue < 0) fail(name, "integer out of range for");
        } else {
            if (n.signedValue < Limits::min()) fail(name, "integer out of range for");
        }
        out = static_cast<Int>(n.signedValue);
        return;
    case JsonNumber::Kind::real: fail(name, "expected an integer for");
    }
}

void read(JsonCursor& in, std::string_view name, std::string& out) {
    if (in.peek() != Kind::string) fail(name, "expected a string for");
    in.string(out);
}

void read(JsonCursor& in, std::string_view name, Date& out) { read(in, name, out.sinceReference); }

void read(JsonCursor& in, std::string_view name, Uuid& out) {
    std::string text;
    read(in, name, text);
    auto id = Uuid::parse(text);
    if (!id) fail(name, "expected a UUID for");
    out = *id;
}

void read(JsonCursor& in, std::string_view name, std::map<std::string, double>& out) {
    if (in.peek() != Kind::object) fail(name, "expected an object for");
    in.beginObject();
    out.clear();
    std::string_view key;
    while (in.nextMember(key)) {
        double& slot = out[std::string(key)];
        read(in, key, slot);
    }
}

void read(JsonCursor& in, std::string_view name, ProcRow& out);
void read(JsonCursor& in, std::string_view name, LinkReading& out);
void read(JsonCursor& in, std::string_view name, TrafficRow& out);
void read(JsonCursor& in, std::string_view name, TrafficSample& out);

template <typename T>
void read(JsonCursor& in, std::string_view name, std::vector<T>& out) {
    if (in.peek() != Kind::array) fail(name, "expected an array for");
    in.beginArray();
    out.clear();
    while (in.nextElement()) read(in, name, out.emplace_back());
    // Readings are kept for fifteen minutes; growth's spare room would be kept with them.
    out.shrink_to_fit();
}

template <typename T>
void read(JsonCursor& in, std::string_view name, std::optional<T>& out) {
    if (in.peek() == Kind::null) {
        in.null();
        out.reset();
        return;
    }
    read(in, name, out.emplace());
}

template <typename Record, auto Member>
constexpr Field<Record> field(std::string_view name) {
    using Value = std::remove_cvref_t<decltype(std::declval<Record&>().*Member)>;
    return {name, !IsOptional<Value>::value,
            [](JsonCursor& in, std::string_view n, Record& out) { read(in, n, out.*Member); }};
}

// Members are matched by name in any order; the search starts after the last match because the
// writer's order is by far the most common. Unknown members are checked and skipped; when a name
// repeats, the last one counts.
template <typename Record, std::size_t N>
void readObject(JsonCursor& in, std::string_view name, Record& out, const std::array<Field<Record>, N>& fields) {
    static_assert(N <= 64);
    if (in.peek() != Kind::object) fail(name, "expected an object for");
    in.beginObject();
    std::uint64_t seen = 0;
    std::size_t next = 0;
    std::string_view key;
    while (in.nextMember(key)) {
        std::size_t found = N;
        for (std::size_t k = 0; k < N; ++k) {
            std::size_t i = (next + k) % N;
            if (fields[i].name == key) {
                found = i;
                break;
            }
        }
        if (found == N) {
            in.skip();
            continue;
        }
        fields[found].read(in, fields[found].name, out);
        seen |= std::uint64_t{1} << found;
        next = found + 1;
    }
    for (std::size_t i = 0; i < N; ++i)
        if (fields[i].required && !(seen & (std::uint64_t{1} << i))) fail(fields[i].name, "missing member");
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

void read(JsonCursor& in, std::string_view name, ProcRow& out) { readObject(in, name, out, procRowFields); }
void read(JsonCursor& in, std::string_view name, LinkReading& out) { readObject(in, name, out, linkFields); }
void read(JsonCursor& in, std::string_view name, TrafficRow& out) { readObject(in, name, out, trafficRowFields); }
void read(JsonCursor& in, std::string_view name, TrafficSample& out) {
    readObject(in, name, out, trafficSampleFields);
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
};

}  // namespace

std::optional<Reading> decodeReading(std::string_view text, std::string* error) {
    try {
        JsonCursor in(text);
        if (in.peek() != Kind::object) {
            if (error) *error = "not a JSON object";
            return std::nullopt;
        }
        Reading r;
        readObject(in, "", r, readingFields);
        in.finish();
        return r;
    } catch (const JsonError& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

}  // namespace vantelo
