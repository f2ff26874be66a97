/*
 * Writes a closed hour as a run of zstd frames, each holding whole lines up to about
 * compressedFrameTarget bytes of text, followed by a seek table in zstd's seekable format, and
 * reads such files back. The writer gathers lines in text_, compresses and writes a frame once the
 * next line would overflow the target, and records each frame's two sizes in frames_ until
 * finish() appends the table. The reader either walks frames front to back through a sliding
 * buffer (nextFrame with fill), stepping over skippable frames and damaged ones, or finds frames
 * through seekTable() and reads one with readFrame(). Both paths end in decompress(), which checks
 * a frame's stated size against the cap and the expected size before decompressing, and keeps
 * every problem as words.
 */
#include "record/CompressedHour.h"

#include <unistd.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/RegularFile.h"
#include "record/JournalNames.h"

namespace vantelo {

namespace {

// zstd's seekable format: a skippable frame of this magic holding one entry per frame (compressed
// size, decompressed size, and a checksum when the descriptor's top bit is set), then a footer of
// the frame count, the descriptor and the seekable magic.
constexpr std::uint32_t skippableMagic = 0x184D2A5E;
// A magic whose upper 28 bits match skippableFirst is one of the 16 skippable-frame magics,
// whatever its low nibble.
constexpr std::uint32_t skippableMask = 0xFFFFFFF0;
constexpr std::uint32_t skippableFirst = 0x184D2A50;
constexpr std::uint32_t seekableMagic = 0x8F92EAB1;
constexpr std::size_t footerBytes = 9;
constexpr std::size_t skippableHeaderBytes = 8;
// Caps the frame count a footer may claim, bounding the table read into memory to 12 MiB even with
// 12-byte entries.
constexpr std::uint32_t maxFrames = 1u << 20;
constexpr std::size_t readPiece = 256 * 1024;

void putLittle32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint32_t little32(const char* bytes) {
    std::uint32_t value = 0;
    // Builds the value from the highest byte down, so bytes 5E 2A 4D 18 give 0x184D2A5E.
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

std::string zstdWords(std::size_t code) { return ZSTD_getErrorName(code); }

// Reads exactly bytes.size() bytes at `offset`; the errno, EIO for a file that ended early, or 0.
int preadAll(int fd, char* bytes, std::size_t count, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = ::pread(fd, bytes + done, count - done, static_cast<off_t>(offset + done));
        // An interrupted read is simply retried at the same position.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        // pread returning 0 means the file ended before `count` bytes arrived.
        if (n == 0) return EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace

CompressedHourWriter::CompressedHourWriter(int fd, int level) : fd_(fd), context_(ZSTD_createCCtx()) {
    // Without a context the writer still accepts lines; flush() reports the missing context as out
    // of memory.
    if (!context_) return;
    ZSTD_CCtx_setParameter(context_, ZSTD_c_compressionLevel, level);
    // Each frame carries its own checksum, which is why finish() writes a table without checksums.
    ZSTD_CCtx_setParameter(context_, ZSTD_c_checksumFlag, 1);
    // The stated content size is what the reader checks against its cap and the seek table before
    // decompressing.
    ZSTD_CCtx_setParameter(context_, ZSTD_c_contentSizeFlag, 1);
    // A line is appended even when it alone passes the target, as long as text_ was empty, so the
    // buffer can reach target plus one line and its line feed.
    text_.reserve(compressedFrameTarget + journalLineMaxBytes + 1);
}

CompressedHourWriter::~CompressedHourWriter() { ZSTD_freeCCtx(context_); }

std::optional<std::string> CompressedHourWriter::add(std::string_view line) {
    // With a target of 196608, text_ at 196000 and a 700-byte line: 196000 + 701 > 196608, so the
    // frame is written first and the line starts the next one.
    if (!text_.empty() && text_.size() + line.size() + 1 > compressedFrameTarget) {
        if (auto failure = flush()) return failure;
    }
    text_.append(line).push_back('\n');
    return std::nullopt;
}

std::optional<std::string> CompressedHourWriter::flush() {
    if (text_.empty()) return std::nullopt;
    if (!context_) return "cannot compress: out of memory";
    // ZSTD_compressBound is the worst-case output size, so compression never runs out of room.
    compressed_.resize(ZSTD_compressBound(text_.size()));
    const std::size_t size =
        ZSTD_compress2(context_, compressed_.data(), compressed_.size(), text_.data(), text_.size());
    if (ZSTD_isError(size)) return "cannot compress: " + zstdWords(size);
    // On a failed write the frame is not recorded and text_ is kept.
    if (int error = writeAll(fd_, std::string_view(compressed_.data(), size))) return std::strerror(error);
    frames_.emplace_back(static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(text_.size()));
    text_.clear();
    return std::nullopt;
}

std::optional<std::string> CompressedHourWriter::finish() {
    if (auto failure = flush()) return failure;
    std::string table;
    const auto entries = static_cast<std::uint32_t>(frames_.size());
    putLittle32(table, skippableMagic);
    // The skippable frame's size counts what follows its 8-byte header: 8 bytes per entry plus the
    // 9-byte footer, so 3 frames give 33.
    putLittle32(table, entries * 8 + static_cast<std::uint32_t>(footerBytes));
    for (const auto& [compressed, text] : frames_) {
        putLittle32(table, compressed);
        putLittle32(table, text);
    }
    putLittle32(table, entries);
    table.push_back('\0');  // no checksums in the table: every frame carries its own
    putLittle32(table, seekableMagic);
    if (int error = writeAll(fd_, table)) return std::strerror(error);
    return std::nullopt;
}

CompressedHourReader::CompressedHourReader(UniqueFd fd, std::uint64_t size)
    : fd_(std::move(fd)), size_(size), context_(ZSTD_createDCtx()) {}

CompressedHourReader::~CompressedHourReader() { ZSTD_freeDCtx(context_); }

bool CompressedHourReader::fill(std::size_t wanted) {
    // Keeps the bytes from offset_ on, and reads until `wanted` of them are there or the file ends.
    const std::size_t keep = static_cast<std::size_t>(offset_ - bufferOffset_);
    // The min covers an offset_ moved past the buffered bytes, as when a skippable frame is
    // stepped over.
    if (keep > 0) buffer_.erase(0, std::min(keep, buffer_.size()));
    bufferOffset_ = offset_;
    while (buffer_.size() < wanted && bufferOffset_ + buffer_.size() < size_) {
        const std::size_t before = buffer_.size();
        // Reads at least readPiece, never past the end of the file: wanting 8 bytes with 1 MiB
        // left reads 256 KiB.
        const std::size_t want = static_cast<std::size_t>(
            std::min<std::uint64_t>(std::max(wanted - before, readPiece), size_ - bufferOffset_ - before));
        buffer_.resize(before + want);
        if (int error = preadAll(fd_.get(), buffer_.data() + before, want, bufferOffset_ + before)) {
            buffer_.resize(before);
            problems_.push_back(std::strerror(error));
            return false;
        }
    }
    // False only when the file ended or a read failed short of `wanted`.
    return buffer_.size() >= wanted;
}

bool CompressedHourReader::decompress(std::string_view frame, std::uint64_t offset, std::string& text,
                                      std::uint64_t expected) {
    auto damaged = [&](const std::string& why) {
        problems_.push_back("damaged frame at byte " + std::to_string(offset) + " skipped (" + why + ")");
        return false;
    };
    const unsigned long long content = ZSTD_getFrameContentSize(frame.data(), frame.size());
    if (content == ZSTD_CONTENTSIZE_ERROR) return damaged("no frame header");
    // Frames without a stated size are not ours, and their size cannot be capped before they are
    // decompressed.
    if (content == ZSTD_CONTENTSIZE_UNKNOWN) return damaged("no content size");
    // This cap also bounds the allocation made below from the header's claim.
    if (content > compressedFrameMaxBytes) return damaged("larger than " + capText(compressedFrameMaxBytes));
    if (expected != content) return damaged("not the size the seek table gives");
    if (!context_) return damaged("out of memory");
    text.resize(static_cast<std::size_t>(content));
    const std::size_t got = ZSTD_decompressDCtx(context_, text.data(), text.size(), frame.data(), frame.size());
    if (ZSTD_isError(got)) return damaged(zstdWords(got));
    if (got != content) return damaged("shorter than its header says");
    // Summed here and checked by nextFrame before each further frame.
    textTotal_ += content;
    return true;
}

bool CompressedHourReader::nextFrame(std::string& text) {
    while (offset_ < size_) {
        if (textTotal_ > journalFileMaxBytes) {
            problems_.push_back("larger than " + capText(journalFileMaxBytes) + " decompressed");
            offset_ = size_;
            return false;
        }
        if (!fill(skippableHeaderBytes)) {
            problems_.push_back("cut short at byte " + std::to_string(offset_));
            offset_ = size_;
            return false;
        }
        const std::uint32_t magic = little32(buffer_.data());
        if ((magic & skippableMask) == skippableFirst) {
            // The seek table, itself a skippable frame, is stepped over this way by its size
            // field.
            offset_ += skippableHeaderBytes + little32(buffer_.data() + 4);
            continue;
        }
        // Where the frame ends is read from its block headers, so it must be here whole.
        std::size_t frameBytes = 0;
        // The compressed size of the largest frame a reader accepts, plus room for frame and block
        // headers.
        const std::size_t largest = ZSTD_compressBound(compressedFrameMaxBytes) + 64;
        std::size_t wanted = std::min<std::size_t>(readPiece, static_cast<std::size_t>(size_ - offset_));
        while (true) {
            // A short fill is not checked here: too few bytes shows up as srcSize_wrong below.
            fill(wanted);
            frameBytes = ZSTD_findFrameCompressedSize(buffer_.data(), buffer_.size());
            if (!ZSTD_isError(frameBytes)) break;
            // More bytes are read only while the file has them and the buffer is still below the
            // largest acceptable frame.
            const bool more = bufferOffset_ + buffer_.size() < size_ && buffer_.size() < largest;
            if (ZSTD_getErrorCode(frameBytes) != ZSTD_error_srcSize_wrong || !more) {
                problems_.push_back("damaged at byte " + std::to_string(offset_) + " (" + zstdWords(frameBytes) +
                                    "); the rest of the file skipped");
                offset_ = size_;
                return false;
            }
            // Each retry widens the buffer by another readPiece.
            wanted = buffer_.size() + readPiece;
        }
        const std::uint64_t at = offset_;
        offset_ += frameBytes;
        // Passed as the expected size, the header's own claim matches itself; the size cap still
        // applies in decompress.
        const unsigned long long content = ZSTD_getFrameContentSize(buffer_.data(), frameBytes);
        // offset_ has already moved past a damaged frame, so the loop goes on with the next one.
        if (decompress(std::string_view(buffer_.data(), frameBytes), at, text, content)) return true;
    }
    return false;
}

std::optional<std::vector<CompressedFrame>> CompressedHourReader::seekTable() {
    // The smallest table, with no entries, is 8 + 9 = 17 bytes.
    if (size_ < skippableHeaderBytes + footerBytes) return std::nullopt;
    char footer[footerBytes];
    if (preadAll(fd_.get(), footer, footerBytes, size_ - footerBytes) != 0) return std::nullopt;
    const std::uint32_t count = little32(footer);
    const auto descriptor = static_cast<unsigned char>(footer[4]);
    // Descriptor bits 2 to 6 must be zero; the top bit says whether entries carry a 4-byte
    // checksum.
    if (little32(footer + 5) != seekableMagic || count > maxFrames || (descriptor & 0x7C) != 0) return std::nullopt;
    const std::size_t entryBytes = (descriptor & 0x80) ? 12 : 8;
    const std::uint64_t tableBytes = skippableHeaderBytes + count * entryBytes + footerBytes;
    if (tableBytes > size_) return std::nullopt;
    std::string table(static_cast<std::size_t>(tableBytes - footerBytes), '\0');
    if (preadAll(fd_.get(), table.data(), table.size(), size_ - tableBytes) != 0) return std::nullopt;
    // The size field must cover exactly the entries and footer, as finish() writes it.
    if (little32(table.data()) != skippableMagic || little32(table.data() + 4) != tableBytes - skippableHeaderBytes)
        return std::nullopt;
    std::vector<CompressedFrame> frames;
    frames.reserve(count);
    std::uint64_t offset = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const char* entry = table.data() + skippableHeaderBytes + i * entryBytes;
        // Frames are taken as packed from the start of the file, so each offset is the sum of the
        // sizes before it.
        CompressedFrame frame{offset, little32(entry), little32(entry + 4)};
        if (frame.textBytes > compressedFrameMaxBytes) return std::nullopt;
        offset += frame.compressedBytes;
        frames.push_back(frame);
    }
    // Frames must end where the table starts: frames of 100 and 200 bytes with a 33-byte table
    // need a 333-byte file.
    if (offset != size_ - tableBytes) return std::nullopt;
    return frames;
}

bool CompressedHourReader::readFrame(const CompressedFrame& frame, std::string& text) {
    std::string bytes(frame.compressedBytes, '\0');
    if (int error = preadAll(fd_.get(), bytes.data(), bytes.size(), frame.offset)) {
        problems_.push_back(std::strerror(error));
        return false;
    }
    // The table's text size is the expected size, so a frame that disagrees with the table is
    // rejected.
    return decompress(bytes, frame.offset, text, frame.textBytes);
}

}  // namespace vantelo
