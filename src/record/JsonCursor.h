#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vantelo {

// Thrown for text that is not JSON (RFC 8259), and by readers for JSON of the wrong shape.
class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct JsonNumber {
    enum class Kind { unsignedInteger, negativeInteger, real };
    Kind kind = Kind::real;
    std::uint64_t unsignedValue = 0;  // when unsignedInteger
    std::int64_t signedValue = 0;     // when negativeInteger
    double value = 0;                 // always, rounded for integers beyond 2^53
};

// Reads one JSON text front to back without building a tree, so a reader can decode straight into
// its own records. Strict: ill-formed UTF-8, lone surrogates, leading zeros, control characters in
// strings, trailing commas and anything after the value are errors. Integers that do not fit
// 64 bits are read as reals; reals beyond the range of a double are errors.
class JsonCursor {
public:
    enum class Kind { object, array, string, number, boolean, null };

    explicit JsonCursor(std::string_view text) : text_(text) {}

    // The kind of the next value; an error at the end of the text or before a character that
    // cannot start one.
    Kind peek();

    void beginObject();
    // Steps past the separator or the closing brace; false at the end of the object. The key
    // stays valid until the next call on this cursor.
    bool nextMember(std::string_view& key);

    void beginArray();
    // Steps past the separator or the closing bracket; false at the end of the array.
    bool nextElement();

    void string(std::string& out);
    JsonNumber number();
    bool boolean();
    void null();
    // Steps over one value of any kind, checking it as strictly as the readers above.
    void skip();

    // An error unless only white space is left.
    void finish();

    [[noreturn]] void fail(const char* what) const;

private:
    static constexpr int maxDepth = 256;

    void skipSpace();
    char expectAny();
    void expect(char c);
    void expectWord(std::string_view word);
    // Past the separator or the closing character of the innermost object or array; false at its end.
    bool nextItem(char close);
    // The string's contents; a view into the text when it has no escapes, else into `into`.
    std::string_view readString(std::string& into);
    std::uint32_t hexQuad();
    void skipValue(int depth);

    std::string_view text_;
    std::size_t at_ = 0;
    bool first_ = false;  // no member or element read yet in the innermost object or array
    std::string key_;
};

}  // namespace vantelo
