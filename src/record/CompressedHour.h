#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/UniqueFd.h"

struct ZSTD_CCtx_s;
struct ZSTD_DCtx_s;

namespace vantelo {

// A closed hour on disk: zstd frames of whole lines, each small enough that the newest Readings of
// the hour are reached by decompressing the last frames alone, then a seek table in zstd's seekable
// format (a skippable frame, which zstdcat steps over) giving every frame's compressed and
// decompressed size. Each frame carries its content size and checksum, so a damaged frame is found
// before any of its lines is used, and the frames after it are still read.

// Lines go into frames of about this much text: a tenth of a busy hour, which compresses within a
// few percent of the hour as one frame.
inline constexpr std::size_t compressedFrameTarget = 192 * 1024;
// The largest frame a reader takes, far beyond what the writer makes: a larger one is damage or a
// planted file, and is never decompressed.
inline constexpr std::size_t compressedFrameMaxBytes = 8 * 1024 * 1024;
// Compressing an hour runs once an hour on the journal thread; this level costs a few tens of
// milliseconds for it.
inline constexpr int compressedHourLevel = 9;

class CompressedHourWriter {
public:
    // Writes to `fd`, an empty file opened for writing, which stays the caller's.
    explicit CompressedHourWriter(int fd, int level = compressedHourLevel);
    ~CompressedHourWriter();
    CompressedHourWriter(const CompressedHourWriter&) = delete;
    CompressedHourWriter& operator=(const CompressedHourWriter&) = delete;

    // Adds one line, given without its line feed. The failure as words, else nothing.
    std::optional<std::string> add(std::string_view line);
    // Writes the last frame and the seek table.
    std::optional<std::string> finish();

private:
    std::optional<std::string> flush();

    int fd_;
    ZSTD_CCtx_s* context_;
    std::string text_;
    std::string compressed_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> frames_;  // compressed, decompressed sizes
};

// Where one frame lies, from the seek table.
struct CompressedFrame {
    std::uint64_t offset = 0;
    std::uint32_t compressedBytes = 0;
    std::uint32_t textBytes = 0;
};

// Reads the frames of an open compressed hour file, front to back or by the seek table. Every
// problem found is kept as words; a damaged frame whose end can still be found is skipped.
class CompressedHourReader {
public:
    CompressedHourReader(UniqueFd fd, std::uint64_t size);
    ~CompressedHourReader();
    CompressedHourReader(const CompressedHourReader&) = delete;
    CompressedHourReader& operator=(const CompressedHourReader&) = delete;

    // The text of the next frame that decompresses whole; false at the end of the file or where
    // its frames can no longer be followed.
    bool nextFrame(std::string& text);

    // Every frame in file order, from the seek table; nothing when the file has no table that
    // agrees with its size (a file not written whole, or not ours).
    std::optional<std::vector<CompressedFrame>> seekTable();
    // One frame's text; false, with the problem kept, when it does not decompress to what the
    // table says.
    bool readFrame(const CompressedFrame& frame, std::string& text);

    const std::vector<std::string>& problems() const { return problems_; }

private:
    bool fill(std::size_t wanted);
    bool decompress(std::string_view frame, std::uint64_t offset, std::string& text, std::uint64_t expected);

    UniqueFd fd_;
    std::uint64_t size_;
    ZSTD_DCtx_s* context_;
    std::string buffer_;  // compressed bytes from bufferOffset_ on
    std::uint64_t bufferOffset_ = 0;
    std::uint64_t offset_ = 0;     // where the next frame starts
    std::uint64_t textTotal_ = 0;  // decompressed so far
    std::vector<std::string> problems_;
};

}  // namespace vantelo
