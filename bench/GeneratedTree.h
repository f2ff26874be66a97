#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "support/TempDir.h"

namespace vantelo::bench {

// Twenty folders, each with 25 subfolders of 40 small files: 21,021 entries with the root. Made
// once per program and removed at its end.
inline const test::TempDir& generatedTree() {
    static const auto dir = [] {
        auto made = std::make_unique<test::TempDir>();
        for (int folder = 0; folder < 20; ++folder)
            for (int sub = 0; sub < 25; ++sub)
                for (int file = 0; file < 40; ++file) {
                    char relative[64];
                    std::snprintf(relative, sizeof relative, "f%d/s%d/%d", folder, sub, file);
                    made->write(relative, std::string(static_cast<std::size_t>(file * 100), 'x'));
                }
        return made;
    }();
    return *dir;
}

}  // namespace vantelo::bench
