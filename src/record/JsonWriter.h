#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantelo {

// Compact JSON in the exact form the journal and the live channel use: no whitespace, "/" written
// as "\/", doubles in their shortest round-trip form. Members are written in the order the caller
// writes them. A non-finite double poisons the writer: ok() turns false and the text is not valid.
class JsonWriter {
public:
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(std::string_view name);

    void number(double value);
    void integer(std::int64_t value);
    void unsignedInteger(std::uint64_t value);
    void string(std::string_view value);

    bool ok() const { return ok_; }
    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    void separate();

    std::string out_;
    bool needComma_ = false;
    bool ok_ = true;
};

}  // namespace vantelo
