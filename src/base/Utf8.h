#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantelo {

// Length of the well-formed UTF-8 sequence that starts at text[i], or 0 when there is none.
std::size_t utf8SequenceLength(std::string_view text, std::size_t i);

// The text with every ill-formed byte replaced by U+FFFD.
std::string repairedUtf8(std::string_view text);

}  // namespace vantelo
