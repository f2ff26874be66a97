/*
 * Tests two things: Receiver::drain, which pulls readings off a Unix datagram socket, and
 * RecorderProcess, which launches the fake recorder and ends it. SocketPair supplies both socket
 * ends and closes them when it goes away. The test sends on fds[1] and drains or hands out fds[0]
 * and fds[1] as each case needs.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "base/Failure.h"
#include "model/Receiver.h"
#include "model/RecorderProcess.h"
#include "record/ReadingJson.h"

namespace vantelo {
namespace {

// An fd left at -1 marks an end socketpair never opened, so the destructor skips it.
struct SocketPair {
    int fds[2] = {-1, -1};
    SocketPair() {
        // SOCK_CLOEXEC closes these descriptors across exec in any child the tests launch.
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, fds), 0);
        // As large as the model's, so a datagram longer than the receive buffer can be sent at all.
        int size = 0x80000;
        ::setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    }
    ~SocketPair() {
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    }
    // ASSERT here returns only from this helper, but it still fails the test when the datagram is
    // not sent whole.
    void send(const std::string& bytes) const {
        ASSERT_EQ(::send(fds[1], bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
    }
};

// A long name fills the reading's interface field, so a datagram of a chosen size can be built.
std::string encoded(double date, std::string name = "") {
    Reading r;
    r.date = Date{date};
    r.interface = std::move(name);
    return *encodeReading(r);
}

TEST(Receiver, DrainsEveryPendingDatagramInOrder) {
    SocketPair pair;
    pair.send(encoded(1));
    pair.send("{\"date\":2}");                         // not a whole reading
    pair.send(encoded(3, std::string(0x40000, 'x')));  // longer than the buffer: truncated, dropped
    pair.send(encoded(4));
    // Only whole readings come back, in the order they were sent. Text that is not a reading and a
    // truncated datagram are dropped.
    auto batch = Receiver::drain(pair.fds[0]);
    ASSERT_EQ(batch.size(), 2u);
    EXPECT_EQ(batch[0].date, Date{1});
    EXPECT_EQ(batch[1].date, Date{4});
    EXPECT_TRUE(Receiver::drain(pair.fds[0]).empty()) << "drained: nothing left, and no blocking";
}

TEST(RecorderProcess, EndsOnTheTerminationRequestEvenWhenWeIgnoreIt) {
    // An application that ignores or blocks SIGTERM must not pass that on to its recorder.
    struct sigaction ignore {
    }, previous{};
    // Ignoring and blocking SIGTERM around launch alone is enough: a signal's ignored state and
    // the signal mask carry over fork and exec, so the child has to reset them itself.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGTERM, &ignore, &previous);
    sigset_t block, oldMask;
    sigemptyset(&block);
    sigaddset(&block, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &block, &oldMask);

    SocketPair pair;
    auto process =
        RecorderProcess::launch(std::filesystem::path(VANTELO_BINARY_DIR) / "fake_recorder", ::getpid(), pair.fds[1]);
    ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    ::sigaction(SIGTERM, &previous, nullptr);

    ASSERT_TRUE(process.running());
    process.terminate();
    bool ended = false;
    // Polls for up to 400 × 5 ms, about two seconds, before deciding the recorder did not end.
    for (int i = 0; i < 400 && !ended; ++i) {
        ended = !process.running();
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(ended);
}

TEST(RecorderProcess, MissingExecutableThrows) {
    SocketPair pair;
    // A missing executable is reported as a thrown Failure, not as a process that is not running.
    EXPECT_THROW(RecorderProcess::launch("/nonexistent/vantelo", ::getpid(), pair.fds[1]), Failure);
}

}  // namespace
}  // namespace vantelo
