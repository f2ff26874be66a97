/*
 * Stores saved gauges as one "<id>.json" file each in a folder. Listing decodes and validates
 * every JSON entry, sorts the valid gauges by title and collects the file names of the rest.
 * Writing goes through a hidden temporary file in the same folder that is synced, closed and
 * renamed over the target. Removing unlinks the file. Ids pass through gaugeFile before they
 * become paths, and every failure is thrown as Failure with a readable message.
 */
#include "gauges/GaugeFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/Failure.h"
#include "base/RegularFile.h"
#include "gauges/UserText.h"
#include "probes/FileValueSource.h"
#include "record/Uuid.h"

namespace vantelo {

namespace fs = std::filesystem;

namespace {

// Ids name files; one that could climb out of the folder or name a hidden file is refused.
fs::path gaugeFile(const fs::path& folder, const std::string& id) {
    // These checks keep the result a direct child of the folder: "a/b" would reach into a
    // subfolder and ".." would name the parent.
    if (id.empty() || id == "." || id == ".." || id.find('/') != std::string::npos ||
        id.find('\0') != std::string::npos)
        throw Failure("“" + id + "” is not a valid gauge file name.");
    return folder / (id + ".json");
}

}  // namespace

GaugeFolderListing readGaugeFolder(const fs::path& folder) {
    std::error_code ec;
    // The error_code form turns a missing or unlistable folder into a Failure instead of a
    // filesystem_error.
    fs::directory_iterator it(folder, ec);
    if (ec) throw Failure("Could not read the folder " + folder.string() + ": " + ec.message() + ".");

    GaugeFolderListing listing;
    // An error while advancing is kept in ec and turned into a Failure after the loop.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        if (path.extension() != ".json") continue;
        std::string name = path.filename().string();
        // A file whose text comes back absent counts as invalid rather than stopping the listing.
        auto text = readRegularFile(path.c_str(), gaugeFileMaxBytes).text;
        std::optional<Recipe> recipe = text ? Recipe::decode(*text) : std::nullopt;
        bool valid = false;
        if (recipe) {
            try {
                // Both checks must pass; a Failure from either only marks this one file invalid.
                recipe->validate();
                recipe->validateFile();
                valid = true;
            } catch (const Failure&) {
            }
        }
        if (valid) {
            // The id is the file name without ".json", so "ABC.json" is listed as "ABC".
            listing.gauges.push_back({path.stem().string(), std::move(*recipe)});
        } else {
            listing.invalidFiles.push_back(std::move(name));
        }
    }
    if (ec) throw Failure("Could not read the folder " + folder.string() + ": " + ec.message() + ".");

    // The stable sort keeps the directory's own order among gauges with equal titles.
    std::stable_sort(listing.gauges.begin(), listing.gauges.end(), [](const SavedGauge& a, const SavedGauge& b) {
        return compareTitles(a.recipe.title, b.recipe.title) < 0;
    });
    return listing;
}

std::optional<std::string> invalidGaugesIssue(const std::vector<std::string>& invalidFiles) {
    if (invalidFiles.empty()) return std::nullopt;
    std::string text = "Invalid gauge files: ";
    for (std::size_t i = 0; i < invalidFiles.size(); ++i) {
        if (i > 0) text += ", ";
        text += invalidFiles[i];
    }
    return text;
}

std::string newGaugeId() { return Uuid::random().string(); }

void writeGaugeFile(const fs::path& folder, const std::string& id, const Recipe& recipe) {
    fs::path target = gaugeFile(folder, id);
    // Checked before a temporary file is created, so a problem leaves nothing behind.
    if (auto problem = privateFolderProblem(folder.string())) throw Failure(*problem);
    std::string text = recipe.json();
    // An empty text would leave a file that never loads again; refuse instead of losing the gauge.
    if (text.empty()) throw Failure("The gauge could not be written because its text is not valid UTF-8.");

    auto fail = [&](int err) {
        return Failure("Could not save the gauge file " + target.string() + ": " + std::strerror(err) + ".");
    };
    // A dot-prefixed name in the same folder, so the rename stays on one filesystem and replaces
    // the target in one step; mkstemp fills in the six X's.
    std::string pattern = (folder / ("." + id + ".json.XXXXXX")).string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw fail(errno);
    int err = writeAll(fd, text);
    // Syncing before the rename puts the new text on disk before it takes the old file's place.
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    // The close is always done, but only the first error is reported.
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(pattern.c_str(), target.c_str()) != 0) err = errno;
    // On any failure the temporary file is unlinked and the previous <id>.json stays as it was.
    if (err != 0) {
        ::unlink(pattern.c_str());
        throw fail(err);
    }
}

void removeGaugeFile(const fs::path& folder, const std::string& id) {
    fs::path target = gaugeFile(folder, id);
    if (::unlink(target.c_str()) != 0) {
        // Saved at once, because building the message may change errno.
        int err = errno;
        throw Failure("Could not remove the gauge file " + target.string() + ": " + std::strerror(err) + ".");
    }
}

}  // namespace vantelo
