#include "FuzzTargets.h"
#include "base/Failure.h"
#include "gauges/ProviderRequest.h"

namespace vantelo::fuzz {

// A provider tool's whole answer. It either fails with a sentence for the user or gives a valid
// recipe that names no file, since only the user picks one.
void providerReply(std::string_view input) {
    try {
        Recipe recipe = recipeFromReply(input);
        require(!recipe.file, "a provider's recipe names no file");
        recipe.validate();
    } catch (const Failure& failure) {
        require(*failure.what() != '\0', "a refused answer says why");
    }
}

}  // namespace vantelo::fuzz
