#include "cli/TimeArguments.h"

#include <charconv>
#include <cmath>
#include <ctime>

namespace vantelo {

namespace {

std::optional<long> number(std::string_view text) {
    long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty() || value < 0) return std::nullopt;
    return value;
}

struct ClockFields {
    int hour = 0, minute = 0, second = 0;
};

// "HH:MM" or "HH:MM:SS" with two digits each.
std::optional<ClockFields> clockFields(std::string_view text) {
    if (text.size() != 5 && text.size() != 8) return std::nullopt;
    if (text[2] != ':' || (text.size() == 8 && text[5] != ':')) return std::nullopt;
    auto h = number(text.substr(0, 2));
    auto m = number(text.substr(3, 2));
    auto s = text.size() == 8 ? number(text.substr(6, 2)) : std::optional<long>(0);
    if (!h || !m || !s || *h > 23 || *m > 59 || *s > 59) return std::nullopt;
    return ClockFields{static_cast<int>(*h), static_cast<int>(*m), static_cast<int>(*s)};
}

std::optional<Date> localDate(std::tm fields) {
    fields.tm_isdst = -1;
    const std::tm asked = fields;
    std::time_t t = std::mktime(&fields);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    // mktime normalises 31 February into March; such a date was never valid.
    if (fields.tm_mday != asked.tm_mday || fields.tm_mon != asked.tm_mon) return std::nullopt;
    return Date::fromUnix(static_cast<double>(t));
}

}  // namespace

std::optional<double> parseDuration(std::string_view text) {
    if (text.empty()) return std::nullopt;
    double total = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t digits = i;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
        if (digits == i || digits == text.size()) return std::nullopt;
        auto value = number(text.substr(i, digits - i));
        if (!value) return std::nullopt;
        double unit = 0;
        switch (text[digits]) {
            case 's': unit = 1; break;
            case 'm': unit = 60; break;
            case 'h': unit = 3600; break;
            case 'd': unit = 86400; break;
            default: return std::nullopt;
        }
        total += static_cast<double>(*value) * unit;
        i = digits + 1;
    }
    return total;
}

std::optional<Date> parseTimePoint(std::string_view text, Date now) {
    if (text == "now") return now;
    if (auto span = parseDuration(text)) return now + -*span;
    std::time_t nowSeconds = static_cast<std::time_t>(std::floor(now.unixSeconds()));
    std::tm today{};
    localtime_r(&nowSeconds, &today);
    today.tm_hour = today.tm_min = today.tm_sec = 0;
    if (text == "today") return localDate(today);
    if (text == "yesterday") {
        // localDate would take the day's rollback into the previous month as an invalid date.
        today.tm_mday -= 1;
        today.tm_isdst = -1;
        std::time_t t = std::mktime(&today);
        if (t == static_cast<std::time_t>(-1)) return std::nullopt;
        return Date::fromUnix(static_cast<double>(t));
    }
    if (auto clock = clockFields(text)) {
        today.tm_hour = clock->hour;
        today.tm_min = clock->minute;
        today.tm_sec = clock->second;
        return localDate(today);
    }
    if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    auto year = number(text.substr(0, 4));
    auto month = number(text.substr(5, 2));
    auto day = number(text.substr(8, 2));
    if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
    ClockFields clock;
    if (text.size() > 10) {
        if (text[10] != ' ' && text[10] != 'T') return std::nullopt;
        auto fields = clockFields(text.substr(11));
        if (!fields) return std::nullopt;
        clock = *fields;
    }
    std::tm fields{};
    fields.tm_year = static_cast<int>(*year) - 1900;
    fields.tm_mon = static_cast<int>(*month) - 1;
    fields.tm_mday = static_cast<int>(*day);
    fields.tm_hour = clock.hour;
    fields.tm_min = clock.minute;
    fields.tm_sec = clock.second;
    return localDate(fields);
}

}  // namespace vantelo
