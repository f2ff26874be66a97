/*
 * Checks Uuid's text form: parse accepts hyphenated hex in either case and prints upper case,
 * round-tripping; malformed text is rejected; random ids carry version 4 and variant digits and
 * differ.
 */
#include "record/Uuid.h"

#include <gtest/gtest.h>

#include <set>

namespace vantelo {
namespace {

TEST(Uuid, CanonicalUpperCaseForm) {
    auto id = Uuid::parse("6ba7b810-9dad-11d1-80b4-00c04fd430c8");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->string(), "6BA7B810-9DAD-11D1-80B4-00C04FD430C8");
    EXPECT_EQ(Uuid::parse(id->string()), id);
}

TEST(Uuid, RejectsMalformedText) {
    // One fault each: empty, a digit short, no hyphens, a non-hex digit, a wrong separator, a
    // trailing space.
    for (const char* bad : {"", "6BA7B810-9DAD-11D1-80B4-00C04FD430C", "6BA7B8109DAD11D180B400C04FD430C8",
                            "6BA7B810-9DAD-11D1-80B4-00C04FD430CG", "6BA7B810+9DAD-11D1-80B4-00C04FD430C8",
                            "6BA7B810-9DAD-11D1-80B4-00C04FD430C8 "}) {
        EXPECT_FALSE(Uuid::parse(bad)) << bad;
    }
}

TEST(Uuid, RandomIdsAreVersionFourAndDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        std::string text = Uuid::random().string();
        // Index 14 opens the third group (the version digit); index 19 opens the fourth, limited
        // to 8, 9, A or B.
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos);
        seen.insert(text);
    }
    // A set drops duplicates, so 100 means every id differed.
    EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace vantelo
