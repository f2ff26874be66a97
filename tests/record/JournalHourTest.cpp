// Reading an hour of the journal in either form, or both at once.
#include <gtest/gtest.h>

#include <fstream>

#include "base/RegularFile.h"
#include "record/JournalSamples.h"
#include "support/TempDir.h"

namespace vantelo {
namespace {

namespace fs = std::filesystem;
using test::sampleHour;

// Picks lines by index in the order given, so a case can state both which sample lines a file
// holds and their order inside it.
std::vector<std::string> pick(const std::vector<std::string>& lines, std::initializer_list<int> indexes) {
    std::vector<std::string> picked;
    for (int i : indexes) picked.push_back(lines[static_cast<std::size_t>(i)]);
    return picked;
}

// readHour merges an hour's compressed and plain files, keeps a line found in both only once, and
// orders Readings by date. A line that is no Reading keeps its place among its neighbours. Blank
// lines are dropped, and an unfinished last line is still returned.
TEST(JournalHour, BothFormsReadAsOneHourInDateOrderEachLineOnce) {
    const auto l = test::sampleLines(6);
    struct Case {
        const char* name;
        std::optional<std::vector<std::string>> compressed;
        std::optional<std::string> plain;
        std::vector<std::string> read;
    };
    const Case cases[] = {
        {"plain only", std::nullopt, test::joined(l), l},
        {"compressed only", l, std::nullopt, l},
        {"a compression killed after its rename", l, test::joined(l), l},
        {"the clock set back into a closed hour", pick(l, {0, 2, 4}), test::joined(pick(l, {1, 3, 5})), l},
        {"the clock set back within the hour", std::nullopt, test::joined(pick(l, {3, 4, 5, 0, 1, 2})), l},
        {"both forms, one out of order", pick(l, {0, 5}), test::joined(pick(l, {3, 4, 1, 2})), l},
        {"lines that are no Reading keep their place",
         std::nullopt,
         l[0] + "\nnot a reading\n" + l[2] + "\n" + l[1] + "\n",
         {l[0], "not a reading", l[1], l[2]}},
        {"empty lines, and a last line still being written",
         std::nullopt,
         l[0] + "\n\n\n" + l[1] + "\n{\"date\":",
         {l[0], l[1], "{\"date\":"}},
        {"an empty hour", std::vector<std::string>{}, "", {}},
    };
    // An absent optional writes no file at all. That differs from the empty-hour case, where both
    // files exist and are empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        if (c.compressed)
            test::writeCompressed(dir / journalFileName(sampleHour, JournalForm::compressed), *c.compressed);
        if (c.plain) dir.write(journalFileName(sampleHour), *c.plain);
        // A partial file is a compression still under way: never read.
        dir.write(journalFileName(sampleHour, JournalForm::partial), test::joined(pick(l, {0, 1})));
        // Besides the lines, readHour gathers problems as text, and every case here must read
        // without any.
        auto read = test::readHour(dir.path(), sampleHour);
        EXPECT_EQ(read.lines, c.read);
        EXPECT_EQ(read.problems, std::vector<std::string>{});
    }
}

// The lines of each frame of a compressed file, from the file itself.
std::vector<std::vector<std::string>> frameLines(const fs::path& file, std::vector<CompressedFrame>& frames) {
    // Reads the file through its own seek table, the same route the journal readers take. It fills
    // frames for the caller so tests can aim damage at exact byte offsets.
    RegularFile opened = openRegularFile(file.c_str(), O_RDONLY);
    CompressedHourReader reader(std::move(opened.fd), opened.size);
    // A missing seek table gives no frames rather than an error, and the caller's frame-count
    // check then fails.
    frames = reader.seekTable().value_or(std::vector<CompressedFrame>{});
    std::vector<std::vector<std::string>> lines;
    std::string text;
    for (const auto& frame : frames) {
        EXPECT_TRUE(reader.readFrame(frame, text));
        auto& these = lines.emplace_back();
        // Each frame holds whole lines ending in a line feed, so splitting on line feeds gives
        // that frame's lines, with no line shared between frames.
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = text.find('\n', start);
            these.push_back(text.substr(start, end - start));
            start = end + 1;
        }
    }
    return lines;
}

// XOR with 0x5A flips the bits set in the mask, so the byte always differs from before; the read
// and the write go to the same offset.
void flipByte(const fs::path& file, std::uint64_t at) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(static_cast<std::streamoff>(at));
    const char byte = static_cast<char>(f.get() ^ 0x5A);
    f.seekp(static_cast<std::streamoff>(at));
    f.put(byte);
}

// Each case damages a freshly written file. It then expects exactly the frames its read function
// selects, in order, plus a single problem that names the file.
TEST(JournalHour, ADamagedCompressedFileIsNamedAndItsWholeFramesStillRead) {
    const auto lines = test::sampleLines(300);
    struct Case {
        const char* name;
        void (*damage)(const fs::path&, const std::vector<CompressedFrame>&);
        bool (*read)(std::size_t frame);  // whether a frame's lines are still read
        std::string problem;              // how the problem starts, after the file's name
    };
    const Case cases[] = {
        {"a byte changed inside the second frame",
         [](const fs::path& file, const std::vector<CompressedFrame>& frames) {
             // Short of the checksum that ends the frame, inside its last block.
             flipByte(file, frames[1].offset + frames[1].compressedBytes - 8);
         },
         [](std::size_t frame) { return frame != 1; }, "damaged frame at byte "},
        {"cut short inside the third frame",
         [](const fs::path& file, const std::vector<CompressedFrame>& frames) {
             // Cutting the file 100 bytes into the third frame also removes the seek table stored
             // at the file's end, yet frames 0 and 1 are still expected in full.
             fs::resize_file(file, frames[2].offset + 100);
         },
         [](std::size_t frame) { return frame < 2; }, "damaged at byte "},
        {"the second frame's header overwritten",
         [](const fs::path& file, const std::vector<CompressedFrame>& frames) {
             // The first four bytes of a zstd frame are its magic number. With frame 1's
             // overwritten, the expectation is that only frame 0 is read and nothing from frame 1
             // on.
             for (std::uint64_t i = 0; i < 4; ++i) flipByte(file, frames[1].offset + i);
         },
         [](std::size_t frame) { return frame == 0; }, "damaged at byte "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path file = dir / journalFileName(sampleHour, JournalForm::compressed);
        test::writeCompressed(file, lines);
        std::vector<CompressedFrame> frames;
        const auto perFrame = frameLines(file, frames);
        ASSERT_GE(frames.size(), 5u) << "an hour of busy Readings spans several frames";
        c.damage(file, frames);

        std::vector<std::string> expected;
        // Expected lines come from the undamaged file's own frames, so the test holds wherever the
        // frame boundaries fall.
        for (std::size_t f = 0; f < perFrame.size(); ++f)
            if (c.read(f)) expected.insert(expected.end(), perFrame[f].begin(), perFrame[f].end());
        auto read = test::readHour(dir.path(), sampleHour);
        // Counted first: a failure then shows how many lines, not all of them.
        EXPECT_EQ(read.lines.size(), expected.size());
        EXPECT_TRUE(read.lines == expected);
        ASSERT_EQ(read.problems.size(), 1u) << testing::PrintToString(read.problems);
        // rfind at position 0 matches only at the start, so this checks that the problem begins
        // with the file's name and the case's prefix. The byte offset that follows is not pinned
        // down.
        EXPECT_EQ(read.problems[0].rfind("cannot read " + file.string() + ": " + c.problem, 0), 0u) << read.problems[0];
    }

    // Not zstd at all: named, nothing read, and the plain file of the hour is still read.
    test::TempDir dir;
    // Text that is not zstd fails at its very first byte, and the hour's plain file is read
    // regardless.
    dir.write(journalFileName(sampleHour, JournalForm::compressed), "not zstd at all\n");
    dir.write(journalFileName(sampleHour), test::joined(pick(lines, {0, 1})));
    auto read = test::readHour(dir.path(), sampleHour);
    EXPECT_EQ(read.lines, pick(lines, {0, 1}));
    ASSERT_EQ(read.problems.size(), 1u);
    EXPECT_NE(read.problems[0].find("damaged at byte 0"), std::string::npos) << read.problems[0];
}

// The newest Readings of a compressed hour come from its last frames alone: a damaged first frame
// is never met.
TEST(JournalHour, TheTailOfACompressedHourReadsOnlyItsLastFrames) {
    test::TempDir dir;
    const auto lines = test::sampleLines(300);
    const fs::path file = dir / journalFileName(sampleHour, JournalForm::compressed);
    test::writeCompressed(file, lines);
    std::vector<CompressedFrame> frames;
    frameLines(file, frames);
    // The flipped byte lies inside frame 0's last block, short of its checksum, as in the damage
    // test above.
    flipByte(file, frames[0].offset + frames[0].compressedBytes - 8);

    TailRequest request;
    // Five lines sit in the last frames, so frame 0 is never decompressed and no problem is
    // reported.
    request.maxLines = 5;
    std::vector<std::string> problems;
    auto tail = journalHourTail(dir.path(), sampleHour, request, &problems);
    EXPECT_EQ(test::texts(tail), std::vector<std::string>(lines.end() - 5, lines.end()));
    EXPECT_EQ(problems, std::vector<std::string>{});

    // Reaching back to the first frame meets the damage, names it and keeps the rest.
    request.maxLines = lines.size();
    // Asking for every line forces a read back to frame 0. Its lines are lost, the later frames
    // still arrive with the newest line last, and the problem gives frame 0's own offset.
    tail = journalHourTail(dir.path(), sampleHour, request, &problems);
    EXPECT_LT(tail.size(), lines.size());
    EXPECT_EQ(tail.back().text, lines.back());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("damaged frame at byte " + std::to_string(frames[0].offset)), std::string::npos)
        << problems[0];
}

// Sample lines are two seconds apart, so at4 is l[2] and at12 is l[6]. Both bounds are inclusive:
// until at12 with 3 lines gives l[4] to l[6], and from at12 gives l[6] to l[9] even with room for
// 30. Across both forms the newest lines are chosen in date order, and a line in both counts once.
// Lines that are no Reading, including an unfinished last one, are left out, unlike in readHour.
TEST(JournalHour, TheTailTakesTheNewestLinesWithinItsBoundsFromBothForms) {
    const auto l = test::sampleLines(10);  // seconds 0, 2, ..., 18
    const Date at4 = test::secondOfSampleHour(4), at12 = test::secondOfSampleHour(12);
    // Infinite dates stand for an open bound at either end.
    const Date never{std::numeric_limits<double>::infinity()};
    const Date ever{-std::numeric_limits<double>::infinity()};
    struct Case {
        const char* name;
        std::vector<std::string> compressed;
        std::string plain;
        Date from, until;
        std::size_t maxLines;
        std::vector<std::string> tail;
    };
    const Case cases[] = {
        {"the last lines", l, "", ever, never, 3, pick(l, {7, 8, 9})},
        {"no later than until", l, "", ever, at12, 3, pick(l, {4, 5, 6})},
        {"no earlier than from", l, "", at12, never, 30, pick(l, {6, 7, 8, 9})},
        {"a line in both forms counts once", l, test::joined(l), ever, never, 3, pick(l, {7, 8, 9})},
        {"each form adds its newest", pick(l, {0, 2, 4, 6, 8}), test::joined(pick(l, {1, 3, 5, 7, 9})), at4, never, 4,
         pick(l, {6, 7, 8, 9})},
        {"lines that are no Reading are left out",
         {},
         l[8] + "\nnot a reading\n" + l[9] + "\n{\"date\":",
         ever,
         never,
         5,
         pick(l, {8, 9})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        // An empty vector or string means that form's file is not written at all.
        if (!c.compressed.empty())
            test::writeCompressed(dir / journalFileName(sampleHour, JournalForm::compressed), c.compressed);
        if (!c.plain.empty()) dir.write(journalFileName(sampleHour), c.plain);
        TailRequest request;
        request.from = c.from;
        request.until = c.until;
        request.maxLines = c.maxLines;
        EXPECT_EQ(test::texts(journalHourTail(dir.path(), sampleHour, request)), c.tail);
    }
}

// However long the hour, the tail looks at no more than its budget from the end of a plain file.
TEST(JournalHour, TheTailOfAPlainHourLooksOnlyAsFarBackAsItsBudget) {
    test::TempDir dir;
    const fs::path file = dir / journalFileName(sampleHour);
    {
        std::ofstream out(file, std::ios::binary);
        out << test::sampleLine(0) << "\n";
        // Five megabytes of lines dated after the tail's `until`: passed over, never counted.
        const std::string later = test::sampleLine(3000);
        for (std::size_t written = 0; written < 5 * 1024 * 1024; written += later.size() + 1) out << later << "\n";
    }
    struct Case {
        std::size_t budgetBytes;
        std::size_t found;
    };
    // The single line dated second 0 is the only one within until. With a 1 MB budget the tail
    // stops inside the 5 MB of later lines and finds nothing, while 16 MB reaches the start of the
    // file and finds it.
    for (const auto& c : {Case{1024 * 1024, 0}, Case{16 * 1024 * 1024, 1}}) {
        TailRequest request;
        request.until = test::secondOfSampleHour(1);
        request.maxLines = 1;
        request.budgetBytes = c.budgetBytes;
        auto tail = journalHourTail(dir.path(), sampleHour, request);
        ASSERT_EQ(tail.size(), c.found) << c.budgetBytes;
        if (c.found) {
            EXPECT_EQ(tail[0].text, test::sampleLine(0));
        }
    }
}

// journalHours lists each hour in [10, 13] once, with both bounds included, whether the hour
// exists as plain, compressed or both. A partial file alone does not list its hour, and names that
// do not parse are skipped.
TEST(JournalHour, HoursAreListedOnceWhateverTheirForms) {
    test::TempDir dir;
    for (const char* name : {"10.jsonl", "10.jsonl.zst", "11.jsonl.zst", "12.jsonl.zst.partial", "13.jsonl", "9.jsonl",
                             "14.jsonl", "notes.txt", "x.jsonl.zst"})
        dir.write(name, "");
    std::error_code ec;
    EXPECT_EQ(journalHours(dir.path(), 10, 13, ec), (std::vector<std::int64_t>{10, 11, 13}));
    EXPECT_FALSE(ec);
    // Unlike pruneJournal, a listing failure here is reported through ec.
    journalHours(dir / "missing", 0, 100, ec);
    EXPECT_TRUE(ec);
}

}  // namespace
}  // namespace vantelo
