#include "cli/TextTable.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>

namespace vantelo {

std::size_t displayWidth(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string escapedControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char escape[8];
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (c < 0x20 || c == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            std::snprintf(escape, sizeof escape, "\\u%04X", next);
            out += escape;
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string shortened(std::string_view text, std::size_t characters) {
    std::size_t end = 0, counted = 0;
    while (end < text.size() && counted < characters) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        ++counted;
    }
    return std::string(text.substr(0, end)) + (end < text.size() ? "\u2026" : "");
}

std::string quotedArgument(std::string_view text, std::size_t characters) {
    return "\"" + shortened(text, characters) + "\"";
}

void TextTable::add(std::vector<std::string> cells) {
    cells.resize(columns_.size());
    for (auto& cell : cells) cell = escapedControls(cell);
    rows_.push_back(std::move(cells));
}

std::string TextTable::line(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths) const {
    std::string text;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const bool last = i + 1 == columns_.size();
        const std::size_t width = displayWidth(cells[i]);
        const std::size_t pad = widths[i] > width ? widths[i] - width : 0;
        if (i > 0) text += "  ";
        if (columns_[i].align == Align::right) text.append(pad, ' ');
        text += cells[i];
        if (columns_[i].align == Align::left && !last) text.append(pad, ' ');
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text + '\n';
}

std::vector<std::string> TextTable::headings() const {
    std::vector<std::string> headings;
    for (const auto& column : columns_) headings.push_back(column.heading);
    return headings;
}

std::string TextTable::render() const {
    std::vector<std::size_t> widths;
    for (const auto& column : columns_) widths.push_back(displayWidth(column.heading));
    for (const auto& row : rows_)
        for (std::size_t i = 0; i < columns_.size(); ++i) widths[i] = std::max(widths[i], displayWidth(row[i]));
    std::string out = line(headings(), widths);
    for (const auto& row : rows_) out += line(row, widths);
    return out;
}

std::vector<std::size_t> TextTable::streamedWidths() const {
    std::vector<std::size_t> widths;
    for (const auto& column : columns_) widths.push_back(std::max(column.width, displayWidth(column.heading)));
    return widths;
}

std::string TextTable::headingLine() const { return line(headings(), streamedWidths()); }

std::string TextTable::rowLine(std::vector<std::string> cells) const {
    cells.resize(columns_.size());
    for (auto& cell : cells) cell = escapedControls(cell);
    return line(cells, streamedWidths());
}

namespace {

// A spreadsheet runs a cell that starts with = + - or @ as a formula; such text (a process may
// name itself "=cmd|' /C calc'!A0") gets a leading apostrophe, which shows it as the text it is.
// Numbers, negative ones included, stay numbers.
std::string spreadsheetText(std::string field) {
    if (field.empty() || std::string_view("=+-@").find(field.front()) == std::string_view::npos) return field;
    double value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error == std::errc{} && end == field.data() + field.size()) return field;
    return "'" + field;
}

}  // namespace

std::string csvRecord(const std::vector<std::string>& fields) {
    std::string record;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) record += ',';
        const std::string field = spreadsheetText(escapedControls(fields[i]));
        const bool quoted = field.find_first_of(",\"\r\n") != std::string::npos ||
                            (!field.empty() && (field.front() == ' ' || field.back() == ' '));
        if (!quoted) {
            record += field;
            continue;
        }
        record += '"';
        for (char c : field) {
            if (c == '"') record += '"';
            record += c;
        }
        record += '"';
    }
    return record + "\r\n";
}

}  // namespace vantelo
