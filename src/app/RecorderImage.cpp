#include "app/RecorderImage.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/HelperExecutable.h"

namespace vantelo {

void execRecorderImage(std::span<const char* const> arguments) {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || self.filename() == recorderImageName) return;
    const std::string image = helperExecutable(self.parent_path(), recorderImageName).string();

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(image.c_str()));
    for (const char* argument : arguments.subspan(arguments.empty() ? 0 : 1))
        argv.push_back(const_cast<char*>(argument));
    argv.push_back(nullptr);
    ::execv(image.c_str(), argv.data());
}

}  // namespace vantelo
