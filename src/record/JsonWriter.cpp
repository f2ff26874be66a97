/*
 * Builds compact JSON in one string as the caller emits tokens in order. needComma_ decides
 * whether a comma goes before the next value: separate() writes one when it is set and then sets
 * it, the openers and key() clear it so a first item or a member's value follows directly, and the
 * closers set it so a following sibling is separated.
 */
#include "record/JsonWriter.h"

#include <charconv>
#include <cmath>

#include "base/Utf8.h"

namespace vantelo {

void JsonWriter::separate() {
    if (needComma_) out_.push_back(',');
    needComma_ = true;
}

void JsonWriter::beginObject() {
    separate();
    out_.push_back('{');
    needComma_ = false;
}

void JsonWriter::endObject() {
    out_.push_back('}');
    needComma_ = true;
}

void JsonWriter::beginArray() {
    separate();
    out_.push_back('[');
    needComma_ = false;
}

void JsonWriter::endArray() {
    out_.push_back(']');
    needComma_ = true;
}

void JsonWriter::key(std::string_view name) {
    string(name);
    out_.push_back(':');
    needComma_ = false;
}

void JsonWriter::number(double value) {
    separate();
    // NaN and infinities have no JSON form. The comma is already written, so the text stays
    // incomplete and only ok() reports it.
    if (!std::isfinite(value)) {
        ok_ = false;
        return;
    }
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc{}) {
        ok_ = false;
        return;
    }
    out_.append(buf, end);
}

void JsonWriter::integer(std::int64_t value) {
    separate();
    // Twenty characters cover any 64-bit integer, sign included, so the conversion cannot run out
    // of room.
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, end);
}

void JsonWriter::unsignedInteger(std::uint64_t value) {
    separate();
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, end);
}

void JsonWriter::string(std::string_view value) {
    separate();
    out_.push_back('"');
    for (std::size_t i = 0; i < value.size();) {
        unsigned char c = static_cast<unsigned char>(value[i]);
        switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '/': out_ += "\\/"; break;
        case '\b': out_ += "\\b"; break;
        case '\f': out_ += "\\f"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        default:
            if (c < 0x20) {
                static constexpr char hex[] = "0123456789abcdef";
                out_ += "\\u00";
                out_.push_back(hex[c >> 4]);
                out_.push_back(hex[c & 0xF]);
            } else if (std::size_t n = utf8SequenceLength(value, i); n > 0) {
                out_.append(value.substr(i, n));
                i += n;
                continue;
            } else {
                // A reader would reject the whole line over one bad byte: repair it instead.
                out_ += "\xEF\xBF\xBD";
            }
        }
        ++i;
    }
    out_.push_back('"');
}

}  // namespace vantelo
