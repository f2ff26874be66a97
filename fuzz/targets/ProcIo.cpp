#include <string>

#include "FuzzTargets.h"
#include "probes/linux/KernelParsers.h"

namespace vantelo::fuzz {

// /proc/<pid>/io: whatever parses must read back the same from the kernel's own layout.
void procIo(std::string_view input) {
    auto io = parseProcIo(input);
    if (!io) return;
    const std::string again = "rchar: 1\nwchar: 2\nsyscr: 3\nsyscw: 4\nread_bytes: " + std::to_string(io->readBytes) +
                              "\nwrite_bytes: " + std::to_string(io->writeBytes) +
                              "\ncancelled_write_bytes: " + std::to_string(io->cancelledWriteBytes) + "\n";
    require(parseProcIo(again) == io, "the counters read back the same");
}

}  // namespace vantelo::fuzz
