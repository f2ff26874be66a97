#include "app/RecorderRole.h"

#include <csignal>

#include "base/Paths.h"
#include "probes/Sampler.h"
#include "record/JournalStatus.h"
#include "record/JournalWriter.h"
#include "record/RecorderLock.h"
#include "record/RecorderLoop.h"

namespace vantelo {

std::optional<std::string> runSampler(std::int32_t parent) {
    // Past a file-size limit (ulimit -f) the kernel would kill us; the write's own error is then
    // reported in the Readings instead.
    ::signal(SIGXFSZ, SIG_IGN);
    if (auto failure = Paths::prepare()) return failure;
    RecorderLock lock;
    if (auto failure = RecorderLock::take(Paths::root(), lock)) return failure;
    Sampler sampler;
    JournalStatus status;
    JournalWriter journal(Paths::history(), status);
    runRecorderLoop(parent, [&sampler] { return sampler.sample(); }, RecorderPlatform::system(), journal, status);
    // A normal end keeps every line already handed to the journal.
    journal.drain();
    return std::nullopt;
}

}  // namespace vantelo
