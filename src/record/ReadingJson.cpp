#include "record/ReadingJson.h"

#include "record/JsonWriter.h"

namespace vantelo {

namespace {

void write(JsonWriter& w, double v) { w.number(v); }
void write(JsonWriter& w, int v) { w.integer(v); }
void write(JsonWriter& w, std::uint64_t v) { w.unsignedInteger(v); }
void write(JsonWriter& w, const std::string& v) { w.string(v); }
void write(JsonWriter& w, Date v) { w.number(v.sinceReference); }

void write(JsonWriter& w, const ProcRow& row);
void write(JsonWriter& w, const LinkReading& link);
void write(JsonWriter& w, const TrafficRow& row);
void write(JsonWriter& w, const TrafficSample& sample);
void write(JsonWriter& w, const DiskRow& row);
void write(JsonWriter& w, const ProcessDisk& disk);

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

void write(JsonWriter& w, const DiskRow& row) {
    w.beginObject();
    member(w, "name", row.name);
    member(w, "read", row.read);
    member(w, "write", row.write);
    w.endObject();
}

void write(JsonWriter& w, const ProcessDisk& disk) {
    w.beginObject();
    member(w, "rows", disk.rows);
    member(w, "otherRead", disk.otherRead);
    member(w, "otherWrite", disk.otherWrite);
    member(w, "unreadable", disk.unreadable);
    w.endObject();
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
    member(w, "processDisk", r.processDisk);
    w.endObject();
    if (!w.ok()) return std::nullopt;
    return w.take();
}

}  // namespace vantelo
