#include "base/Utf8.h"

namespace vantelo {

std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    std::size_t need;
    unsigned char minSecond = 0x80, maxSecond = 0xBF;
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 3;
        if (c == 0xE0) minSecond = 0xA0;
        if (c == 0xED) maxSecond = 0x9F;  // no UTF-16 surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 4;
        if (c == 0xF0) minSecond = 0x90;
        if (c == 0xF4) maxSecond = 0x8F;
    } else {
        return 0;
    }
    if (i + need > s.size()) return 0;
    if (byte(i + 1) < minSecond || byte(i + 1) > maxSecond) return 0;
    for (std::size_t k = 2; k < need; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    return need;
}

std::string repairedUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (std::size_t n = utf8SequenceLength(text, i); n > 0) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

}  // namespace vantelo
