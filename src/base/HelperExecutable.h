#pragma once

#include <filesystem>
#include <string_view>

namespace vantelo {

// The recorder image and the traffic helper are the program's own parts, not commands: an
// installed tree keeps them in a private folder (helperFolderFromPrograms, relative to the folder
// of `vantelo`), a build tree beside the programs. Neither is looked up on PATH.

// Where helper `name` is for a program in `programFolder`: the private folder when it holds an
// executable regular file of that name, else beside the program when that does, else the private
// folder's path (so a failure names the installed place).
std::filesystem::path helperExecutable(const std::filesystem::path& programFolder, std::string_view name);

// The same for the running program, from the real path of /proc/self/exe; empty when that cannot
// be read (a bare name would run whatever the working folder holds).
std::filesystem::path helperExecutable(std::string_view name);

// The private folder relative to the programs' folder, as the build was configured ("../libexec/vantelo").
std::string_view helperFolderFromPrograms();

}  // namespace vantelo
