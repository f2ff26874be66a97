#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "gauges/ProviderSetup.h"
#include "gauges/Recipe.h"
#include "gauges/Suggestion.h"

namespace vantelo {

// Turning a wish typed in plain words into a recipe: first locally, then through the user's
// command-line provider.
class Wishes {
public:
    // Section entries for `view`, the selected process, the process a wish for its disk writes
    // names ("disk writes of firefox"), the fixed list, then the CPU of each of up to 100 `names` and
    // the disk writes of each of up to 100 `writers`, in that order; an entry whose text came
    // earlier is dropped, then those not matching `query`.
    static std::vector<Suggestion> suggestions(std::string_view view, const std::optional<std::string>& process,
                                               std::string_view query, const std::vector<std::string>& names,
                                               const std::vector<std::string>& writers = {});
    // The entry for the process a wish for its disk writes names, running now or not.
    static std::optional<Suggestion> diskWritesNamedIn(std::string_view wish);

    // Runs the provider's tool on the wish and returns its validated recipe, with no file.
    // Blocks for up to the time limit; never call it on the main thread. Throws Failure with the
    // sentence the user sees. A stop request ends the tool and throws.
    static Recipe providerRecipe(const std::string& wish, const std::string& provider);
    static Recipe providerRecipe(const std::string& wish, const std::string& provider, const ProviderSetup& setup,
                                 std::stop_token stop = {});
};

}  // namespace vantelo
