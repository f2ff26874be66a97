// The model supervising the program's own recorder: real processes, real sockets, real timers.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <set>

#include "QtTestApp.h"
#include "model/Model.h"

namespace vantelo {
namespace {

using namespace std::chrono_literals;

// Counts /proc/self/fd entries, including . and .. and the descriptor opendir holds; only the
// difference between two calls is used, so these extras cancel.
int openDescriptors() {
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir)) ++count;
        ::closedir(dir);
    }
    return count;
}

// Signal 0 only checks that the pid exists, so an unreaped zombie still counts as alive.
bool alive(pid_t pid) { return ::kill(pid, 0) == 0; }

class RealRecorder : public ::testing::Test {
protected:
    void SetUp() override {
        // The recorder resolves its data root from the environment it inherits.
        ::setenv("VANTELO_DATA_DIRECTORY", data.path().c_str(), 1);
    }
    void TearDown() override { ::unsetenv("VANTELO_DATA_DIRECTORY"); }

    Model::Options options() const {
        Model::Options o;
        o.executable = std::filesystem::path(VANTELO_BINARY_DIR) / "vantelo";
        o.dataRoot = data.path();
        return o;
    }

    test::TempSettings settings;
    test::TempDir data;
};

TEST_F(RealRecorder, RelaunchedAfterAKillNeverTwiceAndGoneAfterStop) {
    test::qtApp();
    const int descriptorsBefore = openDescriptors();
    {
        Model model(options());
        model.start();
        ASSERT_TRUE(model.workerPid());
        const pid_t first = *model.workerPid();
        // Proves the real recorder delivers a reading before the kill below.
        ASSERT_TRUE(test::waitFor([&] { return !model.history().empty(); }, 4500ms)) << "no reading within 4.5 s";

        ::kill(first, SIGKILL);
        std::set<pid_t> seen{first};
        bool overlapped = false;
        // Each poll notes every new pid and checks whether any earlier one is still alive at that
        // moment; only the first pid and one relaunch may appear.
        ASSERT_TRUE(test::waitFor(
            [&] {
                auto pid = model.workerPid();
                if (pid && seen.insert(*pid).second) {
                    for (pid_t old : seen)
                        if (old != *pid && alive(old)) overlapped = true;
                }
                return pid && *pid != first;
            },
            6500ms))
            << "no relaunch within 6.5 s of the kill";
        EXPECT_FALSE(overlapped) << "two recorders ran side by side";
        EXPECT_EQ(seen.size(), 2u);

        const pid_t second = *model.workerPid();
        model.stop();
        // Either the process is gone or the Model no longer reports a worker.
        EXPECT_TRUE(test::waitFor([&] { return !alive(second) || !model.workerPid(); }, 3000ms))
            << "the recorder outlived stop by 3 s";
    }
    // Measured after the Model is destroyed, against the count before it existed.
    EXPECT_EQ(openDescriptors(), descriptorsBefore) << "a socket or file outlived the model";
}

TEST_F(RealRecorder, ANewModelRefillsFromTheJournal) {
    test::qtApp();
    Date lastSeen;
    {
        Model model(options());
        model.start();
        ASSERT_TRUE(test::waitFor([&] { return model.history().size() >= 2; }, 6500ms));
        lastSeen = model.latest()->date;
        model.stop();
    }
    // The next start reads the journal before its own recorder has sampled anything.
    Model model(options());
    model.start();
    // Looks for the exact reading the first Model last saw, which only the journal can supply this
    // soon.
    ASSERT_TRUE(test::waitFor(
        [&] {
            for (const Reading& r : model.history())
                if (r.date == lastSeen) return true;
            return false;
        },
        1500ms));
    model.stop();
}

}  // namespace
}  // namespace vantelo
