#pragma once

namespace vantelo {

// The tray application role: runs the Qt event loop until quit or SIGTERM/SIGINT; returns the exit status.
int runApplication(int argc, char** argv);

}  // namespace vantelo
