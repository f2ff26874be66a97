#include "record/ReadingJson.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "record/JsonWriter.h"

namespace vantelo {

namespace {

using nlohmann::json;

// ---- encoding ----

void write(JsonWriter& w, double v) { w.number(v); }
void write(JsonWriter& w, int v) { w.integer(v); }
void write(JsonWriter& w, std::uint64_t v) { w.unsignedInteger(v); }
void write(JsonWriter& w, const std::string& v) { w.string(v); }
void write(JsonWriter& w, Date v) { w.number(v.sinceReference); }

void write(JsonWriter& w, const ProcRow& row);
void write(JsonWriter& w, const LinkReading& link);
void write(JsonWriter& w, const TrafficRow& row);
void write(JsonWriter& w, const TrafficSample& sample);

void write(JsonWriter& w, const std::map<std::string, double>& map) {
    w.beginObject();
    for (const auto& [name, value] : map) {
        w.key(name);
        w.number(value);
    }
    w.endObject();
}

template <typename T>
void write(JsonWriter& w, const std::vector<T>& items) {
    w.beginArray();
    for (const auto& item : items) write(w, item);
    w.endArray();
}

template <typename T>
void member(JsonWriter& w, std::string_view name, const T& value) {
    w.key(name);
    write(w, value);
}

template <typename T>
void member(JsonWriter& w, std::string_view name, const std::optional<T>& value) {
    if (value) member(w, name, *value);
}

void write(JsonWriter& w, const ProcRow& row) {
    w.beginObject();
    member(w, "pid", row.pid);
    member(w, "name", row.name);
    member(w, "cpu", row.cpu);
    member(w, "resident", row.resident);
    w.endObject();
}

void write(JsonWriter& w, const LinkReading& link) {
    w.beginObject();
    member(w, "device", link.device);
    member(w, "transport", link.transport);
    member(w, "received", link.received);
    member(w, "sent", link.sent);
    member(w, "down", link.down);
    member(w, "up", link.up);
    w.endObject();
}

void write(JsonWriter& w, const TrafficRow& row) {
    w.beginObject();
    member(w, "name", row.name);
    member(w, "down", row.down);
    member(w, "up", row.up);
    w.endObject();
}

void write(JsonWriter& w, const TrafficSample& sample) {
    w.beginObject();
    member(w, "date", sample.date);
    member(w, "rows", sample.rows);
    w.endObject();
}

// ---- decoding ----

struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(std::string_view name, const char* what) {
    throw DecodeError(std::string(what) + " \"" + std::string(name) + "\"");
}

void read(const json& j, std::string_view name, double& out) {
    if (!j.is_number()) fail(name, "expected a number for");
    out = j.get<double>();
}

template <typename Int>
    requires std::is_integral_v<Int>
void read(const json& j, std::string_view name, Int& out) {
    if (j.is_number_unsigned()) {
        auto v = j.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) fail(name, "integer out of range for");
        out = static_cast<Int>(v);
    } else if (j.is_number_integer()) {
        auto v = j.get<std::int64_t>();
        if constexpr (std::is_unsigned_v<Int>) {
            if (v < 0) fail(name, "integer out of range for");
        } else {
            if (v < std::numeric_limits<Int>::min() || v > std::numeric_limits<Int>::max())
                fail(name, "integer out of range for");
        }
        out = static_cast<Int>(v);
    } else {
        fail(name, "expected an integer for");
    }
}

void read(const json& j, std::string_view name, std::string& out) {
    if (!j.is_string()) fail(name, "expected a string for");
    out = j.get_ref<const std::string&>();
}

void read(const json& j, std::string_view name, Date& out) { read(j, name, out.sinceReference); }

void read(const json& j, std::string_view name, Uuid& out) {
    if (!j.is_string()) fail(name, "expected a string for");
    auto id = Uuid::parse(j.get_ref<const std::string&>());
    if (!id) fail(name, "expected a UUID for");
    out = *id;
}

void read(const json& j, std::string_view name, std::map<std::string, double>& out) {
    if (!j.is_object()) fail(name, "expected an object for");
    out.clear();
    for (const auto& [key, value] : j.items()) read(value, key, out[key]);
}

void read(const json& j, std::string_view name, ProcRow& out);
void read(const json& j, std::string_view name, LinkReading& out);
void read(const json& j, std::string_view name, TrafficRow& out);
void read(const json& j, std::string_view name, TrafficSample& out);

template <typename T>
void read(const json& j, std::string_view name, std::vector<T>& out) {
    if (!j.is_array()) fail(name, "expected an array for");
    out.clear();
    out.resize(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) read(j[i], name, out[i]);
}

template <typename T>
void required(const json& object, std::string_view name, T& out) {
    auto it = object.find(name);
    if (it == object.end()) fail(name, "missing member");
    read(*it, name, out);
}

template <typename T>
void optional(const json& object, std::string_view name, std::optional<T>& out) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) {
        out.reset();
        return;
    }
    read(*it, name, out.emplace());
}

void requireObject(const json& j, std::string_view name) {
    if (!j.is_object()) fail(name, "expected an object for");
}

void read(const json& j, std::string_view name, ProcRow& out) {
    requireObject(j, name);
    required(j, "pid", out.pid);
    required(j, "name", out.name);
    required(j, "cpu", out.cpu);
    required(j, "resident", out.resident);
}

void read(const json& j, std::string_view name, LinkReading& out) {
    requireObject(j, name);
    required(j, "device", out.device);
    required(j, "transport", out.transport);
    required(j, "received", out.received);
    required(j, "sent", out.sent);
    optional(j, "down", out.down);
    optional(j, "up", out.up);
}

void read(const json& j, std::string_view name, TrafficRow& out) {
    requireObject(j, name);
    required(j, "name", out.name);
    required(j, "down", out.down);
    required(j, "up", out.up);
}

void read(const json& j, std::string_view name, TrafficSample& out) {
    requireObject(j, name);
    required(j, "date", out.date);
    required(j, "rows", out.rows);
}

}  // namespace

std::optional<std::string> encodeReading(const Reading& r) {
    JsonWriter w;
    w.beginObject();
    member(w, "date", r.date);
    w.key("session");
    w.string(r.session.string());
    member(w, "cpu", r.cpu);
    member(w, "user", r.user);
    member(w, "system", r.system);
    member(w, "cores", r.cores);
    member(w, "processes", r.processes);
    member(w, "processCPU", r.processCPU);
    member(w, "memory", r.memory);
    member(w, "wired", r.wired);
    member(w, "compressed", r.compressed);
    member(w, "swap", r.swap);
    member(w, "pressure", r.pressure);
    member(w, "thermal", r.thermal);
    member(w, "interface", r.interface);
    member(w, "received", r.received);
    member(w, "sent", r.sent);
    member(w, "rx", r.rx);
    member(w, "tx", r.tx);
    member(w, "links", r.links);
    member(w, "defaultDevice", r.defaultDevice);
    member(w, "clusterMHz", r.clusterMHz);
    member(w, "traffic", r.traffic);
    member(w, "external", r.external);
    member(w, "recorderDelayDate", r.recorderDelayDate);
    member(w, "recorderDelay", r.recorderDelay);
    member(w, "swapOutPagesPerSecond", r.swapOutPagesPerSecond);
    member(w, "storageWarning", r.storageWarning);
    member(w, "diskCapacity", r.diskCapacity);
    member(w, "diskFree", r.diskFree);
    member(w, "diskRead", r.diskRead);
    member(w, "diskWrite", r.diskWrite);
    member(w, "gpu", r.gpu);
    member(w, "battery", r.battery);
    w.endObject();
    if (!w.ok()) return std::nullopt;
    return w.take();
}

std::optional<Reading> decodeReading(std::string_view text, std::string* error) {
    json j = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded() || !j.is_object()) {
        if (error) *error = "not a JSON object";
        return std::nullopt;
    }
    Reading r;
    try {
        required(j, "date", r.date);
        required(j, "session", r.session);
        required(j, "cpu", r.cpu);
        required(j, "user", r.user);
        required(j, "system", r.system);
        required(j, "cores", r.cores);
        required(j, "processes", r.processes);
        required(j, "processCPU", r.processCPU);
        required(j, "memory", r.memory);
        required(j, "wired", r.wired);
        required(j, "compressed", r.compressed);
        required(j, "swap", r.swap);
        required(j, "pressure", r.pressure);
        required(j, "thermal", r.thermal);
        required(j, "interface", r.interface);
        optional(j, "received", r.received);
        optional(j, "sent", r.sent);
        optional(j, "rx", r.rx);
        optional(j, "tx", r.tx);
        optional(j, "links", r.links);
        optional(j, "defaultDevice", r.defaultDevice);
        optional(j, "clusterMHz", r.clusterMHz);
        optional(j, "traffic", r.traffic);
        optional(j, "external", r.external);
        optional(j, "recorderDelayDate", r.recorderDelayDate);
        optional(j, "recorderDelay", r.recorderDelay);
        optional(j, "swapOutPagesPerSecond", r.swapOutPagesPerSecond);
        optional(j, "storageWarning", r.storageWarning);
        optional(j, "diskCapacity", r.diskCapacity);
        optional(j, "diskFree", r.diskFree);
        optional(j, "diskRead", r.diskRead);
        optional(j, "diskWrite", r.diskWrite);
        optional(j, "gpu", r.gpu);
        optional(j, "battery", r.battery);
    } catch (const DecodeError& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
    return r;
}

}  // namespace vantelo
