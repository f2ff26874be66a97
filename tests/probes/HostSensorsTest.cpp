#include "probes/linux/HostSensors.h"

#include <gtest/gtest.h>

#include "probes/FakeMachine.h"
#include "probes/linux/GpuBusy.h"

namespace vantelo::test {
namespace {

TEST(BatteryLevel, FirstSystemBatteryWithBothLevels) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        std::optional<double> level;
    } cases[] = {
        {"energy", {{"BAT0/type", "Battery"}, {"BAT0/energy_now", "25"}, {"BAT0/energy_full", "100"}}, 25.0},
        {"charge when energy is missing",
         {{"BAT0/type", "Battery"}, {"BAT0/charge_now", "3"}, {"BAT0/charge_full", "4"}}, 75.0},
        {"a mouse battery is not the machine's",
         {{"hid-mouse/type", "Battery"}, {"hid-mouse/scope", "Device"}, {"hid-mouse/energy_now", "1"},
          {"hid-mouse/energy_full", "2"}},
         std::nullopt},
        {"full of zero is skipped for the next battery",
         {{"BAT0/type", "Battery"}, {"BAT0/energy_now", "1"}, {"BAT0/energy_full", "0"}, {"BAT1/type", "Battery"},
          {"BAT1/charge_now", "9"}, {"BAT1/charge_full", "10"}},
         90.0},
        {"energy_full of zero falls through to the charge of the same battery",
         {{"BAT0/type", "Battery"}, {"BAT0/energy_now", "0"}, {"BAT0/energy_full", "0"}, {"BAT0/charge_now", "2500000"},
          {"BAT0/charge_full", "5000000"}},
         50.0},
        {"worn battery above its full charge", {{"BAT0/type", "Battery"}, {"BAT0/energy_now", "110"}, {"BAT0/energy_full", "100"}}, 100.0},
        {"mains only", {{"AC/type", "Mains"}, {"AC/online", "1"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        FakeMachine machine;
        for (const auto& [file, text] : c.files) machine.dir().write("sys/class/power_supply/" + file, text + "\n");
        EXPECT_EQ(batteryLevel(machine.roots()), c.level) << c.what;
    }
}

TEST(ThermalState, WorstZoneAgainstItsTrips) {
    auto zone = [](FakeMachine& machine, int index, int temp, std::vector<std::pair<const char*, int>> trips) {
        std::string base = "sys/class/thermal/thermal_zone" + std::to_string(index) + "/";
        machine.dir().write(base + "temp", std::to_string(temp) + "\n");
        for (std::size_t i = 0; i < trips.size(); ++i) {
            machine.dir().write(base + "trip_point_" + std::to_string(i) + "_type", std::string(trips[i].first) + "\n");
            machine.dir().write(base + "trip_point_" + std::to_string(i) + "_temp", std::to_string(trips[i].second) + "\n");
        }
    };
    const std::vector<std::pair<const char*, int>> trips{{"passive", 80000}, {"hot", 95000}, {"critical", 105000}};
    const std::pair<int, int> cases[] = {{50000, 0}, {80000, 1}, {96000, 2}, {105000, 3}};
    for (const auto& [temp, state] : cases) {
        FakeMachine machine;
        zone(machine, 0, 40000, trips);
        zone(machine, 1, temp, trips);
        EXPECT_EQ(thermalState(machine.roots()), state) << temp;
    }
    FakeMachine none;
    EXPECT_EQ(thermalState(none.roots()), 0);
}

// Trips the firmware left unset read THERMAL_TEMP_INVALID (-274000) from trip_point_temp_show() in
// drivers/thermal/thermal_sysfs.c, as on x86_pkg_temp and iwlwifi zones; a zone can be disabled.
TEST(ThermalState, UnsetTripsAndDisabledZonesDoNotCount) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // under sys/class/thermal/
        int state;
    } cases[] = {
        {"x86_pkg_temp with two unset passive trips",
         {{"thermal_zone0/type", "x86_pkg_temp"}, {"thermal_zone0/temp", "45000"}, {"thermal_zone0/mode", "enabled"},
          {"thermal_zone0/trip_point_0_type", "passive"}, {"thermal_zone0/trip_point_0_temp", "-274000"},
          {"thermal_zone0/trip_point_1_type", "passive"}, {"thermal_zone0/trip_point_1_temp", "-274000"}},
         0},
        {"iwlwifi with eight unset trips and a cool card",
         {{"thermal_zone1/type", "iwlwifi_1"}, {"thermal_zone1/temp", "38000"}, {"thermal_zone1/mode", "enabled"},
          {"thermal_zone1/trip_point_0_type", "passive"}, {"thermal_zone1/trip_point_0_temp", "-274000"},
          {"thermal_zone1/trip_point_1_type", "hot"}, {"thermal_zone1/trip_point_1_temp", "-274000"},
          {"thermal_zone1/trip_point_2_type", "critical"}, {"thermal_zone1/trip_point_2_temp", "-274000"}},
         0},
        {"an unset passive trip beside a set one that is not reached",
         {{"thermal_zone0/temp", "60000"}, {"thermal_zone0/trip_point_0_type", "passive"},
          {"thermal_zone0/trip_point_0_temp", "-274000"}, {"thermal_zone0/trip_point_1_type", "passive"},
          {"thermal_zone0/trip_point_1_temp", "95000"}},
         0},
        {"a set passive trip reached", {{"thermal_zone0/temp", "96000"}, {"thermal_zone0/trip_point_0_type", "passive"},
                                        {"thermal_zone0/trip_point_0_temp", "95000"}},
         1},
        {"a disabled zone over its critical trip",
         {{"thermal_zone2/temp", "120000"}, {"thermal_zone2/mode", "disabled"},
          {"thermal_zone2/trip_point_0_type", "critical"}, {"thermal_zone2/trip_point_0_temp", "105000"}},
         0},
        {"an enabled zone over its critical trip",
         {{"thermal_zone2/temp", "120000"}, {"thermal_zone2/mode", "enabled"},
          {"thermal_zone2/trip_point_0_type", "critical"}, {"thermal_zone2/trip_point_0_temp", "105000"}},
         3},
    };
    for (const auto& c : cases) {
        FakeMachine machine;
        for (const auto& [file, text] : c.files) machine.dir().write("sys/class/thermal/" + file, text + "\n");
        EXPECT_EQ(thermalState(machine.roots()), c.state) << c.what;
    }
}

TEST(GpuBusy, IntelBusyShareFromRc6Residency) {
    FakeMachine machine;
    machine.dir().write("sys/class/drm/card0/gt/gt0/rc6_residency_ms", "10000\n");
    GpuBusy gpu(machine.roots());
    EXPECT_EQ(gpu.sample(100, true), std::nullopt) << "needs a previous residency";
    machine.dir().write("sys/class/drm/card0/gt/gt0/rc6_residency_ms", "11500\n");
    EXPECT_EQ(gpu.sample(102, true), 25.0) << "1.5 s idle of 2 s";
    machine.dir().write("sys/class/drm/card0/gt/gt0/rc6_residency_ms", "100\n");
    EXPECT_EQ(gpu.sample(104, true), std::nullopt) << "counter reset";
    machine.dir().write("sys/class/drm/card0/gt/gt0/rc6_residency_ms", "2100\n");
    EXPECT_EQ(gpu.sample(120, false), std::nullopt) << "withheld interval";
    machine.dir().write("sys/class/drm/card0/gt/gt0/rc6_residency_ms", "4100\n");
    EXPECT_EQ(gpu.sample(122, true), 0.0);
}

}  // namespace
}  // namespace vantelo::test
