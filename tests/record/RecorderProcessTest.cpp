// The real recorder process, with a datagram socket pair as its standard output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>

#include "record/JournalFiles.h"
#include "record/JournalSamples.h"
#include "record/JournalStatus.h"
#include "record/ReadingJson.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace vantelo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A recorder that misses its 2 s schedule by this much is broken, not slow.
constexpr auto kPatience = 12s;

// Both ends of a local datagram socket pair: the recorder's standard output and ours to read.
class DatagramPair {
public:
    DatagramPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, fds_), 0); }
    ~DatagramPair() {
        closeRecorderEnd();
        ::close(fds_[0]);
    }
    int recorderEnd() const { return fds_[1]; }
    void closeRecorderEnd() {
        if (fds_[1] >= 0) ::close(fds_[1]);
        fds_[1] = -1;
    }

    // One datagram, or nothing when none arrives in time.
    std::optional<std::string> receive(std::chrono::milliseconds timeout) {
        pollfd p{fds_[0], POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(timeout.count())) != 1) return std::nullopt;
        std::string buffer(1 << 20, '\0');
        ssize_t n = ::recv(fds_[0], buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n < 0) return std::nullopt;
        buffer.resize(static_cast<std::size_t>(n));
        return buffer;
    }

private:
    int fds_[2] = {-1, -1};
};

Reading decoded(const std::optional<std::string>& datagram) {
    EXPECT_TRUE(datagram) << "no datagram in time";
    if (!datagram) return {};
    EXPECT_EQ(datagram->find('\n'), std::string::npos);
    auto reading = decodeReading(*datagram);
    EXPECT_TRUE(reading) << *datagram;
    return reading.value_or(Reading{});
}

std::int64_t currentHour() { return hourIndex(Date::now()); }

// How many lines of a journal file's text decode as Readings.
std::size_t journalTailOf(const std::string& text) {
    std::size_t count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) count += decodeReading(line).has_value();
    return count;
}

// A process we did not start directly but must still end and reap: as a child subreaper we
// inherit the recorder once its own parent is gone.
class Grandchild {
public:
    explicit Grandchild(pid_t pid) : pid_(pid) {}
    ~Grandchild() {
        if (pid_ <= 0 || status_) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    std::optional<int> waitFor(std::chrono::milliseconds timeout) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!status_ && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = status;
            else
                std::this_thread::sleep_for(5ms);
        }
        return status_;
    }

private:
    pid_t pid_;
    std::optional<int> status_;
};

pid_t waitForPidIn(const fs::path& file) {
    for (auto deadline = std::chrono::steady_clock::now() + kPatience; std::chrono::steady_clock::now() < deadline;) {
        std::string text = test::fileText(file);
        if (!text.empty() && text.back() == '\n') return std::stoi(text);
        std::this_thread::sleep_for(5ms);
    }
    return -1;
}

TEST(RecorderProcess, SendsAndJournalsEachReadingUntilItsParentDies) {
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    test::TempDir tmp;
    const fs::path history = tmp / "data/History";
    const std::int64_t hour = currentHour();
    // Older than the current hour and 24 before it; the third survives even if the hour turns.
    for (std::int64_t h : {hour - 30, hour - 25, hour - 23}) tmp.write("data/History/" + journalFileName(h), "{}\n");
    tmp.write("data/History/notes.txt", "mine");
    tmp.write("data/History/abc.jsonl", "mine");

    DatagramPair socket;
    // The recorder's parent is a shell that the test can kill without killing the recorder.
    test::ChildProcess parent({.arguments = {"/bin/sh", "-c", "\"$1\" --sampler $$ & echo $! > \"$2\"; wait", "sh",
                                             test::vanteloExecutable(), (tmp / "recorder.pid").string()},
                               .environment = {"VANTELO_DATA_DIRECTORY=" + (tmp / "data").string()},
                               .stdoutFd = socket.recorderEnd()});
    ASSERT_TRUE(parent.started());
    socket.closeRecorderEnd();
    pid_t recorderPid = waitForPidIn(tmp / "recorder.pid");
    ASSERT_GT(recorderPid, 0);
    Grandchild recorder(recorderPid);

    std::vector<std::string> datagrams;
    for (int i = 0; i < 2; ++i) {
        auto datagram = socket.receive(kPatience);
        ASSERT_TRUE(datagram) << "datagram " << i;
        datagrams.push_back(*datagram);
    }
    // The program hands the recorder role to its lean image, keeping the process id.
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(recorderPid) + "/exe").filename(), "vantelo-recorder");
    std::vector<Reading> readings;
    for (const auto& d : datagrams) readings.push_back(decoded(d));
    for (std::size_t i = 0; i < readings.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(readings[i].session, readings[0].session);
        ASSERT_TRUE(readings[i].recorderDelay && readings[i].recorderDelayDate);
        EXPECT_GE(*readings[i].recorderDelay, 0);
        EXPECT_LE(*readings[i].recorderDelayDate, readings[i].date);
        EXPECT_TRUE(readings[i].links.has_value());
        if (i == 0) continue;
        // Ticks are due 2 s apart; a busy machine makes them later, never sooner.
        double gap = readings[i].date - readings[i - 1].date;
        EXPECT_GT(gap, 1.8);
        EXPECT_LT(gap, 2 + *readings[i].recorderDelay + 1.5);
    }

    parent.signal(SIGKILL);
    ASSERT_TRUE(parent.waitFor(kPatience));
    auto status = recorder.waitFor(kPatience);
    ASSERT_TRUE(status) << "the recorder outlived its parent";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    while (auto late = socket.receive(0ms)) datagrams.push_back(*late);

    // The journal holds exactly what was sent live, one line each, in the hour of its date: the
    // current hour plain, any closed since in its compressed file.
    std::map<std::int64_t, std::vector<std::string>> expectedHours;
    for (const auto& d : datagrams) expectedHours[hourIndex(decoded(d).date)].push_back(d);
    for (const auto& [fileHour, lines] : expectedHours) {
        const auto read = test::readHour(history, fileHour);
        EXPECT_EQ(read.lines, lines);
        EXPECT_EQ(read.problems, std::vector<std::string>{});
        for (JournalForm form : {JournalForm::plain, JournalForm::compressed}) {
            struct stat st {};
            if (::stat((history / journalFileName(fileHour, form)).c_str(), &st) == 0) {
                EXPECT_EQ(st.st_mode & 07777, 0600u);
            }
        }
    }
    EXPECT_FALSE(fs::exists(history / journalFileName(hour - 30)));
    EXPECT_FALSE(fs::exists(history / journalFileName(hour - 25)));
    // A closed hour left plain is compressed at start.
    EXPECT_FALSE(fs::exists(history / journalFileName(hour - 23)));
    EXPECT_EQ(test::readHour(history, hour - 23).lines, std::vector<std::string>{"{}"});
    EXPECT_EQ(test::fileText(history / "notes.txt"), "mine");
    EXPECT_EQ(test::fileText(history / "abc.jsonl"), "mine");
}

TEST(RecorderProcess, KeepsSendingWithAWarningWhenTheJournalCannotBeWritten) {
    test::TempDir tmp;
    const std::int64_t hour = currentHour();
    // Folders where this hour's and the next hour's files belong: no one, root included, can
    // open them for writing.
    for (std::int64_t h : {hour, hour + 1}) fs::create_directories(tmp / "data/History" / journalFileName(h));

    DatagramPair socket;
    test::ChildProcess recorder({.arguments = {test::vanteloExecutable(), "--sampler", std::to_string(::getpid())},
                                 .environment = {"VANTELO_DATA_DIRECTORY=" + (tmp / "data").string()},
                                 .stdoutFd = socket.recorderEnd()});
    ASSERT_TRUE(recorder.started());
    socket.closeRecorderEnd();

    // The first Reading carries the warning as it stood before its own write was tried.
    Reading first = decoded(socket.receive(kPatience));
    EXPECT_EQ(first.storageWarning, std::nullopt);
    Reading second = decoded(socket.receive(kPatience));
    ASSERT_TRUE(second.storageWarning);
    EXPECT_EQ(second.storageWarning->rfind(JournalStatus::failedPrefix, 0), 0u) << *second.storageWarning;
    EXPECT_NE(second.storageWarning->find("Is a directory"), std::string::npos) << *second.storageWarning;
    EXPECT_FALSE(recorder.waitFor(0ms)) << "the recorder must keep running";
}

TEST(RecorderProcess, ExitsAtOnceWithoutWritingWhenTheGivenParentIsNotItsParent) {
    test::TempDir tmp;
    DatagramPair socket;
    test::ChildProcess recorder({.arguments = {test::vanteloExecutable(), "--sampler", std::to_string(::getppid())},
                                 .environment = {"VANTELO_DATA_DIRECTORY=" + (tmp / "data").string()},
                                 .stdoutFd = socket.recorderEnd()});
    ASSERT_TRUE(recorder.started());
    socket.closeRecorderEnd();
    auto status = recorder.waitFor(kPatience);
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_EQ(socket.receive(0ms), std::nullopt);
    EXPECT_TRUE(fs::is_directory(tmp / "data/History"));
    EXPECT_TRUE(fs::is_empty(tmp / "data/History"));
}

TEST(RecorderProcess, RecordsInProcessWhenNoRecorderImageIsInstalled) {
    test::TempDir tmp;
    const fs::path program = tmp / "bin/vantelo";
    fs::create_directories(program.parent_path());
    fs::copy_file(test::vanteloExecutable(), program);

    DatagramPair socket;
    test::ChildProcess recorder({.arguments = {program.string(), "--sampler", std::to_string(::getpid())},
                                 .environment = {"VANTELO_DATA_DIRECTORY=" + (tmp / "data").string()},
                                 .stdoutFd = socket.recorderEnd()});
    ASSERT_TRUE(recorder.started());
    socket.closeRecorderEnd();
    Reading reading = decoded(socket.receive(kPatience));
    EXPECT_TRUE(reading.recorderDelay);
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(recorder.pid()) + "/exe"), program);
}

// A recorder started directly by the test, its output on a datagram pair and its complaints in a file.
struct RecorderRun {
    explicit RecorderRun(const fs::path& data, std::vector<std::string> prefix = {}) {
        errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        std::vector<std::string> arguments = std::move(prefix);
        for (const auto& a : {test::vanteloExecutable(), std::string("--sampler"), std::to_string(::getpid())})
            arguments.push_back(a);
        process.emplace(test::ChildProcess::Options{.arguments = arguments,
                                                    .environment = {"VANTELO_DATA_DIRECTORY=" + data.string()},
                                                    .stdoutFd = socket.recorderEnd(),
                                                    .stderrFd = errFd});
        socket.closeRecorderEnd();
    }
    ~RecorderRun() { ::close(errFd); }
    std::string complaints() const { return test::fileText(errPath); }

    test::TempDir capture;
    const fs::path errPath = capture / "stderr";
    int errFd = -1;
    DatagramPair socket;
    std::optional<test::ChildProcess> process;
};

// Waits until `file` holds `line` as a whole line.
bool journaled(const fs::path& file, const std::string& line) {
    for (auto deadline = std::chrono::steady_clock::now() + kPatience; std::chrono::steady_clock::now() < deadline;) {
        std::string text = "\n" + test::fileText(file);
        if (text.find("\n" + line + "\n") != std::string::npos) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(RecorderProcess, AfterAKillInTheMiddleOfAnAppendTheNextRunStartsItsOwnLine) {
    test::TempDir tmp;
    const fs::path history = tmp / "data/History";
    std::string first;
    {
        RecorderRun run(tmp / "data");
        first = *run.socket.receive(kPatience);
        const fs::path file = history / journalFileName(hourIndex(decoded(first).date));
        ASSERT_TRUE(journaled(file, first));
        run.process->signal(SIGKILL);
        ASSERT_TRUE(run.process->waitFor(kPatience));
        // What a kill between the two halves of a write leaves: the front of a line.
        std::ofstream(file, std::ios::app | std::ios::binary) << first.substr(0, first.size() / 2);
    }
    const std::int64_t tornHour = hourIndex(decoded(first).date);
    RecorderRun again(tmp / "data");
    std::string next = *again.socket.receive(kPatience);
    if (hourIndex(decoded(next).date) != tornHour) GTEST_SKIP() << "the hour turned between the two runs";
    const fs::path file = history / journalFileName(tornHour);
    ASSERT_TRUE(journaled(file, next)) << test::fileText(file);
    EXPECT_EQ(test::fileText(file).rfind(first + "\n" + first.substr(0, first.size() / 2) + "\n" + next + "\n", 0), 0u);
    // Both whole Readings come back; the torn one is skipped.
    EXPECT_GE(journalTailOf(test::fileText(file)), 2u);
}

TEST(RecorderProcess, HistoryRemovedWhileRunningComesBackPrivateAndIsSaidOnce) {
    test::TempDir tmp;
    const fs::path history = tmp / "data/History";
    RecorderRun run(tmp / "data");
    std::string first = *run.socket.receive(kPatience);
    ASSERT_TRUE(journaled(history / journalFileName(hourIndex(decoded(first).date)), first));
    fs::remove_all(history);

    std::string later;
    for (int i = 0; i < 2; ++i) {
        auto datagram = run.socket.receive(kPatience);
        ASSERT_TRUE(datagram) << i;
        later = *datagram;
        EXPECT_EQ(decoded(later).storageWarning, std::nullopt);
    }
    ASSERT_TRUE(journaled(history / journalFileName(hourIndex(decoded(later).date)), later));
    struct stat st {};
    ASSERT_EQ(::stat(history.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(run.complaints(), "History folder " + history.string() + " was missing; created it again.\n");
    EXPECT_FALSE(run.process->waitFor(0ms)) << "the recorder must keep running";
}

TEST(RecorderProcess, AFileSizeLimitIsReportedAsItselfAndTheRecorderKeepsRunning) {
    test::TempDir tmp;
    // Smaller than one Reading: every append stops part-way, where the kernel would send SIGXFSZ.
    RecorderRun run(tmp / "data", {"/usr/bin/prlimit", "--fsize=1000", "--"});
    Reading first = decoded(run.socket.receive(kPatience));
    Reading second = decoded(run.socket.receive(kPatience));
    ASSERT_TRUE(second.storageWarning) << "the first write should have failed";
    EXPECT_EQ(second.storageWarning->rfind(JournalStatus::failedPrefix, 0), 0u) << *second.storageWarning;
    EXPECT_NE(second.storageWarning->find(std::generic_category().message(EFBIG)), std::string::npos)
        << *second.storageWarning;
    EXPECT_FALSE(run.process->waitFor(0ms)) << "killed by the file-size limit";
    // The part written before the limit was taken back: the file holds whole lines only (none).
    EXPECT_EQ(test::fileText(tmp / "data/History" / journalFileName(hourIndex(first.date))), "");
}

TEST(RecorderProcess, RefusesADataFolderOthersCanWriteTo) {
    test::TempDir tmp;
    fs::create_directories(tmp / "data");
    ::chmod((tmp / "data").c_str(), 0777);
    RecorderRun run(tmp / "data");
    auto status = run.process->waitFor(kPatience);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_EQ(run.complaints(),
              "Bad owner or permissions on " + (tmp / "data").string() + ": writable by others (mode 0777).\n");
    EXPECT_EQ(run.socket.receive(0ms), std::nullopt);
}

TEST(RecorderProcess, NeverAppendsThroughALinkInPlaceOfAnHourFile) {
    test::TempDir tmp;
    const auto victim = tmp.write("elsewhere/notes", "keep me\n");
    const std::int64_t hour = currentHour();
    fs::create_directories(tmp / "data/History");
    for (std::int64_t h : {hour, hour + 1}) fs::create_symlink(victim, tmp / "data/History" / journalFileName(h));
    RecorderRun run(tmp / "data");
    decoded(run.socket.receive(kPatience));
    Reading second = decoded(run.socket.receive(kPatience));
    ASSERT_TRUE(second.storageWarning);
    EXPECT_NE(second.storageWarning->find("it is a symbolic link"), std::string::npos) << *second.storageWarning;
    EXPECT_EQ(test::fileText(victim), "keep me\n");
}

// Two recorders on one data root would journal every Reading twice: the second refuses, says why,
// and takes over once the first is gone.
TEST(RecorderProcess, OneRecorderPerDataRoot) {
    test::TempDir tmp;
    RecorderRun first(tmp / "data");
    ASSERT_TRUE(first.socket.receive(kPatience)) << first.complaints();
    {
        RecorderRun second(tmp / "data");
        auto status = second.process->waitFor(kPatience);
        ASSERT_TRUE(status && WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 1);
        EXPECT_EQ(second.complaints(), "Another recorder is already writing to " + (tmp / "data").string() + ".\n");
        EXPECT_EQ(second.socket.receive(0ms), std::nullopt);
    }
    // Another data root is another recorder's business.
    RecorderRun elsewhere(tmp / "other");
    EXPECT_TRUE(elsewhere.socket.receive(kPatience)) << elsewhere.complaints();

    first.process->signal(SIGKILL);
    ASSERT_TRUE(first.process->waitFor(kPatience));
    RecorderRun next(tmp / "data");
    EXPECT_TRUE(next.socket.receive(kPatience)) << next.complaints();
    // The lock file is the user's alone, and refuses a link put in its place.
    struct stat info {};
    ASSERT_EQ(::lstat((tmp / "data/Recorder.lock").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace vantelo
