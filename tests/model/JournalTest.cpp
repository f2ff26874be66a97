#include <gtest/gtest.h>

#include <cerrno>

#include "base/RegularFile.h"
#include "model/Journal.h"
#include "record/JournalNames.h"
#include "record/JournalSamples.h"
#include "record/ReadingJson.h"
#include "support/TempDir.h"

namespace vantelo {
namespace {

// Half past an hour, so the previous hour's file still holds the last fifteen minutes.
const Date now = Date::fromUnix(1800000000.0 - 1800000000 % 3600 + 300);

Reading at(double offset) {
    Reading r;
    r.date = now + offset;
    r.memory = -offset;  // a label: each line tells its offset
    return r;
}

std::string line(double offset) { return *encodeReading(at(offset)) + "\n"; }

std::vector<double> offsets(const std::vector<Reading>& readings) {
    std::vector<double> out;
    for (const Reading& r : readings) out.push_back(r.date - now);
    return out;
}

std::string hourFile(std::int64_t hour) { return journalFileName(hour); }

TEST(Journal, HourIndex) {
    EXPECT_EQ(hourIndex(Date::fromUnix(1735691400)), 482136);  // 2025-01-01 00:30 UTC
    EXPECT_EQ(hourIndex(Date::fromUnix(3599.999)), 0);
    EXPECT_EQ(hourIndex(now), 500000);
}

std::vector<double> hourOffsets(const std::string& bytes, Date cutoff) {
    test::TempDir dir;
    dir.write(hourFile(hourIndex(now)), bytes);
    return offsets(readJournalHour(dir.path(), hourIndex(now), cutoff));
}

TEST(Journal, AnHourSkipsCorruptOldAndEmptyLines) {
    std::string bytes = line(-1000) + "not json\n" + line(-900) + "\n\n" + "{\"date\":\"2025-01-01\"}\n" + line(-10) +
                        line(-8).substr(0, 40);  // a line cut short by a writer still at work
    EXPECT_EQ(hourOffsets(bytes, now + -900), (std::vector<double>{-900, -10}));
    EXPECT_TRUE(hourOffsets("", now).empty());
    EXPECT_TRUE(hourOffsets("\n\n\n", now).empty());
    EXPECT_EQ(hourOffsets(line(-2).substr(0, line(-2).size() - 1), now + -900),
              std::vector<double>{-2});  // no final line feed
}

TEST(Journal, AnHourDecodesOnlyItsLastLines) {
    std::string bytes;
    for (int i = 600; i >= 1; --i) bytes += line(-i);
    bytes += "\n\n\n";  // empty pieces do not count against the tail
    test::TempDir dir;
    dir.write(hourFile(hourIndex(now)), bytes);
    auto readings = readJournalHour(dir.path(), hourIndex(now), now + -2000);
    ASSERT_EQ(readings.size(), journalTailLines);
    EXPECT_EQ(readings.front().date, now + -451);
    EXPECT_EQ(readings.back().date, now + -1);
}

TEST(Journal, RecentReadsPreviousThenCurrentHourInEitherForm) {
    const std::int64_t hour = hourIndex(now);
    std::vector<std::string> previous;
    for (int i = 1000; i > 300; i -= 2) previous.push_back(line(-i).substr(0, line(-i).size() - 1));
    for (JournalForm form : {JournalForm::plain, JournalForm::compressed}) {
        SCOPED_TRACE(journalFileName(hour - 1, form));
        test::TempDir dir;
        dir.write(hourFile(hour - 2), line(-4000));
        if (form == JournalForm::compressed) {
            test::writeCompressed(dir / journalFileName(hour - 1, form), previous);
        } else {
            dir.write(hourFile(hour - 1), test::joined(previous));
        }
        dir.write(hourFile(hour), line(-300) + "garbage\n" + line(-2));
        auto readings = readRecentJournal(dir.path(), now);
        ASSERT_FALSE(readings.empty());
        EXPECT_EQ(readings.front().date, now + -900);
        EXPECT_EQ(offsets(std::vector<Reading>(readings.end() - 3, readings.end())),
                  (std::vector<double>{-302, -300, -2}));
        for (std::size_t i = 1; i < readings.size(); ++i) EXPECT_LT(readings[i - 1].date, readings[i].date);
    }
}

TEST(Journal, MissingAndUnreadableFilesAreSkipped) {
    test::TempDir dir;
    EXPECT_TRUE(readRecentJournal(dir.path(), now).empty());
    EXPECT_TRUE(readRecentJournal(dir / "absent", now).empty());
    std::filesystem::create_directory(dir / hourFile(hourIndex(now)));
    dir.write(hourFile(hourIndex(now) - 1), line(-400));
    EXPECT_EQ(offsets(readRecentJournal(dir.path(), now)), std::vector<double>{-400});
}

// An hour file far longer than fifteen minutes of Readings: only its end is read, from the first
// whole line of that window.
TEST(Journal, RestoreReadsTheEndOfALongHourFile) {
    test::TempDir dir;
    const std::int64_t hour = hourIndex(now);
    std::string text(6 * 1024 * 1024, 'x');  // one 6 MB line of damage, then the Readings
    text += "\n" + line(-20) + line(-10) + line(-2);
    const auto file = dir.write(hourFile(hour), text);
    EXPECT_EQ(offsets(readRecentJournal(dir.path(), now)), (std::vector<double>{-20, -10, -2}));

    auto tail = readRegularFileTail(file.c_str(), line(-2).size() + 5);
    ASSERT_TRUE(tail.text);
    EXPECT_EQ(*tail.text, line(-2)) << "the cut line before it is left out";
    auto whole = readRegularFileTail(file.c_str(), text.size());
    ASSERT_TRUE(whole.text);
    EXPECT_EQ(whole.text->size(), text.size());
}

// Lines longer than any Reading are left out whole, wherever the 1 MB pieces of the read cut them,
// and the lines around them are kept as they stand.
TEST(Journal, ReadingAnHourLeavesOutOverlongLines) {
    const std::string atCap(journalLineMaxBytes, 'a');
    const std::string overCap(journalLineMaxBytes + 1, 'b');
    const std::string huge(3 * 1024 * 1024 + 17, 'c');  // spans several pieces
    auto text = [](double offset) { return *encodeReading(at(offset)); };
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"plain lines", line(-4) + line(-2), {text(-4), text(-2)}},
        {"a line at the cap stays", line(-4) + atCap + "\n" + line(-2), {text(-4), atCap, text(-2)}},
        {"one byte over goes", line(-4) + overCap + "\n" + line(-2), {text(-4), text(-2)}},
        {"a huge line in the middle", line(-4) + huge + "\n" + line(-2), {text(-4), text(-2)}},
        {"a huge first line", huge + "\n" + line(-2), {text(-2)}},
        {"a huge last line without a line feed", line(-4) + huge, {text(-4)}},
        {"a last line without a line feed stays", line(-4) + "{\"date\":1", {text(-4), "{\"date\":1"}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        dir.write(hourFile(hourIndex(now)), c.bytes);
        auto read = test::readHour(dir.path(), hourIndex(now));
        EXPECT_EQ(read.lines, c.kept) << c.name;
        EXPECT_EQ(read.problems, std::vector<std::string>{}) << c.name;
    }
}

// What history --json prints: each decoding line with the date its Reading has.
TEST(Journal, DecodedDatesAreThoseOfTheLinesThatDecode) {
    const std::string good = *encodeReading(at(-10));
    // The same member order a hand-edited line might have: "date" last.
    std::string reordered = *encodeReading(at(-5));
    const std::size_t comma = reordered.find(',');
    reordered =
        "{" + reordered.substr(comma + 1, reordered.size() - comma - 2) + "," + reordered.substr(1, comma - 1) + "}";
    const std::vector<std::string_view> lines{good, "not json", reordered, "{\"date\":1,"};
    EXPECT_EQ(decodedDates(lines), (std::vector<std::optional<Date>>{now + -10, std::nullopt, now + -5, std::nullopt}));
}

}  // namespace
}  // namespace vantelo
