#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "FuzzTargets.h"

// One driver for every target; VANTELO_FUZZ_TARGET names the entry this executable fuzzes.
namespace {
vantelo::fuzz::Entry entry = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const vantelo::fuzz::Target* target = vantelo::fuzz::targetNamed(VANTELO_FUZZ_TARGET);
    if (!target) {
        std::fprintf(stderr, "no fuzz target named %s\n", VANTELO_FUZZ_TARGET);
        std::abort();
    }
    entry = target->entry;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    entry(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
