/*
 * Renders the latest Reading as a scrape in OpenMetrics or Prometheus text format. A constant
 * table pairs each metric family's name, unit and help with a function that turns a Reading into
 * labelled samples; collectSamples runs one of them and filters what it gives. scrape writes the
 * stale and age families first, then walks the table writing metadata and samples through
 * appendMetadata and appendSample. negotiate picks the format from a request's Accept header.
 */
#include "cli/OpenMetrics.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <unordered_set>

#include "base/Utf8.h"
#include "cli/TextTable.h"

namespace vantelo::OpenMetrics {

namespace {

// A missing optional adds no sample, so its family appears with metadata only.
void add(std::vector<Sample>& samples, double value) { samples.push_back({{}, value}); }
void add(std::vector<Sample>& samples, const std::optional<double>& value) {
    if (value) samples.push_back({{}, *value});
}

// `name="value"` for the text between a sample's braces.
std::string label(std::string_view name, std::string_view value) {
    return std::string(name) + "=\"" + labelValue(value) + "\"";
}

// A Reading keeps percentages; the formats' convention for a share is a ratio from 0 to 1.
double ratio(double percent) { return percent / 100; }

// One sample per link, labelled with device and transport; a link without a rate for this
// direction is skipped.
void linkRates(const Reading& r, std::vector<Sample>& samples, bool receive) {
    if (!r.links) return;
    for (const auto& link : *r.links) {
        const auto& rate = receive ? link.down : link.up;
        if (rate) samples.push_back({label("link", link.device) + "," + label("transport", link.transport), *rate});
    }
}

// One sample per traffic row, labelled with the process name; unlike links, every row gives a
// sample.
void processTraffic(const Reading& r, std::vector<Sample>& samples, bool receive) {
    if (!r.traffic) return;
    for (const auto& row : r.traffic->rows)
        samples.push_back({label("process", row.name), receive ? row.down : row.up});
}

// One sample per process-disk row, its read or write rate as the flag picks.
void processDisk(const Reading& r, std::vector<Sample>& samples, bool reads) {
    if (!r.processDisk) return;
    for (const auto& row : r.processDisk->rows)
        samples.push_back({label("process", row.name), reads ? row.read : row.write});
}

// Disk traffic no readable process accounts for, as one unlabelled sample when the process-disk
// part exists.
void otherDisk(const Reading& r, std::vector<Sample>& samples, bool reads) {
    if (r.processDisk) add(samples, reads ? r.processDisk->otherRead : r.processDisk->otherWrite);
}

// A file value's source key is the file's path and the field's name, split by U+001F.
constexpr std::string_view sourceSeparator = "\x1F";

// Scrape order is this table's order. A unit is empty where a value has none, and a name with a
// unit ends in it.
constexpr Family families[] = {
    {"vantelo_cpu_busy_ratio", "ratio", "Share of all processor time that was busy since the previous Reading",
     [](const Reading& r, std::vector<Sample>& s) { add(s, ratio(r.cpu)); }},
    {"vantelo_cpu_user_ratio", "ratio", "Share of all processor time spent in user and nice mode",
     [](const Reading& r, std::vector<Sample>& s) { add(s, ratio(r.user)); }},
    {"vantelo_cpu_system_ratio", "ratio", "Share of all processor time spent in system mode",
     [](const Reading& r, std::vector<Sample>& s) { add(s, ratio(r.system)); }},
    {"vantelo_core_busy_ratio", "ratio", "Share of one logical processor's time that was not idle",
     [](const Reading& r, std::vector<Sample>& s) {
         // Cores are labelled by index from 0; a core at 37.5 percent gives core="0" with 0.375.
         for (std::size_t i = 0; i < r.cores.size(); ++i)
             s.push_back({label("core", std::to_string(i)), ratio(r.cores[i])});
     }},
    {"vantelo_cluster_frequency_hertz", "hertz", "Average clock frequency of a processor cluster",
     [](const Reading& r, std::vector<Sample>& s) {
         if (!r.clusterMHz) return;
         // Readings keep MHz: 2400 MHz is written as 2.4e9 hertz.
         for (const auto& [cluster, mhz] : *r.clusterMHz) s.push_back({label("cluster", cluster), mhz * 1e6});
     }},
    {"vantelo_memory_used_bytes", "bytes", "Memory in use: wired, anonymous and compressed pages",
     [](const Reading& r, std::vector<Sample>& s) { add(s, r.memory); }},
    {"vantelo_memory_wired_bytes", "bytes", "Memory the kernel keeps for itself",
     [](const Reading& r, std::vector<Sample>& s) { add(s, r.wired); }},
    {"vantelo_memory_compressed_bytes", "bytes", "Memory held compressed by zswap and zram",
     [](const Reading& r, std::vector<Sample>& s) { add(s, r.compressed); }},
    {"vantelo_memory_pressure", "", "Memory pressure level: 1 normal, 2 warning, 4 critical",
     [](const Reading& r, std::vector<Sample>& s) {
         // 0 means the level could not be read, which is no level at all.
         if (r.pressure != 0) add(s, r.pressure);
     }},
    {"vantelo_swap_used_bytes", "bytes", "Swap space in use",
     [](const Reading& r, std::vector<Sample>& s) { add(s, r.swap); }},
    {"vantelo_swap_out_pages_per_second", "pages_per_second", "Pages swapped out per second since the previous Reading",
     [](const Reading& r, std::vector<Sample>& s) { add(s, r.swapOutPagesPerSecond); }},
    {"vantelo_disk_capacity_bytes", "bytes", "Size of the root file system",
     [](const Reading& r, std::vector<Sample>& s) { add(s, r.diskCapacity); }},
    {"vantelo_disk_free_bytes", "bytes", "Space of the root file system available to users",
     [](const Reading& r, std::vector<Sample>& s) { add(s, r.diskFree); }},
    {"vantelo_disk_read_bytes_per_second", "bytes_per_second", "Bytes read per second from all disks",
     [](const Reading& r, std::vector<Sample>& s) { add(s, r.diskRead); }},
    {"vantelo_disk_write_bytes_per_second", "bytes_per_second", "Bytes written per second to all disks",
     [](const Reading& r, std::vector<Sample>& s) { add(s, r.diskWrite); }},
    {"vantelo_network_receive_bytes_per_second", "bytes_per_second", "Bytes received per second over all active links",
     [](const Reading& r, std::vector<Sample>& s) { add(s, r.rx); }},
    {"vantelo_network_transmit_bytes_per_second", "bytes_per_second", "Bytes sent per second over all active links",
     [](const Reading& r, std::vector<Sample>& s) { add(s, r.tx); }},
    {"vantelo_link_receive_bytes_per_second", "bytes_per_second", "Bytes received per second over one active link",
     [](const Reading& r, std::vector<Sample>& s) { linkRates(r, s, true); }},
    {"vantelo_link_transmit_bytes_per_second", "bytes_per_second", "Bytes sent per second over one active link",
     [](const Reading& r, std::vector<Sample>& s) { linkRates(r, s, false); }},
    {"vantelo_process_cpu_ratio", "ratio", "Share of the whole machine used by every process of one name",
     [](const Reading& r, std::vector<Sample>& s) {
         // Each processCPU entry becomes a process-labelled ratio of the whole machine.
         for (const auto& [name, percent] : r.processCPU) s.push_back({label("process", name), ratio(percent)});
     }},
    {"vantelo_process_receive_bytes_per_second", "bytes_per_second",
     "TCP bytes received per second by the processes of one name",
     [](const Reading& r, std::vector<Sample>& s) { processTraffic(r, s, true); }},
    {"vantelo_process_transmit_bytes_per_second", "bytes_per_second",
     "TCP bytes sent per second by the processes of one name",
     [](const Reading& r, std::vector<Sample>& s) { processTraffic(r, s, false); }},
    {"vantelo_process_disk_read_bytes_per_second", "bytes_per_second",
     "Bytes per second the processes of one name fetched from storage",
     [](const Reading& r, std::vector<Sample>& s) { processDisk(r, s, true); }},
    {"vantelo_process_disk_write_bytes_per_second", "bytes_per_second",
     "Bytes per second the processes of one name sent toward storage",
     [](const Reading& r, std::vector<Sample>& s) { processDisk(r, s, false); }},
    {"vantelo_disk_other_read_bytes_per_second", "bytes_per_second",
     "Disk bytes read per second that no process the recorder may read accounts for",
     [](const Reading& r, std::vector<Sample>& s) { otherDisk(r, s, true); }},
    {"vantelo_disk_other_write_bytes_per_second", "bytes_per_second",
     "Disk bytes written per second that no process the recorder may read accounts for",
     [](const Reading& r, std::vector<Sample>& s) { otherDisk(r, s, false); }},
    {"vantelo_gpu_busy_ratio", "ratio", "Busy share of the busiest graphics processor",
     [](const Reading& r, std::vector<Sample>& s) {
         // Without a graphics reading the family keeps its metadata only; the battery family below
         // does the same.
         if (r.gpu) add(s, ratio(*r.gpu));
     }},
    {"vantelo_battery_charge_ratio", "ratio", "Battery charge as a share of its full capacity",
     [](const Reading& r, std::vector<Sample>& s) {
         if (r.battery) add(s, ratio(*r.battery));
     }},
    {"vantelo_thermal_state", "", "Thermal state: 0 nominal, 1 fair, 2 serious, 3 critical",
     [](const Reading& r, std::vector<Sample>& s) { add(s, r.thermal); }},
    {"vantelo_recorder_delay_seconds", "seconds", "How late the recorder started its sample",
     [](const Reading& r, std::vector<Sample>& s) { add(s, r.recorderDelay); }},
    {"vantelo_file_value", "", "A number read from a local JSON file for a gauge",
     [](const Reading& r, std::vector<Sample>& s) {
         if (!r.external) return;
         // Splits each source at the first separator: path, separator, temp gives file=path and
         // field=temp; with no separator the whole source is the file and field is empty.
         for (const auto& [source, value] : *r.external) {
             const auto split = source.find(sourceSeparator);
             const std::string_view key(source);
             s.push_back({label("file", key.substr(0, split)) + "," +
                              label("field", split == std::string::npos ? std::string_view() : key.substr(split + 1)),
                          value});
         }
     }},
};

// Its collect is null and it is not in the table: scrape writes its one sample itself, so
// collectSamples never receives it.
constexpr Family staleFamily{
    "vantelo_reading_stale", "",
    "1 when the journal holds no Reading of the last 15 seconds, and no other sample is served", nullptr};
constexpr Family ageFamily{"vantelo_reading_age_seconds", "seconds",
                           "Seconds since the latest Reading of the journal was taken", nullptr};

}  // namespace

// Only the Reading families; stale and age are left out.
std::span<const Family> readingFamilies() { return families; }

void collectSamples(const Family& family, const Reading& reading, std::vector<Sample>& samples) {
    // Cleared first, so scrape can reuse one vector across families.
    samples.clear();
    family.collect(reading, samples);
    // A value that is not finite never reaches a scrape as a Reading sample.
    std::erase_if(samples, [](const Sample& s) { return !std::isfinite(s.value); });
    // With fewer than two samples no labels can repeat, so the check is skipped.
    if (samples.size() < 2) return;
    std::unordered_set<std::string_view> seen;
    std::vector<Sample> unique;
    unique.reserve(samples.size());
    for (auto& sample : samples)
        if (seen.insert(sample.labels).second) unique.push_back(std::move(sample));
    samples = std::move(unique);
}

// Makes any text fit a quoted label value. Invalid UTF-8 is repaired first; backslash, quote and
// newline get the escapes the formats define; other control bytes get a backslash before their
// table form. C1 controls are found in their UTF-8 form, C2 then 80 to 9F, and escaped as one.
std::string labelValue(std::string_view text) {
    const std::string whole = repairedUtf8(text);
    std::string out;
    out.reserve(whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        const auto c = static_cast<unsigned char>(whole[i]);
        // 0 past the last byte, which no C1 second byte matches.
        const auto next = i + 1 < whole.size() ? static_cast<unsigned char>(whole[i + 1]) : 0;
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '"') {
            out += "\\\"";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c == 0x7F || (c == 0xC2 && next >= 0x80 && next <= 0x9F)) {
            // Other control characters as the tables show them ("\x1B"), backslash escaped: the
            // text is as often read in a terminal as by a scraper, and a process name must not
            // retitle the window.
            const std::string shown = escapedControls(whole.substr(i, c == 0xC2 ? 2 : 1));
            out += "\\" + shown;
            // Skips the C1 control's second byte, already escaped with the first.
            if (c == 0xC2) ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string number(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars only fails when the buffer is too short, which 64 bytes never is for a double.
    return error == std::errc{} ? std::string(buffer, end) : "NaN";
}

// Seconds with exactly three decimals: 1500 ms gives 1.500, 5 gives 0.005, -1500 gives -1.500.
std::string timestamp(std::int64_t unixMilliseconds) {
    const bool negative = unixMilliseconds < 0;
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(unixMilliseconds) : static_cast<std::uint64_t>(unixMilliseconds);
    std::string fraction = std::to_string(magnitude % 1000);
    // Pads the remainder to three digits: 5 becomes 005.
    fraction.insert(0, 3 - fraction.size(), '0');
    return (negative ? "-" : "") + std::to_string(magnitude / 1000) + "." + fraction;
}

// OpenMetrics wants TYPE, then UNIT when there is one, then HELP; Prometheus text has no UNIT line
// and puts HELP first. Every family is declared a gauge, and help is written as stored.
void appendMetadata(std::string& out, const Family& family, Format format) {
    auto line = [&](std::string_view kind, std::string_view text) {
        out += "# ";
        out += kind;
        out += ' ';
        out += family.name;
        out += ' ';
        out += text;
        out += '\n';
    };
    if (format == Format::openMetrics) {
        line("TYPE", "gauge");
        if (!family.unit.empty()) line("UNIT", family.unit);
        line("HELP", family.help);
    } else {
        line("HELP", family.help);
        line("TYPE", "gauge");
    }
}

// Writes the name, the labels in braces only when there are any, the value, and a timestamp in
// seconds only when one is given.
void appendSample(std::string& out, std::string_view name, const Sample& sample,
                  std::optional<std::int64_t> unixMilliseconds) {
    out += name;
    if (!sample.labels.empty()) {
        out += '{';
        out += sample.labels;
        out += '}';
    }
    out += ' ';
    out += number(sample.value);
    if (unixMilliseconds) {
        out += ' ';
        out += timestamp(*unixMilliseconds);
    }
    out += '\n';
}

Format negotiate(std::string_view accept) {
    bool openMetrics = false, text = false;
    while (!accept.empty()) {
        const auto comma = accept.find(',');
        std::string_view range = accept.substr(0, comma);
        accept = comma == std::string_view::npos ? std::string_view() : accept.substr(comma + 1);

        std::string media;
        double quality = 1;
        std::size_t start = 0;
        for (bool first = true; start <= range.size(); first = false) {
            const auto semicolon = range.find(';', start);
            std::string_view part =
                range.substr(start, semicolon == std::string_view::npos ? std::string_view::npos : semicolon - start);
            while (!part.empty() && std::isspace(static_cast<unsigned char>(part.front()))) part.remove_prefix(1);
            while (!part.empty() && std::isspace(static_cast<unsigned char>(part.back()))) part.remove_suffix(1);
            std::string lower(part);
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            if (first) {
                media = lower;
            } else if (lower.starts_with("q=")) {
                // A quality that does not parse counts as none offered, as for a malformed range.
                char* end = nullptr;
                const std::string digits = lower.substr(2);
                quality = std::strtod(digits.c_str(), &end);
                if (end == digits.c_str()) quality = 0;
            }
            if (semicolon == std::string_view::npos) break;
            start = semicolon + 1;
        }
        // A quality of 0 is a refusal and offers nothing.
        if (quality <= 0) continue;
        openMetrics |= media == "application/openmetrics-text";
        text |= media == "text/plain";
    }
    // Prometheus text only when text/plain is offered and OpenMetrics is not; an empty header, a
    // wildcard, or both offered give OpenMetrics. text/plain;version=0.0.4,
    // application/openmetrics-text;q=0 gives Prometheus text.
    return text && !openMetrics ? Format::prometheusText : Format::openMetrics;
}

// A reading is fresh when its date lies within freshForSeconds of now in either direction, so a
// clock stepping back does not make it stale. Stale or missing, the scrape still lists every
// family's metadata but no samples, and the stale sample reports 1.
std::string scrape(const std::optional<Reading>& latest, Date now, Format format) {
    std::string out;
    std::optional<double> age;
    // Without a reading age stays empty, and no age sample is written.
    if (latest) age = now - latest->date;
    const bool fresh = age && std::abs(*age) <= freshForSeconds;

    appendMetadata(out, staleFamily, format);
    appendSample(out, staleFamily.name, {{}, fresh ? 0.0 : 1.0});
    appendMetadata(out, ageFamily, format);
    if (age) appendSample(out, ageFamily.name, {{}, *age});

    std::vector<Sample> samples;
    for (const Family& family : families) {
        appendMetadata(out, family, format);
        if (!fresh) continue;
        // fresh implies latest is present, so the dereference holds.
        collectSamples(family, *latest, samples);
        for (const auto& sample : samples) appendSample(out, family.name, sample);
    }
    // Only OpenMetrics ends with an EOF marker; Prometheus text has none.
    if (format == Format::openMetrics) out += "# EOF\n";
    return out;
}

}  // namespace vantelo::OpenMetrics
