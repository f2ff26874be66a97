// Stands in for the recorder: sends a datagram that is not a reading, then
// VANTELO_FAKE_READINGS readings (default 3) dated 2 s apart ending now, then waits
// for its parent to go away. With VANTELO_FAKE_EXIT set it ends at once instead.
// It leaves through _Exit: the leak checker of a sanitized build would otherwise run at exit in a
// helper process that outlives us whenever the test terminates us at that moment.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "record/ReadingJson.h"

int main(int argc, char** argv) {
    if (argc != 3 || std::string(argv[1]) != "--sampler") std::_Exit(2);
    const pid_t parent = std::atoi(argv[2]);
    if (std::getenv("VANTELO_FAKE_EXIT")) std::_Exit(0);
    int count = 3;
    if (const char* text = std::getenv("VANTELO_FAKE_READINGS")) count = std::atoi(text);

    ::send(STDOUT_FILENO, "not a reading", 13, 0);
    const vantelo::Uuid session = vantelo::Uuid::random();
    const vantelo::Date now = vantelo::Date::now();
    for (int i = count - 1; i >= 0; --i) {
        vantelo::Reading reading;
        reading.date = now + -2.0 * i;
        reading.session = session;
        reading.cpu = i;
        auto json = vantelo::encodeReading(reading);
        ::send(STDOUT_FILENO, json->data(), json->size(), 0);
    }
    for (int i = 0; i < 1200 && ::getppid() == parent; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::_Exit(0);
}
