#pragma once

#include <string>

namespace vantelo {

// printf's "%.Nf" with a "." whatever the process locale (Qt sets LC_NUMERIC from the user's).
std::string fixedText(double value, int decimals);

}  // namespace vantelo
