#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzTargets.h"

// Every input a fuzzer ever stopped on is kept below regressions/<target>/ and replayed here
// through the same entry, in the ordinary build, so the fault it showed stays fixed.
namespace vantelo::fuzz {
namespace {

namespace fs = std::filesystem;

const fs::path regressions = VANTELO_FUZZ_REGRESSIONS;

std::vector<fs::path> keptInputs(std::string_view target) {
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(regressions / target, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file()) files.push_back(it->path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FuzzRegression : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzRegression, KeptInputsPass) {
    const Target& target = GetParam();
    const auto files = keptInputs(target.name);
    if (files.empty()) GTEST_SKIP() << "no input kept for " << target.name;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::string input = bytesOf(file);
        ASSERT_FALSE(input.empty()) << "a kept input is never empty";
        EXPECT_NO_THROW(target.entry(input));
    }
}

INSTANTIATE_TEST_SUITE_P(Decoders, FuzzRegression, ::testing::ValuesIn(targets().begin(), targets().end()),
                         [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

// A crasher filed under a misspelt folder would never run.
TEST(FuzzRegressionFolders, EachNamesATarget) {
    for (const auto& entry : fs::directory_iterator(regressions)) {
        if (!entry.is_directory()) continue;
        EXPECT_NE(targetNamed(entry.path().filename().string()), nullptr) << entry.path();
    }
}

}  // namespace
}  // namespace vantelo::fuzz
