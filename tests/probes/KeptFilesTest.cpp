#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <latch>
#include <optional>
#include <string>
#include <thread>

#include "probes/FakeMachine.h"
#include "probes/linux/HostSensors.h"
#include "probes/linux/KernelFiles.h"
#include "probes/linux/KernelParsers.h"
#include "probes/linux/Probes.h"

namespace vantelo::test {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> readKept(KeptFiles& kept, const fs::path& file) {
    char buffer[256];
    auto text = readFileInto(file.c_str(), buffer, &kept);
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

// Whatever became of the file since it was last read, a kept file reads what its path leads to now.
TEST(KeptFiles, ReadWhatThePathLeadsToNow) {
    struct Case {
        const char* what;
        std::function<void(const TempDir&, const fs::path&)> change;
        std::optional<std::string> text;
    } cases[] = {
        {"rewritten in place", [](const TempDir& dir, const fs::path&) { dir.write("f", "second\n"); }, "second\n"},
        {"replaced by a rename",
         [](const TempDir& dir, const fs::path& file) { fs::rename(dir.write("new", "second\n"), file); },
         "second\n"},
        {"removed", [](const TempDir&, const fs::path& file) { fs::remove(file); }, std::nullopt},
        {"removed and written again",
         [](const TempDir& dir, const fs::path& file) {
             fs::remove(file);
             dir.write("f", "third\n");
         },
         "third\n"},
        {"replaced by a FIFO",
         [](const TempDir&, const fs::path& file) {
             fs::remove(file);
             ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
         },
         std::nullopt},
        {"replaced by a folder",
         [](const TempDir&, const fs::path& file) {
             fs::remove(file);
             fs::create_directory(file);
         },
         std::nullopt},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const fs::path file = dir.write("f", "first\n");
        KeptFiles kept;
        ASSERT_EQ(readKept(kept, file), "first\n") << c.what;
        kept.nextTick();
        c.change(dir, file);
        EXPECT_EQ(readKept(kept, file), c.text) << c.what;
        kept.nextTick();
        EXPECT_EQ(readKept(kept, file), c.text) << c.what << ", read again";
    }
}

// The lowest free descriptor number: no open() succeeds while the limit stands there.
int lowestFreeDescriptor() {
    int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(fd);
    return fd;
}

std::optional<std::int64_t> threadsOf(std::string_view stat) {
    // num_threads is field 20, the 18th after the parenthesis that closes the name.
    std::string_view rest = stat.substr(stat.rfind(')') + 1);
    std::string_view field;
    for (int i = 3; i <= 20; ++i) field = nextField(rest);
    return parseSigned(field);
}

// A procfs file is read again through the descriptor kept since the first read: with no descriptor
// left to open anything, it still reads the kernel's current text.
TEST(KeptFiles, AKernelFileIsReadAgainWithoutOpeningIt) {
    KeptFiles kept;
    const std::string path = "/proc/" + std::to_string(::getpid()) + "/stat";
    char buffer[1024];
    auto before = readFileInto(path.c_str(), buffer, &kept);
    ASSERT_TRUE(before);
    const auto threadsBefore = threadsOf(*before);
    ASSERT_TRUE(threadsBefore);
    kept.nextTick();

    std::latch started(1), release(1);
    std::jthread extra([&] {
        started.count_down();
        release.wait();
    });
    started.wait();
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    rlimit none = limit;
    none.rlim_cur = static_cast<rlim_t>(lowestFreeDescriptor());
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    const bool opensFail = ::open("/dev/null", O_RDONLY | O_CLOEXEC) < 0;
    auto after = readFileInto(path.c_str(), buffer, &kept);
    auto fresh = readFileInto(path.c_str(), buffer);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    release.count_down();

    ASSERT_TRUE(opensFail) << "the limit did not stop opening files";
    EXPECT_FALSE(fresh) << "a file opened by path";
    ASSERT_TRUE(after);
    EXPECT_EQ(threadsOf(*after), *threadsBefore + 1);
    EXPECT_EQ(kept.openFiles(), 1u);
}

TEST(KeptFiles, FilesNotReadDuringATickAreClosed) {
    TempDir dir;
    const fs::path a = dir.write("a", "1\n"), b = dir.write("b", "2\n");
    KeptFiles kept;
    readKept(kept, a);
    readKept(kept, b);
    readKept(kept, dir / "missing");
    EXPECT_EQ(kept.openFiles(), 2u) << "a file that cannot be read is not kept";
    kept.nextTick();
    readKept(kept, a);
    kept.nextTick();
    EXPECT_EQ(kept.openFiles(), 1u);
    kept.nextTick();
    EXPECT_EQ(kept.openFiles(), 0u);
}

// Folder listings are kept between ticks, yet a device that comes is found within a few ticks, and
// one that goes is gone at once: its files no longer read.
TEST(KeptFiles, DevicesThatComeAreFoundWithinTheListingTicksAndThoseThatGoAreGoneAtOnce) {
    auto battery = [](FakeMachine& machine, const std::string& name, int percent) {
        const std::string base = "sys/class/power_supply/" + name + "/";
        machine.dir().write(base + "type", "Battery\n");
        machine.dir().write(base + "energy_now", std::to_string(percent) + "\n");
        machine.dir().write(base + "energy_full", "100\n");
    };
    auto zone = [](FakeMachine& machine, const std::string& name, int temp) {
        const std::string base = "sys/class/thermal/" + name + "/";
        machine.dir().write(base + "temp", std::to_string(temp) + "\n");
        machine.dir().write(base + "trip_point_0_type", "critical\n");
        machine.dir().write(base + "trip_point_0_temp", "100000\n");
    };
    struct Case {
        const char* what;
        std::function<void(FakeMachine&)> before, change;
        std::function<std::string(const ProbeRoots&, KeptFiles*)> read;
        std::string first, then;
        bool atOnce;
    } cases[] = {
        {"a disk added", [](FakeMachine& m) { m.setDisk("vda", 100, 10); },
         [](FakeMachine& m) { m.setDisk("vdb", 300, 0); },
         [](const ProbeRoots& roots, KeptFiles* kept) {
             auto bytes = diskBytes(roots, kept);
             return bytes ? std::to_string(static_cast<long long>(bytes->first / 512)) : "none";
         },
         "100", "400", false},
        {"a battery added", [](FakeMachine&) {}, [&](FakeMachine& m) { battery(m, "BAT1", 40); },
         [](const ProbeRoots& roots, KeptFiles* kept) {
             auto level = batteryLevel(roots, kept);
             return level ? std::to_string(static_cast<int>(*level)) : "none";
         },
         "none", "40", false},
        {"a battery removed", [&](FakeMachine& m) { battery(m, "BAT0", 70); },
         [](FakeMachine& m) { fs::remove_all(m.dir() / "sys/class/power_supply/BAT0"); },
         [](const ProbeRoots& roots, KeptFiles* kept) {
             auto level = batteryLevel(roots, kept);
             return level ? std::to_string(static_cast<int>(*level)) : "none";
         },
         "70", "none", true},
        {"a hot thermal zone added", [&](FakeMachine& m) { zone(m, "thermal_zone0", 40000); },
         [&](FakeMachine& m) { zone(m, "thermal_zone1", 101000); },
         [](const ProbeRoots& roots, KeptFiles* kept) { return std::to_string(thermalState(roots, kept)); }, "0", "3",
         false},
        {"a zram device added", [](FakeMachine&) {},
         [](FakeMachine& m) { m.dir().write("sys/block/zram0/mm_stat", "4096 1024 8192 0 8192 0 0 0 0\n"); },
         [](const ProbeRoots& roots, KeptFiles* kept) { return std::to_string(vl_memory(roots, kept).compressed); },
         "0", "8192", false},
    };
    for (const auto& c : cases) {
        FakeMachine machine;
        c.before(machine);
        KeptFiles kept;
        ASSERT_EQ(c.read(machine.roots(), &kept), c.first) << c.what;
        kept.nextTick();
        c.change(machine);
        unsigned ticks = 0;
        std::string seen = c.read(machine.roots(), &kept);
        while (seen != c.then && ticks < KeptFiles::listingTicks) {
            kept.nextTick();
            ++ticks;
            seen = c.read(machine.roots(), &kept);
        }
        EXPECT_EQ(seen, c.then) << c.what;
        if (c.atOnce) {
            EXPECT_EQ(ticks, 0u) << c.what;
        }
        // Read without keeping anything, the change shows at once.
        EXPECT_EQ(c.read(machine.roots(), nullptr), c.then) << c.what;
    }
}

}  // namespace
}  // namespace vantelo::test
