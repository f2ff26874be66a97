#pragma once

#include <string>
#include <string_view>

namespace vantelo {

// The text without leading and trailing Unicode white space and line breaks.
std::string trimmedText(std::string_view utf8);

// Localized, case-insensitive ordering of titles: negative, zero or positive.
int compareTitles(std::string_view a, std::string_view b);

}  // namespace vantelo
