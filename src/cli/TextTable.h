#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantelo {

// Columns padded to their widest cell, two spaces apart; numbers right-aligned, the last column
// left without trailing blanks. Widths count UTF-8 characters, so "—" takes one column.
class TextTable {
public:
    enum class Align { left, right };
    struct Column {
        std::string heading;
        Align align = Align::left;
        std::size_t width = 0;  // at least this wide in the streamed lines below
    };

    explicit TextTable(std::vector<Column> columns) : columns_(std::move(columns)) {}

    // A row with fewer cells than columns is padded with empty ones. Cells are shown with their
    // control characters escaped. There is nothing but rows, so `cut` and `awk` see every line alike.
    void add(std::vector<std::string> cells);

    std::string render() const;
    bool empty() const { return rows_.empty(); }

    // For a table printed as its rows come, never held: each column as wide as its `width` or its
    // heading, whichever is wider. A wider cell pushes the rest of its row along.
    std::string headingLine() const;
    std::string rowLine(std::vector<std::string> cells) const;

private:
    std::string line(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths) const;
    std::vector<std::size_t> streamedWidths() const;
    std::vector<std::string> headings() const;

    std::vector<Column> columns_;
    std::vector<std::vector<std::string>> rows_;
};

// Text as a terminal may safely show it: C0 and C1 control characters and DEL become "\x1B" or
// "\u009B" escapes, so a name from a process or a file cannot move the cursor or retitle the
// window. Anything else, including ill-formed UTF-8, passes unchanged.
std::string escapedControls(std::string_view text);

// One record of RFC 4180 CSV ending in CRLF: a field holding a comma, quote, line break or an
// edge space is quoted, its quotes doubled. Control characters are escaped as in a table, since a
// CSV is as often read in a terminal as in a spreadsheet; text a spreadsheet would run as a
// formula (starting with = + - @, and not a number) starts with an apostrophe.
std::string csvRecord(const std::vector<std::string>& fields);

// An argument as a complaint shows it: at most `characters` characters, then "…", so a mistyped
// 100 KB value is not echoed whole; quotedArgument puts it in double quotes.
std::string shortened(std::string_view text, std::size_t characters = 64);
std::string quotedArgument(std::string_view text, std::size_t characters = 64);

// Characters, not bytes, of UTF-8 text.
std::size_t displayWidth(const std::string& text);

}  // namespace vantelo
