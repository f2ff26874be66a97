// Writes each fuzz target's seed corpus into <out>/<target>/ from the tests' samples and fixture
// trees, so the fuzzers start from the shapes the real files have.
#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/RegularFile.h"
#include "folders/FolderReportJson.h"
#include "record/CompressedHour.h"
#include "record/ReadingJson.h"
#include "record/ReadingSamples.h"

namespace {

namespace fs = std::filesystem;

struct Seed {
    const char* target;
    const char* name;
    std::string text;
};

// Kernel files of the fixture machines and the target that parses each.
struct FixtureFile {
    const char* target;
    const char* path;  // below a machine's folder
};

constexpr FixtureFile fixtureFiles[] = {
    {"proc_stat", "proc/stat"},         {"memory", "proc/meminfo"},      {"memory", "proc/vmstat"},
    {"memory", "proc/pressure/memory"}, {"diskstats", "proc/diskstats"}, {"routes", "proc/net/route"},
    {"routes", "proc/net/ipv6_route"},
};

// Never through a link left where a seed goes.
bool write(const fs::path& file, std::string_view text) {
    std::error_code error;
    fs::remove(file, error);
    const vantelo::RegularFile out =
        vantelo::openRegularFile(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
    return out && vantelo::writeAll(out.fd.get(), text) == 0;
}

std::string line(const vantelo::Reading& reading) { return encodeReading(reading).value_or(""); }

// The lines of `text` as the recorder compresses a closed hour.
std::string compressed(std::string_view text) {
    FILE* file = std::tmpfile();
    if (!file) return {};
    {
        vantelo::CompressedHourWriter writer(::fileno(file));
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            (void)writer.add(text.substr(start, end - start));
            start = end + 1;
        }
        (void)writer.finish();
    }
    std::string bytes;
    std::rewind(file);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <seed folder> <fixtures folder>\n", argv[0]);
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path fixtures = argv[2];

    using namespace vantelo;
    const Reading busy = test::realisticReading();
    Reading quiet;
    quiet.date = Date{757382400};
    quiet.session = *Uuid::parse("00000000-0000-4000-8000-000000000001");
    Reading later = busy;
    later.date = busy.date + 2;
    later.links.reset();
    later.traffic.reset();

    const FolderReports folders{
        {"/", FolderReport{Date{787654321.5}, {{"usr", 9000000000}, {"var", 4096}}, 123456, 7}},
        {"/home/ada", FolderReport{Date{-12.25}, {}, 1, 0}},
    };

    const Seed seeds[] = {
        {"reading", "busy", line(busy)},
        {"reading", "quiet", line(quiet)},
        {"reading_fields", "bytes", std::string(line(busy), 0, 1024)},
        {"journal", "hour", line(quiet) + "\n" + line(busy) + "\n{\"date\":1,\"cut off\n" + line(later) + "\n"},
        {"journal", "name", "6543210.jsonl\n" + line(quiet) + "\n"},
        {"journal", "out of order", line(later) + "\n" + line(quiet) + "\n" + line(busy) + "\n" + line(quiet) + "\n"},
        {"compressed_hour", "hour",
         compressed(line(quiet) + "\n" + line(busy) + "\n{\"date\":1,\"cut off\n" + line(later))},
        {"recipe", "cpu", R"({"version":1,"title":"CPU","sensor":"cpu","chart":"line","pane":"CPU"})"},
        {"recipe", "processes",
         R"({"chart":"bars","processes":["firefox","Web Content"],"sensor":"processCPU","title":"Browser","version":1})"},
        {"recipe", "file",
         R"({"version":1,"title":"Room","sensor":"fileValue","file":"/home/u/log.json","field":"room.temp","unit":"°C"})"},
        {"provider_reply", "recipe",
         "Here is the "
         "gauge:\n```json\n{\"version\":1,\"title\":\"Swap\",\"sensor\":\"swap\",\"chart\":\"area\"}\n```\n"},
        {"provider_reply", "error", R"({"error":"No sensor measures the weather."})"},
        {"json_file", "lines",
         "{\"cpu\":{\"temp\":51.5,\"fan\":1200},\"ok\":true}\n{\"cpu\":{\"temp\":52},\"n\":[1]}\n"},
        {"json_file", "document", "{\n  \"a\": {\"b\": {\"c\": -1.5e3}},\n  \"s\": \"x\",\n  \"z\": null\n}\n"},
        {"traffic", "two collections",
         std::string(",bytes_in,bytes_out,socket,\nfirefox.1234,1000,200,55,\nssh, with comma.99,10,20,56,\n") + '\0' +
             ",bytes_in,bytes_out,socket,\nfirefox.1234,5000,900,55,\nfirefox.1234,10,10,57,\n"},
        {"traffic", "totals", "time,,bytes_in,bytes_out,\nfirefox.1234,1000,200,\n"},
        {"ping", "reply",
         "PING 192.0.2.1 (192.0.2.1) from 192.0.2.2 eth0: 56(84) bytes of data.\n"
         "64 bytes from 192.0.2.1: icmp_seq=1 ttl=64 time=12.345 ms\n\n--- 192.0.2.1 ping statistics ---\n"
         "1 packets transmitted, 1 received, 0% packet loss, time 0ms\nrtt min/avg/max/mdev = "
         "12.345/12.345/12.345/0.000 ms\n"},
        {"folder_cache", "two", encodeFolderReports(folders).value_or("")},
        {"pid_stat", "odd name",
         "4242 (Web (Content) x) S 1 4242 4242 0 -1 4194560 12345 0 0 0 1500 230 0 0 20 0 31 0 98765 "
         "3219456000 51234 18446744073709551615 1 1 0 0 0 0 0 4096 1260 0 0 0 17 1 0 0 0 0 0\n"},
        {"proc_io", "writer",
         "rchar: 3221283840\nwchar: 3221225472\nsyscr: 42\nsyscw: 3072\nread_bytes: 57344\n"
         "write_bytes: 3221225472\ncancelled_write_bytes: 4096\n"},
        {"cpu_lists", "ranges", "0-3,8,10-11\n"},
        {"cpu_lists", "spaces", "0 1 2 3\n"},
        {"cpu_lists", "time_in_state", "800000 123456\n1600000 4567\n3200000 89\n"},
        {"cpu_lists", "cpuinfo",
         "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz\n\n"},
        {"sysfs_values", "temperature", "45000\n"},
        {"sysfs_values", "unset trip", "-274000\n"},
        {"sysfs_values", "flags", "0x1003\n"},
        {"sysfs_values", "fraction", "12.50\n"},
        {"diskstats", "zram", "   4096    12288     8192        0     8192        0        0        0        0\n"},
    };

    int failures = 0;
    for (const Seed& seed : seeds) {
        fs::create_directories(out / seed.target);
        if (!write(out / seed.target / seed.name, seed.text)) ++failures;
    }
    for (const auto& machine : fs::directory_iterator(fixtures)) {
        for (const FixtureFile& file : fixtureFiles) {
            const fs::path from = machine.path() / file.path;
            if (!fs::is_regular_file(from)) continue;
            fs::create_directories(out / file.target);
            std::string name = machine.path().filename().string() + "-" + file.path;
            for (char& c : name)
                if (c == '/') c = '-';
            std::error_code error;
            fs::copy_file(from, out / file.target / name, fs::copy_options::overwrite_existing, error);
            if (error) ++failures;
        }
    }
    if (failures) std::fprintf(stderr, "%d seeds could not be written below %s\n", failures, out.c_str());
    return failures ? 1 : 0;
}
