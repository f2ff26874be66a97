#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <QSysInfo>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "tray/DelegateFixture.h"
#include "ui/SingleInstance.h"

namespace vantelo {
namespace {

using namespace std::chrono_literals;

QString qs(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// Reads what a child prints, line by line, without blocking the event loop for long.
class Output {
public:
    Output() {
        if (::pipe2(fds_, O_CLOEXEC) != 0) std::abort();
    }
    ~Output() {
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    int writeEnd() const { return fds_[1]; }
    void closeWriteEnd() { ::close(std::exchange(fds_[1], -1)); }
    // Waits up to five seconds for `line`, running the event loop meanwhile.
    bool waitForLine(const std::string& line) {
        return test::waitFor([&] {
            pollfd p{fds_[0], POLLIN, 0};
            while (::poll(&p, 1, 10) > 0) {
                char c;
                if (::read(fds_[0], &c, 1) != 1) return false;
                if (c != '\n') {
                    current_ += c;
                    continue;
                }
                if (std::exchange(current_, {}) == line) return true;
            }
            return false;
        });
    }

private:
    int fds_[2]{-1, -1};
    std::string current_;
};

test::ChildProcess holder(const test::TempDir& dir, Output& out) {
    test::ChildProcess::Options o;
    o.arguments = {std::string(VANTELO_BINARY_DIR) + "/single_instance_holder", dir.path().string()};
    o.stdoutFd = out.writeEnd();
    o.environment = {"QT_QPA_PLATFORM=offscreen", "ASAN_OPTIONS=detect_leaks=0"};
    return test::ChildProcess(o);
}

// A raw client: connects to `path`, sends `bytes` and closes its sending side.
int sendRaw(const QString& path, std::string_view bytes) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    EXPECT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    ::shutdown(fd, SHUT_WR);
    return fd;
}

// True once the far end has closed the connection.
bool closedByPeer(int fd) {
    char c;
    return ::recv(fd, &c, 1, MSG_DONTWAIT) == 0;
}

TEST(SingleInstance, TheSecondCopyAsksTheFirstToReopen) {
    test::TempDir dir;
    SingleInstance first(qs(dir.path()));
    ASSERT_TRUE(first.acquire());
    EXPECT_TRUE(first.listening());
    int reopened = 0;
    QObject::connect(&first, &SingleInstance::reopenRequested, [&] { ++reopened; });

    SingleInstance second(qs(dir.path()));
    EXPECT_FALSE(second.acquire());
    EXPECT_FALSE(second.listening());
    // The second copy blocks while it writes; the first answers from the event loop.
    bool sent = false;
    std::thread later([&] { sent = second.askRunningCopyToReopen(); });
    EXPECT_TRUE(test::waitFor([&] { return reopened == 1; }));
    later.join();
    EXPECT_TRUE(sent);
}

TEST(SingleInstance, TheSocketIsOnlyForItsUserAndGoesWithTheCopy) {
    test::TempDir dir;
    {
        SingleInstance first(qs(dir.path()));
        ASSERT_TRUE(first.acquire());
        struct stat st {};
        ASSERT_EQ(::stat(first.socketPath().toLocal8Bit().constData(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_uid, ::getuid());
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "vantelo.socket"));
    EXPECT_FALSE(std::filesystem::exists(dir / "vantelo.lock"));
}

TEST(SingleInstance, ACopyInAnotherProcessIsReachedAndItsRemainsAreTakenOverWhenItIsKilled) {
    test::TempDir dir;
    Output out;
    test::ChildProcess running = holder(dir, out);
    ASSERT_TRUE(running.started());
    ASSERT_TRUE(out.waitForLine("held"));

    SingleInstance later(qs(dir.path()));
    EXPECT_FALSE(later.acquire());
    EXPECT_TRUE(later.askRunningCopyToReopen());
    EXPECT_TRUE(out.waitForLine("reopen"));

    // Killed, it leaves its lock and its socket file behind, and nobody answers on the socket.
    running.signal(SIGKILL);
    ASSERT_TRUE(running.waitFor(5s));
    EXPECT_TRUE(std::filesystem::exists(dir / "vantelo.lock"));
    EXPECT_TRUE(std::filesystem::is_socket(dir / "vantelo.socket"));
    EXPECT_FALSE(later.askRunningCopyToReopen(0ms));

    SingleInstance next(qs(dir.path()));
    ASSERT_TRUE(next.acquire());
    ASSERT_TRUE(next.listening());
    int reopened = 0;
    QObject::connect(&next, &SingleInstance::reopenRequested, [&] { ++reopened; });
    bool sent = false;
    std::thread ask([&] { sent = later.askRunningCopyToReopen(); });
    EXPECT_TRUE(test::waitFor([&] { return reopened == 1; }));
    ask.join();
    EXPECT_TRUE(sent);
}

TEST(SingleInstance, ALockLeftByADeadCopyIsTakenOver) {
    test::TempDir dir;
    // A crashed copy leaves a lock naming a process that no longer exists, and its socket file
    // (here a plain file in its place).
    dir.write("vantelo.lock", "999999999\nvantelo\n" + QSysInfo::machineHostName().toStdString() + "\n");
    dir.write("vantelo.socket", "");
    SingleInstance next(qs(dir.path()));
    EXPECT_TRUE(next.acquire());
    EXPECT_TRUE(next.listening());
    EXPECT_TRUE(std::filesystem::is_socket(dir / "vantelo.socket"));
}

TEST(SingleInstance, NobodyToAskIsAFailure) {
    test::TempDir dir;
    SingleInstance alone(qs(dir.path()));
    EXPECT_FALSE(alone.askRunningCopyToReopen(0ms));
    // A path longer than a socket address can hold is refused, not cut short; the lock still holds.
    const auto deepDirectory = dir.path() / std::string(120, 'd');
    std::filesystem::create_directories(deepDirectory);
    SingleInstance deep(qs(deepDirectory));
    EXPECT_TRUE(deep.acquire());
    EXPECT_FALSE(deep.listening());
    EXPECT_FALSE(deep.askRunningCopyToReopen(0ms));
}

// Sets environment variables for one scope, restoring them after.
class Environment {
public:
    void set(const char* name, const std::optional<std::string>& value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~Environment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Without a private runtime folder the lock goes to a private folder of ours, never to the
// shared temp dir, where any user could plant it first and keep Vantelo from starting.
TEST(SingleInstance, WithoutAPrivateRuntimeFolderTheLockGoesToAPrivateFolderOfOurs) {
    test::TempDir home;
    std::filesystem::create_directory(home / "open");
    std::filesystem::permissions(home / "open", std::filesystem::perms::all);
    struct Case {
        const char* name;
        std::optional<std::string> runtime;
    };
    const Case cases[] = {
        {"unset", std::nullopt},
        {"empty", ""},
        {"relative", "run"},
        {"writable by others", (home / "open").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Environment environment;
        environment.set("XDG_RUNTIME_DIR", c.runtime);
        environment.set("XDG_STATE_HOME", (home / "state").string());
        SingleInstance instance;
        EXPECT_EQ(instance.lockPath().toStdString(), (home / "state/Vantelo/vantelo.lock").string());
        ASSERT_TRUE(instance.acquire()) << instance.refusal();
        struct stat info {};
        ASSERT_EQ(::stat((home / "state/Vantelo").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_FALSE(std::filesystem::exists(home / "open/vantelo.lock"));
    }
    Environment environment;
    environment.set("XDG_RUNTIME_DIR", home.path().string());
    EXPECT_EQ(SingleInstance().lockPath().toStdString(), (home / "vantelo.lock").string());
}

// A folder for the lock that others could write into is refused, and the refusal is said.
TEST(SingleInstance, ALockFolderOthersCanWriteIntoIsRefusedWithAReason) {
    test::TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    SingleInstance instance(qs(dir.path()));
    EXPECT_FALSE(instance.acquire());
    EXPECT_FALSE(instance.heldByAnotherCopy());
    EXPECT_NE(instance.refusal().find("writable by others"), std::string::npos) << instance.refusal();
    EXPECT_FALSE(std::filesystem::exists(dir / "vantelo.lock"));
}

TEST(SingleInstance, OnlyWholeReopenLinesCount) {
    test::TempDir dir;
    SingleInstance first(qs(dir.path()));
    ASSERT_TRUE(first.acquire());
    int reopened = 0;
    QObject::connect(&first, &SingleInstance::reopenRequested, [&] { ++reopened; });
    struct Case {
        std::string sent;
        int reopens;
    };
    const Case cases[] = {
        {"reopen\n", 1},
        {"reopen\nreopen\n", 2},
        {"reopen", 0},  // cut off before its end of line
        {"hello\nreopen\n", 1},
        {"reopen please\n", 0},
        {std::string(100, 'x'), 0},
        {std::string(300, 'x') + "\nreopen\n", 0},  // dropped as too long before the line ends
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent.substr(0, 20));
        reopened = 0;
        const int fd = sendRaw(first.socketPath(), c.sent);
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(test::waitFor([&] { return closedByPeer(fd); }));
        ::close(fd);
        EXPECT_EQ(reopened, c.reopens);
    }
}

TEST(SingleInstance, PrefersX11OnlyWhenBothAreThereAndNothingWasChosen) {
    struct Case {
        const char* chosen;
        const char* wayland;
        const char* display;
        std::optional<std::string> platform;
    };
    const Case cases[] = {
        {nullptr, "wayland-0", ":0", "xcb"},   {"", "wayland-0", ":0", "xcb"},
        {"wayland", "wayland-0", ":0", {}},    {nullptr, nullptr, ":0", {}},
        {nullptr, "wayland-0", nullptr, {}},   {nullptr, "wayland-0", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(preferredPlatform(c.chosen, c.wayland, c.display), c.platform);
}

}  // namespace
}  // namespace vantelo
