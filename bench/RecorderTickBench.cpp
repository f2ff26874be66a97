// What one recorder tick costs with the real Sampler on this machine, and how much of it the
// loop around the Sampler adds (encoding, the journal queue, the live send).
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "probes/Sampler.h"
#include "record/JournalStatus.h"
#include "record/JournalWriter.h"
#include "record/RecorderLoop.h"
#include "support/TempDir.h"

namespace vantelo {
namespace {

void samplerAlone(benchmark::State& state) {
    Sampler sampler;
    (void)sampler.sample();  // the first one is always withheld
    for (auto _ : state) benchmark::DoNotOptimize(sampler.sample());
}
BENCHMARK(samplerAlone)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void recorderTick(benchmark::State& state) {
    test::TempDir dir;
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, pair) != 0) {
        state.SkipWithError("socketpair");
        return;
    }
    Sampler sampler;
    JournalStatus status;
    JournalWriter journal(dir.path(), status);
    RecorderPlatform platform = RecorderPlatform::system();
    platform.sleep = [](double) {};
    platform.parentProcess = [&state] { return state.KeepRunning() ? 1 : 0; };
    platform.send = [&pair](std::string_view datagram) {
        (void)::send(pair[0], datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        char buffer[1 << 16];
        (void)::recv(pair[1], buffer, sizeof buffer, MSG_DONTWAIT);
    };
    runRecorderLoop(1, [&sampler] { return sampler.sample(); }, platform, journal, status);
    journal.drain();
    ::close(pair[0]);
    ::close(pair[1]);
}
BENCHMARK(recorderTick)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
}  // namespace vantelo
