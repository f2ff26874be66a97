/*
 * Decides what the wish box offers and what pressing Return does. wishCandidates builds
 * suggestions from the selected reading's processes and disk writers. matchingCandidates filters
 * them for the current wish, and noMatchHint offers to ask the provider when nothing matches.
 * submitWish picks the highlighted match, an exact suggestion, a refresh, or a request to the
 * provider, in that order.
 */
#include "gauges/WishSubmission.h"

#include <QString>
#include <algorithm>
#include <set>

#include "gauges/UserText.h"
#include "gauges/Wishes.h"

namespace vantelo {

namespace {

QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

bool sameTextIgnoringCase(std::string_view a, std::string_view b) {
    return QString::compare(fromUtf8(a), fromUtf8(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

std::vector<Suggestion> wishCandidates(std::string_view view, const std::optional<Reading>& selected) {
    std::optional<std::string> process;
    std::vector<std::string> names;
    std::vector<std::string> writers;
    // process is the first row's name as given, while names are distinct and sorted by the set.
    if (selected && !selected->processes.empty()) {
        process = selected->processes.front().name;
        std::set<std::string> distinct;
        for (const ProcRow& row : selected->processes) distinct.insert(row.name);
        names.assign(distinct.begin(), distinct.end());
    }
    if (selected && selected->processDisk) {
        std::set<std::string> distinct;
        for (const DiskRow& row : selected->processDisk->rows)
            if (row.write > 0) distinct.insert(row.name);
        writers.assign(distinct.begin(), distinct.end());
    }
    return Wishes::suggestions(view, process, "", names, writers);
}

std::vector<Suggestion> matchingCandidates(const std::vector<Suggestion>& candidates, std::string_view wish) {
    std::vector<Suggestion> matching;
    // "disk writes of firefox" offers its gauge even while firefox is not running.
    const auto named = Wishes::diskWritesNamedIn(wish);
    // The gauge named in the wish goes first, and only when no candidate already has its text.
    if (named &&
        std::none_of(candidates.begin(), candidates.end(), [&](const Suggestion& c) { return c.text == named->text; }))
        matching.push_back(*named);
    for (const Suggestion& candidate : candidates) {
        // A candidate with the named gauge's text is kept even if its words do not match, so it
        // still appears exactly once.
        if (candidate.matches(wish) || (named && candidate.text == named->text)) matching.push_back(candidate);
    }
    return matching;
}

std::optional<std::string> noMatchHint(const WishListState& list, std::size_t matchCount, std::string_view wish,
                                       std::string_view provider) {
    // A hint appears only while the list is open, empty of matches, not generating, and the wish
    // is not empty.
    if (!list.open || matchCount > 0 || wish.empty() || list.generating) return std::nullopt;
    return "No local match. Press Return to ask " + std::string(provider) + ".";
}

WishSubmission submitWish(std::string_view wish, const std::vector<Suggestion>& candidates, const WishListState& list,
                          bool exact) {
    // While a request is running, Return yields a default-constructed submission.
    if (list.generating) return {};
    if (!exact && list.open && list.highlight) {
        std::vector<Suggestion> shown = matchingCandidates(candidates, wish);
        // The highlight indexes the same filtered list the user sees; an index beyond it falls
        // through to the text checks.
        if (*list.highlight < shown.size()) return {WishSubmission::Action::add, shown[*list.highlight].recipe, ""};
    }
    std::string trimmed = trimmedText(wish);
    // A wish that is only white space refreshes instead of asking.
    if (trimmed.empty()) return {WishSubmission::Action::refresh, std::nullopt, ""};
    for (const Suggestion& candidate : candidates) {
        // Case-insensitive equality with the trimmed wish; the first candidate that matches wins.
        if (sameTextIgnoringCase(candidate.text, trimmed)) return {WishSubmission::Action::add, candidate.recipe, ""};
    }
    return {WishSubmission::Action::ask, std::nullopt, std::move(trimmed)};
}

}  // namespace vantelo
