#pragma once

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "record/JournalNames.h"
#include "record/Reading.h"
#include "record/ReadingJson.h"

namespace vantelo::test {

// `count` Readings of a busy machine, one every 2 s, the newest at `end`: every field the inspector
// draws is filled (processes, links, per-process traffic, disk rates, late ticks), so a view built
// from it costs what a real fifteen minutes costs.
inline std::vector<Reading> busyHistory(std::size_t count, Date end) {
    static const char* names[] = {"firefox", "cc1plus", "Xorg",      "gnome-shell", "pipewire",    "make",
                                  "ld",      "ssh",     "syncthing", "code",        "kworker/0:1", "systemd"};
    const Uuid session = *Uuid::parse("0B5E55ED-0000-4000-8000-00000000F00D");
    std::vector<Reading> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = double(i);
        Reading r;
        r.date = end + -2.0 * double(count - 1 - i);
        r.session = session;
        for (int core = 0; core < 8; ++core) r.cores.push_back(50 + 45 * std::sin(t / 9 + core));
        r.cpu = 50 + 40 * std::sin(t / 23);
        r.user = r.cpu * 0.7;
        r.system = r.cpu - r.user;
        for (int p = 0; p < 12; ++p)
            r.processes.push_back({1000 + p, names[p], std::fabs(30 * std::sin(t / 11 + p)), 1e8 * (p + 1)});
        // The recorder lists processes busiest first.
        std::stable_sort(r.processes.begin(), r.processes.end(),
                         [](const ProcRow& a, const ProcRow& b) { return a.cpu > b.cpu; });
        r.memory = 9e9 + 1e9 * std::sin(t / 31);
        r.wired = 1.2e9;
        r.compressed = 3e8;
        r.swap = 5e8;
        r.pressure = 1;
        r.interface = "wlp2s0";
        r.defaultDevice = "wlp2s0";
        r.rx = 1e6 * (1.1 + std::sin(t / 7));
        r.tx = 4e4 * (1.1 + std::cos(t / 5));
        r.received = 1e9 + 1e6 * t;
        r.sent = 1e8 + 4e4 * t;
        r.links = std::vector<LinkReading>{{"wlp2s0", "Wi-Fi", 0, 0, r.rx, r.tx}, {"enp3s0", "Ethernet", 0, 0, 0, 0}};
        r.traffic = TrafficSample{r.date, {{"firefox", 8e5, 2e4}, {"ssh", 3e3, 1e3}, {"syncthing", 4e4, 1.6e4}}};
        r.diskCapacity = 500e9;
        r.diskFree = 120e9;
        r.diskRead = 2e6 * (1 + std::sin(t / 4));
        r.diskWrite = 6e5 * (1 + std::cos(t / 6));
        r.gpu = 20 + 10 * std::sin(t / 6);
        r.battery = 80;
        r.swapOutPagesPerSecond = 0;
        if (i % 17 == 5) {
            r.recorderDelayDate = r.date;
            r.recorderDelay = 0.4;
        }
        out.push_back(std::move(r));
    }
    return out;
}

// busyHistory's Readings written into the hour files of the journal `folder`, as the recorder
// would have left them.
inline void writeBusyJournal(const std::filesystem::path& folder, std::size_t count, Date end) {
    std::filesystem::create_directories(folder);
    for (const Reading& r : busyHistory(count, end)) {
        std::ofstream line(folder / journalFileName(hourIndex(r.date)), std::ios::app);
        line << *encodeReading(r) << "\n";
    }
}

}  // namespace vantelo::test
