// The whole road on this machine: one processor held busy by a pinned process, the program's own
// recorder on its real 2 s schedule with its real jitter, the Model's history and chip finding.
// The finding must come after fifteen busy Readings and then hold, its count running on, for as
// long as the load lasts.
#include <fcntl.h>
#include <gtest/gtest.h>

#include "QtTestApp.h"
#include "model/Model.h"
#include "support/ChildProcess.h"

namespace vantelo {
namespace {

using namespace std::chrono_literals;

TEST(SaturatedCore, TheFindingAppearsWithinThirtyFiveSecondsAndHoldsWhileTheCoreIsBusy) {
    test::qtApp();
    test::TempSettings settings;
    test::TempDir data;
    ::setenv("VANTELO_DATA_DIRECTORY", data.path().c_str(), 1);

    const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    test::ChildProcess load({.arguments = {"/usr/bin/taskset", "-c", "0", "/usr/bin/yes"}, .stdoutFd = devnull});
    ::close(devnull);
    ASSERT_TRUE(load.started());

    Model::Options options;
    options.executable = std::filesystem::path(VANTELO_BINARY_DIR) / "vantelo";
    options.dataRoot = data.path();
    Model model(options);
    model.start();
    ASSERT_TRUE(test::waitFor([&] { return model.chipFinding().has_value(); }, 35s))
        << "no finding within 35 s; " << model.history().size() << " readings";
    const ChipFinding first = *model.chipFinding();
    EXPECT_EQ(first.core, 0);
    EXPECT_TRUE(first.title.starts_with("Core 00 near 100% for ")) << first.title;

    // Watch every merge for 90 s: the finding never goes, never moves, never restarts its count.
    const auto until = std::chrono::steady_clock::now() + 90s;
    int lost = 0, restarted = 0, headlinesMissed = 0;
    std::size_t merges = 0;
    Date lastSample = first.sample;
    while (std::chrono::steady_clock::now() < until) {
        QTest::qWait(250);
        const auto& finding = model.chipFinding();
        if (!finding || finding->core != 0) {
            ++lost;
            continue;
        }
        if (finding->date != first.date) ++restarted;
        if (finding->sample != lastSample) {
            lastSample = finding->sample;
            ++merges;
            // Pressure, heat, a broken journal or a nearly full disk would rightly head the view.
            const auto latest = model.latest();
            const bool weightier = !latest || latest->pressure > 1 || latest->thermal > 1 || latest->storageWarning ||
                                   (latest->diskFree && *latest->diskFree < 5e9);
            if (!weightier && model.finding().title != finding->title) ++headlinesMissed;
        }
    }
    EXPECT_EQ(lost, 0) << "the finding came and went";
    EXPECT_EQ(restarted, 0);
    EXPECT_EQ(headlinesMissed, 0) << "the CPU view's headline names the saturated core";
    EXPECT_GE(merges, 40u) << "the recorder kept sampling";
    ASSERT_TRUE(model.chipFinding());
    EXPECT_EQ(model.chipFinding()->title, "Core 00 near 100% for at least 60 s");

    model.stop();
    ::unsetenv("VANTELO_DATA_DIRECTORY");
}

}  // namespace
}  // namespace vantelo
