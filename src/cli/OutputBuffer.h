#pragma once

#include <array>
#include <streambuf>

namespace vantelo::cli {

// Standard output for the commands: a buffer over a descriptor that keeps the errno of the first
// write that failed, which an ostream forgets, so the failure is named the same way whenever it
// happens (a full disk during a long answer as at its last flush).
class OutputBuffer : public std::streambuf {
public:
    explicit OutputBuffer(int fd) : fd_(fd) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
    ~OutputBuffer() override { sync(); }
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    // The errno of the first failed write; 0 while every write succeeded.
    int error() const { return error_; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    bool drain();

    int fd_;
    int error_ = 0;
    std::array<char, 64 * 1024> buffer_;
};

}  // namespace vantelo::cli
