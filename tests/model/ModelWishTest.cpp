/*
 * Checks how Model drafts a custom widget through a provider command-line tool played by
 * FakeProvider. It covers one request at a time, results tagged with the view they were asked
 * from, and the tool ended when the Model goes. options() routes draftRecipe through
 * Wishes::providerRecipe with the fake's setup. launches() counts the lines the slow script
 * appends, one per run.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <QThread>
#include <algorithm>
#include <fstream>

#include "QtTestApp.h"
#include "gauges/ProviderRequest.h"
#include "gauges/Wishes.h"
#include "model/Model.h"
#include "support/FakeProvider.h"

namespace vantelo {
namespace {

using test::FakeProvider;

class ModelWish : public ::testing::Test {
protected:
    Model::Options options() const {
        Model::Options o;
        o.dataRoot = data.path();
        o.executable = std::filesystem::path(VANTELO_BINARY_DIR) / "fake_recorder";
        // The fake's setup is captured by value, so the recipe function does not depend on the
        // fixture once copied into the Model.
        o.draftRecipe = [setup = fake.setup()](const std::string& wish, const std::string& provider,
                                               std::stop_token stop) {
            return Wishes::providerRecipe(wish, provider, setup, std::move(stop));
        };
        return o;
    }
    int launches() const {
        std::ifstream in(fake.file("launches"));
        // One newline per launch, so the count equals the number of tool runs.
        return static_cast<int>(std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
    }

    test::TempSettings settings;
    test::TempDir data;
    FakeProvider fake;
};

// Logs each launch, then waits for a go file before writing its reply, so a test can hold the tool
// in mid-request.
const std::string slowCodex =
    "echo x >> \"$root/launches\"\n" + FakeProvider::waitsForGo() + FakeProvider::writesReplyFile();

TEST_F(ModelWish, OneRequestAtATimeAndTheResultKeepsTheSectionOfTheRequest) {
    fake.install(fake.bin(), "codex", slowCodex);
    fake.answer(R"({"version":1,"title":"Fans","sensor":"cpu"})");
    Model model(options());
    bool onMainThread = true;
    // Every changed signal is expected on the application's thread, whatever thread handles the
    // tool.
    QObject::connect(&model, &Model::changed,
                     [&] { onMainThread &= QThread::currentThread() == QCoreApplication::instance()->thread(); });

    // The view at request time is Network; the finished result must keep it after the view
    // changes.
    model.setView("Network");
    model.requestWidget("graph my fans");
    EXPECT_EQ(model.customWish(), CustomWish::asking("Codex"));
    ASSERT_TRUE(test::waitFor([&] { return fake.ran("codex"); }));

    // Neither a second wish nor a changed provider starts another tool while asking.
    model.setView("CPU");
    model.setProvider("Claude Code");
    model.requestWidget("something else");
    EXPECT_EQ(model.customWish(), CustomWish::asking("Codex"));

    // Creating the go file releases the waiting tool.
    std::ofstream(fake.file("go")) << "";
    ASSERT_TRUE(test::waitFor([&] { return !model.customWish().isAsking(); }));
    EXPECT_EQ(model.customWish(), CustomWish::ready(Recipe{1, "Fans", Sensor::cpu}, "Network"));
    // One launch proves the second request while asking started no tool.
    EXPECT_EQ(launches(), 1);
    EXPECT_EQ(fake.arguments("codex").back(), providerPrompt("graph my fans"));
    EXPECT_TRUE(onMainThread);
    EXPECT_TRUE(fake.temporaryDirectoryEmpty());

    // A new request replaces a finished result; this one goes to the provider now chosen.
    model.requestWidget("graph my fans");
    EXPECT_EQ(model.customWish(), CustomWish::asking("Claude Code"));
    ASSERT_TRUE(test::waitFor([&] { return !model.customWish().isAsking(); }));
    EXPECT_EQ(model.customWish(), CustomWish::failed("Install and sign into Claude Code to draft a custom wish."));

    model.setCustomWish(CustomWish::idle());
    EXPECT_TRUE(model.customWish().isIdle());
}

TEST_F(ModelWish, ClosingTheModelEndsARunningTool) {
    fake.install(fake.bin(), "codex", slowCodex);
    pid_t tool = 0;
    {
        Model model(options());
        model.requestWidget("graph my fans");
        ASSERT_TRUE(test::waitFor([&] { return fake.ran("codex"); }));
        // The fake writes the tool's pid, so the test can check after the Model is destroyed.
        tool = std::stoi(fake.recorded("codex", "pid"));
    }
    // Reaped by the model: not even a zombie is left.
    EXPECT_NE(::kill(tool, 0), 0);
    // The tool's temporary files must be gone as well.
    EXPECT_TRUE(fake.temporaryDirectoryEmpty());
}

}  // namespace
}  // namespace vantelo
