/*
 * Asks an outside provider tool (claude or codex) for a gauge recipe and turns its answer into a
 * checked Recipe. draftRecipe picks the executable name, builds the search directories, finds the
 * executable, and creates a private WorkDirectory holding an exclusively created reply file. It
 * then runs the tool with a replaced PATH, a time limit and a stop token. claude's standard output
 * is sent into the reply file, while codex is told to write that file itself. Only after a
 * successful run are the bytes read through readReply and parsed by recipeFromReply.
 * WorkDirectory's destructor removes the folder on every way out, thrown failures included.
 */
#include "gauges/ProviderRequest.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStringDecoder>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <system_error>

#include "base/ChildRun.h"
#include "base/Failure.h"
#include "base/RegularFile.h"
#include "base/UniqueFd.h"
#include "gauges/Sensor.h"
#include "record/Uuid.h"

// The POSIX process environment, copied entry by entry into ProviderSetup::current.
extern char** environ;

namespace vantelo {

namespace fs = std::filesystem;

namespace {

// A tool that writes more than this has not answered with one small JSON object.
constexpr std::size_t maxReplyBytes = 16 * 1024 * 1024;

// For example ("Could not create /tmp/x", ENOENT) gives "Could not create /tmp/x: ", then the
// system's message for ENOENT, then a period.
std::string systemError(const std::string& what, int error) { return what + ": " + std::strerror(error) + "."; }

// HOME when it is set and not empty, else the password database entry for the real user id, else
// an empty string.
std::string homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    // sysconf returns -1 when the system sets no limit, and the buffer then falls back to 16384
    // bytes.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "";
}

// The private working directory of one request: 0700, never made with parents, and removed with
// everything in it when the request ends, whatever the outcome.
class WorkDirectory {
public:
    // Names the folder "Vantelo-" plus a random UUID under parent. A missing parent or an existing
    // name makes mkdir fail, which throws instead of reusing anything.
    explicit WorkDirectory(const fs::path& parent) : path_(parent / ("Vantelo-" + Uuid::random().string())) {
        if (::mkdir(path_.c_str(), 0700) != 0)
            throw Failure(systemError("Could not create the folder " + path_.string(), errno));
        // mkdir leaves out what the umask takes away; the tool needs to write here.
        if (::chmod(path_.c_str(), 0700) != 0) {
            // errno is saved first because remove() makes filesystem calls that may overwrite it.
            int error = errno;
            // A throwing constructor never reaches the destructor, so the folder just made is
            // removed here.
            remove();
            throw Failure(systemError("Could not create the folder " + path_.string(), error));
        }
    }
    // Runs on every exit from draftRecipe, so the reply file and whatever the tool left go with
    // the folder.
    ~WorkDirectory() { remove(); }
    // A copy would remove the folder when destroyed while the original still works in it.
    WorkDirectory(const WorkDirectory&) = delete;
    WorkDirectory& operator=(const WorkDirectory&) = delete;

    const fs::path& path() const { return path_; }

private:
    // Reports no errors and never throws, since the destructor calls it.
    void remove() const {
        std::error_code ec;
        // The error_code overload returns uintmax_t(-1) on failure; only a clean first removal
        // returns early.
        if (fs::remove_all(path_, ec) != static_cast<std::uintmax_t>(-1) && !ec) return;
        // A tool may have left folders it made read-only; open them up and try once more.
        for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            // Errors are ignored per entry so that one bad entry does not stop the others from
            // being opened.
            std::error_code ignored;
            // Symlinked directories are skipped so that permissions, which follow links, never
            // change anything outside path_.
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        // The second attempt is final; whatever still cannot be removed is left behind.
        fs::remove_all(path_, ec);
    }

    fs::path path_;
};

std::string readReply(const fs::path& file) {
    // The tool may have left anything under that name; a FIFO must not hold the wish up.
    FileText reply = readRegularFile(file.c_str(), maxReplyBytes);
    // readRegularFile reports EFBIG when the file exceeds maxReplyBytes, and that case gets its
    // own message.
    if (reply.error == EFBIG) throw Failure("The provider's answer is too long to be a recipe.");
    if (!reply.text) throw Failure("Could not read the provider's answer: " + reply.reason + ".");
    std::string text = std::move(*reply.text);
    // The decoded QString is discarded; decoding only serves to make hasError report bytes that
    // are not UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    if (utf8.hasError()) throw Failure("The provider's answer is not UTF-8 text.");
    // The original bytes are returned unchanged once they pass the check.
    return text;
}

}  // namespace

// A snapshot of this process. An unset PATH stays absent, while a PATH set to empty becomes an
// empty string. TMPDIR is used unless it is unset or empty, in which case /tmp is used.
ProviderSetup ProviderSetup::current() {
    ProviderSetup setup;
    setup.home = homeDirectory();
    if (const char* path = std::getenv("PATH")) setup.path = path;
    // PATH is copied too; providerEnvironment replaces it later.
    for (char** entry = environ; entry && *entry; ++entry) setup.environment.emplace_back(*entry);
    const char* tmp = std::getenv("TMPDIR");
    setup.temporaryDirectory = tmp && *tmp ? fs::path(tmp) : fs::path("/tmp");
    return setup;
}

// Exact, case-sensitive comparison, so "claude code" selects codex.
std::string_view providerExecutableName(std::string_view provider) {
    return provider == "Claude Code" ? "claude" : "codex";
}

// For example, home "/home/u", the default fixed directories and PATH "/a::/b" give
// /home/u/.local/bin, /usr/local/bin, /usr/bin, /a, an empty entry, then /b. Duplicates are kept.
std::vector<std::string> providerDirectories(const ProviderSetup& setup) {
    std::vector<std::string> directories{setup.home + "/.local/bin"};
    directories.insert(directories.end(), setup.fixedDirectories.begin(), setup.fixedDirectories.end());
    const std::string path = setup.path.value_or("");
    std::size_t start = 0;
    while (true) {
        std::size_t colon = path.find(':', start);
        // With colon at npos, substr takes the rest; an unset PATH yields exactly one empty entry.
        directories.push_back(path.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return directories;
}

std::optional<fs::path> findProviderExecutable(std::string_view name, const std::vector<std::string>& directories) {
    for (const std::string& directory : directories) {
        // An empty directory entry gives "/" followed by the name, so the root directory is
        // searched.
        std::string candidate = directory + "/" + std::string(name);
        struct stat info {};
        // stat follows symlinks, so a link to an executable regular file counts, while directories
        // and dangling links are skipped.
        if (::stat(candidate.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        // access checks execute permission with the real user and group ids.
        if (::access(candidate.c_str(), X_OK) != 0) continue;
        // The tool starts in its working directory, where a relative path would name nothing.
        std::error_code ec;
        // Relative PATH entries are resolved against this process's current directory, not the
        // tool's.
        fs::path absolute = fs::absolute(candidate, ec);
        if (ec) continue;
        return absolute;
    }
    return std::nullopt;
}

// Entries are joined with ":" and /usr/bin:/bin is always appended, even when already listed. An
// empty list gives ":/usr/bin:/bin".
std::string providerSearchPath(const std::vector<std::string>& directories) {
    std::string path;
    for (std::size_t i = 0; i < directories.size(); ++i) {
        if (i > 0) path += ":";
        path += directories[i];
    }
    return path + ":/usr/bin:/bin";
}

// Every entry beginning "PATH=" is dropped, duplicates included, and one PATH is added last.
// "PATHX=1" is kept because the prefix includes "=".
std::vector<std::string> providerEnvironment(const std::vector<std::string>& environment, const std::string& path) {
    std::vector<std::string> result;
    for (const std::string& entry : environment) {
        if (entry.starts_with("PATH=")) continue;
        result.push_back(entry);
    }
    result.push_back("PATH=" + path);
    return result;
}

std::string providerPrompt(std::string_view wish) {
    std::string prompt =
        "Create a Vantelo sensor recipe for the following wish. Return only one JSON object.\n"
        "Properties: version (integer 1), title (string), sensor (one of ";
    // Sensor names are listed in allSensors order, separated by ", ".
    for (std::size_t i = 0; i < allSensors.size(); ++i) {
        if (i > 0) prompt += ", ";
        prompt += sensorName(allSensors[i]);
    }
    prompt +=
        "), processes (array of exact Linux process names used only for processCPU and processDiskWrite), chart "
        "(line, area, or bars).\n"
        "For a numeric value in a local JSON log, use fileValue and include field (dot-separated numeric field) and "
        "unit. The app will ask the user to pick the file. Never provide a file path. Use only sensors listed here. "
        "If impossible return {\"error\":\"short reason\"}. No tools, code execution or filesystem exploration. "
        "Wish: ";
    // The wish is appended verbatim as the prompt's last text.
    prompt += wish;
    return prompt;
}

std::vector<std::string> providerArguments(std::string_view executableName, const std::string& prompt,
                                           const fs::path& replyFile) {
    // claude ignores replyFile because its standard output is redirected into that file. The empty
    // string after --tools is passed as its own argument.
    if (executableName == "claude")
        return {"-p", "--tools", "", "--strict-mcp-config", "--output-format", "text", prompt};
    return {"exec", "--skip-git-repo-check", "--ephemeral", "--ignore-user-config", "--sandbox", "read-only",
            "-o",   replyFile.string(),      prompt};
}

// For example, "Sure: {\"version\":1,...} done" keeps only the braced span. Two objects such as
// "{...} and {...}" are taken as one span, which then fails to parse.
Recipe recipeFromReply(std::string_view reply) {
    const std::size_t open = reply.find('{');
    const std::size_t close = reply.rfind('}');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        throw Failure(std::string(noRecipeMessage));
    const std::string_view object = reply.substr(open, close - open + 1);

    nlohmann::json answer;
    try {
        // This parse only looks for an error member; Recipe::decode parses the same text again.
        answer = nlohmann::json::parse(object);
    } catch (const nlohmann::json::exception&) {
        throw Failure("The provider's answer is not valid JSON.");
    }
    // Only a string "error" member ends the request, and its text becomes the message shown to the
    // user.
    if (answer.is_object()) {
        if (auto error = answer.find("error"); error != answer.end() && error->is_string())
            throw Failure(error->get<std::string>());
    }

    std::string reason;
    std::optional<Recipe> recipe = Recipe::decode(object, &reason);
    if (!recipe) throw Failure("The provider's answer is not a recipe: " + reason + ".");
    // The user chooses the file, never the provider.
    recipe->file.reset();
    // validate throws invalidRecipeMessage. validateFile is not called here, because the file is
    // cleared and chosen later.
    recipe->validate();
    return *recipe;
}

Recipe draftRecipe(const std::string& wish, const std::string& provider, const ProviderSetup& setup,
                   std::stop_token stop) {
    const std::string_view name = providerExecutableName(provider);
    const std::vector<std::string> directories = providerDirectories(setup);
    const std::optional<fs::path> executable = findProviderExecutable(name, directories);
    // Checked before any folder exists, so a missing tool leaves nothing on disk.
    if (!executable) throw Failure("Install and sign into " + provider + " to draft a custom wish.");

    // Lives until return or throw, so every Failure below also removes the folder.
    WorkDirectory work(setup.temporaryDirectory);
    const std::string prompt = providerPrompt(wish);
    const fs::path replyFile = work.path() / "reply";
    // O_EXCL fails rather than opening something already at that name. The file is created for
    // codex as well, which writes to it through -o.
    UniqueFd reply(::open(replyFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (reply.get() < 0) throw Failure(systemError("Could not create " + replyFile.string(), errno));

    ChildLaunch launch;
    launch.executable = *executable;
    launch.arguments = providerArguments(name, prompt, replyFile);
    launch.environment = providerEnvironment(setup.environment, providerSearchPath(directories));
    launch.workingDirectory = work.path();
    // claude answers on standard output; codex writes its last message to the reply file itself.
    if (name == "claude") {
        // The reply descriptor stays open in this process until draftRecipe returns.
        launch.outputDescriptor = reply.get();
    } else {
        launch.output = ChildStream::null;
    }

    ChildRun run;
    try {
        // Only std::system_error is mapped here; the stop token is moved into the run.
        run = runChild(launch, {.timeLimit = setup.timeLimit, .killGrace = setup.terminateGrace}, std::move(stop));
    } catch (const std::system_error& error) {
        throw Failure("Could not start " + executable->string() + ": " + std::strerror(error.code().value()) + ".");
    }
    // A cancellation is reported first, before a timeout or a failed exit is considered.
    if (run.stopped) throw Failure("The request to " + provider + " was cancelled.");
    if (run.timedOut) throw Failure(provider + " timed out. Your existing gauges are still collecting.");
    if (!run.succeeded())
        throw Failure(provider + " could not complete the wish. Check its local sign-in and usage limits.");
    // For claude the file holds its standard output; for codex it holds what codex wrote through
    // -o.
    return recipeFromReply(readReply(replyFile));
}

}  // namespace vantelo
