#include "app/Role.h"

#include <gtest/gtest.h>

#include <vector>

namespace vantelo {
namespace {

TEST(Role, ArgumentTable) {
    struct Case {
        std::vector<const char*> arguments;
        std::optional<std::int32_t> parent;
    };
    const std::vector<Case> cases = {
        {{"vantelo", "--sampler", "123"}, 123},
        {{"vantelo", "--sampler", "+123"}, 123},
        {{"vantelo", "--sampler", "-5"}, -5},
        {{"vantelo", "--sampler", "2147483647"}, 2147483647},
        {{"vantelo", "--sampler", "-2147483648"}, INT32_MIN},
        {{"vantelo", "--sampler", "2147483648"}, std::nullopt},
        {{"vantelo", "--sampler", "99999999999"}, std::nullopt},
        {{"vantelo", "--sampler", "12x"}, std::nullopt},
        {{"vantelo", "--sampler", ""}, std::nullopt},
        {{"vantelo", "--sampler", "+"}, std::nullopt},
        {{"vantelo", "--sampler", "+-1"}, std::nullopt},
        {{"vantelo", "--sampler", " 1"}, std::nullopt},
        {{"vantelo", "--sampler", "1 "}, std::nullopt},
        {{"vantelo", "--sampler", "٣"}, std::nullopt},
        {{"vantelo", "--sampler"}, std::nullopt},
        {{"vantelo", "--sampler", "1", "extra"}, std::nullopt},
        {{"vantelo", "--sample", "123"}, std::nullopt},
        {{"vantelo", "--SAMPLER", "123"}, std::nullopt},
        {{"vantelo"}, std::nullopt},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const char* a : c.arguments) shown += std::string("[") + a + "]";
        EXPECT_EQ(samplerParent(c.arguments), c.parent) << shown;
    }
}

}  // namespace
}  // namespace vantelo
