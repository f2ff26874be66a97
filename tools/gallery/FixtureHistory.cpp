#include "FixtureHistory.h"

#include <algorithm>
#include <cmath>

namespace vantelo::gallery {

std::vector<Reading> fixtureHistory() {
    std::vector<Reading> history;
    const Date start = Date::fromUnix(1'765'540'800);
    const Uuid session = *Uuid::parse("5A1E0B7C-3D2F-4E61-9A8B-0C1D2E3F4A5B");
    for (int i = 0; i < 60; ++i) {
        // The recorder missed 12 s here: charts break their line across the gap.
        if (i >= 14 && i < 19) continue;
        const double t = i;
        Reading r;
        r.date = start + 2.0 * t;
        r.session = session;
        for (int core = 0; core < 8; ++core) {
            const double phase = t / 4 + core * 0.8;
            double load = core < 4 ? 18 + 14 * std::sin(phase) : 55 + 40 * std::sin(phase / 2);
            if (core == 6 && i > 40) load = 100;  // one core pinned near the end
            r.cores.push_back(std::clamp(load, 0.0, 100.0));
        }
        double sum = 0;
        for (double c : r.cores) sum += c;
        r.cpu = sum / double(r.cores.size());
        r.user = r.cpu * 0.7;
        r.system = r.cpu - r.user;
        r.memory = 9.4e9 + 2e8 * std::sin(t / 9);
        r.diskFree = 123.4e9 - t * 1e6;
        r.diskCapacity = 499e9;
        r.gpu = 18 + 12 * std::sin(t / 6);
        r.rx = 1.2e6 * (1.1 + std::sin(t / 5));
        r.tx = 4.1e4 * (1.3 + std::cos(t / 3));
        r.interface = "wlp2s0";
        r.defaultDevice = "wlp2s0";
        r.links = std::vector<LinkReading>{{"wlp2s0", "Wi-Fi", 0, 0, r.rx, r.tx}};
        r.processes = {{2211, "firefox", 31.5, 1.9e9},
                       {4410, "cc1plus", std::round(120 + 100 * std::sin(t / 7)) / 10, 6.1e8 + 4e6 * t},
                       {987, "Xorg", 3.2, 2.4e8},
                       {1204, "gnome-shell", 2.1, 4.2e8},
                       {3310, "pipewire", 0.4, 3.1e7}};
        r.wired = 1.1e9;
        r.compressed = 3.4e8 + 1e6 * t;
        r.swap = 5.6e8;
        r.pressure = 1;
        r.battery = 80 - t / 10;
        r.diskRead = 2.5e6 * (1 + std::sin(t / 4)) + 1e5;
        r.diskWrite = i % 9 == 0 ? 4.8e7 : 6e5 * (1 + std::cos(t / 6));
        // Who moved those bytes: a backup's burst of writes every 18 s, a quiet indexer and browser,
        // and the share no readable process explains.
        const double indexer = 0.8 * *r.diskRead;
        if (i % 9 == 0) {
            r.processDisk =
                ProcessDisk{{{"rsync", 2.2e5, 4.5e7}, {"tracker-miner-f", indexer, 0}, {"firefox", 0, 3.1e5}},
                            *r.diskRead - indexer - 2.2e5,
                            4.8e7 - 4.5e7 - 3.1e5,
                            41};
        } else {
            r.processDisk = ProcessDisk{{{"tracker-miner-f", indexer, 0}, {"firefox", 0, 0.5 * *r.diskWrite}},
                                        *r.diskRead - indexer,
                                        0.5 * *r.diskWrite,
                                        41};
        }
        r.received = 1.5e9 + 1.2e6 * t;
        r.sent = 3e8 + 4e4 * t;
        r.swapOutPagesPerSecond = i % 13 == 0 ? 12 : 0;
        // A late tick now and then, as a busy machine would report it.
        if (i % 17 == 5) {
            r.recorderDelayDate = r.date;
            r.recorderDelay = 0.35 + 0.05 * t;
        }
        // Per-process traffic arrives every 8 s.
        const Date sampled = start + 8.0 * std::floor(2.0 * t / 8);
        r.traffic = TrafficSample{sampled,
                                  {{"firefox", 9.1e5 * (1.1 + std::sin(t / 5)), 2.2e4},
                                   {"ssh", 3.1e3, 1.2e3 + 100 * t},
                                   {"syncthing", 4.4e4, 1.6e4}}};
        history.push_back(std::move(r));
    }
    return history;
}

std::vector<double> clusterLoads(const Reading& reading) {
    const std::size_t half = reading.cores.size() / 2;
    if (half == 0) return {};
    std::vector<double> loads;
    for (std::size_t bank = 0; bank < 2; ++bank) {
        double sum = 0;
        for (std::size_t i = bank * half; i < (bank + 1) * half; ++i) sum += reading.cores[i];
        loads.push_back(sum / double(half));
    }
    return loads;
}

}  // namespace vantelo::gallery
