#pragma once

#include <span>

namespace vantelo {

// The file name of the recorder's own image, one of the program's helpers.
inline constexpr const char* recorderImageName = "vantelo-recorder";

// Replaces this process by the recorder image among the program's helpers, with the same arguments,
// environment, descriptors and process id. The program maps the whole desktop toolkit, which the
// recorder never uses but would otherwise keep resident for as long as it runs. Returns only when
// there is no such image to run; the caller then records in this process.
void execRecorderImage(std::span<const char* const> arguments);

}  // namespace vantelo
