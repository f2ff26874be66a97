#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <charconv>
#include <map>
#include <random>
#include <string>

#include "folders/FolderScanner.h"
#include "folders/FolderTree.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace vantelo {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A few thousand files in five folders, with nesting, holes, links and files in the root.
void generateTree(const TempDir& dir) {
    std::mt19937 random(20260101);
    const char* folders[] = {"alpha", "beta", "gamma", "delta", "epsilon"};
    std::vector<fs::path> files;
    for (int i = 0; i < 3000; ++i) {
        fs::path folder = dir / folders[random() % 5];
        for (unsigned depth = random() % 4; depth > 0; --depth) folder /= "d" + std::to_string(random() % 3);
        fs::path file = folder / ("f" + std::to_string(i));
        test::writeBytes(dir, fs::relative(file, dir.path()).string(), random() % 20000);
        files.push_back(file);
    }
    for (int i = 0; i < 20; ++i) {
        // Sparse: a large length with one block of data.
        fs::path sparse = dir / folders[i % 5] / ("sparse" + std::to_string(i));
        int fd = ::open(sparse.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "x", 1, 5 << 20), 1);
        ::close(fd);
        // Extra links stay inside the file's own folder; du and the walk may meet folders in a
        // different order, which only matters for links that cross folders.
        const fs::path& original = files[random() % files.size()];
        fs::create_hard_link(original, original.parent_path() / ("link" + std::to_string(i)));
        fs::create_symlink(original, original.parent_path() / ("sym" + std::to_string(i)));
    }
    test::writeBytes(dir, "loose-in-root", 50000);
}

std::map<std::string, std::int64_t> duSizes(const TempDir& dir, const std::vector<std::string>& folders) {
    int pipeFds[2];
    EXPECT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    test::ChildProcess::Options options{.arguments = {"/usr/bin/du", "-s", "-x", "-B1"}, .stdoutFd = pipeFds[1]};
    for (const auto& folder : folders) options.arguments.push_back((dir / folder).string());
    test::ChildProcess du(options);
    ::close(pipeFds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    auto status = du.waitFor(std::chrono::seconds(60));
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);

    std::map<std::string, std::int64_t> sizes;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        std::string line = output.substr(start, end - start);
        start = end == std::string::npos ? output.size() : end + 1;
        std::size_t tab = line.find('\t');
        std::int64_t bytes = 0;
        auto [ptr, ec] = std::from_chars(line.data(), line.data() + tab, bytes);
        EXPECT_TRUE(tab != std::string::npos && ec == std::errc{} && ptr == line.data() + tab) << line;
        sizes[fs::path(line.substr(tab + 1)).filename().string()] = bytes;
    }
    return sizes;
}

TEST(FolderScanner, AgreesWithDuOnAGeneratedTree) {
    if (!fs::exists("/usr/bin/du")) GTEST_SKIP() << "no du";
    TempDir dir;
    generateTree(dir);
    ScanHooks hooks;
    hooks.sleep = [](std::chrono::milliseconds, std::stop_token) {};
    FolderReport report = FolderScanner::scan(dir.path(), nullptr, {}, hooks);

    std::map<std::string, std::int64_t> walked;
    std::vector<std::string> names;
    for (const auto& row : report.largest) {
        walked[row.name] = row.allocated;
        names.push_back(row.name);
    }
    EXPECT_EQ(names.size(), 5u);
    EXPECT_EQ(walked, duSizes(dir, names));
    EXPECT_GT(report.visited, 3000);
}

// Deeper than any path can be written: each folder is made, and later removed, relative to its
// parent, as no path-based tool could.
class DeepTree {
public:
    DeepTree(const fs::path& top, int depth) : top_(top) {
        fs::create_directory(top);
        int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int i = 0; i < depth && fd >= 0; ++i) {
            ::mkdirat(fd, "d", 0755);
            const int child = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = child;
        }
        if (fd >= 0) {
            const int file = ::openat(fd, "bottom", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            EXPECT_EQ(::write(file, std::string(100000, 'x').data(), 100000), 100000);
            ::close(file);
            ::close(fd);
        }
    }
    // Moves the chain up one step at a time, so no path ever grows: top/d becomes next, top goes.
    ~DeepTree() {
        fs::path at = top_;
        const fs::path next = top_.parent_path() / (top_.filename().string() + ".next");
        std::error_code ec;
        while (fs::exists(at / "d", ec)) {
            fs::rename(at / "d", next, ec);
            fs::remove_all(at, ec);
            fs::rename(next, at, ec);
        }
        fs::remove_all(at, ec);
    }

private:
    fs::path top_;
};

// A tree 10,000 folders deep (paths past PATH_MAX) is counted whole, as du counts it.
TEST(FolderScanner, CountsATreeDeeperThanAnyPathAsDuDoes) {
    if (!fs::exists("/usr/bin/du")) GTEST_SKIP() << "no du";
    TempDir dir;
    DeepTree deep(dir / "deep", 10000);
    test::writeBytes(dir, "shallow/file", 20000);
    ScanHooks hooks;
    hooks.sleep = [](std::chrono::milliseconds, std::stop_token) {};
    FolderReport report = FolderScanner::scan(dir.path(), nullptr, {}, hooks);

    std::map<std::string, std::int64_t> walked;
    for (const auto& row : report.largest) walked[row.name] = row.allocated;
    EXPECT_EQ(walked, duSizes(dir, {"deep", "shallow"}));
    EXPECT_EQ(report.skipped, 0);
    EXPECT_GT(walked["deep"], 10000 * 512);
    EXPECT_EQ(report.visited, 1 + 10001 + 1 + 2);  // the root, deep and its chain with the file, shallow and its file
}

}  // namespace
}  // namespace vantelo
