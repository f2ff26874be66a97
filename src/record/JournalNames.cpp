/*
 * Converts between hour indexes and journal file names in plain, compressed and partial forms, and
 * picks out the names a prune deletes. Parsing takes the first ending that matches and refuses the
 * name outright when the text before it is not an optionally signed decimal number, so pruning
 * leaves such files alone.
 */
#include "record/JournalNames.h"

#include <charconv>
#include <limits>

namespace vantelo {

namespace {

constexpr std::string_view plainEnding = ".jsonl";
constexpr std::string_view compressedEnding = ".jsonl.zst";
constexpr std::string_view partialEnding = ".jsonl.zst.partial";

std::string_view endingOf(JournalForm form) {
    switch (form) {
        case JournalForm::compressed:
            return compressedEnding;
        case JournalForm::partial:
            return partialEnding;
        case JournalForm::plain:
            break;
    }
    return plainEnding;
}

std::optional<std::int64_t> signedNumber(std::string_view stem) {
    if (stem.empty()) return std::nullopt;
    bool negative = false;
    if (stem.front() == '+' || stem.front() == '-') {
        negative = stem.front() == '-';
        stem.remove_prefix(1);
    }
    // from_chars alone would accept a "-" but not a "+", and neither may be followed by another sign.
    if (stem.empty() || stem.front() < '0' || stem.front() > '9') return std::nullopt;
    std::uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(stem.data(), stem.data() + stem.size(), magnitude);
    // Leading zeros pass, so "007.jsonl" and "7.jsonl" both give hour 7; a stem like "7a" stops
    // early and is refused.
    if (error != std::errc{} || end != stem.data() + stem.size()) return std::nullopt;
    constexpr auto maxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!negative) {
        if (magnitude > maxPositive) return std::nullopt;
        return static_cast<std::int64_t>(magnitude);
    }
    // A negative magnitude may be one larger than the positive limit; that case returns the
    // minimum directly, since negating it as int64 would overflow.
    if (magnitude > maxPositive + 1) return std::nullopt;
    if (magnitude == maxPositive + 1) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(magnitude);
}

}  // namespace

std::int64_t hourIndex(Date date) {
    // Keeps the conversion defined for dates no clock produces.
    constexpr double limit = 9.0e18;
    double unix = date.unixSeconds();
    // The negated comparisons also catch NaN, which maps to the top hour; without the limits the
    // cast of a huge double would be undefined.
    if (!(unix < limit)) return std::numeric_limits<std::int64_t>::max() / 3600;
    if (!(unix > -limit)) return std::numeric_limits<std::int64_t>::min() / 3600;
    // Division truncates toward zero: 5400 seconds gives hour 1, and -5400 seconds gives hour -1,
    // not -2.
    return static_cast<std::int64_t>(unix) / 3600;
}

std::string journalFileName(std::int64_t hour, JournalForm form) { return std::to_string(hour).append(endingOf(form)); }

std::optional<JournalName> parseJournalName(std::string_view fileName) {
    for (JournalForm form : {JournalForm::partial, JournalForm::compressed, JournalForm::plain}) {
        const std::string_view ending = endingOf(form);
        if (!fileName.ends_with(ending)) continue;
        auto hour = signedNumber(fileName.substr(0, fileName.size() - ending.size()));
        if (!hour) return std::nullopt;
        return JournalName{*hour, form};
    }
    return std::nullopt;
}

std::optional<std::int64_t> journalHour(std::string_view fileName) {
    auto name = parseJournalName(fileName);
    if (!name || name->form != JournalForm::plain) return std::nullopt;
    return name->hour;
}

// Input order is kept, and partial files of old hours are included.
std::vector<std::string> journalFilesBefore(const std::vector<std::string>& fileNames, std::int64_t cutoff) {
    std::vector<std::string> old;
    for (const auto& name : fileNames) {
        if (auto parsed = parseJournalName(name); parsed && parsed->hour < cutoff) old.push_back(name);
    }
    return old;
}

}  // namespace vantelo
