#pragma once

#include <cstddef>
#include <string_view>

namespace vantelo {

// Characters as the user perceives them: extended grapheme clusters, so "é" written with a
// combining accent, a flag or a family emoji counts once. Ill-formed bytes count one each. Qt-free,
// so the recorder judges a gauge file exactly as the app does.
std::size_t userCharacterCount(std::string_view utf8);

// Nothing but white space and line breaks (also none at all).
bool blankText(std::string_view utf8);

}  // namespace vantelo
