#include <vector>

#include "probes/linux/KernelFiles.h"
#include "probes/linux/KernelParsers.h"
#include "probes/linux/Probes.h"

namespace vantelo {

std::int32_t vl_cpu(const ProbeRoots& roots, std::uint32_t* out, std::uint32_t maxProcessors, KeptFiles* kept) {
    PathBuffer path("%s/stat", roots.procfs.c_str());
    // The cpu lines come first; the interrupt lines after them can be long, and are not needed.
    char buffer[64 * 1024];
    auto text = path.ok() ? readFileInto(path.c_str(), buffer, kept) : std::nullopt;
    if (!text) return 0;
    if (text->size() == sizeof buffer) {
        std::size_t lastLine = text->rfind('\n');
        if (lastLine == std::string_view::npos) return 0;
        text = text->substr(0, lastLine + 1);
    }
    // Parse into scratch first so a malformed file writes nothing.
    std::uint32_t scratch[4 * 256];
    std::uint32_t limit = maxProcessors < 256 ? maxProcessors : 256;
    std::int32_t n = parseProcStatTicks(*text, scratch, limit);
    for (std::int32_t i = 0; i < 4 * n; ++i) out[i] = scratch[i];
    return n;
}

}  // namespace vantelo
