#include <cerrno>
#include <chrono>
#include <cstring>
#include <ostream>
#include <thread>

#include "cli/Commands.h"
#include "cli/ReadingLines.h"
#include "cli/TextTable.h"
#include "probes/Sampler.h"
#include "record/ReadingJson.h"

namespace vantelo::cli {

void complain(std::ostream& err, const std::string& message) {
    err << "vantelo-cli: " << escapedControls(message) << '\n';
}

int finished(int status, std::ostream& out, std::ostream& err, int writeError) {
    // errno only speaks for this flush; an earlier failed write's cause is lost by now unless the
    // output buffer kept it.
    const bool failedEarlier = !out;
    errno = 0;
    out.flush();
    if (out) return status;
    const int error = writeError != 0 ? writeError : failedEarlier ? 0 : errno;
    if (error != EPIPE)
        complain(err, std::string("cannot write to standard output") +
                          (error != 0 ? std::string(": ") + std::strerror(error) : std::string()));
    return status == 0 ? exitFailure : status;
}

int now(bool json, std::ostream& out, std::ostream& err) {
    Sampler sampler;
    // Rates need two samples; the recorder's own cadence keeps them comparable with the journal.
    std::optional<Reading> reading = sampler.sample();
    for (int attempt = 0; attempt < 2 && !reading; ++attempt) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        reading = sampler.sample();
    }
    if (!reading) {
        complain(err, "the machine could not be measured");
        return exitFailure;
    }
    if (!json) {
        out << ReadingLines::summary(*reading);
        return 0;
    }
    auto line = encodeReading(*reading);
    if (!line) {
        complain(err, "the reading holds a value that JSON cannot carry");
        return exitFailure;
    }
    out << *line << '\n';
    return 0;
}

}  // namespace vantelo::cli
