/*
 * Reads JSON on demand from a string_view: callers peek at the kind of the next value and take it
 * with string, number, boolean or null, walk objects with beginObject and nextMember and arrays
 * with beginArray and nextElement, skip what they don't need, and call finish to refuse trailing
 * text. All state is the offset at_, the first_ flag for the container just opened, and a scratch
 * buffer key_ for member names and skipped strings. Every error throws JsonError with the byte
 * offset.
 */
#include "record/JsonCursor.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "record/Utf8.h"

namespace vantelo {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Encodes a code point as UTF-8; U+00E9 becomes C3 A9. Surrogate pairs combine to at most
// U+10FFFF, so the four-byte branch stays in range.
void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

void JsonCursor::fail(const char* what) const {
    throw JsonError(std::string(what) + " at byte " + std::to_string(at_));
}

void JsonCursor::skipSpace() {
    while (at_ < text_.size()) {
        char c = text_[at_];
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
        ++at_;
    }
}

char JsonCursor::expectAny() {
    skipSpace();
    if (at_ >= text_.size()) fail("unexpected end of text");
    return text_[at_++];
}

// Stepping back makes the reported offset that of the offending character rather than the one
// after it.
void JsonCursor::expect(char c) {
    if (expectAny() != c) {
        --at_;
        fail(c == ':' ? "expected ':'" : "unexpected character");
    }
}

void JsonCursor::expectWord(std::string_view word) {
    skipSpace();
    if (text_.substr(at_, word.size()) != word) fail("invalid literal");
    at_ += word.size();
}

// Looks without consuming; a literal is classed by its first letter only, and expectWord checks
// the rest later.
JsonCursor::Kind JsonCursor::peek() {
    skipSpace();
    if (at_ >= text_.size()) fail("unexpected end of text");
    switch (text_[at_]) {
    case '{': return Kind::object;
    case '[': return Kind::array;
    case '"': return Kind::string;
    case 't':
    case 'f': return Kind::boolean;
    case 'n': return Kind::null;
    default:
        if (text_[at_] == '-' || isDigit(text_[at_])) return Kind::number;
        // fail always throws, so no path leaves the switch without a kind.
        fail("unexpected character");
    }
}

void JsonCursor::beginObject() {
    expect('{');
    first_ = true;
}

// Serves both containers: right after begin, an immediate close ends it, otherwise the first item
// starts with no comma; later calls need a comma or the close. One first_ flag suffices because
// the outer call has cleared it before any nested begin sets it. "[]" returns false at once;
// "[,1]" passes here and fails in the next peek.
bool JsonCursor::nextItem(char close) {
    skipSpace();
    if (first_) {
        first_ = false;
        if (at_ < text_.size() && text_[at_] == close) {
            ++at_;
            return false;
        }
        return true;
    }
    char c = expectAny();
    if (c == close) return false;
    if (c != ',') {
        --at_;
        fail(close == '}' ? "expected ',' or '}'" : "expected ',' or ']'");
    }
    return true;
}

bool JsonCursor::nextMember(std::string_view& key) {
    if (!nextItem('}')) return false;
    skipSpace();
    if (at_ >= text_.size() || text_[at_] != '"') fail("expected a member name");
    // The key may view key_, so it is only valid until the next member name or skipped string.
    key = readString(key_);
    expect(':');
    return true;
}

void JsonCursor::beginArray() {
    expect('[');
    first_ = true;
}

bool JsonCursor::nextElement() { return nextItem(']'); }

std::uint32_t JsonCursor::hexQuad() {
    if (text_.size() - at_ < 4) fail("unexpected end of text");
    std::uint32_t value = 0;
    // The end check rejects a shorter run of hex, and unsigned from_chars refuses signs, so
    // exactly four hex digits are taken.
    auto [end, error] = std::from_chars(text_.data() + at_, text_.data() + at_ + 4, value, 16);
    if (error != std::errc{} || end != text_.data() + at_ + 4) fail("invalid \\u escape");
    at_ += 4;
    return value;
}

// Expects at_ on the opening quote. A string with no escapes, control bytes or non-ASCII returns a
// view into text_; otherwise the part scanned so far is copied into `into` and decoding goes on
// there.
std::string_view JsonCursor::readString(std::string& into) {
    ++at_;  // the opening quote
    const std::size_t start = at_;
    // Most strings are plain ASCII: hand back a view without copying.
    while (at_ < text_.size()) {
        auto c = static_cast<unsigned char>(text_[at_]);
        if (c == '"') return text_.substr(start, at_++ - start);
        if (c == '\\' || c < 0x20 || c >= 0x80) break;
        ++at_;
    }
    into.assign(text_.data() + start, at_ - start);
    while (true) {
        if (at_ >= text_.size()) fail("unterminated string");
        auto c = static_cast<unsigned char>(text_[at_]);
        if (c == '"') {
            ++at_;
            return into;
        }
        if (c < 0x20) fail("control character in a string");
        if (c >= 0x80) {
            // Multibyte sequences are checked by utf8SequenceLength and copied as they are.
            std::size_t n = utf8SequenceLength(text_, at_);
            if (n == 0) fail("ill-formed UTF-8");
            into.append(text_.substr(at_, n));
            at_ += n;
            continue;
        }
        ++at_;
        if (c != '\\') {
            into += static_cast<char>(c);
            continue;
        }
        if (at_ >= text_.size()) fail("unterminated string");
        switch (text_[at_++]) {
        case '"': into += '"'; break;
        case '\\': into += '\\'; break;
        case '/': into += '/'; break;
        case 'b': into += '\b'; break;
        case 'f': into += '\f'; break;
        case 'n': into += '\n'; break;
        case 'r': into += '\r'; break;
        case 't': into += '\t'; break;
        case 'u': {
            std::uint32_t cp = hexQuad();
            if (cp >= 0xDC00 && cp <= 0xDFFF) fail("lone low surrogate");
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                if (text_.substr(at_, 2) != "\\u") fail("lone high surrogate");
                at_ += 2;
                std::uint32_t low = hexQuad();
                if (low < 0xDC00 || low > 0xDFFF) fail("lone high surrogate");
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            appendUtf8(into, cp);
            break;
        }
        default: --at_; fail("invalid escape");
        }
    }
}

void JsonCursor::string(std::string& out) {
    if (peek() != Kind::string) fail("expected a string");
    std::string_view value = readString(out);
    // Copies only when the view points into text_ rather than already into out.
    if (value.data() != out.data()) out.assign(value);
}

JsonNumber JsonCursor::number() {
    if (peek() != Kind::number) fail("expected a number");
    const std::size_t start = at_;
    auto digits = [&] {
        std::size_t from = at_;
        while (at_ < text_.size() && isDigit(text_[at_])) ++at_;
        return at_ > from;
    };
    const bool negative = text_[at_] == '-';
    if (negative) ++at_;
    // A leading zero takes no more digits, so in "01" only 0 is read and the stray 1 fails in the
    // caller's next step.
    if (at_ < text_.size() && text_[at_] == '0') {
        ++at_;
    } else if (!digits()) {
        fail("invalid number");
    }
    bool integral = true;
    if (at_ < text_.size() && text_[at_] == '.') {
        ++at_;
        if (!digits()) fail("invalid number");
        integral = false;
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
        ++at_;
        if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
        if (!digits()) fail("invalid number");
        integral = false;
    }
    const char* first = text_.data() + start;
    const char* last = text_.data() + at_;
    JsonNumber n;
    // Integers go to uint64 or int64 when they fit; one too big, such as 18446744073709551616,
    // falls through and is read as real.
    if (integral && !negative) {
        auto [end, error] = std::from_chars(first, last, n.unsignedValue);
        if (error == std::errc{} && end == last) {
            n.kind = JsonNumber::Kind::unsignedInteger;
            n.value = static_cast<double>(n.unsignedValue);
            return n;
        }
    } else if (integral) {
        auto [end, error] = std::from_chars(first, last, n.signedValue);
        if (error == std::errc{} && end == last) {
            n.kind = JsonNumber::Kind::negativeInteger;
            n.value = static_cast<double>(n.signedValue);
            return n;
        }
    }
    n.kind = JsonNumber::Kind::real;
    auto [end, error] = std::from_chars(first, last, n.value);
    // from_chars reports both "1e-400" and "1e400" out of range; strtod gives a tiny or zero value
    // for the first and infinity for the second, which fails.
    if (error == std::errc::result_out_of_range) {
        // Underflow is a tiny number, overflow an error; strtod tells them apart.
        const std::string copy(first, last);
        n.value = std::strtod(copy.c_str(), nullptr);
        if (!std::isfinite(n.value)) fail("number out of range");
    } else if (error != std::errc{} || end != last) {
        fail("invalid number");
    }
    return n;
}

bool JsonCursor::boolean() {
    if (peek() != Kind::boolean) fail("expected true or false");
    if (text_[at_] == 't') {
        expectWord("true");
        return true;
    }
    expectWord("false");
    return false;
}

void JsonCursor::null() { expectWord("null"); }

void JsonCursor::skip() { skipValue(0); }

void JsonCursor::skipValue(int depth) {
    // Each nested container adds one to depth, so input nested too far throws instead of
    // exhausting the stack.
    if (depth > maxDepth) fail("nested too deeply");
    switch (peek()) {
    case Kind::object: {
        beginObject();
        std::string_view key;
        while (nextMember(key)) skipValue(depth + 1);
        break;
    }
    case Kind::array:
        beginArray();
        while (nextElement()) skipValue(depth + 1);
        break;
    case Kind::string: readString(key_); break;
    case Kind::number: number(); break;
    case Kind::boolean: boolean(); break;
    case Kind::null: null(); break;
    }
}

void JsonCursor::finish() {
    skipSpace();
    if (at_ != text_.size()) fail("unexpected text after the value");
}

}  // namespace vantelo
