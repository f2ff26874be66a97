#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gauges/Recipe.h"
#include "gauges/Suggestion.h"
#include "record/Reading.h"

namespace vantelo {

// What the wish panel does when the user submits a wish.
struct WishSubmission {
    enum class Action {
        none,     // a file preview is being read; the wish waits
        add,      // add `recipe` as a gauge
        refresh,  // the wish is blank: rebuild the candidates and open the list
        ask,      // close the list, clear the problem line and send `wish` to the provider
    };
    Action action = Action::none;
    std::optional<Recipe> recipe;  // for add
    std::string wish;              // for ask: the wish without surrounding white space

    bool operator==(const WishSubmission&) const = default;
};

// The panel's state at the moment of submitting.
struct WishListState {
    bool open = false;                     // the suggestion list is shown
    std::optional<std::size_t> highlight;  // index into the list as filtered by the wish
    bool generating = false;               // a chosen file is being read for a preview

    bool operator==(const WishListState&) const = default;
};

// Every local suggestion for the section and the selected reading, unfiltered: its first process
// row is the process, and the distinct names of its rows in ascending order are the names.
std::vector<Suggestion> wishCandidates(std::string_view view, const std::optional<Reading>& selected);

// The candidates the wish text matches, in candidate order.
std::vector<Suggestion> matchingCandidates(const std::vector<Suggestion>& candidates, std::string_view wish);

// "No local match. Press Return to ask <provider>." while the open list has nothing to show.
std::optional<std::string> noMatchHint(const WishListState& list, std::size_t matchCount, std::string_view wish,
                                       std::string_view provider);

// `exact` skips the highlighted suggestion (the "Ask … for this wish" button).
WishSubmission submitWish(std::string_view wish, const std::vector<Suggestion>& candidates, const WishListState& list,
                          bool exact);

}  // namespace vantelo
