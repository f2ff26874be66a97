// The gallery executable, run as a user would, so its pictures never rot.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QImage>
#include <QImageReader>

#include "ImageProbe.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace vantelo {
namespace {

using namespace std::chrono_literals;

// Runs the built gallery binary on Qt's offscreen platform, with the given arguments and stderr
// sent to a file. Returns the exit code, or nullopt when waiting fails or exceeds two minutes, or
// when the child did not exit normally, for example because a signal killed it.
std::optional<int> runGallery(const std::vector<std::string>& arguments, const std::filesystem::path& errors) {
    std::vector<std::string> argv{std::string(VANTELO_BINARY_DIR) + "/vantelo-gallery"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The errors file is truncated on each run, so it holds only the latest run's stderr.
    const int err = ::open(errors.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    test::ChildProcess child({.arguments = argv, .environment = {"QT_QPA_PLATFORM=offscreen"}, .stderrFd = err});
    ::close(err);
    const auto status = child.waitFor(120s);
    if (!status || !WIFEXITED(*status)) return std::nullopt;
    return WEXITSTATUS(*status);
}

// The output folder "out/nested" does not exist beforehand, so the gallery must create
// intermediate folders. The expected names are the fixed list plus the generated families, 314
// files in all. Each must be a decodable PNG that is not a single flat colour.
TEST(Gallery, WritesEveryPictureAsANonEmptyPng) {
    test::TempDir tmp;
    ASSERT_EQ(runGallery({"--scale", "1", (tmp / "out/nested").string()}, tmp / "stderr"), 0);
    const char* expected[] = {
        "cpu-cores-live",       "cpu-cores-stale",
        "cpu-clusters-live",    "cpu-clusters-stale",
        "cpu-history-live",     "cpu-history-stale",
        "cpu-history-starting", "cpu-waiting",
        "network-wifi-live",    "network-wifi-stale",
        "network-ethernet",     "network-other-link",
        "network-no-symbol",    "network-waiting",
        "tray-cpu-cores",       "tray-cpu-clusters",
        "tray-cpu-history",     "tray-network",
        "tray-network-link",    "tray-memory",
        "tray-disk-space",      "tray-overview",
        "tray-gauge",           "theme-graphite-light",
        "theme-graphite-dark",  "theme-phosphor-light",
        "theme-phosphor-dark",  "theme-cobalt-light",
        "theme-cobalt-dark",    "theme-ember-light",
        "theme-ember-dark",     "theme-tiles-light",
        "theme-tiles-dark",     "gallery",
    };
    std::vector<std::string> names(std::begin(expected), std::end(expected));
    // Each view of the inspector comes in every palette and variant, once live and once scrubbed.
    for (const char* variant : {"light", "dark"})
        for (const char* palette : {"graphite", "phosphor", "cobalt", "ember"})
            for (const char* view : {"overview", "cpu", "network", "memory", "disk-space"})
                for (const char* moment : {"", "-scrubbed"})
                    names.push_back(std::string("inspector-") + view + "-" + palette + "-" + variant + moment);
    for (const char* variant : {"light", "dark"})
        for (const char* palette : {"graphite", "phosphor", "cobalt", "ember"})
            for (const char* view : {"folders", "latency"})
                names.push_back(std::string(view) + "-" + palette + "-" + variant);
    for (const char* name : {"folders-unscanned", "latency-off"}) names.push_back(name);
    for (const char* variant : {"light", "dark"})
        for (const char* palette : {"graphite", "phosphor", "cobalt", "ember"})
            for (const char* state : {"idle", "list", "no-match", "asking", "preview", "editor", "problem"})
                names.push_back(std::string("wish-") + state + "-" + palette + "-" + variant);
    for (const char* variant : {"light", "dark"})
        for (const char* palette : {"graphite", "phosphor", "cobalt", "ember"}) {
            for (const char* screen : {"inspector-gauges-", "inspector-minute-", "inspector-minute-disk-spike-",
                                       "inspector-disk-space-spike-", "inspector-wish-list-", "inspector-editor-",
                                       "settings-appearance-", "settings-menu-bar-", "settings-wishes-"})
                names.push_back(std::string(screen) + palette + "-" + variant);
        }
    for (const char* name :
         {"inspector-stale", "inspector-no-reading", "settings-appearance", "settings-menu-bar", "settings-wishes"})
        names.push_back(name);
    for (const char* machine : {"vm", "arm", "intel-hybrid", "server-64"})
        for (const char* variant : {"light", "dark"}) names.push_back(std::string("chip-") + machine + "-" + variant);
    for (const char* name : {"chip-arm-stale", "settings-appearance-live"}) names.push_back(name);
    for (const char* name : {"tray-cpu-readout-cores", "tray-cpu-readout-clusters", "tray-cpu-readout-history",
                             "tray-cpu-readout-full", "tray-cpu-readout-stale", "tray-cpu-readout-waiting",
                             "tray-network-readout", "tray-network-readout-waiting", "tray-memory-readout",
                             "tray-disk-readout", "tray-gauge-readout", "tray-gauge-readout-wide"})
        names.push_back(name);
    for (const char* variant : {"light", "dark"})
        for (const char* palette : {"graphite", "phosphor", "cobalt", "ember"})
            for (const char* instrument : {"gauge", "network", "chip"})
                names.push_back(std::string("floating-") + instrument + "-" + palette + "-" + variant);
    for (const char* name : {"floating-gauge-stale", "floating-chip-stale", "floating-chip-waiting"})
        names.push_back(name);
    std::size_t files = 0;
    // Only regular files are counted. Since the names are unique, matching the count and then
    // finding each name means no picture is missing and none is extra.
    for (const auto& entry : std::filesystem::directory_iterator(tmp / "out/nested")) files += entry.is_regular_file();
    EXPECT_EQ(files, names.size());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const auto file = tmp / "out/nested" / (name + ".png");
        ASSERT_TRUE(std::filesystem::exists(file));
        QImageReader reader(QString::fromStdString(file.string()));
        // Confirms the file is read as PNG, not just named with a .png suffix.
        EXPECT_EQ(reader.format(), "png");
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull());
        // Something was drawn: not one flat colour.
        bool varied = false;
        // Compares every pixel with the top-left one and stops at the first difference.
        const QRgb first = image.pixel(0, 0);
        for (int y = 0; y < image.height() && !varied; ++y)
            for (int x = 0; x < image.width() && !varied; ++x) varied = image.pixel(x, y) != first;
        EXPECT_TRUE(varied);
    }
}

// A regular file sitting where a folder is needed must make the gallery exit with 1. A missing
// output argument and a scale of "zero" are argument errors with exit code 2.
TEST(Gallery, RefusesAFolderItCannotCreateAndBadArguments) {
    test::TempDir tmp;
    tmp.write("file", "in the way");
    EXPECT_EQ(runGallery({(tmp / "file/out").string()}, tmp / "stderr"), 1);
    EXPECT_EQ(runGallery({}, tmp / "stderr"), 2);
    EXPECT_EQ(runGallery({"--scale", "zero", (tmp / "x").string()}, tmp / "stderr"), 2);
    // A rejected argument must be caught before anything is written, so the named folder is never
    // created.
    EXPECT_FALSE(std::filesystem::exists(tmp / "x"));
}

}  // namespace
}  // namespace vantelo
