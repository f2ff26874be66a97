#include "cli/OutputBuffer.h"

#include <unistd.h>

#include <cerrno>

namespace vantelo::cli {

bool OutputBuffer::drain() {
    const char* at = pbase();
    while (at < pptr() && error_ == 0) {
        const ssize_t written = ::write(fd_, at, static_cast<std::size_t>(pptr() - at));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            error_ = written < 0 ? errno : ENOSPC;
            break;
        }
        at += written;
    }
    // After a failure nothing more is written: what follows would only be a torn remainder.
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return error_ == 0;
}

OutputBuffer::int_type OutputBuffer::overflow(int_type c) {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int OutputBuffer::sync() { return drain() ? 0 : -1; }

}  // namespace vantelo::cli
