#include "record/JournalHour.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <optional>
#include <string_view>

#include "base/RegularFile.h"
#include "record/CompressedHour.h"
#include "record/JournalNames.h"

namespace vantelo {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t pieceBytes = 1024 * 1024;
constexpr std::size_t tailBlock = 64 * 1024;
// An hour holds 1800 lines; a file with this many is damage or planted, and is read no further.
constexpr std::size_t maxIndexedLines = 1u << 18;
constexpr Date earliest{-std::numeric_limits<double>::infinity()};

std::string cannotRead(const fs::path& file, const std::string& reason) {
    return "cannot read " + file.string() + ": " + reason;
}

// The file of one form, or nothing when there is none; any other failure becomes a problem.
std::optional<RegularFile> openForm(const fs::path& file, int flags, std::vector<std::string>& problems) {
    RegularFile opened = openRegularFile(file.c_str(), O_RDONLY | flags);
    if (!opened) {
        // Missing is no problem: most hours have one form only. A link to nowhere is.
        struct stat entry {};
        if (opened.error != ENOENT || ::lstat(file.c_str(), &entry) == 0)
            problems.push_back(cannotRead(file, opened.error == ELOOP ? "it is a symbolic link" : opened.reason));
        return std::nullopt;
    }
    if (opened.size > journalFileMaxBytes) {
        problems.push_back(cannotRead(file, "larger than " + capText(journalFileMaxBytes)));
        return std::nullopt;
    }
    return opened;
}

// Walks the whole lines of `text`, calling `line` with each (without its line feed, never empty,
// never longer than a line may be). A last piece without a line feed is handed back.
template <typename Line>
std::string_view forEachLine(std::string_view text, Line line) {
    while (true) {
        const std::size_t newline = text.find('\n');
        if (newline == std::string_view::npos) return text;
        if (newline > 0 && newline <= journalLineMaxBytes) line(text.substr(0, newline));
        text.remove_prefix(newline + 1);
    }
}

// What a tail keeps of lines offered newest first.
class TailCollector {
public:
    explicit TailCollector(const TailRequest& request) : request_(request) {}

    // False once no older line is wanted.
    bool offer(std::string_view text) {
        if (done_ || text.empty() || text.size() > journalLineMaxBytes) return !done_;
        auto date = lineDate(text);
        if (!date) return true;
        if (request_.until < *date) return true;
        if (*date < request_.from) return !(done_ = true);
        newestFirst_.push_back({std::string(text), *date});
        done_ = newestFirst_.size() >= request_.maxLines;
        return !done_;
    }
    bool done() const { return done_; }
    std::vector<OwnedLine> take() {
        std::reverse(newestFirst_.begin(), newestFirst_.end());
        return std::move(newestFirst_);
    }

private:
    const TailRequest& request_;
    std::vector<OwnedLine> newestFirst_;
    bool done_ = false;
};

}  // namespace

// One form of an hour, read forward a block at a time or from its end.
class JournalHourFile {
public:
    virtual ~JournalHourFile() = default;
    virtual bool next(std::vector<DatedLine>& lines) = 0;
    virtual std::vector<OwnedLine> tail(const TailRequest& request) = 0;
    virtual std::vector<std::string> problems() const = 0;
};

namespace {

// A plain hour, which the recorder may still be appending to: read up to the size it had when
// opened. Its lines are dated in a first pass that keeps only where each line lies, and then read
// in date order, which is file order unless the clock was set back within the hour.
class PlainHourFile : public JournalHourFile {
public:
    PlainHourFile(fs::path path, RegularFile file) : path_(std::move(path)), file_(std::move(file)) {}

    bool next(std::vector<DatedLine>& lines) override {
        lines.clear();
        if (!indexed_) index();
        while (at_ < index_.size() && lines.empty()) {
            // A window of lines that follow each other in the file, read at once.
            std::size_t last = at_;
            const std::uint64_t begin = index_[at_].offset;
            std::uint64_t end = begin + index_[at_].length;
            while (last + 1 < index_.size()) {
                const Entry& entry = index_[last + 1];
                if (entry.offset < end || entry.offset + entry.length - begin > pieceBytes) break;
                end = entry.offset + entry.length;
                ++last;
            }
            window_.resize(static_cast<std::size_t>(end - begin));
            const std::size_t got = readAt(window_.data(), window_.size(), begin);
            for (std::size_t i = at_; i <= last; ++i) {
                const Entry& entry = index_[i];
                if (entry.offset + entry.length - begin > got) break;  // cut short since it was dated
                lines.push_back({std::string_view(window_.data() + (entry.offset - begin), entry.length), entry.date});
            }
            at_ = last + 1;
        }
        return !lines.empty();
    }

    std::vector<OwnedLine> tail(const TailRequest& request) override {
        TailCollector collector(request);
        std::uint64_t position = file_.size;
        std::size_t examined = 0;
        std::string block, pending;  // pending: the end of a line whose start is not read yet
        bool skipping = false;       // inside a line longer than any Reading
        while (position > 0 && examined < request.budgetBytes && !collector.done()) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(tailBlock, position));
            position -= n;
            examined += n;
            block.resize(n);
            if (readAt(block.data(), n, position) != n) break;
            std::size_t end = n;
            while (!collector.done()) {
                const void* found = ::memrchr(block.data(), '\n', end);
                if (!found) {
                    if (!skipping) pending.insert(0, block, 0, end);
                    if (pending.size() > journalLineMaxBytes) {
                        pending.clear();
                        skipping = true;
                    }
                    break;
                }
                const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - block.data());
                if (!skipping) collector.offer(block.substr(at + 1, end - at - 1) + pending);
                skipping = false;
                pending.clear();
                end = at;
            }
        }
        if (position == 0 && !skipping && examined <= request.budgetBytes) collector.offer(pending);
        return collector.take();
    }

    std::vector<std::string> problems() const override { return problems_; }

private:
    struct Entry {
        Date date;
        std::uint64_t offset;
        std::uint32_t length;
    };

    std::size_t readAt(char* bytes, std::size_t count, std::uint64_t offset) {
        std::size_t done = 0;
        while (done < count) {
            const ssize_t n = ::pread(file_.fd.get(), bytes + done, count - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) problems_.push_back(cannotRead(path_, std::strerror(errno)));
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        return done;
    }

    void index() {
        indexed_ = true;
        Date previous = earliest;
        bool ordered = true;
        auto add = [&](std::string_view text, std::uint64_t offset) {
            if (text.empty()) return;
            if (index_.size() >= maxIndexedLines) {
                if (index_.size() == maxIndexedLines)
                    problems_.push_back(
                        cannotRead(path_, "more than " + std::to_string(maxIndexedLines) + " lines; the rest skipped"));
                return;
            }
            const Date date = lineDate(text).value_or(previous);
            ordered = ordered && !(date < previous);
            previous = date;
            index_.push_back({date, offset, static_cast<std::uint32_t>(text.size())});
        };
        std::string piece(pieceBytes, '\0');
        std::string carry;  // the start of a line cut by the end of a piece
        std::uint64_t carryOffset = 0;
        bool skipping = false;
        for (std::uint64_t position = 0; position < file_.size;) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(pieceBytes, file_.size - position));
            const std::size_t got = readAt(piece.data(), want, position);
            if (got == 0) break;
            std::string_view rest(piece.data(), got);
            std::uint64_t restOffset = position;
            position += got;
            while (!rest.empty()) {
                const std::size_t newline = rest.find('\n');
                if (newline == std::string_view::npos) {
                    if (!skipping) {
                        if (carry.empty()) carryOffset = restOffset;
                        carry.append(rest);
                        if (carry.size() > journalLineMaxBytes) {
                            carry.clear();
                            skipping = true;
                        }
                    }
                    break;
                }
                const std::string_view head = rest.substr(0, newline);
                if (skipping) {
                    skipping = false;
                } else if (!carry.empty()) {
                    if (carry.size() + newline <= journalLineMaxBytes) add(carry.append(head), carryOffset);
                    carry.clear();
                } else if (newline <= journalLineMaxBytes) {
                    add(head, restOffset);
                }
                rest.remove_prefix(newline + 1);
                restOffset += newline + 1;
            }
        }
        // The last line may lack its line feed: the recorder may be writing it.
        if (!skipping && !carry.empty()) add(carry, carryOffset);
        if (index_.size() > maxIndexedLines) index_.resize(maxIndexedLines);
        if (!ordered)
            std::stable_sort(index_.begin(), index_.end(),
                             [](const Entry& a, const Entry& b) { return a.date < b.date; });
    }

    fs::path path_;
    RegularFile file_;
    std::vector<std::string> problems_;
    std::vector<Entry> index_;
    bool indexed_ = false;
    std::size_t at_ = 0;
    std::string window_;
};

// A compressed hour, written in date order when its hour closed: read a frame at a time.
class CompressedHourFile : public JournalHourFile {
public:
    CompressedHourFile(fs::path path, RegularFile file)
        : path_(std::move(path)), reader_(std::move(file.fd), file.size) {}

    bool next(std::vector<DatedLine>& lines) override {
        lines.clear();
        while (lines.empty()) {
            if (!reader_.nextFrame(text_)) {
                // A file not written by us may end without a line feed.
                if (carry_.empty()) return false;
                text_ = std::exchange(carry_, {}) + '\n';
            } else if (!carry_.empty()) {
                // Frames of other writers may cut a line; ours never do.
                text_.insert(0, carry_);
                carry_.clear();
            }
            std::string_view rest = forEachLine(text_, [&](std::string_view line) {
                previous_ = lineDate(line).value_or(previous_);
                lines.push_back({line, previous_});
            });
            if (rest.size() <= journalLineMaxBytes) carry_.assign(rest);
        }
        return true;
    }

    std::vector<OwnedLine> tail(const TailRequest& request) override {
        TailCollector collector(request);
        auto table = reader_.seekTable();
        if (!table) return tailWithoutTable(request);
        std::size_t examined = 0;
        for (auto frame = table->rbegin(); frame != table->rend() && !collector.done(); ++frame) {
            if (examined >= request.budgetBytes) break;
            examined += frame->textBytes;
            if (!reader_.readFrame(*frame, text_)) continue;
            // Our frames hold whole lines: walk them from the last.
            std::vector<std::string_view> lines;
            forEachLine(text_, [&](std::string_view line) { lines.push_back(line); });
            for (auto line = lines.rbegin(); line != lines.rend() && collector.offer(*line); ++line) {
            }
        }
        return collector.take();
    }

    std::vector<std::string> problems() const override {
        std::vector<std::string> all;
        for (const auto& problem : reader_.problems()) all.push_back(cannotRead(path_, problem));
        return all;
    }

private:
    // A file without a whole seek table is read from the front, keeping the newest lines.
    std::vector<OwnedLine> tailWithoutTable(const TailRequest& request) {
        std::deque<OwnedLine> kept;
        std::vector<DatedLine> lines;
        while (next(lines)) {
            for (const auto& line : lines) {
                if (line.date < request.from || request.until < line.date || !lineDate(line.text)) continue;
                kept.push_back({std::string(line.text), line.date});
                if (kept.size() > request.maxLines) kept.pop_front();
            }
        }
        std::stable_sort(kept.begin(), kept.end(),
                         [](const OwnedLine& a, const OwnedLine& b) { return a.date < b.date; });
        return {std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end())};
    }

    fs::path path_;
    CompressedHourReader reader_;
    std::string text_, carry_;
    Date previous_ = earliest;
};

struct HourFiles {
    std::unique_ptr<JournalHourFile> compressed, plain;
    std::vector<std::string> problems;
};

HourFiles openHour(const fs::path& directory, std::int64_t hour, int flags) {
    HourFiles files;
    const fs::path compressedPath = directory / journalFileName(hour, JournalForm::compressed);
    const fs::path plainPath = directory / journalFileName(hour, JournalForm::plain);
    auto compressed = openForm(compressedPath, flags, files.problems);
    auto plain = openForm(plainPath, flags, files.problems);
    // The recorder renames the compressed file into place before it removes the plain one: a
    // plain file gone since the first look means the compressed one is there now.
    if (!compressed && !plain && files.problems.empty()) compressed = openForm(compressedPath, flags, files.problems);
    if (compressed) files.compressed = std::make_unique<CompressedHourFile>(compressedPath, std::move(*compressed));
    if (plain) files.plain = std::make_unique<PlainHourFile>(plainPath, std::move(*plain));
    return files;
}

bool sameLine(const DatedLine& a, const DatedLine& b) { return a.date == b.date && a.text == b.text; }

}  // namespace

JournalHour::JournalHour(const fs::path& directory, std::int64_t hour, int flags) {
    HourFiles files = openHour(directory, hour, flags);
    compressed_ = std::move(files.compressed);
    plain_ = std::move(files.plain);
    openProblems_ = std::move(files.problems);
    compressedDone_ = !compressed_;
    plainDone_ = !plain_;
}

JournalHour::~JournalHour() = default;

bool JournalHour::next(std::vector<DatedLine>& lines) {
    lines.clear();
    auto refill = [](JournalHourFile* file, std::vector<DatedLine>& block, std::size_t& at, bool& done) {
        while (!done && at >= block.size()) {
            at = 0;
            done = !file->next(block);
        }
    };
    while (true) {
        refill(compressed_.get(), compressedLines_, compressedAt_, compressedDone_);
        refill(plain_.get(), plainLines_, plainAt_, plainDone_);
        if (compressedDone_ && plainDone_) return !lines.empty();
        // Merge until either block runs out: its views end with it.
        while (compressedAt_ < compressedLines_.size() || plainAt_ < plainLines_.size()) {
            const bool haveCompressed = !compressedDone_ && compressedAt_ < compressedLines_.size();
            const bool havePlain = !plainDone_ && plainAt_ < plainLines_.size();
            if (haveCompressed && havePlain) {
                const DatedLine& a = compressedLines_[compressedAt_];
                const DatedLine& b = plainLines_[plainAt_];
                if (sameLine(a, b)) {
                    ++plainAt_;  // left behind by a compression that did not finish
                    continue;
                }
                if (b.date < a.date) {
                    lines.push_back(b);
                    ++plainAt_;
                } else {
                    lines.push_back(a);
                    ++compressedAt_;
                }
                continue;
            }
            if (haveCompressed && plainDone_) {
                lines.push_back(compressedLines_[compressedAt_++]);
            } else if (havePlain && compressedDone_) {
                lines.push_back(plainLines_[plainAt_++]);
            } else {
                break;  // one block ran out while the other file has more
            }
        }
        if (!lines.empty()) return true;
    }
}

std::vector<std::string> JournalHour::problems() const {
    std::vector<std::string> all = openProblems_;
    for (const auto* file : {compressed_.get(), plain_.get()}) {
        if (!file) continue;
        auto more = file->problems();
        all.insert(all.end(), more.begin(), more.end());
    }
    return all;
}

std::vector<OwnedLine> journalHourTail(const fs::path& directory, std::int64_t hour, const TailRequest& request,
                                       std::vector<std::string>* problems) {
    HourFiles files = openHour(directory, hour, 0);
    std::vector<OwnedLine> compressed, plain;
    if (request.maxLines > 0) {
        if (files.compressed) compressed = files.compressed->tail(request);
        if (files.plain) plain = files.plain->tail(request);
    }
    if (problems) {
        problems->insert(problems->end(), files.problems.begin(), files.problems.end());
        for (const auto* file : {files.compressed.get(), files.plain.get()}) {
            if (!file) continue;
            auto more = file->problems();
            problems->insert(problems->end(), more.begin(), more.end());
        }
    }
    if (plain.empty()) return compressed;
    if (compressed.empty()) return plain;
    std::vector<OwnedLine> merged;
    merged.reserve(compressed.size() + plain.size());
    std::size_t a = 0, b = 0;
    while (a < compressed.size() || b < plain.size()) {
        if (b == plain.size() || (a < compressed.size() && !(plain[b].date < compressed[a].date))) {
            if (b < plain.size() && plain[b] == compressed[a]) ++b;
            merged.push_back(std::move(compressed[a++]));
        } else {
            merged.push_back(std::move(plain[b++]));
        }
    }
    if (merged.size() > request.maxLines)
        merged.erase(merged.begin(), merged.end() - static_cast<long>(request.maxLines));
    return merged;
}

std::vector<std::int64_t> journalHours(const fs::path& directory, std::int64_t first, std::int64_t last,
                                       std::error_code& ec) {
    std::vector<std::int64_t> hours;
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        auto name = parseJournalName(it->path().filename().string());
        if (name && name->form != JournalForm::partial && name->hour >= first && name->hour <= last)
            hours.push_back(name->hour);
    }
    std::sort(hours.begin(), hours.end());
    hours.erase(std::unique(hours.begin(), hours.end()), hours.end());
    return hours;
}

}  // namespace vantelo
