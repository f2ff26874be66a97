/*
 * Tests mergeReadings, which folds a batch into a history kept sorted, free of duplicates and
 * inside a 900 s window before now. It also tests selectedReading, which picks the reading shown
 * for an optional selected date. Readings are built at fixed offsets from a constant now, so each
 * check compares plain offsets.
 */
#include <gtest/gtest.h>

#include "model/History.h"

namespace vantelo {
namespace {

// A constant now keeps every offset exact and every run the same.
constexpr Date now{800000000};

// cpu is a label: it shows which of two readings with the same date survived.
Reading at(double offset, double cpu = 0) {
    Reading r;
    r.date = now + offset;
    r.cpu = cpu;
    return r;
}

std::vector<double> offsets(const std::vector<Reading>& history) {
    std::vector<double> out;
    for (const Reading& r : history) out.push_back(r.date - now);
    return out;
}

TEST(Merge, Table) {
    struct Case {
        const char* name;
        std::vector<Reading> history;
        std::vector<Reading> batch;
        std::vector<double> expected;
        std::vector<double> expectedCpu;
    };
    // In these cases a reading exactly 900 s old stays and older ones go, whether they come from
    // the history or the batch. A repeated date replaces the stored reading, and within one batch
    // the later one wins (cpu 2 over 1). Readings dated after now are kept in order.
    const Case cases[] = {
        {"first reading", {}, {at(-2)}, {-2}, {0}},
        {"fast path appends and trims the front", {at(-1000), at(-901), at(-4)}, {at(-2)}, {-4, -2}, {0, 0}},
        {"exactly 900 s old is kept", {at(-900), at(-4)}, {at(-2)}, {-900, -4, -2}, {0, 0, 0}},
        {"duplicate date replaces", {at(-6), at(-4), at(-2, 1)}, {at(-2, 7)}, {-6, -4, -2}, {0, 0, 7}},
        {"older reading is inserted in order", {at(-6), at(-2)}, {at(-4, 3)}, {-6, -4, -2}, {0, 3, 0}},
        {"same date twice in one batch: the later wins",
         {at(-8)},
         {at(-2, 1), at(-4), at(-2, 2)},
         {-8, -4, -2},
         {0, 0, 2}},
        {"slow path drops old ones from both sides",
         {at(-950), at(-10)},
         {at(-920), at(-12), at(-1)},
         {-12, -10, -1},
         {0, 0, 0}},
        {"a batch of old readings can empty the history", {at(-1000)}, {at(-990), at(-980)}, {}, {}},
        {"future readings are kept in order", {at(-2)}, {at(5), at(3)}, {-2, 3, 5}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Reading> history = c.history;
        mergeReadings(history, c.batch, now);
        EXPECT_EQ(offsets(history), c.expected);
        std::vector<double> cpu;
        for (const Reading& r : history) cpu.push_back(r.cpu);
        EXPECT_EQ(cpu, c.expectedCpu);
    }
}

TEST(Merge, AlwaysStrictlyAscendingAndRecent) {
    // Arbitrary interleavings of old, duplicate and new readings.
    std::vector<Reading> history;
    // A fixed-seed linear congruential generator makes the 300 rounds the same on every run.
    unsigned seed = 7;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 300; ++round) {
        std::vector<Reading> batch;
        int size = static_cast<int>(next() % 4);
        // next() % 1200 / 2 gives offsets from 0 to -599.5 in 0.5 s steps. Many dates repeat, and
        // all of them fall inside the window.
        for (int i = 0; i < size; ++i) batch.push_back(at(-static_cast<double>(next() % 1200) / 2));
        mergeReadings(history, batch, now);
        for (std::size_t i = 0; i < history.size(); ++i) {
            ASSERT_GE(history[i].date, now + -900);
            if (i > 0) {
                // Strictly less-than also proves that duplicate dates were merged into one
                // reading.
                ASSERT_LT(history[i - 1].date, history[i].date);
            }
        }
    }
    EXPECT_FALSE(history.empty());
}

TEST(Selected, Table) {
    const std::vector<Reading> history{at(-6), at(-4), at(-2)};
    struct Case {
        std::optional<Date> selection;
        std::optional<double> expected;
    };
    // The reading chosen is the last one dated at or before the selection; -3 gives -4 and -5.5
    // gives -6. No selection, or one after every reading, gives the newest reading.
    const Case cases[] = {
        {std::nullopt, -2}, {now + -100, -6},  // earlier than everything: the first
        {now + 100, -2},    {now + -4, -4},    // exactly a reading's date
        {now + -3, -4},     {now + -5.5, -6},
    };
    for (const Case& c : cases) {
        const Reading* r = selectedReading(history, c.selection);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->date - now, c.expected);
    }
    // An empty history has nothing to select, with or without a date.
    EXPECT_EQ(selectedReading({}, std::nullopt), nullptr);
    EXPECT_EQ(selectedReading({}, now), nullptr);
}

}  // namespace
}  // namespace vantelo
