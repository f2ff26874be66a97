#pragma once

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string_view>

// The decoders of text we do not control, each behind one entry that takes arbitrary bytes. The
// libFuzzer drivers and the regression test call the same entries.
namespace vantelo::fuzz {

// A decoder broke a promise its callers rely on. Thrown rather than aborting, so the fuzzer stops on
// it like on a crash while the regression test reports it and goes on with the next file.
struct BrokenPromise : std::logic_error {
    using std::logic_error::logic_error;
};

inline void require(bool holds, const char* promise) {
    if (!holds) throw BrokenPromise(promise);
}

using Entry = void (*)(std::string_view input);

struct Target {
    std::string_view name;  // also the folder of its seeds and regressions
    Entry entry;
};

void reading(std::string_view input);
void readingFields(std::string_view input);
void journal(std::string_view input);
void compressedHour(std::string_view input);
void recipe(std::string_view input);
void providerReply(std::string_view input);
void jsonFile(std::string_view input);
void traffic(std::string_view input);
void ping(std::string_view input);
void folderCache(std::string_view input);
void procStat(std::string_view input);
void memory(std::string_view input);
void pidStat(std::string_view input);
void procIo(std::string_view input);
void diskstats(std::string_view input);
void routes(std::string_view input);
void cpuLists(std::string_view input);
void sysfsValues(std::string_view input);

std::span<const Target> targets();
const Target* targetNamed(std::string_view name);

}  // namespace vantelo::fuzz
