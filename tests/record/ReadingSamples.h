/*
 * Builds one fixed Reading with every optional member present, so each member's encoding is
 * exercised by the tests that share it.
 */
#pragma once

#include "record/Reading.h"

namespace vantelo::test {

// A Reading shaped like a busy desktop's: 36 processes, 4 links, a traffic sample, a dozen
// processCPU entries and every optional present.
inline Reading realisticReading() {
    Reading r;
    // A fractional date checks that sub-second precision survives the round trip.
    r.date = Date{787654321.123456};
    // Upper-case hex; the decoding rules also accept lower case.
    r.session = *Uuid::parse("6BA7B810-9DAD-41D1-80B4-00C04FD430C8");
    r.cpu = 23.456789;
    r.user = 15.1;
    r.system = 8.356789;
    for (int i = 0; i < 16; ++i) r.cores.push_back(3.125 * i + 0.1);
    for (int i = 0; i < 36; ++i)
        r.processes.push_back({1000 + i, "process-" + std::to_string(i), 0.37 * i, 1.5e6 * (i + 1)});
    for (int i = 0; i < 12; ++i) r.processCPU["name/" + std::to_string(i)] = 1.0 / (i + 3);
    r.memory = 8.123e9;
    r.wired = 1.2e9;
    r.compressed = 3.0e8;
    r.swap = 1.0e8;
    r.pressure = 1;
    r.thermal = 0;
    r.interface = "eth0 + wlan0";
    r.received = 1.234e12;
    r.sent = 5.6e11;
    r.rx = 12345.6;
    r.tx = 789.1;
    r.links = std::vector<LinkReading>{
        {"eth0", "Ethernet", 1234567890123ull, 98765432101ull, 12000.5, 700.25},
        {"usb0", "USB Ethernet", 1000, 2000, std::nullopt, std::nullopt},
        {"wlan0", "Wi-Fi", 18446744073709551615ull, 9223372036854775808ull, 345.1, 89.9},
        {"wwan0", "Cellular", 0, 0, 0.0, 0.0},
    };
    r.defaultDevice = "eth0";
    r.clusterMHz = std::map<std::string, double>{{"ECPU", 1020.5}, {"PCPU", 3204.25}};
    r.traffic = TrafficSample{Date{787654320.5}, {{"firefox", 4000.5, 300}, {"ssh", 12, 40.75}}};
    // The key holds the control byte 0x1F, which encoding must escape.
    r.external = std::map<std::string, double>{{"/home/u/log.json\x1f" "temp", 21.5}};
    r.recorderDelayDate = Date{787654321.0};
    r.recorderDelay = 0.0123;
    r.swapOutPagesPerSecond = 0.5;
    r.storageWarning = "History writer is behind. Some samples could not be saved.";
    r.diskCapacity = 4.99e11;
    r.diskFree = 1.23e11;
    r.diskRead = 4096.0;
    r.diskWrite = 81920.5;
    r.gpu = 12.0;
    r.battery = 87.5;
    // otherWrite is zero rather than absent, so a present zero is covered.
    r.processDisk = ProcessDisk{{{"dd", 0, 1.5e9}, {"tar", 8.0e7, 4096}, {"firefox", 0, 12288.5}}, 1.0e6, 0.0, 3};
    return r;
}

}  // namespace vantelo::test
